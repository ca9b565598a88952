// The trace graph's print jobs: what a job prepares before its first page
// (the page count for each layout and batch state, the combined event list,
// the Multi Trace cells, copies of the document's values that the pages
// print), the print font, and the view put back after the job.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "document/app_globals.h"
#include "document/otdr_doc.h"
#include "document/trace_record.h"
#include "graphview/otdr_display_view.h"
#include "graphview/report_paging.h"
#include "platform/msgbox.h"
#include "platform/path_name.h"
#include "platform/print_info.h"
#include "platform/print_job.h"
#include "document/trace_list.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

namespace {

// Cells per page for the per-page index 0..3; 0 for any other index.
int CellsPerPage(int perPageIndex) { return perPageIndex >= 0 && perPageIndex <= 3 ? 2 * perPageIndex + 2 : 0; }

int CeilDiv(int n, int d) { return n <= 0 ? 0 : (n + d - 1) / d; }

// a * b / c rounded half away from zero, as fonts are sized.
int MulDivRound(int a, int b, int c) {
  if (c == 0) return 0;
  const int64_t n = int64_t{a} * b;
  const int64_t q = (std::llabs(n) * 2 + std::llabs(c)) / (2 * std::llabs(int64_t{c}));
  return static_cast<int>((n < 0) != (c < 0) ? -q : q);
}

}  // namespace

bool COtdrDisplayView::OnPreparePrinting(plat::PrintInfo* info) {
  COtdrDoc* doc = GetDocument();
  if (!info || !doc) return false;
  int pages = 1;
  m_strPrintTraceName = doc->m_strTraceName;
  m_nPrintActiveMarker = doc->m_nActiveMarker;
  m_strPrintLsaAttn = doc->m_strMarkerInfoLines[3];
  // Every job reads its batch files afresh and builds its own combined
  // list: what an earlier job left must not stand in for them.
  g_strBatchLoadedFile.clear();
  m_bReportListBuilt = 0;

  const PrintOptions& options = doc->m_printOptions;
  if (options.nLayout == 1) {
    CalcPrintPages(&pages, options.bEventTable, options.nTracesPerPage);
    info->SetMaxPage(pages);
    return plat::DoPreparePrinting(info);
  }
  if (g_bBatchMode) {
    info->SetMaxPage(g_nBatchPageCount);
    return plat::DoPreparePrinting(info);
  }
  g_nPrintLineCount = PrintLineCount(options);
  if (!options.bEventTable && (options.nLayout == 0 || options.nLayout == 2)) {
    info->SetMaxPage(1);
    return plat::DoPreparePrinting(info);
  }
  if (doc->m_reportFlags.PrintEventTable) pages = EventTablePageCount(doc->m_nEventCount, g_nPrintLineCount);
  info->SetMaxPage(pages);
  if (g_nOpenTraceCount != 1 && options.nLayout != 0) {
    if (!(options.nLayout == 2 && options.nEventOption == 0)) {
      CalcAllTracePages(&pages, options.nLayout, options.nTracesPerPage);
      info->SetMaxPage(pages);
    }
  }
  return plat::DoPreparePrinting(info);
}

void COtdrDisplayView::CalcAllTracePages(int* pages, int /*layout*/, int /*perPageIndex*/) {
  int rows = 0, heading = 10;
  m_reportCells.clear();
  if (const TraceList* list = OpenTraceList()) {
    bool first = true;
    for (const auto& rec : *list) {
      if (!rec) continue;
      const std::string name = plat::NameAfterLastSeparator(rec->m_strPath);
      if (first) {
        m_strReportFirstTrace = name;
        first = false;
      } else {
        // A heading row carries only its number; the event table prints the
        // trace's name in its place.
        if (rows >= kReportEventRows || heading - 10 >= static_cast<int>(std::size(m_strPrintTexts))) break;
        m_strPrintTexts[heading - 10] = name;
        m_reportEvents[rows].nSpare2 = heading;
        m_reportCells.emplace_back();
        ++rows;
        ++heading;
      }
      const int count = std::clamp(rec->m_nEventCount, 0, std::min(kMaxEventRows, kReportEventRows - rows));
      std::copy_n(rec->m_events, count, m_reportEvents.get() + rows);
      // Each block is read as the table of its own trace.
      for (int j = 0; j < count; ++j) {
        m_reportCells.push_back(EventCellInputFor(*rec, j, rec->m_nTraceKind, &rec->m_sorRecord));
        m_reportCells.back().row = m_reportEvents.get() + rows + j;
      }
      rows += count;
    }
  }
  m_nReportEventCount = rows;
  m_bReportListBuilt = 1;
  if (pages) *pages = static_cast<int>(CombinedTablePages(m_reportEvents.get(), rows, g_nPrintLineCount).size());
}

void COtdrDisplayView::CalcPrintPages(int* pages, int eventTable, int perPageIndex) {
  if (eventTable) {
    if (pages) *pages = CalcEventTablePages(g_bBatchMode, perPageIndex);
    return;
  }
  int n = g_bBatchMode ? g_nBatchFileCount : g_nOpenTraceCount;
  n = std::max(n, 0);
  if (n > kTraceTextCells) {
    NoticeCellLimit();
    n = kTraceTextCells;
  }
  if (const int per = CellsPerPage(perPageIndex); per > 0 && pages) *pages = n <= per ? 1 : CeilDiv(n, per);
  m_nPrintCellCount = n;
  MakeMultiTraceCells(0);
}

int COtdrDisplayView::CalcEventTablePages(int /*batch*/, int perPageIndex) {
  const int cells = MakeMultiTraceCells(1);
  m_nPrintCellCount = cells;
  // A per-page index that no dialog confirmed divides nothing.
  const int per = CellsPerPage(perPageIndex);
  return per > 0 ? CeilDiv(cells, per) : 1;
}

int COtdrDisplayView::CountReportPages(int events) {
  const COtdrDoc* doc = GetDocument();
  if (!doc || !doc->m_printOptions.bEventTable) return 1;
  if (events > g_nPrintLineCount && doc->m_reportFlags.PrintEventTable)
    return EventTablePageCount(events, g_nPrintLineCount);
  return 1;
}

void COtdrDisplayView::NoticeCellLimit() {
  if (m_bCellLimitNoticed) return;
  m_bCellLimitNoticed = 1;
  plat::MessageBox(g_uiText[kTextMultiTraceCellLimit], plat::MB_OK | plat::MB_ICONEXCLAMATION);
}

void COtdrDisplayView::OnBeginPrinting(plat::Dc& dc, plat::PrintInfo*) {
  m_fontPrint = plat::CreateFont(-MulDivRound(12, dc.GetDeviceCaps(plat::LOGPIXELSX), 72), 0, plat::FW_BOLD, false,
                                 false, "Arial");
  const plat::Size keep = m_sizeGraph;
  SetScrollSizes(plat::MM_TEXT, GetTotalSize());
  m_sizeGraph = keep;
}

void COtdrDisplayView::OnEndPrinting(plat::Dc&, plat::PrintInfo*) {
  m_fontPrint = plat::LogFont{};
  // The pages mapped the graph in hundredths of an inch: the window scrolls
  // in pixels over the graph again.
  const plat::Size keep = m_sizeGraph;
  SetScrollSizes(plat::MM_TEXT, keep);
  m_sizeGraph = keep;
  m_bMaximizeOnInit = 1;
  m_bRedrawGraph = 1;
  Invalidate(true);
}
