// Runs the program, offscreen, over a folder of trace files written by
// instruments and lists every figure it shows wrong.
//
//   trace_check <folder> [--only <name part>] [--dump] [--no-keeps]
//
// Each .sor and .trc file under the folder (not under a "_reference"
// folder) is opened with File Open and read in the windows in km, kft and
// mi; then printed and exported, and kept through the edits a technician
// saves. A figure is wrong when it differs from what the file's own
// fields and samples give, as this tool reads them (trace_check_expect.cpp),
// is a no-value mark printed as a number, or reads otherwise in two
// places (prints and exports against the window). The folder is never
// written: copies and outputs go to a scratch folder that is removed at
// the end. Ends with one line: files read, figures checked, figures wrong.

#include "tools/trace_check.h"

#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QImage>
#include <QPlainTextEdit>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "document/app_globals.h"
#include "document/otdr_doc.h"
#include "graphview/otdr_display_view.h"
#include "platform/command_router.h"
#include "platform/dialog.h"
#include "platform/filedialog.h"
#include "platform/msgbox.h"
#include "platform/qt_filedialog.h"
#include "platform/recording_dc.h"
#include "platform/resource_image.h"
#include "resources/command_ids.h"
#include "dialogs/length_unit_dlg.h"
#include "shell/info_frames.h"
#include "shell/info_views.h"
#include "shell/otdr_app.h"
#include "shell/table_view.h"

namespace fs = std::filesystem;
using namespace tracecheck;

namespace tracecheck {

// ---- The application, offscreen ----

Harness* g_harness = nullptr;

// Installs the box, dialog and file-chooser handlers before the application is created, so boxes
// and dialogs shown during its start-up are already answered; started keeps InitInstance's result.
Harness::Harness(const std::string& scratch) : scratch_(scratch) {
  g_harness = this;
  // Each box text is recorded; a queued answer is used first, otherwise yes/no kinds get Yes and
  // every other kind OK, so prompts let the program go on.
  plat::SetMessageBoxHandler([this](const plat::MessageBoxRequest& r) {
    boxes.push_back(r.text);
    if (!boxAnswers.empty()) {
      const int a = boxAnswers.front();
      boxAnswers.erase(boxAnswers.begin());
      return a;
    }
    // MB_TYPEMASK keeps only the button kind of the box type.
    const unsigned t = r.type & plat::MB_TYPEMASK;
    return (t == plat::MB_YESNO || t == plat::MB_YESNOCANCEL) ? static_cast<int>(plat::IDYES)
                                                             : static_cast<int>(plat::IDOK);
  });
  // Records each dialog's template id and runs the next scripted step; a dialog with no step, or
  // one the step left open, is cancelled so no modal dialog waits for input.
  plat::SetDialogDriver([this](plat::Dialog& d) {
    dialogsShown.push_back(d.dialogTemplate().id);
    if (dialogScript.empty()) {
      d.Click(plat::IDCANCEL);
      return;
    }
    auto step = std::move(dialogScript.front());
    dialogScript.erase(dialogScript.begin());
    step(d);
    if (!d.IsEnded()) d.Click(plat::IDCANCEL);
  });
  // Open and save requests are each answered once from openPath or savePath; when that is empty a
  // default-constructed answer is returned.
  plat::SetFileDialogHandler([this](const plat::FileDialogRequest& req) {
    plat::FileDialogAnswer a;
    if (req.open) {
      if (openPath.empty()) return a;
      // The real chooser, for its preview pane, when that is read.
      if (wantPreview) {
      // Builds the real chooser, points it at the file's folder and emits currentChanged for the
      // file, so its pane named "preview" fills with what a user would see.
      std::unique_ptr<QFileDialog> chooser = plat::BuildQtFileDialog(req, nullptr);
      chooser->setDirectory(QString::fromStdString(fs::path(openPath).parent_path().string()));
      emit chooser->currentChanged(QString::fromStdString(openPath));
      if (auto* pane = chooser->findChild<QPlainTextEdit*>(QStringLiteral("preview")))
        preview = pane->toPlainText().toStdString();
      }
      a.ok = true;
      a.path = openPath;
      a.filterIndex = 1;
      // Cleared so the path answers only this one request.
      openPath.clear();
      return a;
    }
    if (savePath.empty()) return a;
    a.ok = true;
    a.path = savePath;
    a.filterIndex = 1;
    savePath.clear();
    return a;
  });
  app = std::make_unique<COtdrApp>(std::vector<std::string>{});
  app->SetInstanceSocket(scratch + "/instance");
  started = app->InitInstance();
}

// The application goes first; the DeferredDelete events it left are then sent so its widgets are
// deleted before the harness is gone.
Harness::~Harness() {
  app.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  g_harness = nullptr;
}

// Three passes, so events posted while earlier ones were handled are delivered too.
void Harness::Pump() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Called before each file so boxes, answers and scripts from the previous file do not carry over.
void Harness::ResetScript() {
  boxes.clear();
  boxAnswers.clear();
  dialogScript.clear();
  dialogsShown.clear();
}

// Clears the modified flag before opening; the routed File Open command is tried first, with the
// application's own handler as a fallback. Success means a document whose trace name is the path
// and at least one open trace.
bool Harness::FileOpen(const std::string& path, bool withPreview) {
  doc().SetModifiedFlag(false);
  openPath = path;
  wantPreview = withPreview;
  preview.clear();
  if (!plat::CommandRouter::Execute(ID_FILE_OPEN)) app->OnFileOpen();
  Pump();
  return app->m_pDoc && app->m_pDoc->m_strTraceName == path && g_nOpenTraceCount > 0;
}

// unit must be 0, 1 or 2, picking the meters, feet or miles button; the step clicks it and then
// OK.
void Harness::SetUnit(int unit) {
  static const int ids[3] = {CLengthUnitDlg::kIdMeters, CLengthUnitDlg::kIdFeet, CLengthUnitDlg::kIdMiles};
  dialogScript.push_back([id = ids[unit]](plat::Dialog& d) {
    d.Click(id);
    d.Click(plat::IDOK);
  });
  // The trace window is brought forward so the length units command reaches its view; the view is
  // called directly when nothing handled the command.
  app->OnWindowTrace();
  if (!plat::CommandRouter::Execute(ID_VIEW_LENGTH_UNITS) && g_pDisplayView) g_pDisplayView->OnLengthUnits();
  // An unused step is dropped so it cannot answer a later dialog.
  dialogScript.clear();
  Pump();
}

namespace {

// A null frame, or an active view of another type, gives null.
template <class View>
View* ViewOf(plat::ChildFrame* frame) {
  return frame ? dynamic_cast<View*>(frame->GetActiveView()) : nullptr;
}

// Pairs consecutive drawn texts as label and value, with trailing colons and spaces cut from the
// label: "Range :" then "5 km" gives rows["Range"] = "5 km". An odd last text is dropped, and a
// repeated label keeps its last value; a null view gives no rows.
std::map<std::string, std::string> Rows(plat::WidgetView* v) {
  std::map<std::string, std::string> rows;
  if (!v) return rows;
  plat::RecordingDc dc;
  v->OnDraw(dc);
  const std::vector<std::string> t = dc.Texts();
  for (size_t i = 0; i + 1 < t.size(); i += 2) {
    std::string label = Trim(t[i]);
    while (!label.empty() && label.back() == ':') label.pop_back();
    rows[Trim(label)] = t[i + 1];
  }
  return rows;
}

}  // namespace

// A window that is missing leaves its part of the result empty.
WindowTexts Harness::ReadWindows() {
  WindowTexts w;
  w.para = Rows(ViewOf<COtdrParaView>(app->m_pParamFrame));
  w.marker = Rows(ViewOf<COtdrGxdView>(app->m_pMarkerInfoFrame));
  w.fiber = Rows(ViewOf<COtdrGxlView>(app->m_pTotalFiberFrame));
  if (COtdrTableView* t = app->EventTableView()) {
    for (int c = 0; c < t->GetColumnCount(); ++c) w.headings.push_back(t->GetColumnHeading(c));
    for (int r = 0; r < t->GetItemCount(); ++r) {
      std::vector<std::string> row;
      for (int c = 0; c < t->GetColumnCount(); ++c) row.push_back(t->GetItemText(r, c));
      w.table.push_back(row);
    }
  }
  return w;
}

std::map<std::string, std::string> Harness::ReadMarkerWindow() {
  return Rows(ViewOf<COtdrGxdView>(app->m_pMarkerInfoFrame));
}

// Requires a document to be open.
COtdrDoc& Harness::doc() const { return *app->m_pDoc; }

// ---- Reads ----


namespace {

// Fixed decimals: Fmt(2.5) is "2.500".
std::string Fmt(double v, int decimals = 3) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// Returns the first 19-character run that starts with a digit and has '/' at 2 and 5, a space at
// 10 and ':' at 13, or "" when there is none.
std::string DatePart(const std::string& s) {
  // mm/dd/yyyy hh:mm:ss
  for (size_t i = 0; i + 19 <= s.size(); ++i) {
    const std::string c = s.substr(i, 19);
    if (std::isdigit(static_cast<unsigned char>(c[0])) && c[2] == '/' && c[5] == '/' && c[10] == ' ' && c[13] == ':')
      return c;
  }
  return "";
}

// Returns from the first occurrence of start, which may be mid-line, to the end of that line; ""
// when start is absent.
std::string PreviewLine(const std::string& preview, const std::string& start) {
  size_t p = preview.find(start);
  if (p == std::string::npos) return "";
  size_t e = preview.find_first_of("\r\n", p);
  return preview.substr(p, e == std::string::npos ? std::string::npos : e - p);
}

}  // namespace

// Any text after "Auto" is counted wrong; JudgeRange then judges the range figure itself.
void CheckRangeText(const std::string& where, const std::string& text, const SorFields& f, const Unit& u) {
  const std::string t = Trim(text);
  const size_t a = t.find("Auto");
  if (a != std::string::npos)
    g_tally.Check(Trim(t.substr(a + 4)).empty(), "\"Auto\" with a unit after it", where, "Range", t, "Auto");
  JudgeRange(g_tally, where, text, f, u);
}

// For a .sor the tool could read, the windows are read in all three units, km last; otherwise only
// in unit 0 and only the huge-figure checks apply. byUnit is indexed by unit index, so byUnit[0]
// is always km.
void CheckReads(Harness& h, const SorFields& f, bool isSor, std::vector<WindowTexts>& byUnit) {
  const std::string preview = h.preview;
  const std::string previewDate = DatePart(PreviewLine(preview, "Measure"));
  byUnit.assign(isSor ? 3 : 1, WindowTexts{});
  // km last, for the clicks and prints that follow.
  for (int ui : isSor ? std::vector<int>{1, 2, 0} : std::vector<int>{0}) {
    const Unit& u = kUnits[ui];
    h.SetUnit(ui);
    WindowTexts w = h.ReadWindows();
    const std::string tag = " [" + u.name + "]";
    // Every value in every window, in every unit, is checked for a huge figure.
    for (const auto& [label, value] : w.para) CheckNoHugeFigure("Parameters" + tag, label, value);
    for (const auto& [label, value] : w.fiber) CheckNoHugeFigure("Total Fiber Information" + tag, label, value);
    for (const auto& [label, value] : w.marker) CheckNoHugeFigure("Marker Information" + tag, label, value);
    // Column 0 is skipped; c is bounded by both the row and the headings so a short row or missing
    // heading is never read.
    for (size_t r = 0; r < w.table.size(); ++r)
      for (size_t c = 1; c < w.table[r].size() && c < w.headings.size(); ++c)
        CheckNoHugeFigure("Event Table" + tag, "row " + std::to_string(r + 1) + " " + w.headings[c], w.table[r][c]);
    if (!isSor) {
      byUnit[0] = std::move(w);
      continue;
    }
    // A fibre length up to twice the data's extent in this unit is accepted.
    const double extent = f.ExtentKm() * u.factor;
    if (w.para.count("Range")) CheckRangeText("Parameters" + tag, w.para["Range"], f, u);
    for (const auto& [label, value] : w.fiber) {
      if (label.find("Length") == std::string::npos) continue;
      const std::optional<double> v = FirstNumber(value);
      g_tally.Check(!v || *v <= 2.0 * extent, "length outside the data's extent", "Total Fiber Information" + tag,
                    label, Trim(value), "<= " + Fmt(2.0 * extent, 3) + " " + u.name);
    }
    // Every row against the file's times, stored figures and samples.
    JudgeTable(g_tally, f, w, u, "Event Table" + tag);
    JudgeFiberSummary(g_tally, f, w, u, "Total Fiber Information" + tag);
    // The preview's range against the data and against Parameters in the
    // same unit.
    if (ui == 0) {
      // In the km pass the preview's range is read in feet when it contains "ft" (which also
      // covers "kft"), otherwise in km.
      const std::string line = PreviewLine(preview, "Range");
      if (!line.empty()) {
        const std::string figure = Trim(line.substr(line.find(':') + 1));
        const bool feet = figure.find("kft") != std::string::npos || figure.find("ft") != std::string::npos;
        CheckRangeText("File Open preview", figure, f, kUnits[feet ? 1 : 0]);
      }
    }
    {
      // In each pass the preview's range is compared with Parameters only when it ends in this
      // unit's name; tolerance is 0.051 plus 0.1 %, so 0.071 for a figure of 20.
      const std::string line = PreviewLine(preview, "Range");
      const std::string figure = line.empty() ? "" : Trim(line.substr(line.find(':') + 1));
      const std::optional<double> pv = FirstNumber(figure);
      const std::string para = w.para.count("Range") ? Trim(w.para["Range"]) : "";
      // For km a figure containing "kft" is not taken as the same unit.
      const bool sameUnit = figure.size() > u.name.size() && figure.substr(figure.size() - u.name.size()) == u.name &&
                            (u.name != "km" || figure.find("kft") == std::string::npos);
      if (pv && sameUnit && !para.empty()) {
        const std::optional<double> qv = FirstNumber(para);
        g_tally.Check(qv && std::fabs(*qv - *pv) <= 0.051 + 1e-3 * std::fabs(*pv), "range differs between windows",
                      "Parameters" + tag, "Range (against the File Open preview)", para, figure);
      }
    }
    // One date in every window.
    if (w.fiber.size() && !previewDate.empty()) {
      std::string fiberDate;
      for (const auto& [label, value] : w.fiber)
        if (!DatePart(value).empty()) fiberDate = DatePart(value);
      g_tally.Check(fiberDate == previewDate, "date differs between windows", "Total Fiber Information" + tag,
                    "Measure date", fiberDate, previewDate + " (File Open preview)");
    }
    // Event rows against the file's key events.
    if (ui == 0 && w.table.size() == f.key.events.size()) {
      for (size_t r = 0; r < w.table.size(); ++r) {
        const SorEvent& e = f.key.events[r];
        const std::vector<std::string>& row = w.table[r];
        if (row.size() < 7) continue;
        const std::string type = Trim(row[1]);
        const std::string id = "row " + std::to_string(r + 1);
        // An event at time 0 is the start whatever its code; a saturated
        // reflective one elsewhere stays reflective (or the end).
        if (e.time == 0) {
          const std::string expected = EventTypeText(kEventStart);
          g_tally.Check(type == expected, "event at time 0 not shown as the start", "Event Table [km]",
                        id + " Type (code " + e.code + ")", type, expected);
        } else if (e.code.size() >= 2 && e.code[0] == '2') {
          // A second code character of E or D expects the end type, any other the reflective type.
          const bool end = e.code[1] == 'E' || e.code[1] == 'D';
          const std::string expected = EventTypeText(end ? kEventEnd : kEventReflective);
          g_tally.Check(type == expected, "saturated reflective event shown as another type", "Event Table [km]",
                        id + " Type (code " + e.code + ")", type, expected);
        }
        // Down to -1 dB is let pass as rounding; no figure passes.
        const std::optional<double> cum = FirstNumber(row[6]);
        g_tally.Check(!cum || *cum >= -1.0, "cumulative loss impossible", "Event Table [km]", id + " " + w.headings[6],
                      row[6], ">= 0 dB");
      }
    }
    // Stored at its unit index, not in loop order.
    byUnit[ui] = std::move(w);
  }
}

void CheckDrawnMarks(Harness& h, const SorFields& f) {
  // The trace window's event bar drawn alone on a white picture of the
  // window's size, at the scale the window draws the trace: each mark is
  // read back from the picture, not from where the program places it.
  COtdrDisplayView* view = g_pDisplayView;
  // Nothing is judged without a view or samples, or below when the client area or graph is empty.
  if (!view || f.samples.empty()) return;
  h.app->OnWindowTrace();
  h.Pump();
  plat::RecordingDc grid;
  // Drawing the grid and scales first sets the scales the event symbols are placed by.
  view->DrawGridAndScales(&h.doc(), &grid);
  const plat::Rect client = view->GetClientRect();
  const plat::Size graph = view->GetGraphSize();
  if (client.Width() <= 0 || client.Height() <= 0 || graph.cx <= 0) return;
  QImage picture(client.Width(), client.Height(), QImage::Format_RGB32);
  picture.fill(Qt::white);
  {
    plat::Dc dc(&picture);
    view->DrawEventSymbols(&h.doc(), &dc, &dc);
  }
  // Graph width over sample count, e.g. 1000 px over 20000 samples gives 0.05 px a sample.
  const double pixelsPerSample = static_cast<double>(graph.cx) / static_cast<double>(f.samples.size());
  // Marks are found in the picture using the reflective event bitmap's width.
  JudgeDrawnMarks(g_tally, f, MarksInPicture(picture, plat::ResourceImage(plat::IDB_EVENT_REFLECT).width(), pixelsPerSample),
                  "Trace");
}

void CheckClicks(Harness& h, const WindowTexts& w, const SorFields& f) {
  // A click on a row shows that event in Marker Information and puts
  // marker A on it; the same with the Return key pressed in the table
  // before and after the click.
  COtdrTableView* table = h.app->EventTableView();
  if (!table) return;
  // At most 60 rows, in two passes: a plain click, then the click with Return pressed before and
  // after it.
  const int rows = std::min<int>(static_cast<int>(w.table.size()), 60);
  for (bool afterReturn : {false, true}) {
    const std::string how = afterReturn ? " and the Return key" : "";
    for (int r = 0; r < rows; ++r) {
      // Reset before each click so the marker the click selects is the one read.
      h.doc().m_nActiveMarker = 0;
      // Return before the click, and Return in the table after it: the
      // clicked row's figures stay.
      if (afterReturn) {
        table->PressKey(plat::VK_RETURN);
        h.Pump();
      }
      table->ClickItem(r);
      h.Pump();
      if (afterReturn) {
        table->PressKey(plat::VK_RETURN);
        h.Pump();
      }
      std::map<std::string, std::string> m = h.ReadMarkerWindow();
      const std::string where = "Marker Information after a click on row " + std::to_string(r + 1) + how;
      const std::vector<std::string>& row = w.table[r];
      const struct {
        const char* label;
        int column;
      } pairs[] = {{"Ins.Loss at A", 4}, {"Refl. at A", 3}, {"Cum.Loss to A", 6}};
      for (const auto& p : pairs) {
        // Skipped when the label is absent or the row lacks the column.
        if (!m.count(p.label) || p.column >= static_cast<int>(row.size())) continue;
        const std::string shown = Trim(m[p.label]);
        g_tally.Check(SameFigure(shown, row[p.column], 0.0015),
                      "event differs between Event Table and Marker Information", where, p.label, shown,
                      Trim(row[p.column]) + " (Event Table)");
      }
      // The checks against the file need row r to be key event r.
      if (w.table.size() != f.key.events.size()) continue;
      JudgeClickedRow(g_tally, f, static_cast<size_t>(r), m, where);
      JudgeOnReflection(g_tally, f, static_cast<size_t>(r), h.doc().m_nMarkerA, "marker or mark off the event's reflection",
                        "Trace after a click on row " + std::to_string(r + 1) + how, "marker A");
      JudgeCumLossToA(g_tally, f, static_cast<size_t>(r), m, where);
    }
  }
}

}  // namespace tracecheck

// ---- The run ----

namespace {

// Walks the folder recursively, skipping folders it cannot read, and keeps .sor and .trc files
// whatever their case; sorted so the run order is the same each time.
std::vector<std::string> TraceFiles(const std::string& folder) {
  std::vector<std::string> out;
  for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied);
       it != fs::recursive_directory_iterator(); ++it) {
    if (it->is_directory() && it->path().filename() == "_reference") {
      // Keeps the walk out of the "_reference" folder's contents.
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file()) continue;
    std::string ext = it->path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".sor" || ext == ".trc") out.push_back(it->path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Reads in 64 KiB chunks; a file that cannot be opened gives no bytes.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::vector<uint8_t> b;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) b.insert(b.end(), buf, buf + n);
    std::fclose(f);
  }
  return b;
}

// Prints the preview and every row, heading and cell of the given windows.
void Dump(const std::string& file, const WindowTexts& w, const std::string& preview) {
  std::printf("== %s\n-- preview\n%s\n", file.c_str(), preview.c_str());
  for (const auto& [k, v] : w.para) std::printf("para  [%s] = [%s]\n", k.c_str(), v.c_str());
  for (const auto& [k, v] : w.fiber) std::printf("fiber [%s] = [%s]\n", k.c_str(), v.c_str());
  for (const auto& [k, v] : w.marker) std::printf("mark  [%s] = [%s]\n", k.c_str(), v.c_str());
  for (const auto& hd : w.headings) std::printf("%s | ", hd.c_str());
  std::printf("\n");
  for (const auto& r : w.table) {
    for (const auto& c : r) std::printf("%s | ", c.c_str());
    std::printf("\n");
  }
}

}  // namespace

// Unknown options are ignored, and --only without a value is ignored too.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <folder> [--only <name part>] [--dump] [--no-keeps]\n", argv[0]);
    return 2;
  }
  // Absolute and normalised so the relative names in the report are taken from one form of the
  // folder.
  const std::string folder = fs::absolute(argv[1]).lexically_normal().string();
  std::string only;
  bool dump = false;
  bool skipKeeps = false;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--dump") dump = true;
    else if (a == "--no-keeps") skipKeeps = true;
    else if (a == "--only" && i + 1 < argc) only = argv[++i];
  }
  if (!fs::is_directory(folder)) {
    std::fprintf(stderr, "%s: not a folder\n", folder.c_str());
    return 2;
  }
  // Local time away from UTC, so a date shown in UTC in one window and in
  // local time in another reads otherwise.
  ::setenv("TZ", "Asia/Tokyo", 1);
  ::tzset();
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Config, instance socket and outputs go under this scratch folder; the working directory moves
  // there so relative outputs land in it too.
  char tmpl[] = "/tmp/trace_check_XXXXXX";
  const char* tmp = ::mkdtemp(tmpl);
  if (!tmp) return 2;
  const std::string scratch = tmp;
  ::setenv("LUMAVANE_CONFIG_DIR", (scratch + "/cfg").c_str(), 1);
  if (::chdir(tmp) != 0) return 2;

  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QApplication qt(qtArgc, qtArgv);
  // Closing the last window during a check must not make Qt quit the application.
  QApplication::setQuitOnLastWindowClosed(false);

  int filesRead = 0;
  {
    // Scoped so the application is shut down before the report is printed.
    Harness h(scratch);
    if (!h.started) {
      std::fprintf(stderr, "the program did not start\n");
      return 2;
    }
    for (const std::string& path : TraceFiles(folder)) {
      if (!only.empty() && path.find(only) == std::string::npos) continue;
      const std::string rel = fs::relative(path, folder).string();
      g_tally.file = rel;
      const auto start = std::chrono::steady_clock::now();
      const std::vector<uint8_t> bytes = ReadBytes(path);
      std::string ext = fs::path(path).extension().string();
      std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
      const bool isSor = ext == ".sor";
      SorFields f;
      // Only a .sor that ReadSorFields parses counts as readable.
      const bool readable = isSor && ReadSorFields(bytes, f);
      h.ResetScript();
      // The first open reads the File Open preview as well.
      const bool opened = h.FileOpen(path, true);
      if (!opened) {
        // A refusal is right for a file this tool cannot read whole either.
        const std::string why = isSor ? WhyNotWhole(f, readable, bytes.size()) : "not a .sor file";
        // A refusal counts as wrong only when why is empty, that is when this tool read the file
        // whole.
        g_tally.Check(!why.empty(), "readable file refused", "File Open", "open",
                      h.boxes.empty() ? "not opened" : h.boxes.back(), why.empty() ? Described(f) : why);
        std::fprintf(stderr, "%s: not opened (%s; here: %s)\n", rel.c_str(), h.boxes.empty() ? "" : h.boxes.back().c_str(),
                     why.empty() ? "read whole" : why.c_str());
        continue;
      }
      ++filesRead;
      std::vector<WindowTexts> byUnit;
      const auto t0 = std::chrono::steady_clock::now();
      // readable goes in as isSor, so an unreadable .sor is read like a .trc.
      CheckReads(h, f, readable, byUnit);
      const auto t1 = std::chrono::steady_clock::now();
      // byUnit[0] holds the km windows.
      if (dump) Dump(rel, byUnit[0], h.preview);
      if (readable) CheckClicks(h, byUnit[0], f);
      // The prints and exports of the file as a technician opens it (km
      // is still set): a print right after an open shows what one after
      // other work does not.
      if (h.FileOpen(path)) {
        if (readable) CheckDrawnMarks(h, f);
        CheckOutputs(h, h.ReadWindows(), scratch, readable ? &f : nullptr);
      }
      const auto t2 = std::chrono::steady_clock::now();
      if (readable && !skipKeeps) {
        CheckKeeps(h, path, f, scratch);
        CheckBatchEdit(h, path, f, scratch);
      }
      const auto t3 = std::chrono::steady_clock::now();
      // Seconds between two time points.
      const auto s = [](auto a, auto b) { return std::chrono::duration<double>(b - a).count(); };
      std::fprintf(stderr, "%s: %.1f s (open %.1f, reads %.1f, outputs %.1f, keeps %.1f)\n", rel.c_str(), s(start, t3),
                   s(start, t0), s(t0, t1), s(t1, t2), s(t2, t3));
    }
  }

  // The list, grouped by kind, then the summary.
  std::stable_sort(g_tally.wrong.begin(), g_tally.wrong.end(),
                   [](const Wrong& a, const Wrong& b) { return a.kind < b.kind; });
  // kind starts empty, so the first entry prints a heading; a heading with its count is printed
  // whenever the kind changes.
  std::string kind;
  for (const Wrong& w : g_tally.wrong) {
    if (w.kind != kind) {
      kind = w.kind;
      const long n = std::count_if(g_tally.wrong.begin(), g_tally.wrong.end(),
                                   [&](const Wrong& x) { return x.kind == kind; });
      std::printf("## %s (%ld)\n", kind.c_str(), n);
    }
    // One line each: a box's line breaks become " / ".
    const auto line = [](std::string t) {
      // Each '\r' or '\n' becomes " / ", so a "\r\n" pair becomes " /  / ".
      for (size_t p = 0; (p = t.find_first_of("\r\n", p)) != std::string::npos;) t.replace(p, 1, " / ");
      return t;
    };
    std::printf("%s | %s | %s | %s | %s\n", w.file.c_str(), w.where.c_str(), line(w.field).c_str(),
                line(w.shown).c_str(), line(w.expected).c_str());
  }
  // The exit status is 1 when any figure is wrong, 0 otherwise.
  std::printf("trace_check: files read %d, figures checked %ld, figures wrong %zu\n", filesRead, g_tally.checked,
              g_tally.wrong.size());
  std::error_code ec;
  // Errors go to ec, so a failed removal does not throw and the exit status still reflects the
  // checks.
  fs::remove_all(scratch, ec);
  return g_tally.wrong.empty() ? 0 : 1;
}
