// Report pieces that no page calls: an older trace information panel, a
// three-column text grid, numbered block frames with their position
// stepper, two more return-loss computations and a small axis frame.

#include <algorithm>
#include <cmath>
#include <string>

#include "analysis/measure.h"
#include "document/app_globals.h"
#include "document/otdr_doc.h"
#include "graphview/orl_formula.h"
#include "graphview/otdr_display_view.h"
#include "graphview/report_field_text.h"
#include "platform/dc.h"
#include "platform/numeric.h"
#include "platform/path_name.h"
#include "platform/textcodec.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

namespace {

// The first and second column of the multi-trace layout, and where its
// first row starts.
constexpr int kFirstColumnX = 40;
// The x of the second column, where NextBlockPosition puts each block while its counter is even.
constexpr int kSecondColumnX = 399;
// The y a new run of blocks starts at after NextBlockPosition resets its counter; y values fall as
// the layout goes down, so rows below it are more negative.
constexpr int kFirstRowTop = -83;
// Each frame drawn by DrawBlockGrid is this many logical units tall: its bottom edge is at its top
// minus 400.
constexpr int kBlockHeight = 400;

}  // namespace

// Writes the file line and three header fields down a first column, then the date and three more
// fields down a second column that starts level with the cable line. It leaves *y one pitch below
// the operator line and stores the five summary lines in m_strInfoLines for DrawInfoTextGrid.
void COtdrDisplayView::PrintTraceInfoPanelOld(plat::Dc* dc, const plat::Rect& panel, int* y, const SorRecord* sor,
                                              const TraceSummary* summary, const int date[6],
                                              const std::string& path, const std::string& path2,
                                              const LossSummary* loss) {
  if (!dc || !y) return;
  const TraceSummary sum = summary ? *summary : TraceSummary{};
  const int x0 = panel.left + m_nPanelLeft;
  const int width = panel.Width();
  plat::LogFont font;
  CreateReportFont(&font, 12, 0, false);
  const plat::LogFont oldFont = dc->SelectFont(font);

  const std::string fileLine = g_uiText[kTextLabelFile] + " : " + plat::NameAfterLastSeparator(path);
  // Every line is one text height plus 3 units below the one before, measured once on the file
  // line.
  const int pitch = dc->GetTextExtent(fileLine).cy + 3;
  dc->TextOut(x0, *y, fileLine);
  *y -= pitch;

  // The header texts, converted from GBK once and never read past their
  // fields; an unknown fibre-type code keeps the text before.
  RefreshParamText(0, sor, nullptr);
  const int firstRow = *y;
  dc->TextOut(x0, *y, g_uiText[kTextLabelCableId] + " : " + m_szParamText[0]);
  *y -= pitch;
  dc->TextOut(x0, *y, g_uiText[kTextLabelFiberId] + " : " + m_szParamText[1]);
  *y -= pitch;
  dc->TextOut(x0, *y, g_uiText[kTextLabelOperator] + " : " + m_szParamText[6]);
  *y -= pitch;

  // The second column has a cursor of its own, level with the first row.
  const int x1 = x0 + (width - 100) / 3;
  int y1 = firstRow;
  int d[6] = {};
  // Without a date the line prints all zeros, as 00-00-00   00:00:00.
  if (date) std::copy(date, date + 6, d);
  dc->TextOut(x1, y1,
              g_uiText[kTextLabelTestDate] + " : " +
                  plat::Format("%02d-%02d-%02d   %02d:%02d:%02d", d[0], d[1], d[2], d[3], d[4], d[5]));
  y1 -= pitch;
  dc->TextOut(x1, y1, g_uiText[kTextLabelOrigLocation] + " : " + m_szParamText[2]);
  y1 -= pitch;
  dc->TextOut(x1, y1, g_uiText[kTextLabelTermLocation] + " : " + m_szParamText[3]);
  y1 -= pitch;
  dc->TextOut(x1, y1, g_uiText[kTextLabelFiberType] + " : " + m_szParamText[5]);

  // Kept for the text grid, not printed here; in the user's unit.
  m_strInfoLines[0] = g_uiText[kTextLabelRange] + RangeValueText(sum.fDistance, "%6.1f ");
  m_strInfoLines[1] = g_uiText[kTextLabelPulseWidth] + plat::Format("%6d ns", sum.nWidthPlus);
  m_strInfoLines[2] = g_uiText[kTextLabelWavelength] + plat::Format("%6d nm", sum.nWavelength);
  m_strInfoLines[3] = g_uiText[kTextLabelIor] + plat::Format(" %8.5f", sum.fIor);
  m_strInfoLines[4] = g_uiText[kTextLabelScatterCoef] + plat::Format("%5.2f dB", sum.fBackscatter);

  // The marker and fibre lines belong to the document's own trace: the same
  // file only by its exact path, as names that differ in case are two files.
  if (path == path2) {
    // When the paths differ, the marker and fibre lines keep whatever an earlier call left in
    // them, and DrawInfoTextGrid prints those.
    FormatMarkerInfoLines();
    FormatFiberInfoLines(loss);
  }
  dc->SelectFont(oldFont);
}

void COtdrDisplayView::DrawInfoTextGrid(plat::Dc* dc, const plat::Rect& panel, int* y) {
  if (!dc || !y) return;
  plat::LogFont font;
  CreateReportFont(&font, 12, 0, false);
  const plat::LogFont oldFont = dc->SelectFont(font);
  const int x = panel.left + m_nPanelLeft;
  const int width = panel.Width();
  // The pitch comes from the height of "A", as there is no line to measure here.
  const int pitch = dc->GetTextExtent("A").cy + 3;
  for (int i = 0; i < 5; ++i) {
    dc->TextOut(x, *y, m_strInfoLines[i]);
    dc->TextOut(x + width / 3, *y, m_strMarkerLines[i]);
    dc->TextOut(x + 2 * width / 3, *y, m_strFiberLines[i]);
    *y -= pitch;
  }
  dc->SelectFont(oldFont);
}

// Draws count numbered frames of panel width and 400 units tall at the position m_nPanelLeft,
// m_nPanelTop, moving that position with NextBlockPosition after each frame. The moved position
// stays in the view for later calls.
void COtdrDisplayView::DrawBlockGrid(plat::Dc* dc, const plat::Rect& panel, int y, int count, int perRow) {
  if (!dc) return;
  plat::LogFont font;
  CreateReportFont(&font, 12, 0, false);
  const plat::LogFont oldFont = dc->SelectFont(font);
  const int width = panel.Width();
  for (int i = 1; i <= count; ++i) {
    const int x = m_nPanelLeft, top = m_nPanelTop;
    // The bottom is worked out in double and truncated, so it does not wrap for a top near the int
    // limit.
    const int bottom = plat::TruncToInt32(static_cast<double>(top) - kBlockHeight);
    const int right = plat::TruncToInt32(static_cast<double>(x) + width);
    dc->MoveTo(x, top);
    dc->LineTo(right, top);
    dc->TextOut(x + width / 2, top - 5, "当前块数：" + plat::Format("%d", i));
    dc->MoveTo(x, bottom);
    dc->LineTo(right, bottom);
    dc->MoveTo(x, top);
    dc->LineTo(x, bottom);
    dc->MoveTo(right, top);
    dc->LineTo(right, bottom);
    NextBlockPosition(&m_nPanelLeft, &m_nPanelTop, y, i, perRow);
  }
  dc->SelectFont(oldFont);
}

// Alternates blocks between the two columns: with an even counter only x moves to the second
// column, and with an odd counter x goes back to the first column and y drops to 200 below bottom.
// Counter 0 gives x 399, counter 1 gives x 40 and y bottom-200, counter 2 gives x 399 again.
void COtdrDisplayView::NextBlockPosition(int* x, int* y, int bottom, int blockNo, int perRow) {
  if (!x || !y) return;
  // The product is taken in long long so a large perRow cannot overflow; with blockNo 1 and perRow
  // 2, a counter of 3 starts a new run at kFirstRowTop.
  if (static_cast<long long>(m_nBlockCounter) > static_cast<long long>(blockNo) * perRow) {
    m_nBlockCounter = 0;
    *y = kFirstRowTop;
  }
  if (m_nBlockCounter % 2 == 1) {
    *x = kFirstColumnX;
    *y = plat::TruncToInt32(static_cast<double>(bottom) - 200);
  } else {
    *x = kSecondColumnX;
  }
  ++m_nBlockCounter;
}

// Sums the reflections of the rows up to and including the first End row and turns them into an
// ORL over the End's location. Each term is 10^(-r/10): a 40 dB reflectance adds 1e-4.
float COtdrDisplayView::CalcTotalOrl(const EventRow* events, int count, float wavelength) {
  const int rows = events ? std::clamp(count, 0, kMaxEventRows) : 0;
  int end = -1;
  for (int e = 0; e < rows && end < 0; ++e)
    if (events[e].nType == kEventEnd) end = e;
  // This covers a table with no End row (end stays -1) and an End row in first place; both give 0.
  if (end < 1) return 0.0f;
  const float span = events[end].fLocation;
  float sum = 0.0f;
  for (int i = 0; i <= end; ++i) {
    const float r = std::fabs(events[i].fReflectance);
    // Reflectances outside 6 to 70 dB are left out, and so is a NaN, because the comparison fails.
    if (events[i].nType == kEventNonReflective || !(r > 6.0f && r < 70.0f)) continue;
    sum += std::pow(10.0f, -r / 10.0f);
  }
  return OrlFromReflections(sum, span, TwoPointOrlCoefficients(wavelength, span));
}

// Works out the ORL between markers A and B: the rows that are not non-reflective and lie between
// the two marker distances add 10^(-|r|/10), with no limit on the reflectance. It returns 0 with
// no document, with equal markers, or when the lower marker is at or past the End row.
float COtdrDisplayView::CalcTotalOrl2(const COtdrDoc* doc, const EventRow* events, int count, float wavelength) {
  if (!doc || doc->m_nMarkerA == doc->m_nMarkerB) return 0.0f;
  const int kind = doc->m_nTraceFileKind;
  auto distance = [&](int i) {
    return COtdrDoc::GetDistance_Position(i, kind, doc->m_sorRecord, doc->m_trcRecord, doc->m_dRange);
  };
  const float dA = distance(doc->m_nMarkerA), dB = distance(doc->m_nMarkerB);
  const float a = std::min(dA, dB), b = std::max(dA, dB);
  const int lowMarker = std::min(doc->m_nMarkerA, doc->m_nMarkerB);
  const int rows = events ? std::clamp(count, 0, kMaxEventRows) : 0;
  // Without an End row there is nothing to test.
  for (int e = 0; e < rows; ++e) {
    if (events[e].nType != kEventEnd) continue;
    // Only the first End row is checked; the loop stops after it.
    if (lowMarker >= doc->GetPosition_Distance(events[e].fLocation)) return 0.0f;
    break;
  }
  float sum = 0.0f;
  for (int i = 0; i < rows; ++i) {
    if (events[i].nType == kEventNonReflective || events[i].fLocation < a || events[i].fLocation > b) continue;
    sum += std::pow(10.0f, -std::fabs(events[i].fReflectance) / 10.0f);
  }
  // This computation keeps coefficients of its own, with span limits in
  // the display unit and never the 3 dB adjustment.
  const float span = b - a;
  const float f = static_cast<float>(g_dUnitFactor);
  // A wavelength within 1 nm counts as a match, so 1310.4 uses the 1310 coefficients.
  auto near = [wavelength](float nm) { return std::fabs(wavelength - nm) < 1.0f; };
  OrlCoefficients k;
  if (near(1310.0f)) {
    k.alpha = 0.3f;
    // The span limits are in km times the unit factor: with factor 1 a 10 km span falls in the
    // second tier, c0 0.7187 and c1 -0.0264.
    if (span <= 1.6f * f) k.c0 = 0.6585f, k.c1 = -0.008497f;
    else if (span <= 27.0f * f) k.c0 = 0.7187f, k.c1 = -0.0264f;
    else if (span <= 85.0f * f) k.c0 = 0.000455f, k.c1 = -0.006375f;
    else k.c0 = 0.08925f, k.c1 = -0.00067f;
  } else if (near(1550.0f)) {
    k.c0 = 0.7978f, k.c1 = -0.008599f;
  } else if (near(1490.0f)) {
    k.c0 = 0.7665f, k.c1 = -0.01f;
  } else {
    k.c0 = 0.4022f, k.c1 = -0.00501f;
  }
  return OrlFromReflections(sum, span, k);
}

// Draws a vertical axis 20 units in from the left and a horizontal axis 25 units above the bottom
// of the client rectangle, adds the ticks for both, and restores the pen before it moves the
// window origin.
void COtdrDisplayView::DrawScaleFrame(plat::Dc* dc, double range, double levelSpan) {
  if (!dc) return;
  const plat::Rect& rc = m_rcClient;
  const plat::Pen oldPen = dc->SelectPen(plat::Pen{plat::PS_SOLID, 1, plat::RGB(0, 0, 0)});
  const plat::Point origin{rc.left + 20, rc.bottom - 25};
  const plat::Point top{rc.left + 20, rc.top - 20};
  const plat::Point end{rc.right - 20, rc.bottom - 25};
  dc->MoveTo(origin.x, origin.y);
  dc->LineTo(top.x, top.y);
  dc->MoveTo(end.x, end.y);
  dc->LineTo(origin.x, origin.y);
  DrawDistanceTicks(dc, origin, end, range);
  DrawLevelTicks(dc, origin, top, levelSpan);
  dc->SelectPen(oldPen);
  dc->SetWindowOrg(rc.left, rc.top);
}

// Picks a tick step from the range: a range of 3 km gives a step of 0.5 and 7 ticks labelled 0 to
// 3000 with "m"; 7.3 km gives 8 ticks labelled 0 to 7 with "km". Ranges above 10 km print no unit.
void COtdrDisplayView::DrawDistanceTicks(plat::Dc* dc, plat::Point origin, plat::Point end, double range) {
  if (!dc || !(range > 0.0) || !std::isfinite(range)) return;
  double step;  // km per tick
  int label;    // label step
  const char* unit = nullptr;
  if (range <= 5.0) step = 0.5, label = 500, unit = "m";
  else if (range <= 10.0) step = 1.0, label = 1, unit = "km";
  else if (range <= 50.0) step = 5.0, label = 5;
  else step = 10.0, label = 10;
  // Below one step there is nothing to mark (and nothing to divide by).
  const int count = plat::TruncToInt32(range / step);
  if (count <= 0) return;
  // The ticks are spread over the axis less 60 units at its far end.
  const double spacing = (end.x - origin.x - 60) / static_cast<double>(count);
  for (int i = 0; i <= count; ++i) {
    const int x = plat::TruncToInt32(origin.x + i * spacing);
    dc->MoveTo(x, origin.y);
    dc->LineTo(x, origin.y + 5);
    dc->TextOut(x, origin.y + 10, plat::Format("%d", plat::TruncToInt32(static_cast<double>(i) * label)));
  }
  if (unit) dc->TextOut(end.x, origin.y + 10, unit);
}

// Puts one tick per whole 5 dB, spread over the full axis height. A 23 dB span gives 4 intervals,
// and the top tick, at top.y, is labelled 20.
void COtdrDisplayView::DrawLevelTicks(plat::Dc* dc, plat::Point origin, plat::Point top, double levelSpan) {
  if (!dc || !(levelSpan > 0.0) || !std::isfinite(levelSpan)) return;
  const int count = plat::TruncToInt32(levelSpan / 5.0);
  if (count <= 0) return;
  const double spacing = (top.y - origin.y) / static_cast<double>(count);
  for (int i = 0; i <= count; ++i) {
    const int y = plat::TruncToInt32(origin.y + i * spacing);
    dc->MoveTo(origin.x, y);
    dc->LineTo(origin.x - 5, y);
    dc->TextOut(origin.x - 20, y, plat::Format("%d", i * 5));
  }
  dc->TextOut(top.x, top.y, "dB");
}
