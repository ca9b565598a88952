/*
 * Builds the event list from a smoothed trace and its raw copy. AnalyzeReflectiveCandidates sets
 * where each reflection ends, and FindNonReflectiveCandidates records stretches where the
 * derivative leaves the fibre slope and the level drops enough. BuildEvents merges both into one
 * list in index order, with candidate 0 as the start event. EstimateEventLoss, RefineEventStart,
 * SetEventRegions, AdjustShortFiberEvents and MergeAdjacentReflections then work on that list in
 * place. The candidate array is read at index c and the event array at index m, so each needs one
 * slot past its count. Non-reflective detection reads the shared noise values g_dNoiseFloor,
 * g_blockNoise and g_nNoiseBlock.
 */
#include "analysis/event_list.h"

#include <algorithm>
#include <cmath>

#include "analysis/conditioning.h"
#include "platform/numeric.h"

// Precision: levels are floats and differences of levels stay float; a
// float compared with a decimal constant is compared in double, as the
// thresholds were tuned that way.

namespace {

// Strict bound, so 1310.05 matches 1310 but 1310.1 does not.
bool WithinTenthOf(double v, double target) { return std::fabs(v - target) < 0.1; }

bool IsMultimode(double wavelength) { return WithinTenthOf(wavelength, 1300.0) || WithinTenthOf(wavelength, 850.0); }

bool IsLongRange(const AnalysisParams& params) {
  return WithinTenthOf(params.fRange, 240.0) || WithinTenthOf(params.fRange, 160.0);
}

// Callers check n >= 1 first, since [0, n-1] is empty for n = 0.
int Clamp(int i, int n) { return std::clamp(i, 0, n - 1); }

// Window lengths are capped far beyond any trace length, so that doubling
// them and adding them to an index cannot overflow.
constexpr int kMaxWindow = 1 << 27;

// Assumes evenly spaced samples and returns 0 with fewer than two.
float Spacing(const AnalysisPoint* p, int n) { return n >= 2 ? p[1].x - p[0].x : 0.0f; }

// A single-mode trace falling faster than 0.8 dB/km is no plain fibre; its
// slope is not trusted for removing the fibre's own fall.
float UsableSlope(float slope, double wavelength) {
  // Compared in float: the slope comes off a 0.01 grid as a float, and -0.80
  // itself is not steeper than 0.8.
  return IsSingleModeWavelength(wavelength) && std::fabs(slope) > 0.8f ? 0.0f : slope;
}

// Middle of the flat top of a peak: walk back over the samples level with
// the peak (within 0.0001 dB), not below the event start.
int FlatTopMiddle(const AnalysisPoint* p, int n, int start, int peak) {
  peak = Clamp(peak, n);
  int j = peak;
  while (j > start && j > 0 && std::fabs(p[j].y - p[peak].y) < 0.0001) --j;
  // Example: peak 50, samples 47 to 50 level and 46 lower; the walk stops at 46, giving (46 + 50 +
  // 1) / 2 = 48.
  return (j + peak + 1) / 2;
}

}  // namespace

// Pulse width in samples: pulseNs / 10 metres, or 4 m below 30 ns. Example: 1000 ns is 0.1 km; at
// 0.001 km spacing that gives 100 samples, and the result is kept in [5, kMaxWindow].
int EventWindowSamples(const AnalysisPoint* points, int n, int pulseNs) {
  const double win = pulseNs >= 30 ? pulseNs / 10.0 / 1000.0 : 0.004;
  const int w = plat::TruncToInt32(win / Spacing(points, n));
  return std::clamp(w, 5, kMaxWindow);
}

bool IsSingleModeWavelength(double wavelength) {
  for (double nm : {1310.0, 1550.0, 1490.0, 1625.0, 1650.0, 1383.0})
    if (WithinTenthOf(wavelength, nm)) return true;
  return false;
}

// Sets nEnd and fEndDistance for each of the c candidates. For a candidate that starts before
// dataEnd, candidates[k + 1].nStart is read even when k = c - 1.
void AnalyzeReflectiveCandidates(const AnalysisPoint* points, int n, EventCandidate* candidates, int c, float noise,
                                 int dataEnd, const AnalysisPoint* raw, int pulseNs, double wavelength,
                                 float fiberSlope) {
  if (n < 1) return;
  const AnalysisPoint* p = points;
  const float spacing = Spacing(p, n);
  const double spacingM = static_cast<double>(spacing) * 1000;
  const bool singleMode = IsSingleModeWavelength(wavelength);
  const bool multimode = IsMultimode(wavelength);
  // Short pulses on a fine spacing resolve the tail of a tall reflection in
  // detail; they get a longer window and a stricter flatness test.
  const bool finePulse = pulseNs >= 30 && pulseNs <= 300 && spacing < 0.0007;
  int w = EventWindowSamples(p, n, pulseNs);
  if (spacing > 0.003) w *= 2;

  for (int k = 0; k < c; ++k) {
    EventCandidate& cand = candidates[k];
    const int peak = Clamp(cand.nPeak, n);
    int end;
    // In the noise the walk starts just past the peak and stops at the next candidate's start or
    // at n.
    if (cand.nStart >= dataEnd) {
      // In the noise the echo ends where the raw level first drops back.
      const int next = k + 1 < c ? candidates[k + 1].nStart : n;
      int j = cand.nPeak + 1;
      while (j < n && j < next && raw[Clamp(j, n)].y >= noise + 0.5) ++j;
      end = j;
    } else {
      const int next = candidates[k + 1].nStart;
      const float height = std::fabs(p[peak].y - p[Clamp(cand.nStart, n)].y);
      // The level must fall this far below the peak before the flatness tests run. Only the first
      // candidate with a pulse of 2500 ns or more uses the smaller 0.2 dB.
      const double drop = k == 0 && pulseNs >= 2500 ? 0.2 : 0.5;
      // The search starts 1.5 pulse lengths past the start, at least one past the peak and at most
      // the next start. Example: 1000 ns at 1 m spacing starts 150 samples in.
      int j = plat::TruncToInt32(cand.nStart + pulseNs * 1.5 / 10 / spacingM);
      j = std::min(std::max(j, cand.nPeak + 1), next);
      while (true) {
        if (j >= next || j >= n - 1) {
          end = j;
          break;
        }
        if (p[j].y > p[peak].y - drop) {
          ++j;
          continue;
        }
        // The fits need about 20 samples ahead. Nearer the trace end the current sample is taken
        // as the end.
        if (j + 19 > n - 1) {
          end = j;
          break;
        }
        LineFit f1, f2;
        // On a fine grid, where the first 10 samples span less than 7 m, both fits cover 2u
        // samples (u samples make 3 m). Otherwise they cover 12 samples on the smoothed trace and
        // 22 on the raw one.
        if (p[Clamp(10, n)].x - p[0].x < 0.007) {
          const int u = std::clamp(plat::TruncToInt32(0.003 / spacing), 0, kMaxWindow);
          FitLine(p, n, j, j + 2 * u, f1);
          FitLine(raw, n, j, j + 2 * u, f2);
        } else {
          FitLine(p, n, j, j + 12, f1);
          FitLine(raw, n, j, j + 22, f2);
        }

        const float yj = p[j].y;
        // The flatness window shrinks well above the noise and doubles within 12 dB of it. Tall
        // later reflections then stretch it to at least three pulse lengths.
        int len = yj > noise + 22 ? std::min(w, 35) : yj > noise + 16 ? std::min(w, 50) : w;
        if (std::fabs(yj - noise) < 12.0) len = 2 * w;
        if (k > 0 && finePulse && height > 8.0) len *= 2;
        if (k > 0 && height > 10.0) len = std::max(len, plat::TruncToInt32(3 * (pulseNs / 10.0) / spacingM));
        len = std::min(len, 8 * kMaxWindow);

        const int last = Clamp(j + len, n);
        float hi = p[j].y, lo = p[j].y;
        for (int i = j; i <= last; ++i) {
          hi = std::max(hi, p[i].y);
          lo = std::min(lo, p[i].y);
        }
        // dE is the fall across the whole window and dH the fall over its second half. dE < 1.1 *
        // dH means the first half hardly moves.
        const float dE = std::fabs(p[j].y - p[last].y);
        const float dH = std::fabs(p[Clamp(j + len / 2, n)].y - p[last].y);

        // The allowed spread grows as the level nears the noise, from 0.1 dB at 33 dB above it up
        // to 0.8 dB.
        double tol = yj > noise + 33 ? 0.1 : yj > noise + 22 ? 0.2 : yj > noise + 9 ? 0.3 : 0.8;
        bool shapeOk = true;
        if (k > 0 && finePulse && height >= 8.0) {
          tol /= 2;
          shapeOk = std::fabs(f1.dSlope) < 5.0 && std::fabs(f2.dSlope) < 5.0;
        }

        // At a wavelength in neither list no test runs, so the walk ends at the next start or at n
        // - 1.
        if (singleMode) {
          const bool flat = std::fabs(f1.dSlope) < 0.5 && std::fabs(f2.dSlope) < 0.5;
          const bool quiet = hi - lo < tol && shapeOk && (dE < 1.1 * dH || std::fabs(dE - dH) < tol / 2);
          if (flat || quiet) {
            end = std::min(j + len, next - 1);
            break;
          }
        } else if (multimode) {
          const bool onLine =
              std::fabs(f1.dSlope - fiberSlope) < 0.3 && std::fabs(f2.dSlope - fiberSlope) < 0.3;
          // With a negative fiberSlope the added term is negative, which tightens the spread test
          // by the fibre's fall over w samples.
          const bool quiet = hi - lo < tol + fiberSlope * (p[Clamp(w, n)].x - p[0].x);
          if (onLine || quiet) {
            end = std::min(j + 12, next - 1);
            break;
          }
        }
        ++j;
      }
    }
    cand.nEnd = Clamp(end, n);
    cand.fEndDistance = p[cand.nEnd].x;
  }
}

// Appends records from records[recordsSoFar] onward and returns how many it wrote. It writes none
// once kMaxNonReflective is reached or when [a, b] spans fewer than 20 samples. derivative must be
// indexed by sample up to b.
int FindNonReflectiveCandidates(const AnalysisPoint* points, int n, int a, int b, NonReflectiveCandidate* records,
                                const DerivativeRecord* derivative, float fiberSlope, int recordsSoFar,
                                double wavelength, int pulseNs, float noise) {
  if (recordsSoFar >= kMaxNonReflective || b - a < 20 || n < 1) return 0;
  const AnalysisPoint* p = points;
  a = std::max(a, 0);
  b = std::min(b, n - 1);
  const double nd = g_dNoiseFloor;
  // A derivative sample is off the fibre when it differs from the usable slope by more than this.
  const double deviation = IsSingleModeWavelength(wavelength) ? 0.1 : 0.2;
  const float s = UsableSlope(fiberSlope, wavelength);
  const int w = EventWindowSamples(p, n, pulseNs);
  // Example: w = 10 gives a minimum run of 35 samples, or 50 on a spacing above 0.003.
  const int minLength = Spacing(p, n) > 0.003 ? 5 * w : plat::TruncToInt32(3.5 * w);
  const int last = b - 3;
  auto off = [&](int i) { return std::fabs(derivative[i].dSlope - s) > deviation; };
  auto y = [p, n](int i) { return p[Clamp(i, n)].y; };

  int written = 0;
  int i = a + 5;
  while (i < last) {
    if (!off(i)) {
      ++i;
      continue;
    }
    int e = i;
    int j = i + 1;
    while (j < last && off(j)) {
      const float yj = p[j].y;
      const double tol = yj > noise + 33 ? 0.1 : yj > noise + 22 ? 0.2 : yj > noise + 10 ? 0.5 : yj > noise + 9 ? 0.8 : 1.2;
      const float d1 = std::fabs(yj - y(j + w));
      const float d2 = std::fabs(y(j + w / 2) - y(j + w));
      // A long run ends early once the level has fallen 0.5 dB from e and the next w samples are
      // flat. It then steps half a window ahead.
      if (std::fabs(yj - p[e].y) > 0.5 && j - e > minLength && d1 < tol && d1 < 1.1 * d2) {
        j = std::min(j + w / 2, last - 1);
        break;
      }
      ++j;
    }
    j = std::min(j + 4, last);
    e = std::max(e, a);

    // Level drop across the deviation with the fibre's own fall removed.
    const float step = (p[e].y - s * p[e].x) - (p[j].y - s * p[j].x);

    // The noise of the block holding e; the block index is capped at the last block. Well above
    // the noise floor this value is capped lower.
    float z = g_blockNoise[std::min(e / g_nNoiseBlock, kNoiseBlockCount - 1)];
    const double above = p[e].y - nd;
    if (above > 12.0)
      z = std::min(z, 0.02f);
    else if (above > 10.0)
      z = std::min(z, 0.04f);
    else if (above > 8.0)
      z = std::min(z, 0.13f);
    else if (above > 7.0)
      z = std::min(z, 0.2f);
    // The step must exceed 1.5 times the noise, or 2 times plus 0.1 once more than 190 records
    // exist, and never less than 0.01 dB. Example: z = 0.02 needs 0.03 dB.
    double h = recordsSoFar + written > 190 ? 2.0 * z + 0.1 : 1.5 * z;
    h = std::max(h, 0.01);

    if (j - e > 10 && std::fabs(step) > h) {
      NonReflectiveCandidate& rec = records[recordsSoFar + written];
      rec = NonReflectiveCandidate{};
      rec.nEventIndex = e;
      rec.nEndIndex = j;
      rec.fDistance = p[e].x;
      rec.fMidDistance = (p[j - 1].x + p[j].x) / 2;
      rec.nRegion[kRegionStart] = e;
      rec.nRegion[kRegionEnd] = j;
      ++written;
      if (recordsSoFar + written >= kMaxNonReflective) return written;
    }
    // The scan resumes past this run, whether or not a record was written.
    i = j + 1;
  }
  return written;
}

// Walks candidates 0..c. Before each one it emits every unemitted record ending at or before that
// candidate's start. candidates[c] is read only for its start, so a record ending past it is never
// emitted. events must hold c plus recordCount entries.
int BuildEvents(const AnalysisPoint* points, int n, const EventCandidate* candidates, int c,
                const NonReflectiveCandidate* records, int recordCount, AnalysisEvent* events) {
  recordCount = std::clamp(recordCount, 0, kMaxNonReflective);
  bool emitted[kMaxNonReflective] = {};
  int m = 0;
  for (int k = 0; k <= c; ++k) {
    const int start = candidates[k].nStart;
    for (int r = 0; r < recordCount; ++r) {
      const NonReflectiveCandidate& rec = records[r];
      if (emitted[r] || rec.nEndIndex > start) continue;
      emitted[r] = true;
      AnalysisEvent& ev = events[m++];
      ev = AnalysisEvent{};
      ev.nType = kAnalysisNonReflective;
      ev.fDistance = rec.fDistance;
      ev.nEventIndex = ev.nStartIndex = ev.nPeakIndex = rec.nEventIndex;
      ev.nEndIndex = rec.nEndIndex;
      std::copy(rec.nRegion, rec.nRegion + 5, ev.nRegion);
    }
    if (k == c) break;
    const EventCandidate& cand = candidates[k];
    AnalysisEvent& ev = events[m++];
    ev = AnalysisEvent{};
    ev.nType = k == 0 ? kAnalysisStart : kAnalysisReflective;
    ev.fDistance = n > 0 ? points[Clamp(cand.nStart, n)].x : 0.0f;
    ev.nEventIndex = ev.nStartIndex = cand.nStart;
    ev.nPeakIndex = cand.nPeak;
    ev.nEndIndex = cand.nEnd;
    ev.nRegion[kRegionStart] = cand.nStart;
    ev.nRegion[kRegionEnd] = cand.nEnd;
  }
  return m;
}

// Event 0 gets no loss. Each later event gets the level drop from its event index to its end, with
// the fibre's fall removed. Example: 20 dB at 10 km to 19.5 dB at 10.1 km with slope -0.2 gives
// 22.0 - 21.52 = 0.48 dB.
void EstimateEventLoss(const AnalysisPoint* points, int n, AnalysisEvent* events, int m, float fiberSlope,
                       double wavelength) {
  if (m < 1) return;
  events[0].fLoss = 0.0f;
  if (n < 1) return;
  const float s = UsableSlope(fiberSlope, wavelength);
  for (int i = 1; i < m; ++i) {
    int e = events[i].nEndIndex;
    // The loss is read one sample past the end when the next event starts at least two samples
    // later.
    if (i + 1 < m && events[i + 1].nEventIndex - e >= 2) ++e;
    e = Clamp(e, n);
    const int b = Clamp(events[i].nEventIndex, n);
    events[i].fLoss = (points[b].y - s * points[b].x) - (points[e].y - s * points[e].x);
  }
}

// For non-reflective events over 1 dB, moves the start to the first falling run that drops more
// than 1 dB. A rise starts a new run at that sample. The last run counts only if it spans more
// than four samples.
void RefineEventStart(const AnalysisPoint* points, int n, AnalysisEvent* events, int m, const AnalysisParams& params) {
  if (n < 1) return;
  const AnalysisPoint* p = points;
  // Outside the longest ranges and the longest pulses, a gentle first step
  // does not start the fall yet.
  const bool skipGentle = !IsLongRange(params) && params.nPulseWidth < 2500;
  for (int i = 0; i < m; ++i) {
    AnalysisEvent& ev = events[i];
    if (ev.nType != kAnalysisNonReflective || !(ev.fLoss > 1.0)) continue;
    const int end = std::min(ev.nEndIndex, n - 1);
    int k = Clamp(ev.nEventIndex, n);
    int j = k + 1;
    int found = -1;
    while (j < end) {
      // A first step gentler than -6 dB/km shifts the anchor forward instead of starting a run.
      if (j == k + 1 && skipGentle && (p[j].y - p[k].y) / (p[j].x - p[k].x) > -6.0) {
        k = j++;
        continue;
      }
      if (p[j].y < p[j - 1].y) {
        ++j;
        continue;
      }
      if (p[k].y - p[j - 1].y > 1.0) {
        found = k;
        break;
      }
      k = j++;
    }
    if (found < 0 && j - k > 4 && p[k].y - p[j - 1].y > 1.0) found = k;
    if (found >= 0) {
      ev.nEventIndex = ev.nStartIndex = found;
      ev.fDistance = p[found].x;
    }
  }
}

// Writes events[m].nStartIndex as the start of a following event, so the last event's end region
// is set like the others; events needs m + 1 slots. Example: last end 500 and n = 1000 give
// min(600, 980) = 600.
void SetEventRegions(const AnalysisPoint* points, int n, AnalysisEvent* events, int m, float /*fiberSlope*/) {
  if (m < 1) return;
  const int lastEnd = events[m - 1].nEndIndex;
  events[m].nStartIndex = std::min(lastEnd + 100, std::max(lastEnd, n - 20));

  for (int i = 0; i < m; ++i) {
    AnalysisEvent& ev = events[i];
    const int s = ev.nStartIndex;
    const int e = ev.nEndIndex;
    int* r = ev.nRegion;
    if (i == 0) {
      r[kRegionFitStart] = r[kRegionStart] = 0;
    } else {
      const int prevEnd = events[i - 1].nEndIndex;
      const int gap = s - prevEnd;
      // For a gap of 20 or more the region starts 3 samples out. The fit stretch reaches halfway
      // into the gap, but at most 200 samples further out. Example: prevEnd 100 and s 150 give
      // start 147 and fit start 126.
      if (gap == 0) {
        r[kRegionFitStart] = r[kRegionStart] = s;
      } else if (gap >= 20) {
        r[kRegionStart] = s - 3;
        r[kRegionFitStart] = std::max((prevEnd + s) / 2 + 1, r[kRegionStart] - 200);
      } else {
        r[kRegionFitStart] = prevEnd;
        r[kRegionStart] = s;
      }
    }
    const int nextStart = events[i + 1].nStartIndex;
    const int gap = nextStart - e;
    if (gap == 0) {
      r[kRegionEnd] = r[kRegionFitEnd] = e;
    } else if (gap >= 20) {
      r[kRegionEnd] = e + 3;
      r[kRegionFitEnd] = std::min((e + nextStart) / 2 - 1, r[kRegionEnd] + 200);
    } else {
      r[kRegionEnd] = e;
      r[kRegionFitEnd] = nextStart;
    }
    const bool peaked = i == 0 || ev.nType == kAnalysisReflective;
    r[kRegionPeakMid] = peaked && n > 0 ? FlatTopMiddle(points, n, s, ev.nPeakIndex) : 0;
  }
}

// For non-reflective events over 0.2 dB, finds the first sample from the region start whose drop,
// less the fibre fall, exceeds q = loss / 3 / pulse-µs (at most 1). Example: 0.9 dB at 1000 ns
// gives q = 0.3. The start moves there only if it lies past nEventIndex. If no sample passes, j
// ends at stop + 1.
void AdjustShortFiberEvents(const AnalysisPoint* points, int n, AnalysisEvent* events, int m, float fiberSlope,
                            float /*noise*/, const AnalysisParams& params) {
  if (n < 1) return;
  const AnalysisPoint* p = points;
  const int k = std::max(params.nPulseWidth / 1000, 1);
  for (int i = 0; i < m; ++i) {
    AnalysisEvent& ev = events[i];
    if (ev.nType != kAnalysisNonReflective || !(ev.fLoss > 0.2)) continue;
    const float q = std::min(ev.fLoss / 3 / k, 1.0f);
    const int start = Clamp(ev.nRegion[kRegionStart], n);
    const int stop = std::min(ev.nRegion[kRegionEnd] - 2, n - 1);
    int j = start;
    while (j <= stop && !(p[start].y - p[j].y + (p[j].x - p[start].x) * fiberSlope > q)) ++j;
    if (j > ev.nEventIndex) {
      j = Clamp(j, n);
      ev.nEventIndex = ev.nStartIndex = j;
      ev.fDistance = p[j].x;
    }
  }
}

// Folds a reflective or start event into the next such event when they lie within 4 samples and
// its raw peak stands less than 0.5 dB above its end. i is not advanced after a fold, so a chain
// collapses into one event.
int MergeAdjacentReflections(const AnalysisPoint* raw, int n, AnalysisEvent* events, int m) {
  if (n < 1) return m;
  int i = 0;
  while (i < m - 1) {
    AnalysisEvent& ev = events[i];
    const AnalysisEvent& next = events[i + 1];
    const bool touching = ev.nType != kAnalysisNonReflective && next.nType != kAnalysisNonReflective &&
                          next.nEventIndex - ev.nEndIndex < 4 &&
                          raw[Clamp(ev.nPeakIndex, n)].y - raw[Clamp(ev.nEndIndex, n)].y < 0.5;
    if (!touching) {
      ++i;
      continue;
    }
    ev.nPeakIndex = next.nPeakIndex;
    ev.nEndIndex = next.nEndIndex;
    ev.nRegion[kRegionEnd] = next.nRegion[kRegionEnd];
    ev.nRegion[kRegionFitEnd] = next.nRegion[kRegionFitEnd];
    ev.nRegion[kRegionPeakMid] = FlatTopMiddle(raw, n, ev.nStartIndex, ev.nPeakIndex);
    // Shifts the later events down by one; the returned count drops with each fold.
    std::copy(events + i + 2, events + m, events + i + 1);
    --m;
  }
  return m;
}
