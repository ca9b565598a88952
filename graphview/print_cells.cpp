// The Multi Trace cells a job prepares before its first page, built by the
// page layouts' cell builders.

#include <algorithm>

#include "document/app_globals.h"
#include "graphview/otdr_display_view.h"

int COtdrDisplayView::MakeMultiTraceCells(int withTable) {
  if (!withTable) {
    FillTracePanels();
    return std::clamp(m_nPrintCellCount, 0, kTraceTextCells);
  }
  // The cell builder says so when the cells run out: it counts the cells of
  // the traces as their files are read for this job.
  const int cells = FillEventTablePanels(g_bBatchMode);
  // The batch records no longer hold the file a Normal page read last.
  g_strBatchLoadedFile.clear();
  return cells;
}
