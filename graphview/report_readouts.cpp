// The two text blocks between the graph and the event table of a report
// page: "Markers A/B" (the results between the markers) and "Total Fiber
// Information" (the link summary); the two-point return loss that batch
// pages compute; the five-line texts of the multi-trace information panel;
// and the searches for the event row at a marker.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "analysis/measure.h"
#include "analysis/trace_units.h"
#include "document/app_globals.h"
#include "document/event_cell_text.h"
#include "document/otdr_doc.h"
#include "graphview/display_globals.h"
#include "graphview/orl_formula.h"
#include "analysis/measure.h"
#include "graphview/otdr_display_view.h"
#include "platform/numeric.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

namespace {

// The three texts that the printed Fiber Info block and the information panel share for a link
// summary.
struct FiberTexts {
  std::string length, loss, attenuation;
};

FiberTexts FiberValues(const LossSummary& loss) {
  // A zero fibre length prints dashes in all three places, whatever loss and attenuation hold.
  if (loss.fFiberLength == 0.0f) return {"---.---", "---.---", "-.--- dB/" + g_strUnitName};
  // Length is multiplied by the unit factor, and attenuation per unit is divided by it, so both
  // follow g_strUnitName.
  return {plat::Format("%.5f ", loss.fFiberLength * g_dUnitFactor) + g_strUnitName,
          plat::Format("%.3f dB", loss.fTotalLoss),
          plat::Format("%.3f dB/", loss.fAvgAttenuation / g_dUnitFactor) + g_strUnitName};
}

// Level of sample i of a batch trace for the two-point loss: the stored
// point value of a .trc, the level of a .sor sample by the rule the trace
// window reads it with, so page and window agree at any scale factor.
double BatchLevel(int kind, int i) {
  if (kind == 1) {
    const TrcRecord& trc = g_batchTrcRecord;
    const int n = std::clamp(trc.pointCount, 0, kTrcMaxPoints);
    // An index past either end reads the nearest end point, so a marker off the trace still gives
    // a level.
    return n == 0 ? 0.0 : trc.points[std::clamp(i, 0, n - 1)].value;
  }
  // Only the first scale group of the batch .sor is read.
  const ScaleGroup& group = g_batchSorRecord.data.groups[0];
  const int n = std::clamp<int>(group.pointCount, 0, kSorGroupSamples);
  if (n == 0) return 0.0;
  return SampleLevelDb(group.samples[std::clamp(i, 0, n - 1)], group.scaleFactor);
}

}  // namespace

// Returns 0 for equal markers, and 0 when the lower marker lies at or beyond an End event that is
// not row 0. Otherwise it sums the linear reflectance of every reflective row between the markers
// and hands that sum to the ORL formula.
float COtdrDisplayView::CalcTwoPointOrl(int /*pointCount*/, const EventRow* events, int count, float wavelength,
                                        float distanceA, float distanceB) {
  if (distanceA == distanceB) return 0.0f;
  // The marker order does not matter; the span is always positive.
  const float a = std::min(distanceA, distanceB), b = std::max(distanceA, distanceB);
  const float span = b - a;
  const int rows = events ? std::clamp(count, 0, kMaxEventRows) : 0;

  // Only the first End row is looked at; the loop stops there either way.
  for (int e = 0; e < rows; ++e) {
    if (events[e].nType != kEventEnd) continue;
    if (e >= 1 && a >= events[e].fLocation) return 0.0f;
    break;
  }

  float sum = 0.0f;
  for (int i = 0; i < rows; ++i) {
    const EventRow& row = events[i];
    if (row.nType == kEventNonReflective || row.fLocation < a || row.fLocation > b) continue;
    // The sign of the stored reflectance is ignored. For example, -40 dB adds 10^-4 to the sum.
    sum += std::pow(10.0f, -std::fabs(row.fReflectance) / 10.0f);
  }

  return OrlFromReflections(sum, span, TwoPointOrlCoefficients(wavelength, span));
}

// Draws the Markers A/B block as five rows, with marker-span results on the left and the active
// marker's readouts on the right, between three pairs of rules. It advances *cursor past the
// block. It draws nothing when the document's marker-block flag is off. Interactive pages reuse
// the document's marker lines. Batch pages compute every value from the batch trace and the two
// marker samples.
void COtdrDisplayView::PrintMarkerReadout(plat::Dc* dc, plat::Rect* pageRect, int* cursor, const PrintedTrace& trace,
                                          double distanceA, double distanceB, float wavelength) {
  const int markerA = trace.markerA, markerB = trace.markerB, pointCount = trace.pointCount, kind = trace.kind;
  const EventRow* const events = trace.events;
  const int eventCount = trace.eventCount;
  COtdrDoc* doc = GetDocument();
  if (!dc || !pageRect || !cursor || !doc || !doc->m_reportFlags.bMarkerBlock) return;
  const bool batch = g_bBatchMode != 0;
  const int active = doc->m_nActiveMarker == 1 ? 1 : 0;
  const char* const name = active ? "B" : "A";

  plat::LogFont font;
  CreateReportFont(&font, 12, 0, false);
  const plat::LogFont oldFont = dc->SelectFont(font);
  const int right = pageRect->right;
  // colEnd is the right edge of the left value column. x2 starts the right-hand label column.
  const int colEnd = right / 3 + 40;
  const int x2 = ((right - 160) / 3) * 2 + 80;
  int& y = *cursor;
  auto rules = [&] {
    dc->MoveTo(80, y);
    dc->LineTo(colEnd, y);
    dc->MoveTo(x2, y);
    dc->LineTo(right - 80, y);
  };

  std::string values[5];
  std::string rightValues[5];
  int eventNo = 0;
  const double d = distanceB - distanceA;
  const std::string position = plat::Format("%.3f", (active ? distanceB : distanceA) * g_dUnitFactor) + g_strUnitName;
  std::string rightLabels[5] = {g_uiText[kTextReadoutPosition], "", "", g_uiText[kTextReadoutCumLossTo] + name + ": ",
                                "   ---   "};
  if (!batch) {
    values[0] = doc->m_strMarkerInfoLines[0];
    values[1] = doc->m_strMarkerInfoLines[1];
    values[2] = doc->m_strMarkerInfoLines[2];
    values[3] = doc->m_strMarkerInfoLines[3];
    // A refused fit has no attenuation, whatever the line holds.
    const int n = std::clamp(doc->m_nPoints, 0, kMaxLevels);
    const int nearM = std::min(doc->m_nMarkerA, doc->m_nMarkerB), farM = std::max(doc->m_nMarkerA, doc->m_nMarkerB);
    if (nearM != farM && LsaLossIn(nearM, farM, n, doc->m_dLevel) == kNoValueD) {
      const size_t per = values[3].find("dB/");
      values[3] = "  -.--- " + (per == std::string::npos ? "dB/" + g_strUnitName : values[3].substr(per));
    }
    values[4] = plat::Format("%.3f dB", doc->m_fMarkerInfoValue);
    MarkerEventReadout(true, &rightLabels[1], &rightValues[1]);
    MarkerEventReadout(false, &rightLabels[2], &rightValues[2]);
    rightValues[3] = doc->m_strMarkerInfoLines[6];
  } else {
    // The event nearest the active marker, 1-based (0 for none), is kept in m_nPrintEventIndex as
    // well as used for the labels below.
    eventNo = FindEventAtPosition2(g_batchValues.m_dRange, events, eventCount, 0, pointCount, markerA, markerB,
                                   EventFrame(kind, g_batchSorRecord));
    m_nPrintEventIndex = eventNo;
    // Level at the lower sample minus level at the higher one. Its sign is then flipped for .sor
    // traces.
    double loss = markerA < markerB ? BatchLevel(kind, markerA) - BatchLevel(kind, markerB)
                                    : BatchLevel(kind, markerB) - BatchLevel(kind, markerA);
    if (kind != 1) loss = -loss;
    const double attenuation = d == 0.0 ? 0.0 : (loss / d) / g_dUnitFactor;
    const double lsaLoss = LsaLoss(markerA, markerB);
    const float cumulative = LsaEventAttenuation(markerA, markerB);
    values[0] = plat::Format("%.5f", std::fabs(d) * g_dUnitFactor) + " " + g_strUnitName;
    values[1] = plat::Format("%.3f", loss) + " dB";
    values[2] = plat::Format("%.3f", attenuation) + " dB/" + g_strUnitName;
    // With no fit there is no LSA attenuation to print, only the placeholder.
    values[3] = d == 0.0                ? std::string("0.000")
                : lsaLoss == kNoValueD ? std::string("-.---")
                                       : plat::Format("%.3f", (lsaLoss / d) / g_dUnitFactor);
    values[3] += " dB/" + g_strUnitName;
    values[4] = plat::Format("%.3f dB", CalcTwoPointOrl(pointCount, events, eventCount, wavelength,
                                                        static_cast<float>(distanceA), static_cast<float>(distanceB)));
    // Event loss and reflectance are read at the active marker's sample only.
    const int sample = active ? markerB : markerA;
    FormatEventLoss(&rightValues[1], sample, true);
    FormatEventLoss(&rightValues[2], sample, false);
    rightValues[3] = cumulative == kNoValue ? std::string("  --.--- dB") : plat::Format("%.3f dB", cumulative);
    rightLabels[1] = g_uiText[kTextReadoutInsLossAtEvent] + plat::Format("%d: ", eventNo);
    rightLabels[2] = g_uiText[kTextReadoutReflectanceAtEvent] + plat::Format("%d: ", eventNo);
  }
  rightValues[0] = position;
  rightValues[4] = "  ---   ";
  const std::string labels[5] = {g_uiText[kTextReadoutAToB], g_uiText[kTextReadoutTwoPointLoss],
                                 g_uiText[kTextReadoutTwoPointAttenuation], g_uiText[kTextReadoutLsaAttenuation],
                                 g_uiText[kTextTwoPointOrl]};

  // The cursor falls as the block is drawn: each row lowers y by its text height plus 3, and the
  // block ends 15 units under its last rule.
  rules();
  y -= 3;
  dc->TextOut(120, y, g_uiText[kTextReadoutMarkersAB]);
  dc->TextOut(x2 + 50, y, g_uiText[kTextReadoutMarker] + name);
  y -= dc->GetTextExtent(g_uiText[kTextReadoutMarkersAB]).cy + 3;
  rules();
  y -= 3;
  for (int i = 0; i < 5; ++i) {
    dc->TextOut(80, y, labels[i]);
    dc->TextOut(colEnd - dc->GetTextExtent(values[i]).cx, y, values[i]);
    dc->TextOut(x2, y, rightLabels[i]);
    dc->TextOut(right - 80 - dc->GetTextExtent(rightValues[i]).cx, y, rightValues[i]);
    y -= dc->GetTextExtent(labels[i]).cy + 3;
  }
  rules();
  y -= 6;
  y -= 9;
  dc->SelectFont(oldFont);
}

void COtdrDisplayView::MarkerEventReadout(bool wantLoss, std::string* label, std::string* value) {
  const COtdrDoc* doc = GetDocument();
  if (!label || !value) return;
  label->clear();
  value->clear();
  if (!doc) return;
  const bool b = doc->m_nActiveMarker == 1;
  const int n = doc->m_nMarkerEventNo;
  const int rows = std::clamp(doc->m_nEventCount, 0, kMaxEventRows);
  const int marker = b ? doc->m_nMarkerB : doc->m_nMarkerA;
  const int kind = doc->m_nTraceFileKind;
  bool on = false;
  if (n >= 1 && n <= rows) {
    // At the sample of the event's mark, where a click on its row puts the
    // marker.
    const double at = doc->m_events[n - 1].fLocation;
    // The row's location is turned into a sample through the same conversion the event table uses.
    const int mark = doc->GetPosition_Distance(static_cast<float>(EventRowSampleKm(at, kind, doc->m_sorRecord)));
    on = std::abs(marker - mark) <= 1;
  }
  if (on) {
    std::string cells[11];
    EventCellTexts(EventCellInputFor(*doc, n - 1, kind, &doc->m_sorRecord), cells);
    *label = g_uiText[wantLoss ? kTextReadoutInsLossAtEvent : kTextReadoutReflectanceAtEvent] + plat::Format("%d: ", n);
    *value = cells[wantLoss ? 4 : 3] + " dB";
  } else {
    *label = g_uiText[wantLoss ? (b ? kTextInsLossAtB : kTextInsLossAtA) : (b ? kTextReflAtB : kTextReflAtA)] + " ";
    *value = doc->m_strMarkerInfoLines[wantLoss ? 4 : 5];
  }
}

// Draws the Total Fiber Information block: a centred bold title between rules, then length, loss,
// attenuation and ORL on one line. It is skipped when the PrintGqlInfo flag is off. A null summary
// prints as all zeros, which FiberValues shows as dashes.
void COtdrDisplayView::PrintFiberSummary(plat::Dc* dc, plat::Rect* pageRect, int* cursor, const LossSummary* loss,
                                         int /*eventCount*/) {
  COtdrDoc* doc = GetDocument();
  if (!dc || !pageRect || !cursor || !doc || !doc->m_reportFlags.PrintGqlInfo) return;
  const LossSummary summary = loss ? *loss : LossSummary{};
  const int right = pageRect->right, width = pageRect->Width();
  int& y = *cursor;
  auto rule = [&] {
    dc->MoveTo(50, y);
    dc->LineTo(right - 50, y);
  };

  rule();
  y -= 3;
  plat::LogFont bold, regular;
  CreateReportFont(&bold, 12, 0, true);
  CreateReportFont(&regular, 12, 0, false);
  const plat::LogFont oldFont = dc->SelectFont(bold);
  const std::string& title = g_uiText[kTextTotalFiberInformation];
  const plat::Size titleSize = dc->GetTextExtent(title);
  dc->TextOut(50 + (right - 100) / 2 - titleSize.cx / 2, y, title);
  y -= titleSize.cy + 3;
  rule();
  y -= 3;
  dc->SelectFont(regular);

  const FiberTexts values = FiberValues(summary);
  // Batch pages show another file than the document's trace: its own ORL.
  const float orl = g_bBatchMode ? summary.fOrl : doc->m_fFiberInfoValue;
  const std::string length = g_uiText[kTextTotalLength] + values.length;
  const std::string total = g_uiText[kTextTotalLoss] + values.loss;
  const std::string attenuation = g_uiText[kTextTotalAttn] + values.attenuation;
  const std::string orlText = g_uiText[kTextTotalOrl] + plat::Format("%.3f dB", orl);
  dc->TextOut(50, y, length);
  // Loss is centred on a third of the width, attenuation starts at half the width, and ORL is
  // right-aligned at the margin.
  dc->TextOut(width / 3 - dc->GetTextExtent(total).cx / 2, y, total);
  dc->TextOut(width / 2, y, attenuation);
  dc->TextOut(right - 50 - dc->GetTextExtent(orlText).cx, y, orlText);
  y -= dc->GetTextExtent(length).cy + 3;
  y -= 9;
  dc->SelectFont(oldFont);
}

void COtdrDisplayView::FormatMarkerInfoLines() {
  const COtdrDoc* doc = GetDocument();
  if (!doc) return;
  const std::string* lines = doc->m_strMarkerInfoLines;
  m_strMarkerLines[0] = g_uiText[kTextReadoutInsLossAtEvent] + " " + lines[4];
  m_strMarkerLines[1] = g_uiText[kTextReadoutCumLossTo] + (doc->m_nActiveMarker == 1 ? "B: " : "A: ") + " " + lines[6];
  m_strMarkerLines[2] = g_uiText[kTextReadoutAToB] + " " + lines[0];
  m_strMarkerLines[3] = g_uiText[kTextReadoutTwoPointLoss] + " " + lines[1];
  m_strMarkerLines[4] = g_uiText[kTextReadoutTwoPointAttenuation] + " " + lines[2];
}

void COtdrDisplayView::FormatFiberInfoLines(const LossSummary* loss) {
  const LossSummary summary = loss ? *loss : LossSummary{};
  const FiberTexts values = FiberValues(summary);
  m_strFiberLines[0] = g_uiText[kTextTotalLength] + values.length;
  m_strFiberLines[1] = g_uiText[kTextTotalLoss] + values.loss;
  m_strFiberLines[2] = g_uiText[kTextTotalAttn] + values.attenuation;
  // Here a zero ORL prints "_.__dB", unlike the printed block, which shows the number.
  m_strFiberLines[3] =
      g_uiText[kTextTotalOrl] + (summary.fOrl == 0.0f ? std::string("_.__dB") : plat::Format("%.3f dB", summary.fOrl));
  // Takes whatever m_strPrintLsaAttn holds when this is called.
  m_strFiberLines[4] = g_uiText[kTextLsaAttn] + m_strPrintLsaAttn;
}

namespace {

// The last row whose neighbourhood holds distance: from half the gap to the
// row before (none before row 0) to half the gap to the row after (for the
// last row, up to the range). The distance is on the samples; the rows keep
// the file's locations, which frame puts on the samples.
int EventAtDistance(double distance, double range, const EventRow* rows, int count, const EventFrame& frame) {
  // The marker distance is moved into the rows' own location frame before the comparison.
  distance = frame.RowKm(distance);
  const int n = rows ? std::clamp(count, 0, kMaxEventRows) : 0;
  int found = 0;
  // Both window edges are strict and the loop keeps the last match. Rows at 1.0 and 3.0 with range
  // 5 give windows (1, 2) and (2, 5). A distance of 2.5 returns 2, while 2.0 or 0.5 returns 0.
  for (int i = 0; i < n; ++i) {
    const double at = rows[i].fLocation;
    const double before = i == 0 ? 0.0 : (at - rows[i - 1].fLocation) / 2.0;
    const double after = i == n - 1 ? range - at : (rows[i + 1].fLocation - at) / 2.0;
    if (at - before < distance && at + after > distance) found = i + 1;
  }
  return found;
}

}  // namespace

// Fewer than two points gives 0. The position is markerBase/5, doubled when marker B is active.
// For example, markerBase 50 gives 10, or 20 for B, and that sample becomes a distance as
// position·range/(pointCount−1).
int COtdrDisplayView::FindEventAtPosition(double range, const EventRow* rows, int count, int markerBase,
                                          int pointCount, const EventFrame& frame) {
  if (pointCount <= 1) return 0;
  const int a = markerBase / 5;
  const int position = m_nPrintActiveMarker == 1 ? 2 * a : a;
  return EventAtDistance(position * range / (pointCount - 1), range, rows, count, frame);
}

// Uses the active marker's sample directly. With 1001 points, a range of 10 and marker 250, the
// distance is 2.5.
int COtdrDisplayView::FindEventAtPosition2(double range, const EventRow* rows, int count, int /*markerBase*/,
                                           int pointCount, int markerA, int markerB, const EventFrame& frame) {
  if (pointCount <= 1) return 0;
  const int position = m_nPrintActiveMarker == 1 ? markerB : markerA;
  return EventAtDistance(static_cast<double>(position) * range / (pointCount - 1), range, rows, count, frame);
}
