// The Multi Trace cells a job prepares before its first page, built by the
// page layouts' cell builders; here the job's side: the one message when the
// traces need more cells than a job has.

#include <algorithm>
#include <string>

#include "document/app_globals.h"
#include "document/otdr_doc.h"
#include "document/trace_preview.h"
#include "document/trace_record.h"
#include "graphview/otdr_display_view.h"
#include "platform/fileio.h"
#include "shell/trace_list.h"

namespace {

// A graph cell and one part per 20 rows (one part for no row).
int CellsOfTrace(int events) {
  const int e = std::clamp(events, 0, kMaxEventRows);
  return 1 + (e <= 20 ? 1 : (e + 19) / 20);
}

// The cells the open traces or the listed files ask for with the event
// table; a listed file is counted by its header, as the page table is.
int CellsWanted() {
  int cells = 0;
  if (g_bBatchMode) {
    const int files = std::clamp(g_nBatchFileCount, 0, kBatchMaxFiles);
    for (int i = 0; i < files && cells <= kTraceTextCells; ++i) {
      std::string path;
      TracePreview preview;
      if (plat::ResolvePathNoCase(g_strBatchFolder + g_batchFileNames[i], path) &&
          IsValidBatchTraceFile(path, &preview))
        cells += CellsOfTrace(preview.nKeyEvents);
    }
  } else if (const TraceList* list = OpenTraceList()) {
    for (const auto& rec : *list)
      if (rec) cells += CellsOfTrace(rec->m_nEventCount);
  }
  return cells;
}

}  // namespace

int COtdrDisplayView::MakeMultiTraceCells(int withTable) {
  if (!withTable) {
    FillTracePanels();
    return std::clamp(m_nPrintCellCount, 0, kTraceTextCells);
  }
  if (CellsWanted() > kTraceTextCells) NoticeCellLimit();
  const int cells = FillEventTablePanels(g_bBatchMode);
  // The batch records no longer hold the file a Normal page read last.
  g_strBatchLoadedFile.clear();
  return cells;
}
