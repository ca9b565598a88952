/*
 * Measures the events of the list. ComputeEventLoss takes the fibre level on each side of an event
 * at its middle, from a fitted line or from the edge level carried along the slope, and stores
 * their difference. ComputeReflectance finds the raw peak of each reflective event and turns its
 * height above a base level into a reflectance, using the pulse-scaled backscatter reference and a
 * correction looked up by wavelength, pulse width and range. Two further passes move
 * non-reflective events: one on short fibres, to where the raw trace leaves the fitted line, and
 * one past the still-falling part in front of a gain. Every pass reads the region indices already
 * stored in each event.
 */
#include "analysis/event_measure.h"

#include <algorithm>
#include <cmath>

#include "analysis/conditioning.h"
#include "platform/numeric.h"

namespace {

// With n <= 0 the clamp bounds would be reversed, so each caller returns early on n <= 0 before
// indexing.
int At(int i, int n) { return std::clamp(i, 0, n - 1); }

bool IsSingleMode(double wavelength) {
  for (double nm : {1310.0, 1550.0, 1490.0, 1625.0, 1650.0, 1383.0}) {
    if (std::fabs(wavelength - nm) < 0.1) return true;
  }
  return false;
}

// Pulse widths (ns) that have a column of their own in the correction table;
// every other pulse uses the last column.
constexpr int kPulseKeys[] = {5, 10, 12, 30, 100, 275, 300, 1000};
// Eight keyed pulse widths plus the shared fallback column.
constexpr int kPulseColumns = 9;

// Ranges (km) that select a row; 0.3, 1.3 and 2.5 share the first row, and
// 120 km falls into the all-zero last row like every unlisted range.
constexpr double kRangeKeys[] = {0.3, 1.3, 2.5, 5.0, 10.0, 20.0, 40.0, 80.0, 120.0};
constexpr int kRangeRow[] = {0, 0, 0, 1, 2, 3, 4, 5, 6};
constexpr int kRangeRows = 7;

constexpr float k1310Table[kRangeRows][kPulseColumns] = {
    {6.92f, 4.22f, 3.22f, -0.02f, -0.25f, -0.27f, -0.27f, -0.27f, -0.27f},
    {6.8f, 4.3f, 2.8f, 2.8f, -0.44f, 0.0f, 0.0f, 0.0f, 0.0f},
    {0.0f, 0.0f, 0.0f, 2.93f, 2.93f, 0.0f, 0.0f, 0.0f, 0.0f},
    {0.0f, 0.0f, 0.0f, 7.66f, 3.1f, 1.0f, 1.0f, 0.0f, 0.0f},
    {0.0f, 0.0f, 0.0f, 8.0f, 3.5f, 1.4f, 1.4f, 0.0f, 0.0f},
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 4.39f, 4.39f, 0.8f, 0.0f},
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};

constexpr float kOtherTable[kRangeRows][kPulseColumns] = {
    {7.5f, 3.7f, 3.7f, -0.84f, -1.2f, -1.2f, -1.2f, -1.2f, -1.2f},
    {7.5f, 3.7f, 8.64f, 1.4f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {0.0f, 0.0f, 0.0f, 1.0f, 1.7f, -0.4f, -0.4f, 0.0f, 0.0f},
    {0.0f, 0.0f, 0.0f, 6.4f, 1.7f, -0.6f, -0.6f, 0.0f, 0.0f},
    {0.0f, 0.0f, 0.0f, 6.4f, 1.7f, -0.6f, -0.6f, 0.0f, 0.0f},
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 3.65f, 3.65f, 0.0f, 0.0f},
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};

// For example, 275 ns gives column 5, while 50 ns matches no key and gets column 8.
int PulseColumn(int pulseWidth) {
  for (int c = 0; c < kPulseColumns - 1; ++c) {
    if (kPulseKeys[c] == pulseWidth) return c;
  }
  return kPulseColumns - 1;
}

// Matches within 0.1 km. For example, 1.3 km gives row 0, 20 km gives row 3, and 60 km matches
// nothing and gets row 6, which is all zeros.
int RangeRow(float range) {
  int k = 0;
  for (double key : kRangeKeys) {
    if (std::fabs(range - key) < 0.1) return kRangeRow[k];
    ++k;
  }
  return kRangeRows - 1;
}

// Level of the fibre on one side of an event, at xm: the fitted line over
// lo..hi when the stretch is long enough (`span` >= 30 samples) and its slope
// is that of a plausible fibre, else the level at `edge` carried to xm.
float SideLevel(const AnalysisPoint* points, int n, int lo, int hi, int span, int edge, float xm, float slope) {
  // The span can be negative when the regions are out of order; such a span takes the
  // carried-level branch.
  if (span >= 30) {
    LineFit line;
    FitLine(points, n, lo, hi, line);
    if (-0.5 < line.dSlope && line.dSlope < -0.1) return static_cast<float>(line.dSlope * xm + line.dIntercept);
  }
  // For example, edge level 10.0, slope -0.3 and xm 0.5 beyond the edge give 9.85.
  return points[edge].y + slope * (xm - points[edge].x);
}

}  // namespace

int ComputeEventLoss(const AnalysisPoint* points, int n, AnalysisEvent* events, int m, float slope, double wavelength) {
  if (n <= 0) return 1;
  // A single-mode fibre steeper than this is implausible; measure plain
  // level differences instead.
  if (IsSingleMode(wavelength) && std::fabs(slope) > 0.8f) slope = 0.0f;
  for (int i = 1; i < m; ++i) {
    AnalysisEvent& ev = events[i];
    const int a = At(ev.nRegion[kRegionFitStart], n);
    const int s = At(ev.nRegion[kRegionStart], n);
    const int e = At(ev.nRegion[kRegionEnd], n);
    const int b = At(ev.nRegion[kRegionFitEnd], n);
    const float xm = (points[s].x + points[e].x) / 2;
    // Before-level from fit start..start, after-level from end..fit end, both evaluated at xm.
    const float before = SideLevel(points, n, a, s, s - a, s, xm, slope);
    const float after = SideLevel(points, n, e, b, b - e, e, xm, slope);
    const float loss = before - after;
    // An earlier estimate that is zero or negative is always replaced, even by a smaller loss.
    if (ev.fLoss <= 0.0f || loss > ev.fLoss) ev.fLoss = loss;
  }
  return 1;
}

float ReflectanceCorrection(int wavelength, int pulseWidth, float range) {
  // 850 and 1300 nm ignore the range and use fixed values per pulse.
  if (wavelength == 850) {
    if (pulseWidth == 12) return 3.7f;
    if (pulseWidth == 30) return -0.84f;
    return -1.2f;
  }
  if (wavelength == 1300) {
    switch (pulseWidth) {
      case 12:
        return 3.4f;
      case 30:
        return -1.2f;
      case 100:
        return -1.2f;
      case 275:
        return -1.4f;
      case 1000:
        return -1.0f;
      default:
        return 0.0f;
    }
  }
  // Every other whole wavelength, 1550 nm included, reads the second table. For example, 1550 nm,
  // 100 ns and 10 km give row 2, column 4, which is 1.7.
  const auto& table = wavelength == 1310 ? k1310Table : kOtherTable;
  return table[RangeRow(range)][PulseColumn(pulseWidth)];
}

void ComputeReflectance(const AnalysisPoint* raw, int n, AnalysisEvent* events, int m, const AnalysisParams& params) {
  if (n <= 0) return;
  // The wavelength is truncated, so 1310.4 selects the 1310 table but 1309.9 does not.
  const float corr = ReflectanceCorrection(plat::TruncToInt32(params.fWavelength), params.nPulseWidth, params.fRange);
  // Without a pulse width there is no backscatter reference: the log would be
  // -inf and the reflectance infinite.
  const bool measurable = params.nPulseWidth > 0;
  // For example, a 100 ns pulse lowers the reference by 20 dB.
  const double backscatter = measurable ? params.fBackscatter - 10.0 * std::log10(params.nPulseWidth) : 0.0;
  for (int i = 0; i < m; ++i) {
    AnalysisEvent& ev = events[i];
    if (ev.nType == kAnalysisNonReflective) continue;
    const int k = At(ev.nEventIndex, n);
    // The peak is searched over [k, stop). When the end index is not past k, the peak stays at k.
    const int stop = std::min(ev.nEndIndex, n);
    float peak = raw[k].y;
    int p = k;
    for (int j = k + 1; j < stop; ++j) {
      if (raw[j].y > peak) {
        peak = raw[j].y;
        p = j;
      }
    }
    float base;
    if (i == 0) {
      // The start event uses its stored level as base.
      base = ev.fLevel;
    } else {
      base = raw[k].y;
      const int from = events[i - 1].nEndIndex + 1;
      // With more than 10 samples since the previous event's end, the base is the line fitted up
      // to two samples before k, read at the peak's distance.
      if (k - from > 10) base = FitLineValue(raw, n, from, k - 2, raw[p].x);
    }
    const float h = peak - base;
    if (!measurable || std::fabs(h) <= 0.001f) {
      ev.fReflectance = kNoReflectance;
      continue;
    }
    // |h| is used, so a dip of a given size gives the same reflectance as a rise. For example, h =
    // 1.5 gives a ratio of about 0.995 and about -0.02 dB before the reference and correction.
    const double ratio = std::pow(10.0, 2.0 * std::fabs(h) / 10.0) - 1.0;
    ev.fReflectance = static_cast<float>(10.0 * std::log10(ratio) - backscatter + corr);
  }
}

int RefineShortFiberPositions(AnalysisEvent* events, int m, const AnalysisPoint* raw, int n, float /*slope*/,
                              const AnalysisParams& params) {
  if (n <= 0) return 1;
  // Integer division: pulses below 2000 ns give 1, and 5000 ns gives 5.
  const int pulseSteps = std::max(1, params.nPulseWidth / 1000);
  for (int i = 0; i < m; ++i) {
    AnalysisEvent& ev = events[i];
    if (ev.nType != kAnalysisNonReflective) continue;
    const int a = At(ev.nRegion[kRegionFitStart], n);
    const int s = At(ev.nRegion[kRegionStart], n);
    const int e = At(ev.nRegion[kRegionEnd], n);
    // Needs at least 10 fitted samples in front and at least 4 samples in the event.
    if (s - a < 10 || e < s + 4) continue;
    LineFit line;
    FitLine(raw, n, a, s, line);
    const int mid = (s + e) / 2;
    auto lineAt = [&](int j) { return line.dSlope * raw[j].x + line.dIntercept; };
    const float loss = ev.fLoss;
    if (loss > 0.02f) {
      // The tolerance below the line shrinks as the trace stands clearer of
      // the noise.
      float t = loss / 4;
      const double level = raw[s].y;
      const float cap = level > g_dNoiseFloor + 15.0   ? 0.04f
                        : level > g_dNoiseFloor + 12.0 ? 0.1f
                        : level > g_dNoiseFloor + 10.0 ? 0.2f
                                                       : 0.5f;
      // For example, loss 0.3 gives t = 0.075; at 13 dB above the floor the cap is 0.1, so t stays
      // 0.075.
      t = std::min(t, cap);
      int candidate = s;
      for (int j = s; j < mid; ++j) {
        // Keeps the last sample before mid that still lies within t of the line, so the candidate
        // is the sample just before the drop.
        if (raw[j].y > lineAt(j) - t / pulseSteps) candidate = j;
      }
      // Losses below 1.0 dB may move the index back toward the start but never forward.
      if (loss < 1.0f && ev.nEventIndex > candidate) continue;
      ev.nEventIndex = candidate;
      ev.fDistance = raw[candidate].x;
    } else if (loss < -0.02f) {
      int candidate = s;
      for (int j = s; j < mid; ++j) {
        // For a gain, -loss/4 is positive. The candidate is the last sample before mid still under
        // the line plus a quarter of the gain.
        if (lineAt(j) - loss / 4 > raw[j].y) candidate = j;
      }
      ev.nEventIndex = candidate;
      ev.fDistance = raw[candidate].x;
    }
  }
  return 1;
}

int RefineGainPositions(AnalysisEvent* events, int m, const AnalysisPoint* raw, int n, float /*slope*/,
                        const AnalysisParams& /*params*/) {
  if (n < 2) return 1;
  // The fall per sample that still counts as the fibre in front of the rise.
  const float fall = 0.1f * (raw[1].x - raw[0].x);
  auto y = [&](int j) { return raw[At(j, n)].y; };
  for (int i = 0; i < m; ++i) {
    AnalysisEvent& ev = events[i];
    if (ev.nType != kAnalysisNonReflective || !(ev.fLoss < -0.03f)) continue;
    const int a = At(ev.nRegion[kRegionFitStart], n);
    const int s = At(ev.nRegion[kRegionStart], n);
    const int e = At(ev.nRegion[kRegionEnd], n);
    if (s - a <= 9 || e < s + 4) continue;
    const int mid = (s + e) / 2;
    int j = At(ev.nEventIndex, n);
    while (j < mid && (y(j) >= y(j + 1) + fall || y(j + 1) >= y(j + 2) + fall)) ++j;
    ev.nEventIndex = j;
    ev.fDistance = raw[At(j, n)].x;
  }
  return 1;
}
