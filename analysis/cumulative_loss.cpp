#include "analysis/cumulative_loss.h"

#include <algorithm>
#include <cmath>

#include "analysis/conditioning.h"

namespace {

// Typical fibre attenuation (dB/km) by wavelength, used where no plausible
// line can be fitted.
double DefaultAttenuation(float wavelength) {
  auto near = [wavelength](double nm) { return std::fabs(wavelength - nm) < 0.1; };
  if (near(850.0)) return 3.0;
  if (near(1300.0)) return 0.5;
  if (near(1310.0)) return 0.32;
  return 0.22;
}

}  // namespace

void EvaluateEvents(const AnalysisPoint* points, int n, AnalysisEvent* events, int m, float wavelength) {
  if (m <= 0) return;
  AnalysisEvent& start = events[0];
  if (n <= 0) {
    start.fCumLoss = 0.0f;
    start.fLoss = 0.0f;
    return;
  }
  const double atten = DefaultAttenuation(wavelength);
  // A fitted fibre section must fall, but not faster than twice the default.
  auto plausible = [atten](double k) { return -2.0 * atten < k && k <= 0.0; };
  auto at = [n](int i) { return std::clamp(i, 0, n - 1); };

  double reference = 0.0;
  int first = 1;
  if (m > 1) {
    AnalysisEvent& next = events[1];
    const int e0 = at(start.nRegion[kRegionEnd]);
    const int b0 = at(start.nRegion[kRegionFitEnd]);
    const int a1 = at(next.nRegion[kRegionFitStart]);
    const int s1 = at(next.nRegion[kRegionStart]);
    const float d = points[s1].x - points[b0].x;

    // Float bounds: a distance of exactly 0.1 km, held as a float, is on
    // the bound, where the double 0.1 would leave it just outside.
    bool fromStartSection = d <= 0.1f || d >= 5.0f;
    if (!fromStartSection) {
      // Event 1 lies a short way behind the start's fitted stretch: fit the
      // launch section up to event 1 instead.
      const int movedB0 = b0 + (a1 - b0) / 10;
      const int lo = movedB0 < a1 - 40 ? movedB0 : e0;
      const int hi = movedB0 < a1 - 40 ? a1 : s1;
      if (points[lo].x != points[hi].x) {
        LineFit line;
        FitLine(points, n, lo, hi, line);
        start.nRegion[kRegionFitEnd] = movedB0;
        start.fLoss = 0.0f;
        start.fAttenuation = 0.0f;
        start.fCumLoss = 0.0f;
        start.fLevel = static_cast<float>(line.dIntercept);
        reference = line.dIntercept;
        next.fAttenuation = static_cast<float>(-line.dSlope);
        next.fCumLoss = static_cast<float>(-line.dSlope * points[at(next.nEventIndex)].x);
        first = 2;
      } else {
        // A single sample gives no line: keep event 1's own attenuation and
        // take the reference from the start section as below.
        fromStartSection = true;
      }
    }
    if (fromStartSection) {
      bool fitted = false;
      if (e0 < b0) {
        LineFit line;
        FitLine(points, n, e0, b0, line);
        if (plausible(line.dSlope) && e0 > 10) {
          reference = FitLineValue(points, n, e0, b0, 0.0f);
          fitted = true;
        }
      }
      if (!fitted) reference = points[e0].y + atten * points[e0].x;
      start.fLevel = static_cast<float>(reference);
    }
  }

  start.fCumLoss = 0.0f;
  start.fLoss = 0.0f;

  for (int i = first; i < m; ++i) {
    AnalysisEvent& ev = events[i];
    const int a = at(ev.nRegion[kRegionFitStart]);
    const int s = at(ev.nRegion[kRegionStart]);
    double before = 0.0;
    bool fitted = false;
    if (a < s) {
      LineFit line;
      FitLine(points, n, a, s, line);
      if (plausible(line.dSlope)) {
        before = FitLineValue(points, n, a, s, ev.fDistance);
        fitted = true;
      }
    }
    if (!fitted) before = points[s].y - atten * (ev.fDistance - points[s].x);
    ev.fCumLoss = static_cast<float>(reference - before);
    ev.fLevel = static_cast<float>(before);
  }
}
