// Scales, conversions and zoom steps of the trace graph. The graph size is
// the one number per axis: the whole trace spans its width and 60 dB its
// height, so a zoom step is a choice of a new graph size.

#include <cmath>
#include <cstdlib>
#include <iterator>

#include "analysis/measure.h"
#include "analysis/trace_units.h"
#include "document/app_globals.h"
#include "document/otdr_doc.h"
#include "graphview/otdr_display_view.h"
#include "platform/numeric.h"
#include "document/trace_list.h"

// The level a .trc file's stored values count down from, and the highest
// level any .trc trace reports.
static constexpr double kTrcTop = 35.0;
static const double kTrcFloor = 5.0 * std::log10(0.00197);

int COtdrDisplayView::ComputeTraceLevels(int kind, const SorRecord* sor, const TrcRecord* trc, const double* range,
                                         const int* points, double* levels, double* rangeOut, double* minOut,
                                         double* maxOut, double* spanOut) {
  const int n = std::clamp(*points, 0, kMaxLevels);
  if (kind == 0) {
    *rangeOut = *range;
    const ScaleGroup& group = sor->data.groups[0];
    // The document's own sample-to-level rule, given the stored factor just
    // as the document gives it, so the curve and the readouts agree at any
    // scale factor.
    const int count = std::min(n, kSorGroupSamples);
    double lo = 0.0, hi = 0.0;
    for (int i = 0; i < count; ++i) {
      levels[i] = SampleLevelDb(group.samples[i], group.scaleFactor);
      if (i == 0) {
        lo = hi = levels[0];
      } else if (levels[i] < lo) {
        lo = levels[i];
      } else if (levels[i] > hi) {
        hi = levels[i];
      }
    }
    std::fill(levels + count, levels + kMaxLevels, 0.0);
    *minOut = lo;
    *maxOut = hi;
    *spanOut = hi - lo;
  } else if (kind == 1) {
    *rangeOut = trc->acqRange;
    const int count = std::min(n, kTrcMaxPoints);
    double largest = -1000.0;
    for (int i = 0; i < count; ++i) {
      const double v = trc->points[i].value;
      levels[i] = kTrcTop - v;
      largest = std::max(largest, v);
    }
    std::fill(levels + count, levels + kMaxLevels, 0.0);
    *maxOut = kTrcTop - kTrcFloor;
    *spanOut = largest - kTrcFloor;
    *minOut = *maxOut - *spanOut;
  }
  return 1;
}

float COtdrDisplayView::GetDistance_Position(int kind, const SorRecord* sor, const TrcRecord* trc, double range,
                                             int index) {
  return ::GetDistance_Position(kind, *sor, *trc, range, index);
}

float COtdrDisplayView::RoundToDecimals(float x, int n) { return ::RoundToDecimals(x, n); }

namespace {

// The table entry nearest to current: strictly nearer wins, so a tie goes
// to the earlier, larger entry. `onEntry`: current lies within a tenth of
// the entry.
template <size_t N>
int NearestStep(const float (&table)[N], float current, bool* onEntry) {
  float best = 1000.0f;
  int index = 0;
  for (int i = 0; i < static_cast<int>(N); ++i) {
    const float d = std::fabs(current - table[i]);
    if (d < best) {
      best = d;
      index = i;
    }
  }
  *onEntry = best < table[index] / 10.0f;
  return index;
}

template <size_t N>
float StepIn(const float (&table)[N], float current) {
  bool on = false;
  const int i = NearestStep(table, current, &on);
  if (on || current <= table[i]) return table[std::min(i + 1, static_cast<int>(N) - 1)];
  return table[i];
}

template <size_t N>
float StepOut(const float (&table)[N], float current) {
  bool on = false;
  const int i = NearestStep(table, current, &on);
  if (on || current >= table[i]) return table[std::max(i - 1, 0)];
  return table[i];
}

// dB per division shown by a graph of this height; km per division by one
// of this width. An empty graph shows nothing finer than the coarsest step.
float DbPerDiv(int graphHeight, int clientHeight) {
  if (graphHeight <= 0) return kDbPerDivSteps[0];
  return static_cast<float>(clientHeight * 60.0 / (graphHeight * 10.0));
}
float KmPerDiv(int graphWidth, int clientWidth, float rangeKm) {
  if (graphWidth <= 0) return kKmPerDivSteps[0];
  return static_cast<float>(clientWidth * static_cast<double>(rangeKm) / (graphWidth * 10.0));
}

}  // namespace

float COtdrDisplayView::ZoomInVerticalStep(int graphHeight, int clientHeight) {
  const float step = StepIn(kDbPerDivSteps, DbPerDiv(graphHeight, clientHeight));
  const int limit = g_nMaxExtentY - 20;
  if (plat::TruncToInt32(clientHeight * 5.0 / step) > limit) return static_cast<float>(clientHeight * 5.0 / limit);
  return step;
}

float COtdrDisplayView::ZoomOutVerticalStep(int graphHeight, int clientHeight) {
  return StepOut(kDbPerDivSteps, DbPerDiv(graphHeight, clientHeight));
}

float COtdrDisplayView::ZoomInHorizontalStep(int graphWidth, int clientWidth, float rangeKm, int* atLimit) {
  *atLimit = 0;
  const float step = StepIn(kKmPerDivSteps, KmPerDiv(graphWidth, clientWidth, rangeKm));
  const int limit = g_nMaxExtentX - 20;
  if (plat::TruncToInt32(clientWidth * (rangeKm / 10.0) / step) > limit) {
    *atLimit = 1;
    return static_cast<float>(clientWidth * (rangeKm / 10.0) / limit);
  }
  return step;
}

float COtdrDisplayView::ZoomOutHorizontalStep(int graphWidth, int clientWidth, float rangeKm) {
  const float step = StepOut(kKmPerDivSteps, KmPerDiv(graphWidth, clientWidth, rangeKm));
  bool on = false;
  const int i = NearestStep(kKmPerDivSteps, step, &on);
  const double whole = rangeKm / 10.0;
  // Never coarser than the step at which the whole trace fits the window.
  if (std::fabs(step - whole) < kKmPerDivSteps[i] / 10.0 || whole < step) return static_cast<float>(whole);
  return step;
}

bool COtdrDisplayView::CanZoom(int kind) {
  COtdrDoc* doc = GetDocument();
  if (!doc || doc->m_strTraceName.empty()) return false;
  const int gx = m_sizeGraph.cx, gy = m_sizeGraph.cy;
  const plat::Rect rc = GetClientRect();
  const int cw = rc.Width(), ch = rc.Height();
  switch (kind) {
    case kZoomInH: {
      // A minimised window has an empty graph: nothing to zoom.
      if (gx <= 0) return false;
      if (gx >= g_nMaxExtentX - 30) return false;
      if (cw * doc->m_dRange / (gx * 10.0) < 1.05 * 0.00005) return false;
      int atLimit = 0;
      ZoomInHorizontalStep(gx, cw, static_cast<float>(doc->m_dRange), &atLimit);
      if (atLimit) {
        m_nZoomState &= ~kZoomInH;
        return false;
      }
      return true;
    }
    case kZoomInV:
      if (gy <= 0) return false;
      if (gy >= g_nMaxExtentY - 30) return false;
      if (ch * 60.0 / (gy * 10.0) < 1.05 * 0.05) {
        m_nZoomState &= ~kZoomInV;
        return false;
      }
      return true;
    case kZoomOutH:
      if (gx > cw) return true;
      m_nZoomState &= ~kZoomOutH;
      return false;
    case kZoomOutV:
      if (gy > ch) return true;
      m_nZoomState &= ~kZoomOutV;
      return false;
    case kZoomedAtAll:
      return gx > cw || gy > ch;
    default:
      return true;
  }
}

float COtdrDisplayView::GetMaxTraceLevel() {
  float highest = -99999.9f;
  if (!OpenTraceList()) return highest;
  for (const auto& rec : *OpenTraceList()) {
    const int n = std::clamp(rec->m_nPoints, 0, kMaxLevels);
    for (int i = 0; i < n; ++i) highest = std::max(highest, static_cast<float>(rec->m_dLevel[i]));
  }
  return highest;
}

int COtdrDisplayView::DistanceToSample(double km) {
  const COtdrDoc* doc = GetDocument();
  if (!doc || doc->m_dRange == 0.0) return 0;
  return plat::TruncToInt32((doc->m_nPoints - 1) * km / doc->m_dRange);
}
