// trace_check's second pass: the Normal page and a Multi Trace cell drawn
// on a recording page, and the ASCII, CSV, workbook and bitmap exports,
// each against what the windows show for the same trace.

#include <QCoreApplication>
#include <QImage>

#include "platform/dc.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/measure.h"
#include "document/otdr_doc.h"
#include "graphview/display_globals.h"
#include "graphview/otdr_display_view.h"
#include "graphview/print_commands.h"
#include "graphview/report_paging.h"
#include "platform/print_info.h"
#include "platform/recording_dc.h"
#include "reports/csv_reports.h"
#include "shell/otdr_app.h"
#include "support/sor_builder.h"
#include "support/xlsx_builder.h"
#include "tools/trace_check.h"

namespace fs = std::filesystem;

namespace tracecheck {

namespace {

// One drawn text with its start point and its right edge (start x plus measured width), in page
// units for a report page or pixels for the bitmap picture.
struct Placed {
  std::string text;
  int x, y, right;
};

// Every text of a recording, with its right edge in the font it was drawn
// in as a real page (150 dpi, or the screen's picture) measures it.
std::vector<Placed> PlacedTexts(const plat::RecordingDc& rec, bool page) {
  // The page sheet is 827 x 1169 hundredths of an inch (A4) at 150 dpi, which gives 1240 x 1753
  // pixels after integer division. Otherwise the sheet is the bitmap export's 552 x 376 picture.
  QImage sheet(page ? 827 * 150 / 100 : 552, page ? 1169 * 150 / 100 : 376, QImage::Format_RGB32);
  if (page) {
    // 150 / 0.0254 is about 5905.5, and adding 0.5 before truncating gives 5906 dots per meter.
    const int dpm = static_cast<int>(150 / 0.0254 + 0.5);
    sheet.setDotsPerMeterX(dpm);
    sheet.setDotsPerMeterY(dpm);
  }
  plat::Dc dc(&sheet);
  if (page) {
    // Printing in MM_LOENGLISH makes text extents come back in hundredths of an inch, the units
    // the report pages are drawn in, so right edges compare with the 779-unit draw width.
    dc.SetPrinting(true);
    dc.SetMapMode(plat::MM_LOENGLISH);
  }
  std::vector<Placed> out;
  for (const plat::DrawCall& c : rec.CallsOf(plat::DrawCall::Op::TextOut)) {
    // Calls with no point, or whose text is only blanks, are skipped, so padding never counts as
    // an overrunning text.
    if (c.pts.empty() || Trim(c.text).empty()) continue;
    // Each text is measured in the font recorded with its own call, not in whatever font the
    // previous text left selected.
    dc.SelectFont(c.font);
    out.push_back({c.text, c.pts[0].x, c.pts[0].y, c.pts[0].x + dc.GetTextExtent(c.text).cx});
  }
  return out;
}

// Texts past the right edge, and texts that run into the next text of
// their line.
void CheckLayout(const std::string& where, const std::vector<Placed>& texts, int right) {
  for (const Placed& t : texts)
    g_tally.Check(t.right <= right, "text runs past its page or picture", where, t.text,
                  "ends at " + std::to_string(t.right), "ends by " + std::to_string(right));
  // For each text, the neighbour is the nearest text that starts to its right on exactly the same
  // y. A baseline off by one unit is another line, and a text with no neighbour gets only the
  // page-edge check.
  for (const Placed& t : texts) {
    const Placed* next = nullptr;
    for (const Placed& u : texts)
      if (u.y == t.y && u.x > t.x && (!next || u.x < next->x)) next = &u;
    if (next)
      g_tally.Check(t.right <= next->x, "text runs past its column", where, t.text,
                    "ends at " + std::to_string(t.right), "ends before \"" + next->text + "\" at " +
                                                              std::to_string(next->x));
  }
}

// The value after label in the drawn texts: in the text that starts with
// it, or in the next text of its line.
std::optional<std::string> ValueAfter(const std::vector<Placed>& texts, const std::string& label) {
  // Texts are scanned in recorded order, and the first text that starts with the label and yields
  // a value wins.
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::string t = Trim(texts[i].text);
    if (t.rfind(label, 0) != 0) continue;
    std::string rest = t.substr(label.size());
    const size_t colon = rest.find(':');
    // A colon within three characters of the label is treated as its separator. For example, label
    // "Range" in "Range : 20.00 km" leaves " : 20.00 km", the colon is at index 1, and the value
    // is "20.00 km".
    if (colon != std::string::npos && colon < 3) rest = rest.substr(colon + 1);
    if (!Trim(rest).empty()) return Trim(rest);
    // When the label stands alone, the value is the next recorded text, and only if that text has
    // the same y. Otherwise the scan goes on to later texts.
    if (i + 1 < texts.size() && texts[i + 1].y == texts[i].y) return Trim(texts[i + 1].text);
  }
  return std::nullopt;
}

// Nothing is checked when the figure was not found or the window cell is empty. A window showing
// "Auto" needs "Auto" and no number in the output. Any other cell must match within the tolerance.
void CompareFigure(const std::string& where, const std::string& field, const std::optional<std::string>& shown,
                   const std::string& window, const std::string& windowName, double tolerance) {
  if (!shown || window.empty()) return;
  const bool windowAuto = window.find("Auto") != std::string::npos;
  const bool ok = windowAuto ? shown->find("Auto") != std::string::npos && !FirstNumber(*shown)
                             : SameFigure(*shown, window, tolerance);
  g_tally.Check(ok, "printed or exported figure differs from the window", where, field, *shown,
                Trim(window) + " (" + windowName + ")");
}

// The lines of the page or export that carry an event row: the one that
// starts with the row's number and holds its location (else any line that
// holds the location), compared figure by figure with the window's cells
// from Location to Loss Prev.
void CompareEventRows(const std::string& where, const std::vector<std::string>& lines, const WindowTexts& w) {
  // Rows with fewer than ten cells, or with no number in the location cell (index 2), are skipped.
  for (size_t r = 0; r < w.table.size(); ++r) {
    const std::vector<std::string>& row = w.table[r];
    if (row.size() < 10) continue;
    const std::optional<double> loc = FirstNumber(row[2]);
    if (!loc) continue;
    // Two rows may stand at one location (or within the tolerance): the
    // line that also starts with the row's number is the row's own.
    const std::string number = std::to_string(r + 1);
    // Lines that begin with the row number and a space (after leading blanks), or with the number
    // and a comma at column 0 as in CSV, come first. Every line then follows again as a fallback.
    // Duplicates are harmless because the search stops at the first line that anchors.
    std::vector<const std::string*> ordered;
    for (const std::string& line : lines)
      if (line.compare(line.find_first_not_of(" \t") == std::string::npos ? 0 : line.find_first_not_of(" \t"),
                       number.size() + 1, number + " ") == 0 ||
          line.compare(0, number.size() + 1, number + ",") == 0)
        ordered.push_back(&line);
    for (const std::string& line : lines) ordered.push_back(&line);
    for (const std::string* linePtr : ordered) {
      const std::string& line = *linePtr;
      std::vector<std::string> tokens;
      std::string tok;
      // The appended space flushes the last token. Spaces, tabs, commas and bars all separate
      // tokens.
      for (char c : line + " ") {
        if (c == ' ' || c == '\t' || c == ',' || c == '|') {
          if (!tok.empty()) tokens.push_back(tok);
          tok.clear();
        } else {
          tok += c;
        }
      }
      // The anchor token must contain a decimal point, lie within 1e-4 of the window's location
      // and not start with '-'. Because of this, a row number like "2" or a negative figure never
      // anchors.
      auto at = std::find_if(tokens.begin(), tokens.end(), [&](const std::string& t) {
        const std::optional<double> v = FirstNumber(t);
        return v && t.find('.') != std::string::npos && std::fabs(*v - *loc) < 1e-4 && t.find('-') != 0;
      });
      // The anchor needs at least seven tokens after it, one for each of window columns 3 to 9.
      if (at == tokens.end() || tokens.end() - at < 8) continue;
      for (int c = 3; c <= 9; ++c) {
        // Window column c maps to the token c - 2 past the anchor. For example, c = 3 maps to the
        // token right after the location.
        const std::string& shown = *(at + (c - 2));
        // "-.---" counts as no figure on both sides. A dash against a dash passes, and a dash
        // against a number fails.
        const bool shownFigure = FirstNumber(shown).has_value() && shown != "-.---";
        const bool windowFigure = FirstNumber(row[c]).has_value() && row[c] != "-.---";
        bool ok = shownFigure == windowFigure;
        if (ok && shownFigure) ok = SameFigure(shown, row[c], 0.0015);
        g_tally.Check(ok, "printed or exported figure differs from the window", where,
                      "row " + std::to_string(r + 1) + " " + w.headings[c], shown, row[c] + " (Event Table)");
      }
      // Only the first line that anchors is compared. A row that anchors on no line adds no check
      // here.
      break;
    }
  }
}

// Texts are grouped by exact y, with lines in ascending y and texts within a line by x. Each text
// is trimmed and followed by one space.
std::vector<std::string> LinesOf(const std::vector<Placed>& texts) {
  std::vector<int> ys;
  for (const Placed& t : texts) ys.push_back(t.y);
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::vector<std::string> lines;
  for (int y : ys) {
    std::vector<const Placed*> on;
    for (const Placed& t : texts)
      if (t.y == y) on.push_back(&t);
    std::sort(on.begin(), on.end(), [](const Placed* a, const Placed* b) { return a->x < b->x; });
    std::string line;
    for (const Placed* p : on) line += Trim(p->text) + " ";
    lines.push_back(line);
  }
  return lines;
}

// '\r' is dropped so CRLF and LF text split alike. Empty lines inside the text are kept, but
// nothing is added after a final newline.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> out;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      out.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  if (!line.empty()) out.push_back(line);
  return out;
}

// With fiberFigures false, Total Loss and Total ORL are not compared.
void CompareSummary(const std::string& where, const std::vector<Placed>& texts, const WindowTexts& w,
                    bool fiberFigures = true) {
  // A missing key gives an empty string, which makes CompareFigure skip that field.
  auto get = [](const std::map<std::string, std::string>& m, const char* k) {
    auto it = m.find(k);
    return it == m.end() ? std::string() : it->second;
  };
  for (const char* label : {"Range"}) {
    std::optional<std::string> v = ValueAfter(texts, label);
    CompareFigure(where, label, v, get(w.para, label), "Parameters", 0.051);
    if (v && v->find("Auto") != std::string::npos)
      g_tally.Check(Trim(v->substr(v->find("Auto") + 4)).empty(), "\"Auto\" with a unit after it", where, label, *v,
                    "Auto");
  }
  for (const char* label : {"Total Loss", "Total ORL"})
    if (fiberFigures) CompareFigure(where, label, ValueAfter(texts, label), get(w.fiber, label), "Total Fiber Information", 0.0015);
  for (const char* label : {"2pt. Loss", "Cum.Loss to A"})
    CompareFigure(where, label, ValueAfter(texts, label), get(w.marker, label), "Marker Information", 0.0015);
  for (const Placed& t : texts) CheckNoHugeFigure(where, "text", t.text);
}

// The report graph's box: the left and right of its dotted vertical grid
// lines, from their top to their bottom.
std::optional<plat::Rect> GraphBox(const plat::RecordingDc& page) {
  // Only dotted, vertical, non-zero-length LineTo segments count. Top and bottom come from the
  // first such segment, and left and right widen over all of them. With none, the result is empty
  // and no marks are judged.
  std::optional<plat::Rect> box;
  for (const plat::DrawCall& c : page.CallsOf(plat::DrawCall::Op::LineTo)) {
    if (c.pts.size() < 2 || c.pen.style != plat::PS_DOT || c.pts[0].x != c.pts[1].x || c.pts[0].y == c.pts[1].y) continue;
    if (!box) box = plat::Rect{c.pts[0].x, c.pts[0].y, c.pts[0].x, c.pts[1].y};
    box->left = std::min(box->left, c.pts[0].x);
    box->right = std::max(box->right, c.pts[0].x);
  }
  return box;
}

// The flags a report page's graph draws, against the reflections.
void CheckPageMarks(const std::string& where, const plat::RecordingDc& page, const SorFields* f) {
  // At least two samples are needed. The last sample index, size - 1, is passed as the trace's x
  // span.
  if (!f || f->samples.size() < 2) return;
  if (const std::optional<plat::Rect> box = GraphBox(page))
    JudgeDrawnMarks(g_tally, *f, MarksInStrokes(page, *box, static_cast<double>(f->samples.size() - 1)), where);
}

// Page `page` of a job of `pages` on the printer's A4 draw rectangle, in
// the page units the report is drawn in.
plat::PrintInfo PageOf(int page, int pages) {
  plat::PrintInfo info;
  // The draw rectangle is 779 wide and runs down to -1136, because y grows upward in MM_LOENGLISH.
  info.m_rectDraw = {0, 0, 779, -1136};
  info.m_nCurPage = page;
  info.SetMaxPage(pages);
  return info;
}

}  // namespace

// All sections share doc.m_printOptions and the view, so order matters. The Normal page turns
// every item on, Batch Print reuses those options, and the Multi Trace section restores nLayout to
// 0 after itself. Without a display view nothing is checked.
void CheckOutputs(Harness& h, const WindowTexts& w, const std::string& scratch, const SorFields* f) {
  COtdrDoc& doc = h.doc();
  COtdrDisplayView* view = g_pDisplayView;
  if (!view) return;
  h.app->OnWindowTrace();
  h.Pump();

  // The Normal page, every item on.
  {
    PrintOptions& options = doc.m_printOptions;
    // The value 1 turns each report item on.
    options.bTraceInfo = options.bTrace = options.bShowGrid = options.bShowMarker = 1;
    options.bFiberInfo = options.bEventTable = options.bMarkerInfo = 1;
    options.nLayout = 0;
    // The line count must be set before EventTablePageCount, which pages the event table by it.
    g_nPrintLineCount = PrintLineCount(options);
    // The view prints from its own copies of the trace name, active marker and fourth
    // marker-information line, so these are refreshed from the document first.
    view->m_strPrintTraceName = doc.m_strTraceName;
    view->m_nPrintActiveMarker = doc.m_nActiveMarker;
    view->m_strPrintLsaAttn = doc.m_strMarkerInfoLines[3];
    view->m_bReportListBuilt = 0;
    view->m_nPrintScaleX = view->m_nPrintScaleY = 1;
    const int pages = EventTablePageCount(doc.m_nEventCount, g_nPrintLineCount);
    std::vector<Placed> all;
    // At least one page is drawn even when the page count is 0.
    for (int page = 1; page <= std::max(pages, 1); ++page) {
      plat::RecordingDc dc(600, true);
      dc.SetMapMode(plat::MM_LOENGLISH);
      plat::PrintInfo info = PageOf(page, pages);
      const int kind = doc.m_nTraceFileKind;
      view->PrintReportPage(&dc, &info, view->PrintedDocumentTrace(kind));
      view->PrintReportFooter(&dc, &info);
      std::vector<Placed> texts = PlacedTexts(dc, true);
      // 779 is the draw rectangle's width from PageOf.
      CheckLayout("Normal page " + std::to_string(page), texts, 779);
      // Graph flags are judged only on page 1.
      if (page == 1) CheckPageMarks("Normal page graph", dc, f);
      all.insert(all.end(), texts.begin(), texts.end());
    }
    // Texts of all pages are pooled, so a figure or event row is found whichever page holds it.
    CompareSummary("Normal page", all, w);
    CompareEventRows("Normal page", LinesOf(all), w);
  }

  // Batch Print of the trace's file alone: its pages against the windows,
  // Total ORL among them, and every event row on them.
  {
    const SelectBatchFilesFn chooser = g_selectBatchFiles;
    const fs::path file(doc.m_strTraceName);
    // The chooser hook is replaced by one that picks the trace's own folder and file without a
    // dialog. It captures file by reference, so it is restored at the end of this block.
    g_selectBatchFiles = [&file](std::string& folder, std::vector<std::string>& names) {
      folder = file.parent_path().string() + "/";
      names = {file.filename().string()};
      return true;
    };
    PrintOptions& options = doc.m_printOptions;
    options.nLayout = 0;
    std::vector<Placed> all;
    int pages = 0;
    if (view->PrepareBatchJob()) {
      pages = g_nBatchPageCount;
      for (int page = 1; page <= pages; ++page) {
        plat::RecordingDc dc(600, true);
        dc.SetMapMode(plat::MM_LOENGLISH);
        plat::PrintInfo info = PageOf(page, pages);
        view->OnPrint(dc, &info);
        std::vector<Placed> texts = PlacedTexts(dc, true);
        all.insert(all.end(), texts.begin(), texts.end());
        if (page == 1) CheckPageMarks("Batch Print page graph", dc, f);
      }
    }
    // Batch mode is cleared and the chooser restored whether or not PrepareBatchJob succeeded.
    g_bBatchMode = 0;
    g_selectBatchFiles = chooser;
    // The page count stays 0 when PrepareBatchJob fails.
    g_tally.Check(pages > 0, "export stops early", "Batch Print", "pages", std::to_string(pages), "the file's pages");
    CompareSummary("Batch Print page", all, w, false);
    const std::vector<std::string> lines = LinesOf(all);
    JudgePrintedSummary(g_tally, lines, w, "Batch Print page");
    CompareEventRows("Batch Print page", lines, w);
    // Every row of the window is printed (its location on some line).
    size_t printed = 0;
    // A row with no location number counts as printed. Any other row needs some number on some
    // line within 1e-4 of its location.
    for (const std::vector<std::string>& row : w.table) {
      const std::optional<double> loc = row.size() > 2 ? FirstNumber(row[2]) : std::nullopt;
      bool found = !loc;
      for (const std::string& l : lines)
        for (double v : AllNumbers(l))
          if (loc && std::fabs(v - *loc) < 1e-4) found = true;
      printed += found;
    }
    g_tally.Check(printed == w.table.size(), "printed or exported figure differs from the window", "Batch Print page",
                  "event rows", std::to_string(printed), std::to_string(w.table.size()) + " (Event Table)");
  }

  // A Multi Trace page of one cell.
  {
    PrintOptions& options = doc.m_printOptions;
    // nLayout 1 selects the Multi Trace page. It is reset to 0 after this section so later
    // sections do not inherit it.
    options.nLayout = 1;
    options.nTracesPerPage = 0;
    view->m_strPrintTraceName = doc.m_strTraceName;
    view->m_nPrintCellCount = 1;
    view->FillTracePanels();
    plat::RecordingDc dc(600, true);
    dc.SetMapMode(plat::MM_LOENGLISH);
    plat::PrintInfo info = PageOf(1, 1);
    view->OnPrint(dc, &info);
    std::vector<Placed> texts = PlacedTexts(dc, true);
    CheckLayout("Multi Trace cell", texts, 779);
    CompareSummary("Multi Trace cell", texts, w);
    options.nLayout = 0;
  }

  // ASCII export.
  {
    const std::string text = doc.BuildAsciiExport();
    const std::vector<std::string> lines = SplitLines(text);
    std::vector<Placed> asTexts;
    int y = 0;
    // Each export line becomes a text on its own y (0, -1, -2, …). ValueAfter's same-line fallback
    // therefore never pairs two export lines.
    for (const std::string& l : lines) asTexts.push_back({l, 0, y--, 0});
    g_tally.Check(!text.empty(), "export stops early", "ASCII export", "text", "empty", "the trace's lines");
    CompareSummary("ASCII export", asTexts, w);
    CompareEventRows("ASCII export", lines, w);
    int eventLines = 0;
    // This uses the same location test as the Batch Print count, reported as the export stopping
    // early.
    for (size_t r = 0; r < w.table.size(); ++r) {
      const std::optional<double> loc = FirstNumber(w.table[r][2]);
      bool found = !loc;
      for (const std::string& l : lines)
        for (double v : AllNumbers(l))
          if (loc && std::fabs(v - *loc) < 1e-4) found = true;
      eventLines += found;
    }
    g_tally.Check(eventLines == static_cast<int>(w.table.size()), "export stops early", "ASCII export", "event rows",
                  std::to_string(eventLines), std::to_string(w.table.size()));
  }

  // CSV Trace Summary of this one trace.
  if (!h.app->m_traceList.IsEmpty()) {
    // The tail record of the application's trace list is the one the summary reports.
    const TraceRecord* rec = h.app->m_traceList.GetTail();
    CsvReportInput in;
    in.chosen.push_back({rec, fs::path(doc.m_strTraceName).filename().string(), 1});
    in.all.push_back(rec);
    std::string text;
    // Message boxes raised since this point explain a failed build. The last one becomes the shown
    // value, or "not built" when there is none.
    const size_t boxesBefore = h.boxes.size();
    const bool built = BuildCsvReport(0, in, text);
    g_tally.Check(built && !text.empty(), "export stops early", "CSV Trace Summary", "report",
                  h.boxes.size() > boxesBefore ? h.boxes.back() : "not built", "the trace's summary");
    for (const std::string& line : SplitLines(text)) {
      std::vector<std::string> cells;
      std::string cell;
      // Cells split at every comma, and the appended comma flushes the last cell.
      for (char c : line + ",") {
        if (c == ',') {
          cells.push_back(Trim(cell));
          cell.clear();
        } else {
          cell += c;
        }
      }
      // Every cell after the first is checked, with the first cell as its label.
      for (size_t i = 0; i + 1 < cells.size(); ++i) CheckNoHugeFigure("CSV Trace Summary", cells[0], cells[i + 1]);
      if (!cells.empty() && cells[0].rfind("Total Loss", 0) == 0 && cells.size() > 1) {
        auto it = w.fiber.find("Total Loss");
        if (it != w.fiber.end()) {
          const bool windowNone = !FirstNumber(it->second);
          // When the window has no number, the CSV cell must have none or read "N/A". Otherwise it
          // must match within 0.0015.
          const bool ok = windowNone ? !FirstNumber(cells[1]) || cells[1] == "N/A" : SameFigure(cells[1], it->second, 0.0015);
          g_tally.Check(ok, "printed or exported figure differs from the window", "CSV Trace Summary", "Total Loss",
                        cells[1], Trim(it->second) + " (Total Fiber Information)");
        }
      }
    }
  }

  // The workbook report: the trace named as End A of fibres 1 and 2. A
  // trace of a band the workbook has no sheet for is named once and the
  // export goes on with the next; any other message stops it.
  {
    const std::string names[2] = {"t.a.b.1.1.sor", "t.a.b.1.2.sor"};
    fs::create_directories(scratch + "/book");
    std::error_code ec;
    const std::string book = scratch + "/book/report.xlsx";
    // A fresh template workbook is written on each run, so no earlier export's sheets carry over.
    sorfix::WriteBytes(book, xlsxfix::Zip(xlsxfix::SpliceTemplate()));
    doc.m_strEndA = "a";
    doc.m_strEndB = "b";
    doc.m_nReportFileCount = 2;
    for (int i = 0; i < 2; ++i) {
      const std::string copy = scratch + "/book/" + names[i];
      // overwrite_existing lets a rerun replace copies left behind by an earlier run.
      fs::copy_file(doc.m_strTraceName, copy, fs::copy_options::overwrite_existing, ec);
      doc.m_reportFiles[i] = copy;
      // Both files start not done, and the export marks each one it reaches.
      doc.m_bReportFileDone[i] = 0;
    }
    const size_t boxesBefore = h.boxes.size();
    // Every message box raised during the export is answered Yes.
    h.boxAnswers = {plat::IDYES};
    doc.ExportExcelReport(book);
    h.boxAnswers.clear();
    std::string stop;
    int named[2] = {0, 0};
    // Only messages from this export are read. "Save changes" prompts are ignored, a "no sheet"
    // message counts against its file's name, and any other message becomes the stop reason, with
    // the last one winning.
    for (size_t i = boxesBefore; i < h.boxes.size(); ++i) {
      const std::string& box = h.boxes[i];
      if (box.rfind("Save changes", 0) == 0) continue;
      bool skip = false;
      for (int k = 0; k < 2; ++k)
        if (box.rfind(names[k] + " was not written: the report has no sheet for ", 0) == 0) {
          ++named[k];
          skip = true;
        }
      if (!skip) stop = box;
    }
    // With no stopping message, the second file must still have been reached.
    if (stop.empty() && !doc.m_bReportFileDone[1]) stop = names[1] + " not reached";
    if (stop.empty() && (named[0] > 1 || named[1] > 1)) stop = "a trace named more than once";
    g_tally.Check(stop.empty(), "export stops early", "Excel report", "export", stop,
                  "each trace written or named once");
    // The report count is reset and the scratch folder removed. A removal error lands in ec and
    // stops nothing.
    doc.m_nReportFileCount = 0;
    fs::remove_all(scratch + "/book", ec);
  }

  // The bitmap export's information block on its 552 x 376 picture.
  {
    plat::RecordingDc dc;
    view->DrawExportInfoBlock(&dc, 282, 0, 376, 552);
    // Measured on the 552 x 376 screen picture rather than an A4 page, so the check's limit is 552
    // pixels.
    std::vector<Placed> texts = PlacedTexts(dc, false);
    CheckLayout("Bitmap export", texts, 552);
    CompareSummary("Bitmap export", texts, w);
  }
}

}  // namespace tracecheck
