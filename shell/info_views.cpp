#include "shell/info_views.h"

#include <algorithm>
#include <cmath>

#include "analysis/measure.h"
#include "analysis/trace_units.h"
#include "document/app_globals.h"
#include "document/event_cell_text.h"
#include "document/otdr_doc.h"
#include "platform/frames.h"
#include "platform/numeric.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

COtdrInfoView::COtdrInfoView(LayoutSlot slot, int titleText) : slot_(slot), titleText_(titleText) {
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
}

COtdrDoc* COtdrInfoView::GetDocument() const { return dynamic_cast<COtdrDoc*>(plat::View::GetDocument()); }

bool COtdrInfoView::PlaceFrame() { return PlaceInLayout(GetParentFrame(), slot_); }

namespace {

// Draws label and value rows: labels at x 0, values at valueX, the first
// row at y 5.
struct RowWriter {
  plat::Dc& dc;
  int valueX;
  int step;
  int y = 5;
  void Row(const std::string& label, const std::string& value) {
    dc.TextOut(0, y, label);
    dc.TextOut(valueX, y, value);
    y += step;
  }
};

// A sample index of the file, clamped into the trace.
int ClampSample(int i, int points) { return points <= 0 ? 0 : std::clamp(i, 0, points - 1); }

}  // namespace

// ---- Parameters ----

COtdrParaView::COtdrParaView() : COtdrInfoView(LayoutSlot::Parameters, kTextParameters) {}

void COtdrParaView::OnInitialUpdate() {
  COtdrInfoView::OnInitialUpdate();
  PlaceFrame();
}

void COtdrParaView::OnUpdate(plat::View* sender, long) {
  if (sender == nullptr) Invalidate();
}

void COtdrParaView::OnDraw(plat::Dc& dc) {
  COtdrDoc* doc = GetDocument();
  if (doc == nullptr || !doc->HasTrace()) return;
  MeasurePaintScope quiet;
  const plat::LogFont old = dc.SelectFont(InfoFont());
  const TraceSummary& s = doc->m_summary;
  RowWriter w{dc, 110, 20};
  w.Row(g_uiText[kTextLabelRange], ParaRangeText(s.fDistance, doc->m_nTraceFileKind, g_strUnitName, g_dUnitFactor));
  w.Row(g_uiText[kTextLabelPulseWidth], ParaPulseText(s.nWidthPlus));
  w.Row(g_uiText[kTextLabelWavelength], ParaWavelengthText(s.nWavelength));
  w.Row(g_uiText[kTextLabelIor], ParaIorText(s.fIor));
  w.Row(g_uiText[kTextLabelScatterCoef], ParaScatterText(s.fBackscatter));
  w.Row(g_uiText[kTextLabelAverageTime], ParaAvgTimeText(s.nAvgTime));
  w.Row(g_uiText[kTextLabelEndThreshold], ParaEndThresholdText(s.fEndThreshold));
  w.Row(g_uiText[kTextLabelNonReflThreshold], ParaNonReflThresholdText(s.fNonReflThreshold));
  w.Row(g_uiText[kTextLabelReflThreshold], ParaReflThresholdText(s.fReflThreshold));
  const int mode = doc->m_nTraceFileKind;
  const float d0 = COtdrDoc::GetDistance_Position(0, mode, doc->m_sorRecord, doc->m_trcRecord, doc->m_dRange);
  const float d1 = COtdrDoc::GetDistance_Position(1, mode, doc->m_sorRecord, doc->m_trcRecord, doc->m_dRange);
  w.Row(g_uiText[kTextSampleDistance], ParaSampleDistText(d1 - d0, g_strUnitName, g_dUnitFactor));
  dc.SelectFont(old);
}

// ---- Total fibre information ----

COtdrGxlView::COtdrGxlView() : COtdrInfoView(LayoutSlot::TotalFiber, kTextTotalFiberInformation) {}

void COtdrGxlView::OnInitialUpdate() {
  PlaceFrame();
  COtdrInfoView::OnInitialUpdate();
}

void COtdrGxlView::OnUpdate(plat::View* sender, long) {
  if (sender == nullptr) Invalidate();
}

float COtdrGxlView::ComputeTotalORL(const EventRow* events, int count, float wavelength) {
  return TotalOrl(events, count, wavelength);
}

void COtdrGxlView::OnDraw(plat::Dc& dc) {
  COtdrDoc* doc = GetDocument();
  if (doc == nullptr || !doc->HasTrace()) return;
  MeasurePaintScope quiet;
  const plat::LogFont old = dc.SelectFont(InfoFont());
  const LossSummary& loss = doc->m_lossSummary;
  RowWriter w{dc, 100, 20};
  w.Row(g_uiText[kTextMeasureDate], FiberDateText(doc->m_measureTime));
  w.Row(g_uiText[kTextTotalLength], FiberLengthText(loss.fFiberLength, g_strUnitName, g_dUnitFactor));
  w.Row(g_uiText[kTextTotalLoss], FiberLossText(loss.fFiberLength, loss.fTotalLoss));
  w.Row(g_uiText[kTextTotalAttn], FiberAttnText(loss.fFiberLength, loss.fAvgAttenuation, g_strUnitName, g_dUnitFactor));
  // After an edit or a reanalysis the ORL is computed from the events: that
  // drawing shows and keeps the computed value, and the record (saved with
  // it) takes it in its own units. Later drawings show the record's field.
  uint16_t& field = doc->m_sorRecord.key.opticalReturnLoss;
  float orl = static_cast<float>(field / 1000.0);
  if (g_bEventsChangedFiberInfo) {
    orl = ComputeTotalORL(doc->m_events, doc->m_nEventCount, static_cast<float>(doc->m_summary.nWavelength));
    field = OrlFieldValue(orl);
    // A figure the model cannot give (no fibre before the end) is shown as
    // the record keeps it, the figure the saved file reopens with.
    if (!std::isfinite(orl)) orl = static_cast<float>(field / 1000.0);
    g_bEventsChangedFiberInfo = 0;
  }
  doc->m_fFiberInfoValue = orl;
  w.Row(g_uiText[kTextTotalOrl], FiberOrlText(orl));
  w.Row(g_uiText[kTextEventNumber], FiberEventCountText(doc->m_nEventCount));
  dc.SelectFont(old);
}

// ---- Marker information ----

COtdrGxdView::COtdrGxdView() : COtdrInfoView(LayoutSlot::MarkerInfo, kTextMarkerInformation) {}

void COtdrGxdView::OnInitialUpdate() {
  PlaceFrame();
  COtdrInfoView::OnInitialUpdate();
}

void COtdrGxdView::GetEventLossRefl(int sample, double* refl, double* insLoss, int k) const {
  *refl = 1e10;
  *insLoss = 1e10;
  const COtdrDoc* doc = GetDocument();
  if (doc == nullptr) return;
  const SorRecord& sor = doc->m_sorRecord;
  if (k < 0) k = NearestKeyEvent(sample, doc->m_nTraceFileKind, sor, doc->m_trcRecord, doc->m_dRange);
  const int count = std::min<int>(std::clamp<int>(sor.key.eventCount, 0, kSorMaxKeyEvents),
                                  std::clamp(doc->m_nEventCount, 0, kMaxEventRows));
  if (k < 0 || k >= count) return;
  // The event's stored figures where its Event Table row shows them: what
  // the table shows no figure for (a start, an end, a stored 0) has none
  // here either.
  const EventRow& row = doc->m_events[k];
  const KeyEvent& e = sor.key.events[k];
  if (EventLossShown(row)) *insLoss = e.eventLoss / 1000.0;
  if (EventReflectanceShown(row)) *refl = -std::fabs(e.reflectance / 1000.0);
}

float COtdrGxdView::Compute2ptORL(const COtdrDoc* doc, int points, const EventRow* events, int count,
                                  float wavelength) {
  (void)points;
  const int a = doc->m_nMarkerA, b = doc->m_nMarkerB;
  if (a == b) return 0.0f;
  count = std::clamp(count, 0, kMaxEventRows);
  int e = -1;
  for (int i = 0; i < count; ++i) {
    if (events[i].nType == kEventEnd) {
      e = i;
      break;
    }
  }
  const SorRecord& sor = doc->m_sorRecord;
  // The rows keep the file's locations; the markers stand on the samples.
  const int kind = doc->m_nTraceFileKind;
  auto onSamples = [&](const EventRow& r) { return static_cast<float>(EventRowSampleKm(r.fLocation, kind, sor)); };
  if (e >= 1 && std::min(a, b) >= doc->GetPosition_Distance(onSamples(events[e]))) return 0.0f;
  float dA = COtdrDoc::GetDistance_Position(a, 0, sor, doc->m_trcRecord, doc->m_dRange);
  float dB = COtdrDoc::GetDistance_Position(b, 0, sor, doc->m_trcRecord, doc->m_dRange);
  // A trace without an end event ends where its samples do: bounding the
  // markers by the first row instead would measure nothing.
  const float end = e >= 0 ? onSamples(events[e]) : static_cast<float>(doc->m_dRange);
  dA = std::min(dA, end);
  dB = std::min(dB, end);
  const float lo = std::min(dA, dB), hi = std::max(dA, dB);
  float s = 0.0f;
  for (int i = 0; i < count; ++i) {
    const EventRow& r = events[i];
    const float refl = std::fabs(r.fReflectance);
    const float at = onSamples(r);
    if (r.nType != kEventNonReflective && at >= lo && at <= hi && refl > 6.0f && refl < 70.0f)
      s += std::pow(10.0f, -refl / 10.0f);
  }
  const float orl = OrlModel(s, std::fabs(dA - dB), wavelength);
  return std::isfinite(orl) ? orl : 0.0f;
}

void COtdrGxdView::OnUpdate(plat::View*, long hint) {
  COtdrDoc* doc = GetDocument();
  if (doc == nullptr || !doc->HasTrace() || doc->m_nTraceFileKind != 0) {
    Invalidate();
    return;
  }
  MeasurePaintScope quiet;
  const SorRecord& sor = doc->m_sorRecord;
  const TrcRecord& trc = doc->m_trcRecord;
  const int n = std::clamp(doc->m_nPoints, 0, kMaxLevels);
  const double range = doc->m_dRange;
  // A marker's distance as the trace graph and a row click keep it, in
  // double: in float a 100 km trace's A-B moved in its fifth decimal when
  // the window next measured from the shared distances.
  auto dist = [&](int i) { return n > 1 ? i * range / (n - 1) : 0.0; };
  const int keyCount = std::clamp<int>(sor.key.eventCount, 0, kSorMaxKeyEvents);
  const int rowCount = std::clamp(doc->m_nEventCount, 0, kMaxEventRows);
  const int cur = doc->m_nCurEvent;
  const bool curRow = cur >= 0 && cur < rowCount;
  const bool curKey = cur >= 0 && cur < keyCount;

  // 2. The active marker jumps to the event chosen in the table.
  if (hint == 1 && curKey) {
    const int at = ClampSample(COtdrDoc::TimeToSampleIndex(static_cast<int>(sor.key.events[cur].propagationTime), 0, sor), n);
    (doc->m_nActiveMarker == 0 ? doc->m_nMarkerA : doc->m_nMarkerB) = at;
  }

  // 3. The A-B distance.
  if (g_dMarkerADist == 0.0 && g_dMarkerBDist == 0.0) {
    // The row's event where its mark stands on the samples, as the markers are.
    const double e = curRow ? EventRowSampleKm(doc->m_events[cur].fLocation, 0, sor) : 0.0;
    const int sel = curRow ? doc->m_nMarkerSelect : 2;
    double first, second;
    if (doc->m_nMarkerA < doc->m_nMarkerB) {
      first = sel == 1 ? e : dist(doc->m_nMarkerB);
      second = sel == 0 ? e : dist(doc->m_nMarkerA);
    } else {
      first = sel == 0 ? e : dist(doc->m_nMarkerA);
      second = sel == 1 ? e : dist(doc->m_nMarkerB);
    }
    m_dDistAB = first - second;
  } else if (g_nOpenTraceCount == 1) {
    m_dDistAB = std::fabs(g_dMarkerADist - g_dMarkerBDist);
  } else {
    doc->m_nMarkerA = ClampSample(sor.user.markerA, n);
    doc->m_nMarkerB = ClampSample(sor.user.markerB, n);
    g_dMarkerADist = n > 1 ? doc->m_nMarkerA * range / (n - 1) : 0.0;
    g_dMarkerBDist = n > 1 ? doc->m_nMarkerB * range / (n - 1) : 0.0;
    m_dDistAB = std::fabs(g_dMarkerADist - g_dMarkerBDist);
  }

  // 4. and 5. Losses between the markers.
  const int nearM = ClampSample(std::min(doc->m_nMarkerA, doc->m_nMarkerB), n);
  const int farM = ClampSample(std::max(doc->m_nMarkerA, doc->m_nMarkerB), n);
  const ScaleGroup& group = sor.data.groups[0];
  const int samples = std::clamp(group.pointCount, 0, kSorGroupSamples);
  // The stored factor read unsigned, as the document and the graph read it.
  auto lv = [&](int i) {
    if (samples == 0) return 0.0;
    return 0.0 - SampleLevelDb(group.samples[std::clamp(i, 0, samples - 1)], group.scaleFactor);
  };
  m_d2ptLoss = lv(nearM) - lv(farM);
  auto lsq = [&](int a, int b, int x) { return COtdrDoc::LeastSquaresValue(a, b, x, n, doc->m_dLevel); };
  // A refused fit (a marker on the last sample) gives no loss rather than
  // the 0 that the difference of two no-value marks would be.
  const double lsqFar = lsq(nearM, farM, farM), lsqNear = lsq(nearM, farM, nearM);
  m_dLsaLoss = (lsqFar == kNoValueD || lsqNear == kNoValueD) ? kNoValueD : lsqFar - lsqNear;

  // 6.
  m_d2ptAttn = m_dDistAB == 0.0 ? 0.0 : m_d2ptLoss / m_dDistAB;
  m_dLsaAttn = m_dDistAB == 0.0 ? 0.0 : m_dLsaLoss == kNoValueD ? kNoValueD : m_dLsaLoss / m_dDistAB;

  // A marker standing on an event's mark (where a click on its row puts it,
  // and where a save keeps it) reads that event as the click does: the
  // samples there are the event's own echo or step, no fibre to measure.
  int onEvent = KeyEventAtSample(doc->m_nActiveMarker == 0 ? doc->m_nMarkerA : doc->m_nMarkerB, sor, n);
  if (onEvent >= rowCount) onEvent = -1;

  // 7. Insertion loss and reflectance at the active marker.
  if (hint != 1 && onEvent >= 0 && doc->m_nAuxMarkerMode == 0) {
    GetEventLossRefl(0, &m_dRefl, &m_dInsLoss, onEvent);
  } else if (hint == 1) {
    if (curKey) {
      GetEventLossRefl(0, &m_dRefl, &m_dInsLoss, cur);
    } else {
      m_dRefl = m_dInsLoss = 1e10;
    }
  } else {
    const int k = doc->m_nActiveMarker;
    switch (doc->m_nAuxMarkerMode) {
      case 1:
        m_dInsLoss = doc->CalcSpliceLoss(k);
        m_dRefl = 1e10;
        break;
      case 2:
        m_dRefl = doc->CalcReflectance(k);
        m_dInsLoss = 1e10;
        break;
      default:
        m_dRefl = doc->CalcReflectance(k);
        m_dInsLoss = doc->CalcSpliceLoss(k);
        break;
    }
  }

  // 8. Cumulative loss to the active marker.
  // On an event, the figure its row shows in the Event Table.
  const auto rowCumLoss = [&](int i) {
    return EventCumLossShown(doc->m_events[i]) ? static_cast<double>(doc->m_events[i].fCumLoss) : 1e10;
  };
  if (hint == 1) {
    m_dCumLoss = curRow ? rowCumLoss(cur) : 1e10;
  } else {
    // The one launch fit the Event Table, the printed page and the Multi
    // Trace cell measure from, so all of them show one figure. A trace read
    // again for a Trace button is measured at the marker the line names too.
    const int sample = doc->m_nActiveMarker == 0 ? doc->m_nMarkerA : doc->m_nMarkerB;
    if (n > 0 && g_bReopenTrace) {
      const int a = ClampSample(doc->m_nMarkerA, n), b = ClampSample(doc->m_nMarkerB, n);
      g_dMarkerADistPrev = n > 1 ? a * range / (n - 1) : 0.0;
      g_dMarkerBDistPrev = n > 1 ? b * range / (n - 1) : 0.0;
    }
    m_dCumLoss = onEvent >= 0 ? rowCumLoss(onEvent)
                 : n > 0      ? MarkerCumulativeLoss(ClampSample(sample, n), 0, sor, trc, n, doc->m_dLevel, range)
                              : 1e10;
  }
  Invalidate();
}

void COtdrGxdView::OnDraw(plat::Dc& dc) {
  COtdrDoc* doc = GetDocument();
  if (doc == nullptr || !doc->HasTrace()) return;
  MeasurePaintScope quiet;
  const plat::LogFont old = dc.SelectFont(InfoFont());
  const bool atA = doc->m_nActiveMarker == 0;
  std::string* lines = doc->m_strMarkerInfoLines;
  RowWriter w{dc, 110, 18};
  lines[0] = MarkerDistText(m_dDistAB, g_strUnitName, g_dUnitFactor, m_mileChoice);
  w.Row(g_uiText[kTextAToB], lines[0]);
  lines[1] = MarkerLossText(m_d2ptLoss);
  w.Row(g_uiText[kTextTwoPointLoss], lines[1]);
  lines[2] = MarkerAttnText(m_d2ptAttn, g_strUnitName, g_dUnitFactor);
  w.Row(g_uiText[kTextTwoPointAttn], lines[2]);
  lines[3] = MarkerLsaAttnText(m_dLsaAttn, g_strUnitName, g_dUnitFactor, m_mileChoice);
  w.Row(g_uiText[kTextLsaAttn], lines[3]);
  lines[4] = MarkerInsLossText(m_dInsLoss);
  w.Row(g_uiText[atA ? kTextInsLossAtA : kTextInsLossAtB], lines[4]);
  lines[5] = MarkerReflText(m_dRefl);
  w.Row(g_uiText[atA ? kTextReflAtA : kTextReflAtB], lines[5]);
  const float orl = Compute2ptORL(doc, doc->m_nPoints, doc->m_events, doc->m_nEventCount,
                                  static_cast<float>(doc->m_summary.nWavelength));
  doc->m_fMarkerInfoValue = orl;
  w.Row(g_uiText[kTextTwoPointOrl], MarkerLossText(orl));
  lines[6] = MarkerCumLossText(m_dCumLoss);
  w.Row(g_uiText[atA ? kTextCumLossToA : kTextCumLossToB], lines[6]);
  // What Add Event takes as the new event's loss and reflectance.
  g_fAddEventLoss = (m_dInsLoss >= -32.0 && m_dInsLoss <= 32.0) ? static_cast<float>(m_dInsLoss) : 0.0f;
  g_fAddEventRefl = (-m_dRefl >= -100.0 && -m_dRefl <= 100.0) ? static_cast<float>(m_dRefl) : 0.0f;
  dc.SelectFont(old);
}
