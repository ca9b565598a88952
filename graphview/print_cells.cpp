// The Multi Trace cells a job prepares before its first page. The cells are
// counted here by the layout's rules (a graph cell per trace or file, and
// with the event table one part per 20 rows of each); their texts are
// filled by the page layouts.

#include <algorithm>
#include <string>

#include "document/app_globals.h"
#include "document/otdr_doc.h"
#include "document/trace_record.h"
#include "graphview/otdr_display_view.h"
#include "platform/fileio.h"
#include "shell/trace_list.h"

namespace {

// Event-table parts of a trace of `events` rows: 20 rows each, and one part
// even for no row.
int TableParts(int events) { return events <= 20 ? 1 : (events + 19) / 20; }

}  // namespace

int COtdrDisplayView::MakeMultiTraceCells(int withTable) {
  if (!withTable) {
    const int n = std::clamp(m_nPrintCellCount, 0, kTraceTextCells);
    for (int i = 0; i < n; ++i) {
      TraceTextTable& cell = m_traceTexts[i];
      cell = TraceTextTable{};
      cell.bGraph = 1;
      if (g_bBatchMode) cell.strName = g_batchFileNames[i];
    }
    return n;
  }
  m_reportValues.clear();
  int cells = 0;
  // False once the cells are full: the rest of the traces get none.
  auto add = [&](int events) {
    const int parts = TableParts(std::clamp(events, 0, kMaxEventRows));
    if (cells + 1 + parts > kTraceTextCells) {
      NoticeCellLimit();
      return false;
    }
    for (int i = 0; i <= parts; ++i) {
      m_traceTexts[cells + i] = TraceTextTable{};
      m_traceTexts[cells + i].bGraph = i == 0 ? 1 : 0;
    }
    cells += 1 + parts;
    if (!g_bBatchMode) m_reportValues.push_back(parts);
    return true;
  };
  if (g_bBatchMode) {
    COtdrDoc* doc = GetDocument();
    const int files = std::clamp(g_nBatchFileCount, 0, kBatchMaxFiles);
    for (int i = 0; doc && i < files; ++i) {
      std::string path = g_strBatchFolder + g_batchFileNames[i];
      std::string resolved;
      if (plat::ResolvePathNoCase(path, resolved)) path = resolved;
      if (!doc->OpenTraceFile(path, 0, g_batchSorRecord, g_batchTrcRecord)) continue;
      doc->PrepareTraceDisplay(0, g_batchSorRecord, g_batchTrcRecord, g_batchValues);
      if (!add(g_batchValues.m_nEventCount)) break;
    }
  } else if (const TraceList* list = OpenTraceList()) {
    for (const auto& rec : *list) {
      if (rec && !add(rec->m_nEventCount)) break;
    }
  }
  // The batch records no longer hold the file a Normal page read last.
  g_strBatchLoadedFile.clear();
  return cells;
}
