// The texts of the Multi Trace cells: the information and value lines of a
// trace's graph cell, the rows of an event-table part, and the two number
// formats they use.

#include <algorithm>

#include "analysis/measure.h"
#include "document/app_globals.h"
#include "document/event_cell_text.h"
#include "document/otdr_doc.h"
#include "graphview/otdr_display_view.h"
#include "graphview/report_field_text.h"
#include "graphview/print_cell_texts.h"
#include "platform/numeric.h"
#include "platform/path_name.h"
#include "uitext/ui_text.h"

namespace {

constexpr char kPlaceholder[] = " --.----";
constexpr int kPartRows = 20;
constexpr int kColumns = 11;

}  // namespace

void COtdrDisplayView::ComposeTraceInfoPanel(int cell, int kind, const SorRecord* sor, const TrcRecord* trc,
                                             const TraceSummary* summary, const MeasureTime* time,
                                             const std::string& path, const LossSummary* loss) {
  ComposeCellTexts(*this, cell, kind, sor, trc, summary, time, path, loss);
}

void ComposeCellTexts(COtdrDisplayView& view, int cell, int kind, const SorRecord* sor, const TrcRecord* trc,
                      const TraceSummary* summary, const MeasureTime* time, const std::string& path,
                      const LossSummary* loss) {
  if (cell < 0 || cell >= kTraceTextCells || !view.m_traceTexts) return;
  TraceTextTable& t = view.m_traceTexts[cell];
  t.bGraph = 1;
  const TraceSummary sum = summary ? *summary : TraceSummary{};
  const MeasureTime when = time ? *time : MeasureTime{};

  // The header texts of the record the trace was read into; the texts are
  // emptied first, so that what this record lacks is not the previous
  // cell's.
  for (auto& text : view.m_szParamText) text.clear();
  view.RefreshParamText(kind, sor, trc);
  auto field = [&](int i) { return FirstUtf8Chars(view.m_szParamText[i], kParamTextLength); };

  std::string& fileLine = view.m_strPrintFileLine;
  fileLine = g_uiText[231] + " : " + plat::NameAfterLastSeparator(path);
  t.strInfo[0] = fileLine;
  t.strInfo[1] = g_uiText[47] + " : " + field(0);
  t.strInfo[2] = g_uiText[46] + " : " + field(1);
  t.strInfo[3] = g_uiText[88] + " : " + field(6);
  t.strInfo[4] = g_uiText[87] + " : " +
                 plat::Format("%02d-%02d-%02d   %02d:%02d:%02d", when.nMonth, when.nMday, when.nYear, when.nHour,
                              when.nMin, when.nSec);
  t.strInfo[5] = g_uiText[45] + " : " + field(2);
  t.strInfo[6] = g_uiText[44] + " : " + field(3);
  t.strInfo[7] = g_uiText[43] + " : " + field(5);

  t.strValues[0] = g_uiText[86] + RangeValueText(sum.fDistance, "%6.1f ");
  t.strValues[1] = g_uiText[89] + plat::Format("%6d ns", sum.nWidthPlus);
  t.strValues[2] = g_uiText[90] + plat::Format("%6d nm", sum.nWavelength);
  t.strValues[3] = g_uiText[91] + plat::Format(" %8.5f", sum.fIor);
  t.strValues[4] = g_uiText[92] + plat::Format("%5.2f dB", sum.fBackscatter);

  // The current trace is the one of exactly this path: names that differ
  // only in case are two files.
  if (path == view.m_strPrintTraceName) {
    view.FormatMarkerInfoLines();
    view.FormatFiberInfoLines(loss);
  } else {
    view.m_strMarkerLines[0] = g_uiText[220] + kPlaceholder;
    view.m_strMarkerLines[1] = g_uiText[222] + (view.m_nPrintActiveMarker == 1 ? "B: --.----" : "A: --.----");
    view.m_strMarkerLines[2] = g_uiText[215] + kPlaceholder;
    view.m_strMarkerLines[3] = g_uiText[216] + kPlaceholder;
    view.m_strMarkerLines[4] = g_uiText[217] + kPlaceholder;
    view.m_strFiberLines[0] = g_uiText[69] + kPlaceholder;
    view.m_strFiberLines[1] = g_uiText[70] + kPlaceholder;
    view.m_strFiberLines[2] = g_uiText[71] + kPlaceholder;
    view.m_strFiberLines[4] = g_uiText[63] + kPlaceholder;
    // Line 3 (the ORL) keeps the text it has.
  }
  for (int i = 0; i < 5; ++i) t.strValues[5 + i] = view.m_strMarkerLines[i];
  for (int i = 0; i < 3; ++i) t.strValues[10 + i] = view.m_strFiberLines[i];
  t.strValues[13] = view.m_strFiberLines[4];
  t.strValues[14] = view.m_strFiberLines[3];
}

void COtdrDisplayView::FillEventTableText(int cell, int firstRow, int endRow, const EventRow* rows, int rowCount,
                                          int kind, int endEvent, double range, const SorRecord* sor, int points) {
  if (cell < 0 || cell >= kTraceTextCells || !m_traceTexts) return;
  TraceTextTable& t = m_traceTexts[cell];
  // A part holds at most 20 rows, all inside the table given.
  const int count = rows ? std::clamp(rowCount, 0, kMaxEventRows) : 0;
  const int first = std::clamp(firstRow, 0, count);
  const int end = std::clamp(endRow, first, std::min(count, first + kPartRows));
  t.bGraph = 0;
  t.nRowCount = end - first;
  t.nFirstRow = first;
  t.nLastRow = end;
  t.strName = m_strPrintFileLine;
  t.nTotalEvents = m_nPanelEventCount;
  for (auto& line : t.strRows) {
    for (auto& text : line) text.clear();
  }

  for (int i = first; i < end; ++i) {
    std::string* out = t.strRows[i - first];
    EventCellTexts(EventCellInputFor(rows, i, kind, endEvent, range, points, sor), out);
    out[0] = plat::Format("%d", i + 1);
  }
  static_assert(kColumns == 11);
}
