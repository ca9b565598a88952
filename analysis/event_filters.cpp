/*
 * Filter and merge passes over the engine's event list; each takes the m events and the trace
 * samples and returns how many events remain. Every pass walks the events in order, copies those
 * it keeps into a local vector and writes them back to the front of the caller's array through
 * Store, so records past the returned count are left as they were. Most passes examine only
 * non-reflective events that are not the fibre end and pass every other event through untouched.
 * The noise tests read g_blockNoise and g_dNoiseFloor, so those must already hold the current
 * run's values.
 */
#include "analysis/event_filters.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/conditioning.h"
#include "platform/numeric.h"

namespace {

// Needs n >= 1; every pass that calls it returns early when n <= 0.
int At(int i, int n) { return std::clamp(i, 0, n - 1); }

// A match within 0.1 nm counts: 1550.05 is single-mode, 1550.2 is not.
bool IsSingleMode(double wavelength) {
  for (double nm : {1310.0, 1550.0, 1490.0, 1625.0, 1650.0, 1383.0}) {
    if (std::fabs(wavelength - nm) < 0.1) return true;
  }
  return false;
}

// A single-mode fibre slope outside [-0.5, -0.2] dB/km is not trusted for
// comparing against local slopes.
float ComparisonSlope(float slope, double wavelength) {
  // Multimode slopes pass as they are; a single-mode -0.1 becomes -0.2 and -0.7 becomes -0.5.
  if (!IsSingleMode(wavelength)) return slope;
  return std::clamp(slope, -0.5f, -0.2f);
}

// The end event is never removed or re-estimated by the passes that use this test.
bool IsExaminedStep(const AnalysisEvent& ev) {
  return ev.nType == kAnalysisNonReflective && ev.nEndFlag != kAnalysisEndFlag;
}

// Region indices of an event, read clamped into the array.
struct Regions {
  // Fit start, start, end and fit end; the peak-middle region is not read.
  int a, s, e, b;
};
Regions RegionsOf(const AnalysisEvent& ev, int n) {
  return {At(ev.nRegion[kRegionFitStart], n), At(ev.nRegion[kRegionStart], n), At(ev.nRegion[kRegionEnd], n),
          At(ev.nRegion[kRegionFitEnd], n)};
}

// Only the slope of the fitted line is used; its intercept is discarded.
double FittedSlope(const AnalysisPoint* p, int n, int lo, int hi) {
  LineFit line;
  FitLine(p, n, lo, hi, line);
  return line.dSlope;
}

// Returns only the spread output; the fitted slope, intercept and the extra integer output are
// dropped.
float ResidualSpread(const AnalysisPoint* p, int n, int lo, int hi) {
  float k = 0.0f, c = 0.0f, spread = 0.0f;
  int spare = 0;
  FitLineMaxDeviation(p, n, lo, hi, k, c, spread, spare);
  return spread;
}

// Whether the event's loss stands above the noise of its block of the trace.
// The block measure is eased where it is large and capped where the trace
// stands well clear of the noise floor.
bool PassesNoiseLimit(const AnalysisPoint* points, int n, const AnalysisEvent& ev) {
  // Blocks are 500 samples wide, so sample 1234 reads block 2; samples past the last block all
  // share block 199.
  const int idx = At(ev.nEventIndex, n);
  const int block = std::clamp(idx / g_nNoiseBlock, 0, kNoiseBlockCount - 1);
  float limit = g_blockNoise[block];
  // Example: a block value of 0.2 becomes 0.3.
  if (limit > 0.1f) limit *= 1.5f;
  const double d = std::fabs(points[idx].y - g_dNoiseFloor);
  // The caps only lower the limit. A trace more than 10 dB above the floor needs at most 0.04 dB,
  // and one 7 to 10 dB above needs at most 0.3 dB. So a scaled limit of 0.375 at 8 dB drops to
  // 0.3.
  if (d > 10.0 && limit > 0.04f) {
    limit = 0.04f;
  } else if (7.0 < d && d <= 10.0 && limit > 0.3f) {
    limit = 0.3f;
  }
  return std::fabs(ev.fLoss) >= limit;
}

// Re-estimates a step from the lines fitted on both sides: the line before,
// at its middle, minus the line after carried back there with the fibre
// slope. Only ever makes the loss smaller in magnitude.
void ApplyStepEstimate(const AnalysisPoint* points, int n, AnalysisEvent& ev, float slope) {
  // Example: the before line gives -10.0 at x1 = 1 km and the after line gives -10.9 at x2 = 3 km,
  // with slope -0.3. Carried back, the after line gives -10.9 + 0.6 = -10.3, so d = 0.3. Because
  // only magnitudes are compared, the new loss may take the opposite sign to the old one.
  const Regions r = RegionsOf(ev, n);
  LineFit before, after;
  FitLine(points, n, r.a, r.s, before);
  FitLine(points, n, r.e, r.b, after);
  const int m1 = (r.a + r.s) / 2;
  const int m2 = (r.e + r.b) / 2;
  const double x1 = points[m1].x;
  const double x2 = points[m2].x;
  const double d =
      (before.dSlope * x1 + before.dIntercept) - (after.dSlope * x2 + after.dIntercept + slope * (x1 - x2));
  if (std::fabs(d) < std::fabs(ev.fLoss)) ev.fLoss = static_cast<float>(d);
}

// Hands the kept events back to the front of the caller's array.
int Store(const std::vector<AnalysisEvent>& kept, AnalysisEvent* events) {
  // Each pass pushes at most one record per input event, so kept never holds more than m records
  // and the copy stays inside the caller's array.
  std::copy(kept.begin(), kept.end(), events);
  return static_cast<int>(kept.size());
}

// Only the end and fit-end regions move. The earlier event keeps its own loss, event index and
// type, so the merged step's loss is not summed.
void MergeInto(AnalysisEvent& into, const AnalysisEvent& ev) {
  into.nRegion[kRegionEnd] = ev.nRegion[kRegionEnd];
  into.nRegion[kRegionFitEnd] = ev.nRegion[kRegionFitEnd];
}

}  // namespace

int MergeAdjacentNonReflectiveEvents(const AnalysisPoint* points, const AnalysisPoint* raw, int n,
                                     AnalysisEvent* events, int m, float /*slope*/) {
  // With nothing to examine, the array is returned unchanged.
  if (n <= 0 || m <= 0) return std::max(m, 0);
  std::vector<AnalysisEvent> kept;
  kept.reserve(static_cast<size_t>(m));
  for (int i = 0; i < m; ++i) {
    const AnalysisEvent& ev = events[i];
    // The first two kept events are never merged away, whatever their type.
    if (!IsExaminedStep(ev) || kept.size() < 2) {
      kept.push_back(ev);
      continue;
    }
    const Regions r = RegionsOf(ev, n);
    const float loss = std::fabs(ev.fLoss);
    // A step starting more than 12 dB above the noise floor merges only up to 1.1 dB; nearer the
    // floor, up to 2.0 dB.
    const float tolerance = points[r.s].y > g_dNoiseFloor + 12.0 ? 1.1f : 2.0f;
    // The guard keeps the nine raw samples read before the start inside the array.
    if (r.s > 15) {
      // A lead-in that already wanders by a third of the step means the step
      // is real, not the tail of the event before.
      float hi = raw[r.s - 9].y, lo = hi;
      for (int j = r.s - 8; j <= r.s - 1; ++j) {
        hi = std::max(hi, raw[j].y);
        lo = std::min(lo, raw[j].y);
      }
      if (hi - lo > loss / 3) {
        kept.push_back(ev);
        continue;
      }
    }
    AnalysisEvent& prev = kept.back();
    // Behind a reflective or start event, a step within 5 samples merges whatever its loss.
    // Example: previous end 100, start 104, loss 0.8 at tolerance 1.1 merges.
    if (r.s - prev.nRegion[kRegionEnd] <= 5 && (loss <= tolerance || prev.nType != kAnalysisNonReflective)) {
      MergeInto(prev, ev);
      // This pass also carries the last sample forward, which the reflective merge below does not.
      prev.nEndIndex = ev.nEndIndex;
      continue;
    }
    kept.push_back(ev);
  }
  return Store(kept, events);
}

// Drops examined steps whose magnitude is under 0.01 dB or under the threshold, or that fail the
// block noise limit; the slope is unused.
int FilterNonReflectiveEvents(const AnalysisPoint* points, int n, AnalysisEvent* events, int m, float /*slope*/,
                              float nonReflThreshold) {
  if (n <= 0 || m <= 0) return std::max(m, 0);
  std::vector<AnalysisEvent> kept;
  kept.reserve(static_cast<size_t>(m));
  const float threshold = std::fabs(nonReflThreshold);
  for (int i = 0; i < m; ++i) {
    const AnalysisEvent& ev = events[i];
    if (IsExaminedStep(ev)) {
      const float loss = std::fabs(ev.fLoss);
      if (loss < 0.01f || loss < threshold || !PassesNoiseLimit(points, n, ev)) continue;
    }
    kept.push_back(ev);
  }
  return Store(kept, events);
}

// Drops an examined step under 0.2 dB only when the option sample lies strictly between its start
// and end regions.
int FilterOptionEvents(AnalysisEvent* events, int m, float /*slope*/, int option) {
  if (m <= 0) return std::max(m, 0);
  std::vector<AnalysisEvent> kept;
  kept.reserve(static_cast<size_t>(m));
  for (int i = 0; i < m; ++i) {
    const AnalysisEvent& ev = events[i];
    if (IsExaminedStep(ev) && ev.nRegion[kRegionStart] < option && option < ev.nRegion[kRegionEnd] &&
        std::fabs(ev.fLoss) < 0.2f) {
      continue;
    }
    kept.push_back(ev);
  }
  return Store(kept, events);
}

// Drops examined steps under the threshold, then tests steps below 2 dB more closely. This is a
// signed test, so gains always enter it. The final noise test uses the loss as re-estimated.
int FilterThresholdEvents(const AnalysisPoint* points, int n, AnalysisEvent* events, int m, float slope,
                          float nonReflThreshold) {
  if (n <= 0 || m <= 0) return std::max(m, 0);
  std::vector<AnalysisEvent> kept;
  kept.reserve(static_cast<size_t>(m));
  const float threshold = std::fabs(nonReflThreshold);
  for (int i = 0; i < m; ++i) {
    // A copy, because the step estimate may rewrite its loss before it is stored.
    AnalysisEvent ev = events[i];
    if (!IsExaminedStep(ev)) {
      kept.push_back(ev);
      continue;
    }
    const float loss = std::fabs(ev.fLoss);
    if (loss < 0.01f || loss < threshold) continue;
    if (ev.fLoss < 2.0f && kept.size() > 1) {
      const Regions r = RegionsOf(ev, n);
      const AnalysisEvent& prev = kept.back();
      // Within 10 samples of a reflective or start event the step is treated as that event's tail
      // and dropped; steps narrower than 4 samples are dropped too.
      if (r.s - prev.nRegion[kRegionEnd] < 10 && prev.nType != kAnalysisNonReflective) continue;
      if (r.e - r.s < 4) continue;
      // Re-estimates only when both fit stretches are 4 to 49 samples long.
      if (3 < r.s - r.a && r.s - r.a < 50 && 3 < r.b - r.e && r.b - r.e < 50) ApplyStepEstimate(points, n, ev, slope);
    }
    if (!PassesNoiseLimit(points, n, ev)) continue;
    kept.push_back(ev);
  }
  return Store(kept, events);
}

// Widens short fit stretches before re-estimating a step. The widened regions are stored with the
// kept event, so later passes fit over them too.
int FilterNoiseLimitEvents(const AnalysisPoint* points, int n, AnalysisEvent* events, int m, float slope) {
  if (n <= 0 || m <= 0) return std::max(m, 0);
  std::vector<AnalysisEvent> kept;
  kept.reserve(static_cast<size_t>(m));
  for (int i = 0; i < m; ++i) {
    AnalysisEvent ev = events[i];
    if (!IsExaminedStep(ev)) {
      kept.push_back(ev);
      continue;
    }
    if (!kept.empty()) {
      const AnalysisEvent& prev = kept.back();
      int& a = ev.nRegion[kRegionFitStart];
      int& b = ev.nRegion[kRegionFitEnd];
      const int s = ev.nRegion[kRegionStart];
      const int e = ev.nRegion[kRegionEnd];
      const int prevEnd = prev.nRegion[kRegionEnd];
      // The first kept examined step skips this block and gets only the noise test.
      if (s - prevEnd < 10 && prev.nType != kAnalysisNonReflective && std::fabs(ev.fLoss) < 0.5f) continue;
      // Short fit stretches make a poor step estimate: reach back to the
      // event before (or 100 samples) and forward to the next (or 100).
      if (s - a < 100) a = s - prevEnd <= 120 ? prevEnd : std::max(0, s - 100);
      if (i < m - 1 && b - e < 100) {
        // events is written only by Store after the loop, so this is the input's next event even
        // if this pass later drops it.
        const int nextStart = events[i + 1].nRegion[kRegionStart];
        b = nextStart - e <= 120 ? nextStart : std::min(n - 1, e + 100);
      }
      if (s - a > 3 && b - e > 3) ApplyStepEstimate(points, n, ev, slope);
    }
    if (!PassesNoiseLimit(points, n, ev)) continue;
    kept.push_back(ev);
  }
  return Store(kept, events);
}

// Drops examined steps below 2 dB (signed) whose loss is within the residual spread of the raw
// trace on either side. Only sides longer than 5 samples are measured.
int FilterResidualEvents(const AnalysisPoint* raw, int n, AnalysisEvent* events, int m, float /*slope*/) {
  if (n <= 0 || m <= 0) return std::max(m, 0);
  std::vector<AnalysisEvent> kept;
  kept.reserve(static_cast<size_t>(m));
  for (int i = 0; i < m; ++i) {
    const AnalysisEvent& ev = events[i];
    if (IsExaminedStep(ev) && ev.fLoss < 2.0f) {
      const Regions r = RegionsOf(ev, n);
      const float s1 = r.s - r.a > 5 ? ResidualSpread(raw, n, r.a, r.s) : 0.0f;
      const float s2 = r.b - r.e > 5 ? ResidualSpread(raw, n, r.e, r.b) : 0.0f;
      const float spread = std::max(s1, s2);
      // Example: spread 0.01 gives 0.04, capped to 0.03, so a 0.025 dB step goes. Spread 0.2 gives
      // 0.6 (3x, since 4x reaches 0.6), capped to 0.5.
      float t = 4 * spread >= 0.6f ? 3 * spread : 4 * spread;
      const float cap = spread < 0.005f   ? 0.02f
                        : spread < 0.012f ? 0.03f
                        : spread < 0.04f  ? 0.04f
                        : spread < 0.1f   ? 0.08f
                                          : 0.5f;
      t = std::min(t, cap);
      if (std::fabs(ev.fLoss) < t) continue;
    }
    kept.push_back(ev);
  }
  return Store(kept, events);
}

int FilterSpreadEvents(const AnalysisPoint* points, const AnalysisPoint* raw, int n, AnalysisEvent* events, int m,
                       float slope, double wavelength) {
  if (n <= 0 || m <= 0) return std::max(m, 0);
  std::vector<AnalysisEvent> kept;
  kept.reserve(static_cast<size_t>(m));
  float k = slope;
  // Single-mode slopes outside (-0.5, -0.15) are replaced by -0.3.
  if (IsSingleMode(wavelength)) k = (-0.5f < slope && slope < -0.15f) ? slope : -0.3f;
  for (int i = 0; i < m; ++i) {
    const AnalysisEvent& ev = events[i];
    if (IsExaminedStep(ev)) {
      const Regions r = RegionsOf(ev, n);
      // Each side's spread is measured over at most 100 samples next to the event.
      const int a = std::max(r.a, r.s - 100);
      const int b = std::min(r.b, r.e + 100);
      const float s1 = a < r.s ? ResidualSpread(raw, n, a, r.s) : 0.0f;
      const float s2 = b > r.e ? ResidualSpread(raw, n, r.e, b) : 0.0f;
      // Whole decibels of fibre attenuation across the event.
      const double fibre = std::fabs(plat::TruncToInt32((points[r.e].x - points[r.s].x) * k));
      if (std::fabs(ev.fLoss) < s1 + s2 + fibre) continue;
    }
    kept.push_back(ev);
  }
  return Store(kept, events);
}

// Folds a non-reflective event into a reflective or start event just before it. It tests nType
// alone, so end-flagged events are examined as well.
int MergeIntoReflectiveEvents(const AnalysisPoint* raw, int n, AnalysisEvent* events, int m, float slope, float noise,
                              double wavelength, int pulseWidth) {
  if (n < 2 || m <= 0) return std::max(m, 0);
  const int pulse = std::max(pulseWidth, 30);
  // The pulse's length in samples.
  const int w = std::max(6, plat::TruncToInt32(pulse / 10.0 / 1000.0 / (raw[1].x - raw[0].x)));
  const float fibreSlope = ComparisonSlope(slope, wavelength);
  std::vector<AnalysisEvent> kept;
  kept.reserve(static_cast<size_t>(m));
  for (int i = 0; i < m; ++i) {
    const AnalysisEvent& ev = events[i];
    if (ev.nType != kAnalysisNonReflective || kept.empty() || kept.back().nType == kAnalysisNonReflective) {
      kept.push_back(ev);
      continue;
    }
    AnalysisEvent& prev = kept.back();
    const Regions r = RegionsOf(ev, n);
    const int prevEnd = prev.nRegion[kRegionEnd];
    const int gap = r.s - prevEnd;
    const float loss = ev.fLoss;
    // A tiny event inside the tail of the reflection is dropped outright.
    if (gap < (prevEnd - prev.nRegion[kRegionStart]) / 3 && std::fabs(loss) < 0.1f) continue;
    bool merge = false;
    // A small step close behind the reflection merges when it is under 0.1 dB, or when its lead-in
    // slope differs from the fibre slope by more than that slope's size. With -0.3, any lead-in
    // outside (-0.6, 0) merges.
    if (loss < 0.2f && gap < 50) {
      const double k = FittedSlope(raw, n, r.a, r.s);
      merge = std::fabs(loss) < 0.1f || std::fabs(k - fibreSlope) > std::fabs(fibreSlope);
    } else if (gap < 2 * w) {
      const int lo = At(r.s - w - 1, n);
      const int hi = At(r.s - 1, n);
      float top = raw[lo].y, bottom = top;
      for (int j = lo + 1; j <= hi; ++j) {
        top = std::max(top, raw[j].y);
        bottom = std::min(bottom, raw[j].y);
      }
      // The start must lie within 15 dB of the noise, and the w+1 samples before it must vary by
      // more than a third of the loss.
      if (raw[r.s].y < noise + 15.0f && top - bottom > std::fabs(loss) / 3) {
        merge = true;
      } else {
        // Otherwise a positive loss whose slope across the event exceeds its lead-in slope merges.
        // The lead-in spans one pulse when the gap is shorter than that, else from the previous
        // end.
        const int a1 = gap < w ? std::max(1, r.s - w) : prevEnd;
        const double k1 = FittedSlope(raw, n, a1, r.s);
        const double k2 = FittedSlope(raw, n, r.s, r.e);
        merge = loss > 0.0f && k2 > k1;
      }
    }
    if (merge) {
      // nEndIndex and the loss stay the earlier event's.
      MergeInto(prev, ev);
      continue;
    }
    kept.push_back(ev);
  }
  return Store(kept, events);
}

int FilterLeadingNonReflectiveEvents(const AnalysisPoint* raw, int n, AnalysisEvent* events, int m, float slope,
                                     double wavelength, float noise) {
  if (n <= 0 || m <= 0) return std::max(m, 0);
  const float fibreSlope = ComparisonSlope(slope, wavelength);
  std::vector<AnalysisEvent> kept;
  kept.reserve(static_cast<size_t>(m));
  for (int i = 0; i < m; ++i) {
    const AnalysisEvent& ev = events[i];
    // Only steps under 1 dB that sit neither first nor last and stand just before an event that is
    // not non-reflective are tested.
    if (IsExaminedStep(ev) && ev.fLoss < 1.0f && 0 < i && i < m - 1 && events[i + 1].nType != kAnalysisNonReflective) {
      const Regions r = RegionsOf(ev, n);
      const int nextStart = events[i + 1].nRegion[kRegionStart];
      const int gap = nextStart - ev.nRegion[kRegionEnd];
      // Weak means: the fit end within 8 dB of the noise, a loss of 0.2 dB or less, or a fit span
      // under 21 samples.
      const bool weak = raw[r.b].y - noise <= 8.0f || ev.fLoss <= 0.2f || r.b - r.a < 21;
      if (gap < 30 && weak) {
        // Within 10 samples of the next event a weak step always goes. Between 10 and 29 samples
        // it goes only if its after-slope differs from the fibre slope by more than 0.3, e.g. -0.7
        // against -0.3.
        if (gap < 10) continue;
        const double k = FittedSlope(raw, n, r.e, nextStart - 2);
        if (std::fabs(k - fibreSlope) > 0.3) continue;
      }
    }
    kept.push_back(ev);
  }
  return Store(kept, events);
}

int FilterReflectiveEvents(const AnalysisPoint* /*points*/, int /*n*/, AnalysisEvent* events, int m, float /*slope*/,
                           float reflThreshold) {
  if (m <= 0) return std::max(m, 0);
  std::vector<AnalysisEvent> kept;
  kept.reserve(static_cast<size_t>(m));
  const float threshold = std::fabs(reflThreshold);
  for (int i = 0; i < m; ++i) {
    AnalysisEvent ev = events[i];
    if (ev.nType == kAnalysisReflective) {
      // Reflectances beyond -65 dB are below what the instrument resolves.
      if (std::fabs(ev.fReflectance) > 65.0f) ev.fReflectance = -65.0f;
      // Example: threshold 40 drops a non-end reflection of -55 dB; with threshold 70, even a
      // clamped -65 stays.
      if (ev.nEndFlag != kAnalysisEndFlag && std::fabs(ev.fReflectance) > threshold) continue;
    }
    kept.push_back(ev);
  }
  return Store(kept, events);
}

int FilterCrossingEvents(const AnalysisPoint* points, int n, AnalysisEvent* events, int m, float /*slope*/,
                         int dataEnd) {
  if (n <= 0 || m <= 0) return std::max(m, 0);
  std::vector<AnalysisEvent> kept;
  kept.reserve(static_cast<size_t>(m));
  for (int i = 0; i < m; ++i) {
    const AnalysisEvent& ev = events[i];
    if (IsExaminedStep(ev)) {
      const Regions r = RegionsOf(ev, n);
      if (r.s - r.a > 5 && r.b - r.e > 5) {
        // The neighbours are read from the input, so a neighbour this pass drops still bounds the
        // fits. Each fit spans at most 1000 samples, and the after fit never runs past dataEnd.
        int a1 = i == 0 ? r.a : events[i - 1].nRegion[kRegionEnd];
        a1 = std::max(a1, r.s - 1000);
        int b2 = i == m - 1 ? dataEnd : events[i + 1].nRegion[kRegionStart];
        b2 = std::min({b2, dataEnd, r.e + 1000});
        LineFit before, after;
        FitLine(points, n, a1, r.s, before);
        FitLine(points, n, r.e, b2, after);
        // Lines that cross inside the event describe a bend, not a step.
        const double xc = (after.dIntercept - before.dIntercept) / (before.dSlope - after.dSlope);
        if (points[r.s].x < xc && xc < points[r.e].x) continue;
      }
    }
    kept.push_back(ev);
  }
  return Store(kept, events);
}

int FilterWeakNonReflectiveEvents(const AnalysisPoint* points, int n, AnalysisEvent* events, int m, float /*slope*/,
                                  float noise, const AnalysisParams& params) {
  if (n <= 0 || m <= 0) return std::max(m, 0);
  // Only acquisition ranges of 240 or 160 km, within 0.1, get the extra test below.
  const bool longRange = std::fabs(params.fRange - 240.0) < 0.1 || std::fabs(params.fRange - 160.0) < 0.1;
  const float threshold = std::fabs(params.fNonReflThreshold);
  std::vector<AnalysisEvent> kept;
  kept.reserve(static_cast<size_t>(m));
  for (int i = 0; i < m; ++i) {
    const AnalysisEvent& ev = events[i];
    if (IsExaminedStep(ev)) {
      const float loss = std::fabs(ev.fLoss);
      if (loss < 0.01f || loss < threshold) continue;
      // On those ranges a step under 1.2 dB whose sample lies less than 5 dB above the noise is
      // dropped.
      if (longRange && points[At(ev.nEventIndex, n)].y < noise + 5.0f && loss < 1.2f) continue;
    }
    kept.push_back(ev);
  }
  return Store(kept, events);
}
