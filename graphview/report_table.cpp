// The event table of a one-trace report page: the rows of the trace printed
// or, for a Combined Trace job, the combined list of all open traces, split
// over pages by the shared paging rule.

#include <algorithm>
#include <vector>

#include "analysis/measure.h"
#include "document/app_globals.h"
#include "document/event_cell_text.h"
#include "document/otdr_doc.h"
#include "graphview/display_globals.h"
#include "graphview/otdr_display_view.h"
#include "graphview/report_paging.h"
#include "platform/numeric.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

namespace {

constexpr int kColumns = 11;
constexpr int kColumnX[kColumns] = {50, 80, 145, 210, 275, 340, 405, 470, 535, 600, 665};
constexpr int kLocationHeadingShift = 8;

// Separator rows of the combined list carry 10 + the slot of the name of
// the trace that follows them.
bool IsSeparator(const EventRow& row) { return IsCombinedHeadingRow(row); }

}  // namespace

void COtdrDisplayView::PrintReportEventTable(plat::Dc* dc, plat::Rect* pageRect, int* cursor, int page,
                                             const EventRow* rows, int count) {
  if (!dc || !pageRect || !cursor) return;
  const COtdrDoc* doc = GetDocument();
  // The combined list only when this job's page count built it; any other
  // job prints the rows it was given, as its pages were counted.
  const bool combined =
      doc && doc->m_printOptions.nEventOption == 1 && !g_bBatchMode && m_bReportListBuilt && m_reportEvents;
  const EventRow* table = combined ? m_reportEvents.get() : rows;
  const int n = table ? std::clamp(combined ? m_nReportEventCount : count, 0, combined ? kReportEventRows : kMaxEventRows) : 0;
  EventTableSlice slice = EventTablePageRows(page, n, g_nPrintLineCount);
  // A combined page keeps each trace's heading with its rows.
  CombinedTablePage combinedPage{n, n};
  if (combined) {
    const std::vector<CombinedTablePage> pages = CombinedTablePages(table, n, g_nPrintLineCount);
    if (page >= 1 && page <= static_cast<int>(pages.size())) combinedPage = pages[static_cast<size_t>(page - 1)];
    slice = {combinedPage.first, combinedPage.end};
  }
  // The rows given are the printed trace's: the batch records' or the
  // document's.
  const TraceDisplayData* trace = g_bBatchMode ? static_cast<const TraceDisplayData*>(&g_batchValues) : doc;
  const int endEvent = trace ? trace->m_nEndEvent : kNoEndEvent;
  const double range = trace ? trace->m_dRange : 0.0;
  const int points = trace ? trace->m_nPoints : 0;
  const SorRecord* sor = g_bBatchMode ? &g_batchSorRecord : (doc ? &doc->m_sorRecord : nullptr);
  const int kind = PrintTraceKind(doc);

  const int right = pageRect->right;
  int& y = *cursor;
  auto rule = [&] {
    dc->MoveTo(50, y);
    dc->LineTo(right - 50, y);
  };
  auto centred = [&](const std::string& text) {
    const plat::Size size = dc->GetTextExtent(text);
    dc->TextOut(50 + (right - 100) / 2 - size.cx / 2, y, text);
    y -= size.cy + 3;
  };

  plat::LogFont titleFont, headingFont, rowFont;
  CreateReportFont(&titleFont, 12, 0, true);
  CreateReportFont(&headingFont, 10, 0, false);
  CreateReportFont(&rowFont, 12, 0, false);
  const plat::LogFont oldFont = dc->SelectFont(titleFont);

  rule();
  y -= 3;
  centred(combined && page == 1 ? g_uiText[kTextEventTable] + " " + m_strReportFirstTrace : g_uiText[kTextEventTable]);
  rule();
  y -= 3;

  dc->SelectFont(headingFont);
  const std::string& unit = g_strUnitName;
  const std::string headings[kColumns] = {g_uiText[kTextColumnNo],
                                          g_uiText[kTextColumnType],
                                          g_uiText[kTextColumnLocation] + "[" + unit + "]",
                                          g_uiText[kTextColumnRefl] + "[dB]",
                                          g_uiText[kTextColumnInsLoss] + "[dB]",
                                          g_uiText[kTextColumnAttn] + "[dB/" + unit + "]",
                                          g_uiText[kTextColumnCumLoss] + "[dB]",
                                          g_uiText[kTextColumnDistPrev] + "[" + unit + "]",
                                          g_uiText[kTextColumnDistEnd] + "[" + unit + "]",
                                          g_uiText[kTextColumnLossPrev] + "[dB" + "]",
                                          g_uiText[kTextColumnComment]};
  for (int c = 0; c < kColumns; ++c) dc->TextOut(kColumnX[c] - (c == 2 ? kLocationHeadingShift : 0), y, headings[c]);
  y -= dc->GetTextExtent(headings[kColumns - 1]).cy + 3;
  rule();
  y -= 3;

  dc->SelectFont(rowFont);
  // A page that begins inside a trace's rows names the trace again.
  if (combinedPage.continues) {
    const int h = combinedPage.headingRow;
    centred("EventTable " + (h < 0 ? m_strReportFirstTrace : m_strPrintTexts[table[h].nSpare2 - 10]));
  }
  for (int i = slice.first; i < slice.end; ++i) {
    const EventRow& row = table[i];
    if (combined && IsSeparator(row)) {
      centred("EventTable " + m_strPrintTexts[row.nSpare2 - 10]);
      continue;
    }
    // The window's cell texts; a row of the combined list is read as a row
    // of its own trace's table, with the input the list was built with.
    std::string cells[kColumns];
    if (combined) {
      // (A row the list was not built with belongs to no trace: no range.)
      EventCellInput in = static_cast<size_t>(i) < m_reportCells.size() ? m_reportCells[static_cast<size_t>(i)]
                                                                         : EventCellInput{};
      in.row = &row;
      EventCellTexts(in, cells);
    } else {
      EventCellTexts(EventCellInputFor(table, i, kind, endEvent, range, points, sor), cells);
    }
    cells[0] = plat::Format("%d", combined ? row.nIndex + 1 : i + 1);
    for (int c = 0; c < kColumns; ++c) dc->TextOut(kColumnX[c], y, cells[c]);
    y -= dc->GetTextExtent(cells[0]).cy + 3;
  }
  dc->SelectFont(oldFont);
}
