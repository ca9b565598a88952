#include "analysis/ghosts_end.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "analysis/conditioning.h"
#include "platform/numeric.h"

namespace {

// Short names for an event's region indices.
int& FitStart(AnalysisEvent& e) { return e.nRegion[kRegionFitStart]; }
int& FitEnd(AnalysisEvent& e) { return e.nRegion[kRegionFitEnd]; }
int& EventEnd(AnalysisEvent& e) { return e.nRegion[kRegionEnd]; }
int RegionA(const AnalysisEvent& e) { return e.nRegion[kRegionFitStart]; }
int RegionS(const AnalysisEvent& e) { return e.nRegion[kRegionStart]; }
int RegionE(const AnalysisEvent& e) { return e.nRegion[kRegionEnd]; }
int RegionB(const AnalysisEvent& e) { return e.nRegion[kRegionFitEnd]; }
int RegionF(const AnalysisEvent& e) { return e.nRegion[kRegionPeakMid]; }

// Level of sample i, read at the nearest end of the array when i lies
// outside it. n must be at least 1.
float LevelAt(const AnalysisPoint* p, int n, int i) { return p[std::clamp(i, 0, n - 1)].y; }
float DistanceAt(const AnalysisPoint* p, int n, int i) { return p[std::clamp(i, 0, n - 1)].x; }

// Slope of the least-squares line over [u, v] (either order, clamped).
// NaN for a stretch without two distinct x: every comparison is then false.
double FitSlope(const AnalysisPoint* p, int n, int u, int v) {
  LineFit line;
  FitLine(p, n, u, v, line);
  return line.dSlope;
}

// The steepest the fibre in front of or behind an end may fall and still be
// taken for plain fibre.
float SteepnessLimit(float fibreSlope) {
  const float triple = 3.0f * fibreSlope;
  return triple < -1.5f ? triple : -1.5f;
}

// The merge pass tests only the first letter; the end passes the whole word.
bool GhostByLetter(const AnalysisEvent& e) { return e.szComment[0] == 'g'; }
bool GhostByWord(const AnalysisEvent& e) { return std::strncmp(e.szComment, "ghost", kCommentSize) == 0; }

void SetComment(AnalysisEvent& e, const char* text) {
  std::memset(e.szComment, 0, sizeof e.szComment);
  std::strncpy(e.szComment, text, sizeof e.szComment - 1);
}

// A window in samples, at least 10. Windows longer than the trace act
// exactly like the whole trace, so they are capped there to keep the
// multiples taken of them within int range.
int SampleWindow(double samples, int n) {
  const int w = std::max(10, plat::TruncToInt32(samples));
  return std::min(w, std::max(10, n));
}

// The pulse length in samples, measured over the first ten spacings.
int PulseSamples(const EndContext& ctx, const AnalysisParams& params) {
  const int p = std::max(params.nPulseWidth, 30);
  const float span = DistanceAt(ctx.points, ctx.n, 10) - DistanceAt(ctx.points, ctx.n, 0);
  return SampleWindow(p / 1000.0 / span, ctx.n);
}

int MarkEnd(AnalysisEvent* events, int i) {
  events[i].nEndFlag = kAnalysisEndFlag;
  return 1;
}

// The first reflective event behind i, or -1.
int NextReflective(const AnalysisEvent* events, int m, int i) {
  for (int k = i + 1; k < m; ++k) {
    if (events[k].nType == kAnalysisReflective) return k;
  }
  return -1;
}

// Whether the fibre behind reflection j runs on as plain fibre, compared
// with the fibre in front of it: then an echo that seemed to come from j is
// kept as a reflection of its own.
bool FibreRunsOnBehind(const EndContext& ctx, const AnalysisEvent* events, int j, int w, float limit) {
  const AnalysisPoint* raw = ctx.raw;
  const int n = ctx.n;
  const int w20 = 20 * w;

  const AnalysisEvent& before = events[j - 1];
  const AnalysisEvent& source = events[j];
  const AnalysisEvent& after = events[j + 1];

  int u = RegionE(before);
  int v = RegionS(source);
  if (v - u > 1000) {
    u = v - 1000;
  } else if (v - u < 50) {
    if (RegionE(before) - RegionS(before) > w20) u = RegionS(before) + w20;
    if (v - u < 50) u = v - 50;
  }
  const double k1 = u >= 0 ? FitSlope(raw, n, u, v) : static_cast<double>(ctx.fSlope);

  u = RegionE(source);
  v = RegionS(after);
  if (v - u > 1000) {
    v = u + 1000;
  } else if (v - u < 50) {
    if (RegionE(source) - RegionS(source) > w20) u = RegionS(source) + w20;
    if (v - u < 50) u = v - 50;
  }
  // Near the start of the trace the stretch would begin before sample 0.
  u = std::max(u, 0);
  const double k2 = FitSlope(raw, n, u, v);

  return limit + k1 < k2;
}

}  // namespace

void MarkGhostEvents(const EndContext& ctx, const AnalysisParams& params, AnalysisEvent* events, int m) {
  if (ctx.n < 1 || m < 3) return;
  // Compared in float: a range entered as 40.1 km must count as 40.1.
  const float tolerance = params.fRange < 2.0f ? 0.01f : params.fRange < 40.1f ? 0.03f : 0.05f;

  std::vector<int> list;  // event 0, then every reflective event
  list.push_back(0);
  for (int i = 1; i < m; ++i) {
    if (events[i].nType == kAnalysisReflective) list.push_back(i);
  }
  const int count = static_cast<int>(list.size());
  if (count < 3) return;

  auto x = [&](int entry) { return DistanceAt(ctx.raw, ctx.n, events[list[entry]].nEventIndex); };
  for (int k = 1; k < count; ++k) {
    const float xk = x(k);
    const float rk = events[list[k]].fReflectance;
    for (int j = k + 1; j < count; ++j) {
      AnalysisEvent& ej = events[list[j]];
      const float xj = x(j);
      const bool weaker = ej.fReflectance < rk || ej.nEventIndex > ctx.nDataEnd;
      if (!weaker) continue;
      for (int l = 1; l < j; ++l) {
        const float xl = x(l);
        if (std::fabs(xj - (xk + xl)) < tolerance || std::fabs(xj - (2.0f * xk + xl)) < tolerance) {
          SetComment(ej, "ghost");
          break;
        }
      }
    }
  }
}

int FilterEventsAfterReflections(const EndContext& ctx, const AnalysisParams& params, AnalysisEvent* events,
                                 int m) {
  if (ctx.n < 1 || m < 1) return m;
  const int w = PulseSamples(ctx, params);
  const float limit = SteepnessLimit(ctx.fSlope);

  int kept = 0;
  for (int i = 0; i < m; ++i) {
    AnalysisEvent ev = events[i];
    if (ev.nType == kAnalysisNonReflective && kept > 0 && events[kept - 1].nType != kAnalysisNonReflective) {
      const AnalysisEvent& prev = events[kept - 1];
      const int s = RegionS(ev);
      const int gap = s - RegionE(prev);
      if (gap < 2 * w) continue;
      const int u = gap > 1000 ? s - 1000 : RegionE(prev);
      if (FitSlope(ctx.points, ctx.n, u, s) < limit) continue;
      FitStart(ev) = u;
    }
    events[kept++] = ev;
  }
  return kept;
}

int MergeReflectiveEvents(const EndContext& ctx, const AnalysisParams& params, AnalysisEvent* events, int m) {
  if (ctx.n < 1 || m < 3) return m;
  const int w = PulseSamples(ctx, params);
  const float limit = SteepnessLimit(ctx.fSlope);
  const double noise = g_dNoiseFloor;
  auto y = [&](int i) { return LevelAt(ctx.raw, ctx.n, i); };

  // Built apart from the input: the ghost test looks at the input's
  // neighbours of the ghost, merged or not.
  std::vector<AnalysisEvent> out;
  out.reserve(static_cast<size_t>(m));
  bool ghostRejected = false;
  for (int i = 0; i < m; ++i) {
    const AnalysisEvent& ev = events[i];
    if (ev.nType != kAnalysisReflective) {
      out.push_back(ev);
      continue;
    }

    if (!GhostByLetter(ev)) {
      if (!out.empty()) {
        AnalysisEvent& prev = out.back();
        // Two reflections sharing one short fitted stretch in front.
        if (prev.nType == kAnalysisReflective && RegionA(prev) == RegionA(ev) && RegionS(prev) == RegionS(ev) &&
            RegionS(prev) - RegionA(prev) < 10) {
          const float yEv = y(ev.nEventIndex);
          const float yPrev = y(prev.nEventIndex);
          bool merge;
          if (yEv < noise && yPrev > noise) {
            merge = true;
          } else if (y(RegionF(prev)) - y(RegionF(ev)) > 1.0f && yEv - yPrev > 1.0f) {
            merge = true;
          } else if (y(RegionF(prev)) - y(RegionB(prev)) >= 1.5f && y(RegionF(ev)) - y(RegionS(ev)) >= 1.5f) {
            merge = false;
          } else {
            merge = true;
          }
          if (merge) {
            EventEnd(prev) = RegionE(ev);
            FitEnd(prev) = RegionB(ev);
            continue;
          }
        }
      }
      out.push_back(ev);
      continue;
    }

    // A ghost: once one is rejected, so are all that follow.
    if (ghostRejected) continue;
    int j = std::max(1, i - 1);
    while (j > 1 && !(events[j].nType == kAnalysisReflective && !GhostByLetter(events[j]))) --j;
    if (FibreRunsOnBehind(ctx, events, j, w, limit)) {
      out.push_back(ev);
      SetComment(out.back(), "");
    } else {
      ghostRejected = true;
    }
  }

  std::copy(out.begin(), out.end(), events);
  return static_cast<int>(out.size());
}

int FindEndEvent(const EndContext& ctx, const AnalysisParams& params, AnalysisEvent* events, int m) {
  if (ctx.n < 1 || m <= 1) return 0;
  for (int i = 0; i < m; ++i) events[i].nEndFlag = 0;

  const int n = ctx.n;
  const int dataEnd = ctx.nDataEnd;
  const int w = SampleWindow(params.nPulseWidth / 1000.0 / DistanceAt(ctx.points, n, 10) + 1.0, n);
  const float limit = SteepnessLimit(ctx.fSlope);
  auto fit = [&](int u, int v) { return FitSlope(ctx.points, n, u, v); };
  auto s = [&](int i) { return RegionS(events[i]); };
  auto e = [&](int i) { return RegionE(events[i]); };
  auto b = [&](int i) { return RegionB(events[i]); };

  // A loss above the threshold ends the fibre; the first from the start wins.
  for (int i = 1; i < m; ++i) {
    if (std::fabs(events[i].fLoss) > params.fEndThreshold) return MarkEnd(events, i);
  }

  if (dataEnd == n - 1) {
    // The trace never sinks into the noise.
    for (int i = m - 1; i >= 1; --i) {
      const AnalysisEvent& ev = events[i];
      const bool last = i == m - 1;
      if (ev.nType == kAnalysisReflective && !GhostByLetter(ev)) {
        int u = e(i);
        int v = last ? n - 5 : s(i + 1);
        if (v < u) v = b(i);
        if (v - u < 200 && e(i) - s(i) > 20 * w) u = s(i) + 20 * w;
        if (v < u || v - u < 50) return MarkEnd(events, i);
        if (v - u > 1000) v = u + 1000;
        if (fit(u, v) <= limit) return MarkEnd(events, i);
        return 1;  // plain fibre behind the last real reflection
      }
      if (ev.nType == kAnalysisReflective) {
        int u = e(i - 1);
        int v = s(i);
        if (v - u < 50) continue;
        if (v - u > 500) u = v - 500;
        if (!(fit(u, v) >= limit)) continue;
        u = e(i);
        v = b(i);
        if (v - u < 200 && last) v = n - 5;
        if (v - u < 200 && e(i) - s(i) > 8 * w) u = s(i) + 8 * w;
        if (v - u < 50) return MarkEnd(events, i);
        if (v - u > 1000) u = v - 1000;
        if (fit(u, v) <= limit) return MarkEnd(events, i);
        return 1;
      }
      int u = e(i);
      int v = last ? n - 5 : b(i);
      if (v - u < 200 && ev.nEventIndex + 8 * w < u) u = ev.nEventIndex + 8 * w;
      if (v - u > 1000) u = v - 1000;
      if (v - u < 50) continue;
      if (fit(u, v) > limit) return 1;
      u = e(i - 1);
      v = s(i);
      if (v - u < 50) continue;
      if (v - u > 1000) u = v - 1000;
      if (fit(u, v) < limit) continue;
      return MarkEnd(events, i);
    }
    return 0;
  }

  if (events[m - 1].nType == kAnalysisReflective && !GhostByLetter(events[m - 1])) return MarkEnd(events, m - 1);

  for (int i = m - 1; i >= 1; --i) {
    const AnalysisEvent& ev = events[i];
    if (ev.nType == kAnalysisReflective) {
      const int width = e(i) - s(i);
      if ((e(i) > dataEnd && width < 3 * w) || (e(i) < dataEnd && width < w)) continue;
      int u = e(i - 1);
      int v = s(i);
      if (u > dataEnd) continue;
      v = std::min(v, dataEnd);
      if (v - u < 50) continue;
      if (v - u > 1000) v = u + 1000;
      if (fit(u, v) < limit) continue;
      u = e(i);
      v = std::min(b(i), dataEnd);
      if (v - u < 50 || u > dataEnd) return MarkEnd(events, i);
      if (v - u > 1000) v = u + 1000;
      if (fit(u, v) < limit) return MarkEnd(events, i);
      const int next = NextReflective(events, m, i);
      return next < 0 ? 0 : MarkEnd(events, next);
    }
    int u = e(i - 1);
    int v = s(i);
    if (v - u < 50) continue;
    if (v - u > 1000) u = v - 1000;
    if (fit(u, v) < limit) continue;
    if (ev.nEventIndex < dataEnd && dataEnd < b(i)) return MarkEnd(events, i);
    u = e(i);
    v = b(i);
    if (v - u < 50) return MarkEnd(events, i);
    if (v - u > 1000) u = v - 1000;
    if (fit(u, v) < limit) return MarkEnd(events, i);
    if (i == m - 1) return 0;
    const int next = NextReflective(events, m, i);
    if (next >= 0) return MarkEnd(events, next);
  }
  return 0;
}

int AddEndEvent(const EndContext& ctx, AnalysisEvent* events, int m) {
  if (ctx.n < 1 || m < 0) return 0;
  const int n = ctx.n;
  const int dataEnd = ctx.nDataEnd;
  const double noise = g_dNoiseFloor;
  auto y = [&](int i) { return static_cast<double>(LevelAt(ctx.points, n, i)); };
  auto nearNoise = [&](int i) { return std::fabs(y(i) - noise) < 7.0; };
  auto mark = [&](int i) {
    events[i].nEndFlag = kAnalysisEndFlag;
    return 0;
  };

  for (int i = m - 1; i >= 1; --i) {
    const AnalysisEvent& ev = events[i];
    if (ev.nType == kAnalysisReflective && !GhostByWord(ev) && (nearNoise(RegionE(ev)) || nearNoise(RegionB(ev))))
      return mark(i);
  }
  for (int i = m - 1; i >= 0; --i) {
    const AnalysisEvent& ev = events[i];
    if (ev.nEventIndex > dataEnd) continue;
    if (RegionE(ev) != 0 && nearNoise(RegionE(ev))) return mark(i);
    if (RegionB(ev) != 0 && nearNoise(RegionB(ev))) return mark(i);
  }
  for (int i = m - 1; i >= 0; --i) {
    const AnalysisEvent& ev = events[i];
    if (ev.nEventIndex > dataEnd) continue;
    const int r = std::max(RegionE(ev), RegionB(ev));
    if (r != 0 && r >= dataEnd && y(dataEnd) - noise < 8.0) return mark(i);
  }

  if (m >= kMaxAnalysisEvents) return 0;  // no room for another record

  // The first place before the data end where 8 samples in a row stay near
  // the noise.
  int at = -1;
  for (int j = std::max(dataEnd / 2, dataEnd - 100); j < dataEnd && at < 0; ++j) {
    if (!(y(j) - noise < 7.0)) continue;
    const int last = std::min(j + 7, dataEnd - 1);
    bool quiet = true;
    for (int q = j; q <= last && quiet; ++q) quiet = !(std::fabs(y(q) - noise) > 7.0);
    if (quiet) at = j;
  }
  int position = m;
  if (at >= 0) {
    for (int i = 0; i < m; ++i) {
      if (events[i].nEventIndex > at) {
        position = i;
        break;
      }
    }
    std::memmove(events + position + 1, events + position, sizeof(AnalysisEvent) * static_cast<size_t>(m - position));
  } else {
    if (y(dataEnd) - noise >= 7.0) return 0;
    at = dataEnd;
  }

  // A fresh record: nothing of the event that moved back may ride along.
  AnalysisEvent& ev = events[position];
  ev = AnalysisEvent{};
  ev.nType = kAnalysisNonReflective;
  ev.fDistance = DistanceAt(ctx.points, n, at);
  ev.nSection = 0;
  ev.nEventIndex = ev.nStartIndex = ev.nPeakIndex = ev.nEndIndex = at;
  for (int& r : ev.nRegion) r = at;
  ev.fLoss = 0.0001f;
  ev.fReflectance = 0.0001f;
  ev.nEndFlag = kAnalysisEndFlag;
  return 1;
}

int FilterTailEvents(const AnalysisPoint* points, int n, AnalysisEvent* events, int m) {
  if (m <= 0) return 0;
  int end = -1;
  for (int i = m - 1; i >= 1; --i) {
    if (events[i].nEndFlag == kAnalysisEndFlag) {
      end = i;
      break;
    }
  }
  if (end < 0 || end == m - 1) return m;

  int kept = end + 1;
  for (int i = end + 1; i < m; ++i) {
    const AnalysisEvent ev = events[i];
    bool keep = ev.nType == kAnalysisReflective;
    if (!keep) {
      const int prevEnd = RegionE(events[kept - 1]);
      const int s = RegionS(ev);
      keep = s - prevEnd >= 200 && FitSlope(points, n, std::max(prevEnd, s - 1000), s) > -1.0;
    }
    if (keep) events[kept++] = ev;
  }
  return kept;
}
