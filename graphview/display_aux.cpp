// The auxiliary markers of the analysis modes: handles on the active
// marker's trace that bound the windows over which straight lines are
// fitted (insertion loss) or that pick the echo peak (reflectance). Also
// the view's fits over the print trace.

#include <algorithm>
#include <cmath>

#include "analysis/measure.h"
#include "document/app_globals.h"
#include "document/event_cell_text.h"
#include "document/otdr_doc.h"
#include "graphview/otdr_display_view.h"
#include "platform/numeric.h"

namespace {

constexpr int kWindowSpan = 500;  // samples from a marker to its windows' outer ends
constexpr int kIlGap = 60;        // samples from a marker to the window after it
constexpr int kPeakGap = 20;      // samples from a marker to the echo peak handle
constexpr int kHandleRadius = 4;
constexpr int kCoordLimit = 1 << 24;

int DeviceCoord(double v) { return std::clamp(plat::TruncToInt32(v), -kCoordLimit, kCoordLimit); }

// Where a handle lies in the graph.
plat::Point HandlePoint(int sample, double level, double pps, double ppdb, double levelMax, int graphHeight) {
  return {DeviceCoord(sample * pps), DeviceCoord(graphHeight - (levelMax - level) * ppdb)};
}

void DrawHandle(plat::Dc* dc, plat::Point p) {
  dc->Ellipse(p.x - kHandleRadius, p.y - kHandleRadius, p.x + kHandleRadius, p.y + kHandleRadius);
}

}  // namespace

// Where a handle lies in the graph; the mouse code hit-tests the same point.
plat::Point COtdrDisplayView::AuxHandlePoint(int sample, double level) const {
  return HandlePoint(sample, level, m_dPixPerSample, m_dPixPerDb, m_dLevelMax, GetGraphSize().cy);
}

void COtdrDisplayView::DrawInsertionLossMarkers(plat::Dc* dc, COtdrDoc* doc) {
  if (!dc || !doc || doc->m_nAuxMarkerMode != 1) return;
  const int points = std::min(doc->m_nPoints, kMaxLevels);
  if (points <= 0) return;

  for (int m = 0; m < 2; ++m) {
    const int marker = m == 0 ? doc->m_nMarkerA : doc->m_nMarkerB;
    const int* off = m_nIlAuxOffset[m];
    int h[4];
    h[0] = std::max(marker - kWindowSpan + off[0], 0);
    h[1] = marker + off[1];
    h[2] = marker + kIlGap + off[2];
    h[3] = marker + kWindowSpan + off[3];
    if (h[3] > points) h[3] = points - 2;

    const bool active = doc->m_nActiveMarker == m;
    if (active) {
      switch (m_nPickedAuxHandle) {
        case 0:
          if (h[1] < h[0]) h[0] = h[1];
          break;
        case 1:
          if (h[1] < h[0]) h[1] = h[0];
          else if (h[1] > marker) h[1] = marker;
          break;
        case 2:
          if (h[2] < marker) h[2] = marker;
          else if (h[3] < h[2]) h[2] = h[3];
          break;
        case 3:
          if (h[3] < h[2]) {
            h[3] = h[2];
          } else {
            h[3] = std::min(h[3], points - 2);
            // A handle dragged past the plot stays at its edge.
            if (m_dPixPerSample > 0.0 && h[3] * m_dPixPerSample - m_dScrollX > GetClientRect().right)
              h[3] = plat::TruncToInt32((m_dScrollX + GetClientRect().right) / m_dPixPerSample);
          }
          break;
        default:
          break;
      }
    }
    // Offsets from a drag may push a handle off the data; every handle here
    // ends a fitted window.
    for (int& s : h) s = HoldFitEnd(s, points);

    AuxMarker* aux = &doc->m_insLossMarkers[m * 4];
    for (int pair = 0; pair < 2; ++pair) {
      const int a = h[2 * pair], b = h[2 * pair + 1];
      aux[2 * pair] = {a, 0, AuxLevel(a, b, a)};
      aux[2 * pair + 1] = {b, 0, AuxLevel(a, b, b)};
    }

    if (active) {
      const plat::Pen oldPen = dc->SelectPen({plat::PS_SOLID, 2, plat::RGB(0, 0, 0)});
      plat::Point p[4];
      for (int k = 0; k < 4; ++k) {
        p[k] = AuxHandlePoint(aux[k].nIndex, aux[k].dValue);
        DrawHandle(dc, p[k]);
      }
      dc->MoveTo(p[0]);
      dc->LineTo(p[1]);
      dc->MoveTo(p[2]);
      dc->LineTo(p[3]);
      dc->SelectPen(oldPen);
      ++m_nIlAuxPainted;
    }
  }
}

void COtdrDisplayView::DrawReflectanceMarkers(plat::Dc* dc, COtdrDoc* doc) {
  if (!dc || !doc || doc->m_nAuxMarkerMode != 2) return;
  const int points = std::min(doc->m_nPoints, kMaxLevels);
  if (points <= 0) return;

  for (int m = 0; m < 2; ++m) {
    const int marker = m == 0 ? doc->m_nMarkerA : doc->m_nMarkerB;
    const int* off = m_nReflAuxOffset[m];
    int h[3];
    h[0] = std::max(marker - kWindowSpan + off[0], 0);
    h[1] = marker + off[1];
    h[2] = marker + kPeakGap + off[2];
    if (h[2] > points) h[2] = points - 2;

    const bool active = doc->m_nActiveMarker == m;
    if (active) {
      switch (m_nPickedAuxHandle) {
        case 0:
          h[0] = std::max(h[0], 0);
          if (h[1] < h[0]) h[0] = h[1];
          break;
        case 1:
          if (h[1] < h[0]) h[1] = h[0];
          else if (h[1] > marker) h[1] = marker;
          break;
        case 2:
          h[2] = std::min(std::max(h[2], marker), points - 1);
          if (m_dPixPerSample > 0.0 && h[2] * m_dPixPerSample - m_dScrollX > GetClientRect().right)
            h[2] = plat::TruncToInt32((m_dScrollX + GetClientRect().right) / m_dPixPerSample);
          break;
        default:
          break;
      }
    }
    // The pair ends a fitted window; the peak handle only reads the trace.
    h[0] = HoldFitEnd(h[0], points);
    h[1] = HoldFitEnd(h[1], points);
    h[2] = std::clamp(h[2], 0, points - 1);

    AuxMarker* aux = &doc->m_reflMarkers[m * 3];
    aux[0] = {h[0], 0, AuxLevel(h[0], h[1], h[0])};
    aux[1] = {h[1], 0, AuxLevel(h[0], h[1], h[1])};
    aux[2] = {h[2], 0, m_dLevel[h[2]] + m_dTraceOffset};

    if (active) {
      const plat::Pen oldPen = dc->SelectPen({plat::PS_SOLID, 2, plat::RGB(0, 0, 0)});
      plat::Point p[3];
      for (int k = 0; k < 3; ++k) {
        p[k] = AuxHandlePoint(aux[k].nIndex, aux[k].dValue);
        DrawHandle(dc, p[k]);
      }
      dc->MoveTo(p[0]);
      dc->LineTo(p[1]);
      dc->SelectPen(oldPen);
      ++m_nReflAuxPainted;
    }
  }
}

double COtdrDisplayView::LsaFitValue(int i1, int i2, int x, int count, const double* levels) {
  // The document's fit also refuses negative ends, which a key-event marker
  // before the start or a damaged file can give.
  if (!levels) return kNoValueD;
  return COtdrDoc::LeastSquaresValue(i1, i2, x, count, levels);
}

double COtdrDisplayView::LsaLossIn(int i1, int i2, int count, const double* levels) {
  const int lo = std::min(i1, i2), hi = std::max(i1, i2);
  const double firstFit = LsaFitValue(lo, hi, lo, count, levels);
  const double lastFit = LsaFitValue(lo, hi, hi, count, levels);
  // A refused fit means no loss, not the 0 that 1e10 - 1e10 would give.
  if (firstFit == kNoValueD || lastFit == kNoValueD) return kNoValueD;
  return static_cast<float>(lastFit) - static_cast<float>(firstFit);
}

double COtdrDisplayView::LsaLoss(int i1, int i2) {
  return LsaLossIn(i1, i2, std::min(g_batchValues.m_nPoints, kMaxLevels), g_batchValues.m_dLevel);
}

float COtdrDisplayView::LsaEventAttenuation(int i1, int i2) {
  return LsaEventAttenuationIn(i1, i2, &g_batchSorRecord, std::min(g_batchValues.m_nPoints, kMaxLevels),
                               g_batchValues.m_dLevel, g_batchValues.m_dRange, g_batchValues.m_events,
                               g_batchValues.m_nEventCount);
}

float COtdrDisplayView::LsaEventAttenuationIn(int i1, int i2, const SorRecord* record, int count,
                                              const double* levels, double range, const EventRow* rows,
                                              int rowCount) {
  const COtdrDoc* doc = GetDocument();
  if (!doc || !record || !levels || count <= 0 || record->key.eventCount < 1) return kNoValue;
  // The launch level the Marker Information window measures from, of the
  // trace's own first event, so that window, page and cell print one figure
  // whichever event the table has selected.
  const int at = std::clamp(doc->m_nActiveMarker == 1 ? i2 : i1, 0, count - 1);
  // On an event's mark, the figure its row shows, as Marker Information.
  const int k = KeyEventAtSample(at, *record, count);
  if (rows && k >= 0 && k < std::clamp(rowCount, 0, kMaxEventRows))
    return EventCumLossShown(rows[k]) ? rows[k].fCumLoss : kNoValue;
  const double loss = MarkerCumulativeLoss(at, 0, *record, g_batchTrcRecord, count, levels, range);
  return loss == kNoValueD ? kNoValue : static_cast<float>(loss);
}

std::string* COtdrDisplayView::FormatEventLoss(std::string* out, int sample, bool wantLoss) {
  if (!out) return out;
  const COtdrDoc* doc = GetDocument();
  double value = kNoValueD;
  // The print trace's key event nearest the sample, shown as its row of the
  // print trace's table shows it.
  const int k = NearestKeyEvent(sample, PrintTraceKind(doc), g_batchSorRecord, g_batchTrcRecord,
                                g_batchValues.m_dRange);
  if (k >= 0 && k < std::clamp(g_batchValues.m_nEventCount, 0, kMaxEventRows)) {
    const EventRow& row = g_batchValues.m_events[k];
    const KeyEvent& e = g_batchSorRecord.key.events[k];
    if (wantLoss && EventLossShown(row)) value = e.eventLoss / 1000.0;
    if (!wantLoss && EventReflectanceShown(row)) value = -std::fabs(e.reflectance / 1000.0);
  }
  // Without a matching event (or for a .trc print trace) the placeholder
  // shows.
  if (wantLoss) *out = value >= -32.0 && value <= 32.0 ? plat::Format("%7.3f dB", value) : "  -.--- dB";
  else *out = value >= -100.0 && value <= 100.0 ? plat::Format("%7.3f dB", value) : "  --.--- dB";
  return out;
}
