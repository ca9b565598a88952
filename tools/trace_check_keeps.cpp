// trace_check's third pass: each edit a technician keeps, saved with Save
// and with Save As into the scratch folder and opened again; every window
// text must read as before the save, every file field outside the edit
// must stay, and Save must not refuse a file whose rewrite keeps every
// block.

#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "document/otdr_doc.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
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

bool ApplyEdit(Harness& h, Edit e) {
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
      table->ClickItem(EditRow(rows));
      h.dialogScript.push_back([e](plat::Dialog& d) {
        if (e == kModifyLoss) d.TypeText(CModifyEventDlg::kIdLoss, "0.321");
        d.Click(plat::IDOK);
      });
      table->OnModifyEvent();
      break;
    case kDelete:
      if (!table || rows < 3) return false;
      table->ClickItem(EditRow(rows));
      h.boxAnswers = {plat::IDYES};
      table->OnDeleteEvent();
      break;
    case kAdd:
      if (!table || rows < 2) return false;
      table->ClickItem(0);
      h.dialogScript.push_back([](plat::Dialog& d) { d.Click(plat::IDOK); });
      table->OnAddEvent();
      break;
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
      const std::string ior = figure("IOR"), scatter = figure("Scatter Coef."), nrefl = figure("NRefl.Threshold"),
                        refl = figure("Refl. Threshold"), end = figure("End Threshold");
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
      table->TraceReanalysis();
      break;
  }
  h.dialogScript.clear();
  h.boxAnswers.clear();
  h.Pump();
  return true;
}

// The window texts a save keeps out on purpose.
bool KeptOut(Edit e, bool saveAs, bool ownBlock, const std::string& window, const std::string& field) {
  if (!ownBlock && window == "Marker Information") return true;
  if (!ownBlock && field.find("Cum.Loss") != std::string::npos) return true;
  if (e == kReanalysis && saveAs && window == "Parameters" && field.find("Threshold") != std::string::npos) return true;
  return false;
}

void CompareWindows(Edit e, bool saveAs, bool ownBlock, const std::string& how, const WindowTexts& before,
                    const WindowTexts& after) {
  const std::string where = std::string(kEditNames[e]) + ", " + how + ", reopened";
  auto texts = [&](const char* name, const std::map<std::string, std::string>& a,
                   const std::map<std::string, std::string>& b) {
    for (const auto& [label, value] : a) {
      if (KeptOut(e, saveAs, ownBlock, name, label)) continue;
      auto it = b.find(label);
      const std::string now = it == b.end() ? "(missing)" : it->second;
      g_tally.Check(now == value, "window reads otherwise after a save", where + ": " + name, label, Trim(now),
                    Trim(value));
    }
  };
  texts("Parameters", before.para, after.para);
  texts("Total Fiber Information", before.fiber, after.fiber);
  texts("Marker Information", before.marker, after.marker);
  g_tally.Check(before.table.size() == after.table.size(), "window reads otherwise after a save",
                where + ": Event Table", "rows", std::to_string(after.table.size()),
                std::to_string(before.table.size()));
  for (size_t r = 0; r < std::min(before.table.size(), after.table.size()); ++r)
    for (size_t c = 1; c < std::min(before.table[r].size(), after.table[r].size()); ++c) {
      const std::string& heading = c < before.headings.size() ? before.headings[c] : "";
      if (KeptOut(e, saveAs, ownBlock, "Event Table", heading)) continue;
      if (!ownBlock && heading.find("Loss Prev") != std::string::npos) continue;  // follows Cum.Loss
      g_tally.Check(before.table[r][c] == after.table[r][c], "window reads otherwise after a save",
                    where + ": Event Table", "row " + std::to_string(r + 1) + " " + heading, after.table[r][c],
                    before.table[r][c]);
    }
}

// Blocks the edit may change: the Map and checksum always, the program's
// own block, and what the edit is about.
void CompareFields(Edit e, const std::string& how, const SorFields& before, const SorFields& after) {
  const std::string where = std::string(kEditNames[e]) + ", " + how + ", file";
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
                    {"averaging time", before.averagingTime, after.averagingTime},
                    {"acquisition range", before.acquisitionRange, after.acquisitionRange},
                    {"acquisition range distance", static_cast<uint32_t>(before.acquisitionRangeDistance),
                     static_cast<uint32_t>(after.acquisitionRangeDistance)}};
      for (const auto& f : fields)
        g_tally.Check(f.x == f.y, "file field changed by a save", where, std::string("FxdParams ") + f.field,
                      std::to_string(f.y), std::to_string(f.x));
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
  const bool ownBlock = original.Block("UserName") != nullptr;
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
      if (!ApplyEdit(h, e)) break;
      const WindowTexts before = h.ReadWindows();
      COtdrDoc& doc = h.doc();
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
      CompareFields(e, how, original, written);
      h.ResetScript();
      doc.SetModifiedFlag(false);
      if (!h.FileOpen(saved)) {
        g_tally.Check(false, "window reads otherwise after a save", std::string(kEditNames[e]) + ", " + how, "open",
                      h.boxes.empty() ? "not opened" : h.boxes.back(), "opened");
        continue;
      }
      CompareWindows(e, saveAs, ownBlock, how, before, h.ReadWindows());
    }
  }
  h.doc().SetModifiedFlag(false);
  std::error_code ec;
  fs::remove_all(keep, ec);
}

}  // namespace tracecheck
