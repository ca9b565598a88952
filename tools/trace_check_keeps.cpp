// trace_check's third pass: each edit a technician keeps, saved with Save
// and with Save As into the scratch folder and opened again; every window
// text must read as before the save, every file field outside the edit
// must stay, and Save must not refuse a file whose rewrite keeps every
// block.

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "document/app_globals.h"
#include "document/otdr_doc.h"
#include "document/sor_record.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "reports/batch_edit_dlg.h"
#include "shell/analysis_dlg.h"
#include "shell/modify_event_dlg.h"
#include "shell/otdr_app.h"
#include "shell/table_view.h"
#include "shell/trace_info_dlg.h"
#include "tools/trace_check.h"

namespace fs = std::filesystem;

namespace tracecheck {

namespace {

enum Edit { kNone, kTraceInfo, kModify, kModifyLoss, kDelete, kAdd, kReanalysis };
const char* const kEditNames[] = {"no edit",         "Edit Trace Information", "Modify Event untouched",
                                  "Modify Event loss", "Delete Event",          "Add Event",
                                  "Trace Reanalysis"};

std::vector<uint8_t> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The row an event edit works on: the second, or the only one.
int EditRow(int rows) { return rows > 2 ? 1 : 0; }

// The row Delete works on: one that is neither the start (at time 0) nor
// the end, the second row when it is such. Without one, the second row,
// which Delete must refuse (refused is set).
int DeleteRow(const SorKey& key, int rows, bool& refused) {
  refused = false;
  if (key.events.size() != static_cast<size_t>(rows)) return EditRow(rows);
  const auto keptRow = [&](int r) {
    const SorEvent& e = key.events[static_cast<size_t>(r)];
    return e.time == 0 || (e.code.size() > 1 && (e.code[1] == 'E' || e.code[1] == 'D'));
  };
  if (rows > 2 && !keptRow(EditRow(rows))) return EditRow(rows);
  for (int r = 0; r < rows; ++r)
    if (!keptRow(r)) return r;
  refused = true;
  return EditRow(rows);
}

std::string Db(long v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", v / 1000.0);
  return buf;
}

std::string Fixed(double v, int decimals) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

std::string Km(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.5f", v);
  return buf;
}

std::string Code(const std::string& c) { return c.substr(0, c.find('\0')); }

// The document's key events as the tool's reader lists a file's.
SorKey KeyOf(const SorRecord& rec) {
  SorKey k;
  const SorKeyEvents& key = rec.key;
  for (int i = 0; i < key.eventCount && i < kSorMaxKeyEvents; ++i) {
    const KeyEvent& e = key.events[i];
    SorEvent s;
    s.number = e.eventNumber;
    s.time = static_cast<int32_t>(e.propagationTime);
    s.attenuation = e.attenuation;
    s.loss = e.eventLoss;
    s.reflectance = e.reflectance;
    s.code.assign(e.eventCode, strnlen(e.eventCode, 6));
    s.technique.assign(e.lossTechnique, strnlen(e.lossTechnique, 2));
    std::copy(std::begin(e.markerLocations), std::end(e.markerLocations), s.markers);
    k.events.push_back(s);
  }
  k.endToEndLoss = key.endToEndLoss;
  std::copy(std::begin(key.endToEndMarkers), std::end(key.endToEndMarkers), k.endToEndMarkers);
  k.orl = key.opticalReturnLoss;
  std::copy(std::begin(key.returnLossMarkers), std::end(key.returnLossMarkers), k.orlMarkers);
  return k;
}

// Key events field by field, apart from what the edit changes: the edited
// event's second code letter (and its loss, typed as 0.321 dB); around a
// deleted or added event the neighbours' losses, sections and markers, and
// with them the end-to-end loss and ORL.
void CompareKey(const std::string& kind, const std::string& where, Edit e, int row, const SorKey& a,
                const SorKey& b, bool lossTaken = true) {
  auto check = [&](bool ok, const std::string& field, const std::string& shown, const std::string& expected) {
    g_tally.Check(ok, kind, where, field, shown, expected);
  };
  std::vector<std::pair<int, int>> pairs;
  std::set<int> neighbours;
  const int na = static_cast<int>(a.events.size()), nb = static_cast<int>(b.events.size());
  if (e == kDelete || e == kAdd) {
    check(nb == na + (e == kAdd ? 1 : -1), "KeyEvents event count", std::to_string(nb),
          std::to_string(na + (e == kAdd ? 1 : -1)));
    std::vector<bool> used(static_cast<size_t>(nb), false);
    for (int i = 0; i < na; ++i) {
      if (e == kDelete && i == row) continue;
      int j = 0;
      while (j < nb && (used[static_cast<size_t>(j)] || b.events[static_cast<size_t>(j)].time != a.events[static_cast<size_t>(i)].time)) ++j;
      if (j == nb) {
        check(false, "event " + std::to_string(i + 1) + " time", "(missing)", std::to_string(a.events[static_cast<size_t>(i)].time));
        continue;
      }
      used[static_cast<size_t>(j)] = true;
      pairs.push_back({i, j});
    }
    if (e == kDelete) neighbours = {row - 1, row + 1};
    for (int j = 0; j < nb && e == kAdd; ++j)
      if (!used[static_cast<size_t>(j)])
        for (const auto& [i, k] : pairs)
          if (k == j - 1 || k == j + 1) neighbours.insert(i);
  } else {
    check(na == nb, "KeyEvents event count", std::to_string(nb), std::to_string(na));
    for (int i = 0; i < std::min(na, nb); ++i) pairs.push_back({i, i});
  }
  const bool edited = e == kModify || e == kModifyLoss;
  for (const auto& [i, j] : pairs) {
    const SorEvent& x = a.events[static_cast<size_t>(i)];
    const SorEvent& y = b.events[static_cast<size_t>(j)];
    const std::string ev = "event " + std::to_string(i + 1) + " ";
    const bool near = neighbours.count(i) > 0;
    check(x.time == y.time, ev + "time", std::to_string(y.time), std::to_string(x.time));
    if (!(e == kDelete || e == kAdd)) check(x.number == y.number, ev + "number", std::to_string(y.number), std::to_string(x.number));
    std::string cx = Code(x.code), cy = Code(y.code);
    if (edited && i == row && cx.size() > 1 && cy.size() > 1) cx[1] = cy[1];
    check(cx == cy, ev + "code", cy, cx);
    check(x.technique == y.technique || Code(x.technique) == Code(y.technique), ev + "loss technique", Code(y.technique), Code(x.technique));
    check(x.reflectance == y.reflectance, ev + "reflectance", Db(y.reflectance), Db(x.reflectance));
    if (e == kModifyLoss && i == row && lossTaken)
      check(y.loss == 321, ev + "loss (typed)", Db(y.loss), "0.321");
    else if (!near)
      check(x.loss == y.loss, ev + "loss", Db(y.loss), Db(x.loss));
    if (!near) {
      check(x.attenuation == y.attenuation, ev + "attenuation", Db(y.attenuation), Db(x.attenuation));
      for (int m = 0; m < 5; ++m)
        check(x.markers[m] == y.markers[m], ev + "marker " + std::to_string(m + 1), std::to_string(y.markers[m]),
              std::to_string(x.markers[m]));
    }
  }
  if (e == kModifyLoss || e == kDelete || e == kAdd) return;
  check(a.endToEndLoss == b.endToEndLoss, "end-to-end loss", Db(b.endToEndLoss), Db(a.endToEndLoss));
  for (int m = 0; m < 2; ++m) {
    check(a.endToEndMarkers[m] == b.endToEndMarkers[m], "end-to-end marker " + std::to_string(m + 1),
          std::to_string(b.endToEndMarkers[m]), std::to_string(a.endToEndMarkers[m]));
    check(a.orlMarkers[m] == b.orlMarkers[m], "ORL marker " + std::to_string(m + 1), std::to_string(b.orlMarkers[m]),
          std::to_string(a.orlMarkers[m]));
  }
  check(a.orl == b.orl, "ORL", Db(b.orl), Db(a.orl));
}

// What the Event Table showed right after a reanalysis against the key
// events the saved file gives back: locations, losses, reflectances.
void CompareTableWithKey(const std::string& where, const WindowTexts& w, const SorFields& f) {
  const std::string kind = "reanalysed event reads otherwise from the saved file";
  g_tally.Check(w.table.size() == f.key.events.size(), kind, where, "rows", std::to_string(f.key.events.size()),
                std::to_string(w.table.size()));
  const auto column = [&](const char* start) {
    for (size_t c = 0; c < w.headings.size(); ++c)
      if (Trim(w.headings[c]).rfind(start, 0) == 0) return static_cast<int>(c);
    return -1;
  };
  const int loc = column("Location"), refl = column("Refl"), loss = column("Ins"), cum = column("Cum");
  for (size_t r = 0; r < std::min(w.table.size(), f.key.events.size()); ++r) {
    const SorEvent& e = f.key.events[r];
    const std::vector<std::string>& row = w.table[r];
    const std::string id = "row " + std::to_string(r + 1) + " ";
    const auto cell = [&](int c) { return c >= 0 && c < static_cast<int>(row.size()) ? Trim(row[static_cast<size_t>(c)]) : std::string(); };
    if (std::optional<double> v = FirstNumber(cell(loc)); v && f.groupIndex) {
      const double km = e.time * 2.99792458 / f.groupIndex;
      g_tally.Check(std::fabs(*v - km) <= 5e-4 + 1e-5 * km, kind, where, id + "Location", Km(km), cell(loc));
    }
    if (std::optional<double> v = FirstNumber(cell(loss)); v && cell(loss) != "-.---")
      g_tally.Check(std::fabs(*v - e.loss / 1000.0) <= 0.0015, kind, where, id + "loss", Db(e.loss), cell(loss));
    if (std::optional<double> v = FirstNumber(cell(refl)); v && cell(refl) != "-.---")
      g_tally.Check(std::fabs(*v - e.reflectance / 1000.0) <= 0.0015, kind, where, id + "reflectance",
                    Db(e.reflectance), cell(refl));
    if (Code(e.code).size() > 1 && e.code[1] == 'E')
      if (std::optional<double> v = FirstNumber(cell(cum)); v && cell(cum) != "-.---")
        g_tally.Check(std::fabs(*v - f.key.endToEndLoss / 1000.0) <= 0.0015, kind, where, id + "end-to-end loss",
                      Db(f.key.endToEndLoss), cell(cum));
  }
}

// row: the row Modify and Delete work on; refused: Delete must leave it,
// asking nothing. pre: filled right before the command runs (after the
// row's click), for the untouched Modify.
bool ApplyEdit(Harness& h, Edit e, int row, bool refused, WindowTexts* preWindows = nullptr,
               SorKey* preKey = nullptr) {
  COtdrDoc& doc = h.doc();
  COtdrTableView* table = h.app->EventTableView();
  const int rows = table ? table->GetItemCount() : 0;
  switch (e) {
    case kNone:
      return true;
    case kTraceInfo:
      h.dialogScript.push_back([](plat::Dialog& d) {
        d.TypeText(CTraceInfoDlg::kIdFiberId, "CHECKED-1");
        d.Click(plat::IDOK);
      });
      doc.OnCmdMsg(ID_EDIT_TRACE_INFO);
      break;
    case kModify:
    case kModifyLoss:
      if (!table || rows == 0) return false;
      table->ClickItem(row);
      if (preWindows) {
        h.Pump();
        *preWindows = h.ReadWindows();
        *preKey = KeyOf(doc.m_sorRecord);
      }
      h.dialogScript.push_back([e](plat::Dialog& d) {
        if (e == kModifyLoss) d.TypeText(CModifyEventDlg::kIdLoss, "0.321");
        d.Click(plat::IDOK);
      });
      table->OnModifyEvent();
      break;
    case kDelete:
      if (!table || rows < 3) return false;
      table->ClickItem(row);
      h.boxAnswers = {plat::IDYES};
      {
        const size_t boxes = h.boxes.size();
        table->OnDeleteEvent();
        if (refused)
          g_tally.Check(h.boxes.size() == boxes && table->GetItemCount() == rows,
                        "start or end deleted or asked about", "Delete Event", "row " + std::to_string(row + 1),
                        h.boxes.size() > boxes ? h.boxes.back() : "deleted", "kept, nothing asked");
      }
      break;
    case kAdd: {
      if (!table || rows < 2) return false;
      // Half way between the first two events, with a loss of its own and
      // the section's attenuation as the next row shows it (the dialog's
      // own guess can lie outside what it accepts).
      // The first two rows that stand on the trace, neither before its
      // start: a location between them lies inside what the dialog takes.
      std::optional<double> first, second, attn;
      for (int r = 0; r + 1 < rows && !second; ++r) {
        const std::optional<double> a = FirstNumber(table->GetItemText(r, 2)), b = FirstNumber(table->GetItemText(r + 1, 2));
        if (a && b && *a >= 0 && *b > *a) {
          table->ClickItem(r);
          first = a;
          second = b;
          attn = FirstNumber(table->GetItemText(r + 1, 5));
        }
      }
      if (!first || !second) return false;
      const std::string location = Fixed((*first + *second) / 2, 4),
                        attenuation = Fixed(attn && std::fabs(*attn) < 32 ? *attn : 0.35, 3);
      h.dialogScript.push_back([location, attenuation](plat::Dialog& d) {
        d.TypeText(CModifyEventDlg::kIdLocation, location);
        d.TypeText(CModifyEventDlg::kIdLoss, "0.123");
        if (d.GetDlgItem(CModifyEventDlg::kIdAttenuation) && d.GetDlgItem(CModifyEventDlg::kIdAttenuation)->isEnabled())
          d.TypeText(CModifyEventDlg::kIdAttenuation, attenuation);
        d.Click(plat::IDOK);
      });
      const size_t boxes = h.boxes.size();
      table->OnAddEvent();
      h.dialogScript.clear();
      // Every field the dialog lets a person type holds a value it takes.
      const bool added = table->GetItemCount() == rows + 1;
      g_tally.Check(added, "Add Event refused with valid values typed", "Add Event at " + location + " km", "OK",
                    h.boxes.size() > boxes ? h.boxes.back() : "nothing added", "event added");
      if (!added) return false;
      break;
    }
    case kReanalysis:
      if (!table) return false;
    {
      // The file's own settings, as Parameters shows them, typed where the
      // dialog takes them.
      WindowTexts w = h.ReadWindows();
      auto figure = [&](const char* label) {
        const std::optional<double> v = FirstNumber(w.para[label]);
        return v ? Trim(w.para[label]).substr(0, Trim(w.para[label]).find(' ')) : std::string();
      };
      // A stored setting the dialog refuses (a threshold of 0) is left at
      // the dialog's own default, so that the reanalysis runs.
      const auto taken = [](const std::string& text) {
        const std::optional<double> v = FirstNumber(text);
        return v && *v != 0.0 ? text : std::string();
      };
      const std::string ior = taken(figure("IOR")), scatter = figure("Scatter Coef."),
                        nrefl = taken(figure("NRefl.Threshold")), refl = taken(figure("Refl. Threshold")),
                        end = taken(figure("End Threshold"));
      h.dialogScript.push_back([=](plat::Dialog& d) {
        const std::pair<int, std::string> typed[] = {{CAnalysisDlg::kIdIor, ior},
                                                     {CAnalysisDlg::kIdBackscatter, scatter},
                                                     {CAnalysisDlg::kIdNonRefl, nrefl},
                                                     {CAnalysisDlg::kIdRefl, refl},
                                                     {CAnalysisDlg::kIdEnd, end}};
        for (const auto& [id, text] : typed)
          if (!text.empty() && d.GetDlgItem(id) && d.GetDlgItem(id)->isEnabled()) d.TypeText(id, text);
        d.Click(plat::IDOK);
      });
    }
    {
      const SorKey was = KeyOf(doc.m_sorRecord);
      const size_t boxes = h.boxes.size();
      table->TraceReanalysis();
      h.dialogScript.clear();
      h.Pump();
      // An edit that could not run is no fault of the saved file: listed
      // apart, and nothing is compared after it.
      if (!KeyEventsChanged(was, KeyOf(doc.m_sorRecord))) {
        g_tally.Check(false, "Trace Reanalysis did not run (key events unchanged)", "Trace Reanalysis", "OK",
                      h.boxes.size() > boxes ? h.boxes.back() : "key events unchanged", "new key events");
        return false;
      }
    }
      break;
  }
  h.dialogScript.clear();
  h.boxAnswers.clear();
  h.Pump();
  return true;
}

// The window texts a save keeps out on purpose.
bool KeptOut(Edit e, bool saveAs, bool ownBlock, const std::string& window, const std::string& field) {
  SaveKeeps k;
  k.ownBlock = ownBlock;
  k.deletedClickedRow = e == kDelete;  // the row is clicked, then deleted
  k.reanalysisSaveAs = e == kReanalysis && saveAs;
  return KeptOutOfASave(k, window, field);
}

void CompareWindows(Edit e, bool saveAs, bool ownBlock, const std::string& where, const WindowTexts& before,
                    const WindowTexts& after, const std::string& kind = "window reads otherwise after a save",
                    size_t editedRow = SIZE_MAX) {
  auto texts = [&](const char* name, const std::map<std::string, std::string>& a,
                   const std::map<std::string, std::string>& b) {
    for (const auto& [label, value] : a) {
      if (KeptOut(e, saveAs, ownBlock, name, label)) continue;
      auto it = b.find(label);
      const std::string now = it == b.end() ? "(missing)" : it->second;
      g_tally.Check(now == value, kind, where + ": " + name, label, Trim(now),
                    Trim(value));
    }
  };
  texts("Parameters", before.para, after.para);
  texts("Total Fiber Information", before.fiber, after.fiber);
  texts("Marker Information", before.marker, after.marker);
  g_tally.Check(before.table.size() == after.table.size(), kind,
                where + ": Event Table", "rows", std::to_string(after.table.size()),
                std::to_string(before.table.size()));
  for (size_t r = 0; r < std::min(before.table.size(), after.table.size()); ++r)
    for (size_t c = 1; c < std::min(before.table[r].size(), after.table[r].size()); ++c) {
      const std::string& heading = c < before.headings.size() ? before.headings[c] : "";
      // The losses from the launch are judged on their own after a reopen
      // (JudgeReopenedLosses), with or without the program's block.
      if (heading.find("Cum.Loss") != std::string::npos || heading.find("Loss Prev") != std::string::npos) {
        if (kind == "window reads otherwise after a save") continue;
        if (!ownBlock) continue;
      }
      if (KeptOut(e, saveAs, ownBlock, "Event Table", heading)) continue;
      if (r == editedRow && heading.find("Comment") != std::string::npos) continue;  // marks the edit
      g_tally.Check(before.table[r][c] == after.table[r][c], kind,
                    where + ": Event Table", "row " + std::to_string(r + 1) + " " + heading, after.table[r][c],
                    before.table[r][c]);
    }
}

// The averaging time in seconds as it reads: FxdParams counts tenths of a
// second, but a file holding the block of the instrument family that
// stores times under 180 in whole seconds gives those as they are. A copy
// written without that block holds the same time in tenths.
double AveragingSeconds(const SorFields& f) {
  bool seconds = false;
  for (const SorBlock& b : f.blocks) {
    if (b.name == "ExfoNewProprietaryBlock 01") seconds = true;
    if (b.name == "Cksum") break;
  }
  const int raw = static_cast<int16_t>(f.averagingTime);
  return seconds && raw > 0 && raw < 180 ? raw : raw / 10.0;
}

// Blocks the edit may change: the Map and checksum always, the program's
// own block, and what the edit is about. A refused edit changes no key
// event.
void CompareFields(Edit e, bool refused, int row, bool lossTaken, const std::string& how, const SorFields& before,
                   const SorFields& after) {
  const std::string where = std::string(kEditNames[e]) + (refused ? " of the start or the end" : "") + ", " + how + ", file";
  if (e == kTraceInfo)
    g_tally.Check(after.fiberId == "CHECKED-1", "edited text not read back", where, "GenParams fibre ID", after.fiberId,
                  "CHECKED-1");
  if (e != kReanalysis)
    CompareKey("key event changed by a save", where, refused ? kNone : e, row, before.key, after.key, lossTaken);
  for (const char* name : {"GenParams", "SupParams", "FxdParams", "DataPts"}) {
    const SorBlock* a = before.Block(name);
    const SorBlock* b = after.Block(name);
    if (!a) continue;
    if (e == kTraceInfo && std::string(name) == "GenParams") continue;
    if (!b) {
      g_tally.Check(false, "file field changed by a save", where, name, "(block missing)", "kept");
      continue;
    }
    if (std::string(name) == "FxdParams") {
      const struct {
        const char* field;
        uint32_t x, y;
      } fields[] = {{"date/time", before.timeStamp, after.timeStamp},
                    {"wavelength", before.wavelength, after.wavelength},
                    {"data spacing", before.spacing, after.spacing},
                    {"data points", before.points, after.points},
                    {"group index", before.groupIndex, after.groupIndex},
                    {"acquisition range", before.acquisitionRange, after.acquisitionRange},
                    {"acquisition range distance", static_cast<uint32_t>(before.acquisitionRangeDistance),
                     static_cast<uint32_t>(after.acquisitionRangeDistance)}};
      for (const auto& f : fields)
        g_tally.Check(f.x == f.y, "file field changed by a save", where, std::string("FxdParams ") + f.field,
                      std::to_string(f.y), std::to_string(f.x));
      const double was = AveragingSeconds(before), is = AveragingSeconds(after);
      g_tally.Check(std::fabs(was - is) < 0.05, "file field changed by a save", where,
                    "FxdParams averaging time as read", Fixed(is, 1) + " s", Fixed(was, 1) + " s");
      continue;
    }
    g_tally.Check(a->bytes == b->bytes, "file field changed by a save", where, std::string(name) + " bytes",
                  std::to_string(b->bytes.size()) + " bytes, changed", "as read");
  }
}

}  // namespace

void CheckKeeps(Harness& h, const std::string& path, const SorFields& original, const std::string& scratch) {
  const std::string keep = scratch + "/keep";
  fs::create_directories(keep);
  const bool ownBlock = HoldsOwnBlock(original);
  int n = 0;
  for (int ei = kNone; ei <= kReanalysis; ++ei) {
    const Edit e = static_cast<Edit>(ei);
    for (bool saveAs : {false, true}) {
      // Save in place runs for the edits where it writes otherwise.
      if (!saveAs && e != kNone && e != kModifyLoss && e != kReanalysis) continue;
      const std::string how = saveAs ? "Save As" : "Save";
      const std::string work = keep + "/w" + std::to_string(n) + ".sor";
      const std::string target = keep + "/s" + std::to_string(n++) + ".sor";
      std::error_code ec;
      fs::copy_file(path, work, fs::copy_options::overwrite_existing, ec);
      h.ResetScript();
      if (!h.FileOpen(work)) return;
      COtdrDoc& doc = h.doc();
      const int rows = h.app->EventTableView() ? h.app->EventTableView()->GetItemCount() : 0;
      bool refused = false;
      const int row = e == kDelete ? DeleteRow(original.key, rows, refused) : EditRow(rows);
      WindowTexts pre;
      SorKey preKey;
      if (!ApplyEdit(h, e, row, refused, e == kModify ? &pre : nullptr, &preKey)) break;
      const WindowTexts before = h.ReadWindows();
      if (e == kModify) {
        // OK on the untouched dialog changes nothing, in the windows or in
        // the document's key events.
        const std::string where = std::string(kEditNames[e]) + ", right after OK";
        CompareWindows(e, false, true, where, pre, before, "window changed by an untouched Modify",
                       static_cast<size_t>(row));
        CompareKey("key event changed by an untouched Modify", where + ", document", e, row, preKey,
                   KeyOf(doc.m_sorRecord));
      }
      doc.SetModifiedFlag(true);
      std::string saved;
      if (saveAs) {
        h.savePath = target;
        doc.OnCmdMsg(ID_FILE_SAVE_AS);
        saved = target;
      } else {
        const size_t boxes = h.boxes.size();
        h.boxAnswers = {plat::IDNO};
        doc.OnCmdMsg(ID_FILE_SAVE);
        h.boxAnswers.clear();
        if (h.boxes.size() > boxes) {
          // Save asked for another name: was any block really at risk?
          doc.m_bSourceBlocksAtRisk = 0;
          doc.OnCmdMsg(ID_FILE_SAVE);
          SorFields rewritten;
          ReadSorFields(Bytes(work), rewritten);
          bool keepsAll = true;
          for (const SorBlock& b : original.blocks)
            if (!rewritten.Block(b.name)) keepsAll = false;
          g_tally.Check(!keepsAll, "save refused although the rewrite keeps every block", kEditNames[e], "Save",
                        h.boxes[boxes], "saved in place");
        }
        saved = work;
      }
      SorFields written;
      if (!ReadSorFields(Bytes(saved), written)) {
        g_tally.Check(false, "file field changed by a save", std::string(kEditNames[e]) + ", " + how, "file",
                      "unreadable", "written");
        continue;
      }
      // The typed loss counts where the table took it (not on an end).
      const bool lossTaken = static_cast<size_t>(row) < before.table.size() &&
                             std::count(before.table[static_cast<size_t>(row)].begin(),
                                        before.table[static_cast<size_t>(row)].end(), "0.321") > 0;
      CompareFields(e, refused, row, lossTaken, how, original, written);
      h.ResetScript();
      doc.SetModifiedFlag(false);
      if (!h.FileOpen(saved)) {
        g_tally.Check(false, "window reads otherwise after a save", std::string(kEditNames[e]) + ", " + how, "open",
                      h.boxes.empty() ? "not opened" : h.boxes.back(), "opened");
        continue;
      }
      const std::string where = std::string(kEditNames[e]) + ", " + how + ", reopened";
      const WindowTexts after = h.ReadWindows();
      CompareWindows(e, saveAs, ownBlock, where, before, after);
      JudgeReopenedLosses(g_tally, before, after, where + ": Event Table");
      // After an edit that moves the losses, both tables against the
      // samples, as an opened file's: the two read alike when both carry
      // the same wrong figure.
      const std::string rightAfter = std::string(kEditNames[e]) + ", " + how + ", right after the edit: Event Table";
      SorFields judged = written;
      for (const SorEvent& o : original.key.events) judged.openedEventTimes.push_back(o.time);
      if (e == kModifyLoss || e == kDelete || e == kAdd || e == kReanalysis) {
        // A loss typed by hand: Modify's, or the added event's.
        const std::optional<size_t> typed =
            e == kModifyLoss && lossTaken ? std::optional<size_t>(static_cast<size_t>(row))
            : e == kAdd                   ? AddedRow(original.key, written.key)
                                          : std::nullopt;
        JudgeLosses(g_tally, judged, before, rightAfter, typed);
        JudgeLosses(g_tally, judged, after, where + ": Event Table", typed);
      }
      // A loss typed by hand decides the next row's Loss Prev., whatever the
      // samples show.
      if (e != kModifyLoss) {
        JudgeLossPrevNotNegative(g_tally, judged, before, rightAfter);
        JudgeLossPrevNotNegative(g_tally, judged, after, where + ": Event Table");
      }
      if (e == kReanalysis) CompareTableWithKey(where, before, written);
    }
  }
  h.doc().SetModifiedFlag(false);
  std::error_code ec;
  fs::remove_all(keep, ec);
}

void CheckBatchEdit(Harness& h, const std::string& path, const SorFields& original, const std::string& scratch) {
  const std::string folder = scratch + "/batch/";
  fs::create_directories(folder);
  const std::string copy = folder + "b.sor";
  std::error_code ec;
  fs::copy_file(path, copy, fs::copy_options::overwrite_existing, ec);
  const std::vector<uint8_t> bytes = Bytes(copy);
  BatchEditRequest r;
  r.folder = folder;
  r.names = {"b.sor"};
  r.changeCableId = true;
  r.cableId = "BATCH-2";
  h.ResetScript();
  BatchEditFiles(h.doc(), r);
  const std::string where = "Batch Edit, cable ID";
  const std::vector<uint8_t> after = Bytes(copy);
  if (after == bytes) {
    // Left alone: would the rewrite really have lost a block?
    const std::string forced = folder + "forced.sor";
    bool keepsAll = false;
    if (h.doc().OpenTraceFile(copy, 0, g_batchSorRecord, g_batchTrcRecord) &&
        h.doc().WriteSorFile(g_batchSorRecord, forced)) {
      SorFields rewritten;
      keepsAll = ReadSorFields(Bytes(forced), rewritten);
      for (const SorBlock& b : original.blocks)
        if (!rewritten.Block(b.name)) keepsAll = false;
    }
    g_tally.Check(!keepsAll, "file left alone although the rewrite keeps every block", where, "Batch Edit",
                  h.boxes.empty() ? "left alone" : h.boxes.back(), "rewritten");
  } else {
    SorFields written;
    const bool ok = ReadSorFields(after, written);
    g_tally.Check(ok, "file field changed by a save", where, "file", "unreadable", "written");
    if (ok) {
      g_tally.Check(written.cableId == r.cableId, "edited text not read back", where, "GenParams cable ID",
                    written.cableId, r.cableId);
      for (const SorBlock& b : original.blocks) {
        if (b.name == "GenParams" || b.name == "Cksum" || b.name == "Map") continue;
        const SorBlock* w = written.Block(b.name);
        g_tally.Check(w && w->bytes == b.bytes, "file field changed by a save", where, b.name + " bytes",
                      w ? std::to_string(w->bytes.size()) + " bytes, changed" : "(block missing)", "as read");
      }
    }
  }
  h.ResetScript();
  fs::remove_all(folder, ec);
}

}  // namespace tracecheck
