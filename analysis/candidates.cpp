#include "analysis/candidates.h"

#include <algorithm>
#include <cmath>

#include "analysis/conditioning.h"

// Precision: levels are floats and differences of levels stay float; a
// float compared with a decimal constant (N + 2.0, Nd + 13.0, 0.1) is
// compared in double, as the thresholds were tuned that way.

namespace {

bool WithinTenthOf(double v, double target) { return std::fabs(v - target) < 0.1; }

// The 160 and 240 km ranges see weaker, flatter edges and get lower limits.
bool IsLongRange(const AnalysisParams& params) {
  return WithinTenthOf(params.fRange, 240.0) || WithinTenthOf(params.fRange, 160.0);
}

int Clamp(int i, int n) { return std::clamp(i, 0, n - 1); }

// Minimum height of the next edge, by the level where it starts: after a
// stored or an abandoned edge (rule A) ...
float HeightAfterEdge(double level, bool longRange, int pulseNs) {
  const double nd = g_dNoiseFloor;
  if (level > nd + 13.0) return longRange ? 0.2f : 0.5f;
  if (level > nd + 5.5) return pulseNs > 1000 ? 0.7f : 1.5f;
  return 5.0f;
}

// ... and after an edge that failed the noise test (rule B).
float HeightAfterNoise(double level, bool longRange) {
  const double nd = g_dNoiseFloor;
  if (level > nd + 10.5) return longRange ? 0.2f : 0.5f;
  if (level > nd + 5.5) return 1.0f;
  return 5.0f;
}

// The edge s..t starts where its steep part begins: walk back from the
// steepest step while the steps stay steep, or while the level already lies
// clearly above the start and clearly away from the noise.
int RefineEdgeStart(const AnalysisPoint* p, int s, int t, float noise) {
  auto slope = [p](int k) { return (p[k + 1].y - p[k].y) / (p[k + 1].x - p[k].x); };
  float steepest = 0.0f;
  int kMax = s;
  for (int k = s; k <= t - 2; ++k) {
    const float q = slope(k);
    if (q > steepest) {
      steepest = q;
      kMax = k;
    }
  }
  if (kMax <= s) return s;
  int k = kMax - 1;
  for (; k >= s; --k) {
    const float q = slope(k);
    const bool steep = q >= steepest / 4 || (q >= 100 && q >= steepest / 8) || (q >= 200 && q >= steepest / 10) ||
                       q >= 600;
    if (steep) continue;
    const float d = p[k + 1].y - p[s].y;
    const float l = std::fabs(p[k + 1].y - noise);
    if ((d > 0.5 && l > 12.0) || (d > 1.0 && l > 7.0)) continue;
    break;
  }
  return k + 1;
}

// Rebuilt lists are assembled here and copied back whole, so the records
// behind the new count are zero rather than stale.
struct CandidateList {
  EventCandidate rec[kMaxCandidates]{};
  int count = 0;

  void Add(const EventCandidate& c) {
    if (count < kMaxCandidates) rec[count++] = c;
  }
  EventCandidate& Last() { return rec[count - 1]; }
  int CopyTo(EventCandidate* candidates) const {
    std::copy(rec, rec + kMaxCandidates, candidates);
    return count;
  }
};

}  // namespace

int DetectCandidates(const AnalysisPoint* points, const AnalysisPoint* smoothed, int n, EventCandidate* candidates,
                     int& count, float noise, int dataEnd, int pulseNs, const AnalysisParams& params) {
  const AnalysisPoint* p = points;
  const double nd = g_dNoiseFloor;
  const bool longRange = IsLongRange(params);
  const float minSlope = longRange ? 1.2f : 2.0f;
  float minHeight = 0.4f;
  int s = 0;
  int i = 1;
  int c = 0;
  candidates[0].nType = 0;

  auto nextEdge = [&](bool afterNoise) {
    s = i;
    i = s + 1;
    minHeight = afterNoise ? HeightAfterNoise(p[s].y, longRange) : HeightAfterEdge(p[s].y, longRange, pulseNs);
  };

  while (i <= n - 1) {
    if (s + 1 == i && (p[i].y - p[s].y) / (p[i].x - p[s].x) < minSlope) {
      nextEdge(false);
      continue;
    }
    while (p[i].y >= p[i - 1].y && i < n - 1) ++i;
    const int t = i - 1;

    float height = p[t].y - p[s].y;
    // Far behind the last candidate and just above the noise, an edge is
    // measured against the highest level of the 20 samples up to its start,
    // so that noise riding on a slow rise does not count as height.
    if (c >= 2 && s - candidates[c - 1].nStart > 30 && p[s].y > noise + 2.0 && p[s].y < noise + 6.5) {
      float highest = p[s].y;
      for (int k = std::max(0, s - 19); k <= s; ++k) highest = std::max(highest, p[k].y);
      height = p[t].y - highest;
    }

    if (!(height > minHeight) ||
        (s > 10 && noise + height > height + p[s].y && !(height + p[s].y >= noise + 20.0))) {
      nextEdge(false);
      continue;
    }

    if (t - s > 3 && p[t].y - p[s].y > 1.5) s = RefineEdgeStart(p, s, t, noise);

    bool store = p[s].y >= noise + 10.0 || s <= 20 || (p[s].y > noise + 5.0 && std::fabs(p[t].y - p[s].y) > 5.0) ||
                 p[t].y > noise + 14.0;
    if (!store) {
      const int last = c > 0 ? candidates[c - 1].nStart : 0;
      float v = s > 200 ? MeanAbsDifference(p, smoothed, s - 130, s - 30)
                        : MeanAbsDifference(p, smoothed, last + (s - last) / 2, s);
      if (p[s].y < nd + 2.0)
        v = std::max(v, 1.0f);
      else if (p[s].y < nd + 8.0)
        v = std::max(v, 0.5f);
      const float threshold = smoothed[s].y + (s >= dataEnd && p[t].y <= nd + 10.5 ? 6 : 4) * v;
      store = p[t].y >= threshold;
    }
    if (!store) {
      // A tall edge close to the noise still counts when the level stays up
      // behind it for a while (a plateau rather than a spike).
      int j0 = std::max(0, s - 40);
      if (c > 0 && j0 < candidates[c - 1].nEnd + 25) j0 = Clamp(candidates[c - 1].nEnd, n);
      float lowest = smoothed[j0].y;
      for (int k = j0; k <= s; ++k) lowest = std::min(lowest, smoothed[k].y);
      bool plateau = false;
      if (p[t].y < nd + 14.0 && height > 3.0 && p[t].y - lowest > minHeight) {
        int j = i;
        const int stop = std::min(i + 119, n - 1);
        while (j < stop && p[j].y >= p[t].y - 1.5) ++j;
        plateau = j - i > 15;
      }
      if (longRange && p[s].y < nd + 5.0 && p[t].y - nd < 7.0) plateau = false;
      if (!plateau) {
        nextEdge(true);
        continue;
      }
    }

    EventCandidate& rec = candidates[c];
    rec.nType = 0;
    rec.nStart = s;
    rec.nPeak = t;
    rec.nEnd = t;
    rec.fDistance = p[s].x;
    rec.fDistance2 = p[s].x;
    ++c;
    if (c >= kMaxCandidates) break;
    nextEdge(false);
  }
  count = c;
  return 1;
}

int AbsorbTrailingCandidates(EventCandidate* candidates, int count, const AnalysisPoint* points, int n, int pulseNs) {
  if (count < 2) return count;
  const double nd = g_dNoiseFloor;
  const double reach = pulseNs * 1.5 / 10000;
  auto level = [points, n](int i) { return points[Clamp(i, n)]; };
  auto height = [&](const EventCandidate& c) { return std::fabs(level(c.nPeak).y - level(c.nStart).y); };

  CandidateList out;
  int j = 0;
  while (j < count) {
    out.Add(candidates[j]);
    if (j == count - 1) break;
    EventCandidate& kept = out.Last();
    int q = j + 1;
    if (height(kept) > 3.5) {
      for (; q < count; ++q) {
        const EventCandidate& next = candidates[q];
        if (!(level(next.nStart).x - level(kept.nStart).x < reach)) break;
        const double limit = level(next.nStart).y > nd + 20.0 ? 0.5 : 1.0;
        if (!(height(next) < limit)) break;
        if (level(next.nPeak).y > level(kept.nPeak).y) kept.nPeak = next.nPeak;
      }
    }
    j = q;
  }
  return out.CopyTo(candidates);
}

int MergeDeadZoneCandidates(EventCandidate* candidates, int count, const AnalysisPoint* points, int n, int pulseNs) {
  if (count < 2) return count;
  const double deadZone = pulseNs * 1.2 / 10000;
  auto level = [points, n](int i) { return points[Clamp(i, n)]; };

  CandidateList out;
  out.Add(candidates[0]);
  for (int k = 1; k < count; ++k) {
    const EventCandidate& c = candidates[k];
    if (level(c.nStart).x < deadZone) {
      EventCandidate& kept = out.Last();
      if (level(c.nPeak).y > level(kept.nPeak).y) kept.nPeak = c.nPeak;
      kept.nEnd = c.nEnd;
      kept.fEndDistance = c.fEndDistance;
    } else {
      out.Add(c);
    }
  }
  return out.CopyTo(candidates);
}

namespace {

// Samples behind the peak that belong to the fall: all those above the
// threshold, then those that keep falling once the level is at or below it.
int FallLength(const AnalysisPoint* p, int n, int peak, int end, float threshold) {
  int fall = 0;
  bool below = false;
  const int stop = std::min(end, n);
  for (int j = std::max(peak + 1, 1); j < stop; ++j) {
    if (!below && p[j].y > threshold) {
      ++fall;
      continue;
    }
    below = true;
    if (!(p[j].y < p[j - 1].y)) break;
    ++fall;
  }
  return fall;
}

}  // namespace

int ValidateCandidates(EventCandidate* candidates, int count, const AnalysisPoint* points, const AnalysisPoint* raw,
                       int n) {
  if (count < 1) return count;
  const double nd = g_dNoiseFloor;
  CandidateList out;
  out.Add(candidates[0]);
  for (int k = 1; k < count; ++k) {
    const EventCandidate& c = candidates[k];
    const int start = Clamp(c.nStart, n);
    const int peak = Clamp(c.nPeak, n);
    const float h = points[peak].y - points[start].y;
    const bool clear = points[start].y > nd + 11.0 || (points[peak].y > nd + 11.0 && h > 1.0);
    if (!clear) {
      const int fall = std::max(FallLength(points, n, peak, c.nEnd, points[peak].y - h / 3),
                                FallLength(raw, n, peak, c.nEnd, raw[peak].y - h / 4));
      const int needed = points[start].y >= nd + 7.0 ? 3 : 4;
      if (fall < needed) continue;
    }
    out.Add(c);
  }
  return out.CopyTo(candidates);
}

int MergeNoiseCandidates(EventCandidate* candidates, int count, const AnalysisPoint* /*points*/,
                         const AnalysisPoint* raw, int n, int dataEnd, float noise) {
  if (count < 2) return count;
  auto level = [raw, n](int i) { return raw[Clamp(i, n)].y; };
  auto nearNoise = [noise](float y) { return std::fabs(y - noise) < 0.1; };

  CandidateList out;
  out.Add(candidates[0]);
  for (int i = 1; i < count; ++i) {
    const EventCandidate& c = candidates[i];
    const EventCandidate& prev = candidates[i - 1];
    bool merge = c.nStart < dataEnd && nearNoise(level(c.nStart)) && nearNoise(level(prev.nEnd)) &&
                 level(c.nPeak) + 2.0 < level(prev.nPeak) && level(c.nPeak) - 5.0 < level(c.nEnd);
    for (int j = std::max(prev.nEnd, 0); merge && j <= std::min(c.nStart, n - 1); ++j) merge = nearNoise(raw[j].y);
    if (merge) {
      out.Last().nEnd = c.nEnd;
      out.Last().fEndDistance = c.fEndDistance;
    } else {
      out.Add(c);
    }
  }
  return out.CopyTo(candidates);
}
