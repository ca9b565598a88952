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
#include "uitext/ui_text_ids.h"

namespace {

constexpr char kPlaceholder[] = " --.----";
constexpr int kPartRows = 20;
constexpr int kColumns = 11;

}  // namespace

void COtdrDisplayView::ComposeTraceInfoPanel(int cell, const PrintedTrace& trace, const std::string& path) {
  ComposeCellTexts(*this, cell, trace, path);
}

void ComposeCellTexts(COtdrDisplayView& view, int cell, const PrintedTrace& trace, const std::string& path) {
  if (cell < 0 || cell >= kTraceTextCells || !view.m_traceTexts) return;
  TraceTextTable& t = view.m_traceTexts[cell];
  t.bGraph = 1;
  const TraceSummary sum = trace.summary ? *trace.summary : TraceSummary{};
  const MeasureTime when = trace.time ? *trace.time : MeasureTime{};

  // The header texts of the record the trace was read into; the texts are
  // emptied first, so that what this record lacks is not the previous
  // cell's.
  for (auto& text : view.m_szParamText) text.clear();
  view.RefreshParamText(trace.kind, trace.sor, trace.trc);
  auto field = [&](int i) { return FirstUtf8Chars(view.m_szParamText[i], kParamTextLength); };

  std::string& fileLine = view.m_strPrintFileLine;
  fileLine = g_uiText[kTextLabelFile] + " : " + plat::NameAfterLastSeparator(path);
  t.strInfo[0] = fileLine;
  t.strInfo[1] = g_uiText[kTextLabelCableId] + " : " + field(0);
  t.strInfo[2] = g_uiText[kTextLabelFiberId] + " : " + field(1);
  t.strInfo[3] = g_uiText[kTextLabelOperator] + " : " + field(6);
  t.strInfo[4] = g_uiText[kTextLabelTestDate] + " : " +
                 plat::Format("%02d-%02d-%02d   %02d:%02d:%02d", when.nMonth, when.nMday, when.nYear, when.nHour,
                              when.nMin, when.nSec);
  t.strInfo[5] = g_uiText[kTextLabelOrigLocation] + " : " + field(2);
  t.strInfo[6] = g_uiText[kTextLabelTermLocation] + " : " + field(3);
  t.strInfo[7] = g_uiText[kTextLabelFiberType] + " : " + field(5);

  t.strValues[0] = g_uiText[kTextLabelRange] + RangeValueText(sum.fDistance, "%6.1f ");
  t.strValues[1] = g_uiText[kTextLabelPulseWidth] + plat::Format("%6d ns", sum.nWidthPlus);
  t.strValues[2] = g_uiText[kTextLabelWavelength] + plat::Format("%6d nm", sum.nWavelength);
  t.strValues[3] = g_uiText[kTextLabelIor] + plat::Format(" %8.5f", sum.fIor);
  t.strValues[4] = g_uiText[kTextLabelScatterCoef] + plat::Format("%5.2f dB", sum.fBackscatter);

  // The current trace is the one of exactly this path: names that differ
  // only in case are two files.
  if (path == view.m_strPrintTraceName) {
    view.FormatMarkerInfoLines();
    view.FormatFiberInfoLines(trace.loss);
  } else {
    view.m_strMarkerLines[0] = g_uiText[kTextReadoutInsLossAtEvent] + kPlaceholder;
    view.m_strMarkerLines[1] =
        g_uiText[kTextReadoutCumLossTo] + (view.m_nPrintActiveMarker == 1 ? "B: --.----" : "A: --.----");
    view.m_strMarkerLines[2] = g_uiText[kTextReadoutAToB] + kPlaceholder;
    view.m_strMarkerLines[3] = g_uiText[kTextReadoutTwoPointLoss] + kPlaceholder;
    view.m_strMarkerLines[4] = g_uiText[kTextReadoutTwoPointAttenuation] + kPlaceholder;
    view.m_strFiberLines[0] = g_uiText[kTextTotalLength] + kPlaceholder;
    view.m_strFiberLines[1] = g_uiText[kTextTotalLoss] + kPlaceholder;
    view.m_strFiberLines[2] = g_uiText[kTextTotalAttn] + kPlaceholder;
    view.m_strFiberLines[4] = g_uiText[kTextLsaAttn] + kPlaceholder;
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
