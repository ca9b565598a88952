#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/candidates.h"
#include "analysis/conditioning.h"
#include "analysis/engine_records.h"
#include "support/trace_generator.h"

namespace {

using Points = std::vector<AnalysisPoint>;

// Flat trace at `level`, x = i * dx.
Points Flat(int n, float dx, float level) {
  Points p(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) p[i] = {static_cast<float>(i) * dx, level};
  return p;
}

EventCandidate Candidate(int start, int peak, int end) {
  EventCandidate c{};
  c.nStart = start;
  c.nPeak = peak;
  c.nEnd = end;
  return c;
}

class CandidatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_dNoiseFloor = NoiseFloorConstant();
    noise = static_cast<float>(g_dNoiseFloor);
    params = AnalysisParams{};
    params.fRange = 20.0f;
    for (EventCandidate& c : list) c = Candidate(777, 777, 777);
  }

  int Detect(const Points& p, const Points& smoothed, int dataEnd, int pulse = 100) {
    int count = -1;
    EXPECT_EQ(DetectCandidates(p.data(), smoothed.data(), static_cast<int>(p.size()), list, count, noise, dataEnd,
                               pulse, params),
              1);
    return count;
  }

  float noise = 0.0f;
  AnalysisParams params{};
  EventCandidate list[kMaxCandidates + 1]{};
};

// An edge must be strictly taller than the minimum height: 0.4 dB for an
// edge from sample 0, 0.5 dB (rule A, far above the noise) later on.
TEST_F(CandidatesTest, EdgeOfExactlyTheMinimumHeightIsRejected) {
  struct Case {
    int start;
    float base;
    float top;
    int expected;
  };
  const Case cases[] = {
      {0, 0.0f, 0.4f, 0},
      {0, 0.0f, std::nextafter(0.4f, 1.0f), 1},
      {10, -10.0f, -9.5f, 0},
      {10, -10.0f, std::nextafter(-9.5f, 0.0f), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << " top " << c.top);
    Points p = Flat(60, 0.001f, c.base);
    p[c.start + 1].y = c.top;
    EXPECT_EQ(Detect(p, p, 59), c.expected);
    if (c.expected == 1) {
      EXPECT_EQ(list[0].nStart, c.start);
      EXPECT_EQ(list[0].nPeak, c.start + 1);
      EXPECT_EQ(list[0].nEnd, c.start + 1);
      EXPECT_EQ(list[0].fDistance, p[c.start].x);
      EXPECT_EQ(list[0].fDistance2, p[c.start].x);
    }
  }
}

TEST_F(CandidatesTest, ScanStopsAfterFiftyCandidates) {
  // 51 one-sample spikes of 1 dB, every 10 samples.
  Points p = Flat(520, 0.001f, -10.0f);
  for (int q = 0; q <= 50; ++q) p[10 * q + 5].y = -9.0f;
  EXPECT_EQ(Detect(p, p, 519), kMaxCandidates);
  EXPECT_EQ(list[0].nStart, 4);
  EXPECT_EQ(list[49].nStart, 494);
  EXPECT_EQ(list[49].nPeak, 495);
  EXPECT_EQ(list[kMaxCandidates].nStart, 777);  // the 51st edge is never stored
}

// The edge start moves forward to where the steep part begins. Steps (in
// dB/km, dx = 1/2048 km so every level and slope is exact): a gentle first
// step, a tested step q, the steepest step, and a last step that is not
// searched for the maximum. The walk back from the steepest step passes q
// only when q is steep; it always stops at the gentle step (close to the
// start and so not "clearly risen").
TEST_F(CandidatesTest, StartRefinementWalksBackOverSteepSteps) {
  struct Case {
    const char* rule;
    float first;
    float q;
    float steepest;
    int expectedStart;
  };
  const Case cases[] = {
      {"q = max/4", 4, 64, 256, 2},
      {"q below max/4 and below 100", 4, 63, 256, 3},
      {"q >= 100 and = max/8", 4, 128, 1024, 2},
      {"q >= 100 but below max/8", 4, 127, 1024, 3},
      {"q >= 200 and >= max/10", 4, 410, 4096, 2},
      {"q >= 200 but below max/10", 4, 409, 4096, 3},
      {"q = 600", 4, 600, 8192, 2},
      {"q = 599", 4, 599, 8192, 3},
      // A first step that already lifts the level by more than 0.5 dB far
      // from the noise lets the walk run through to the original start.
      {"clearly risen", 1228.8f, 4, 8192, 0},
      {"not clearly risen", 800, 4, 8192, 3},
  };
  const float dx = 1.0f / 2048;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    Points p = Flat(40, dx, -10.0f);
    const float steps[5] = {c.first, 4, c.q, c.steepest, 4096};
    for (int k = 0; k < 5; ++k) p[k + 1].y = p[k].y + steps[k] * dx;
    for (int k = 6; k < 40; ++k) p[k].y = -11.0f;
    ASSERT_EQ(Detect(p, p, 39), 1);
    EXPECT_EQ(list[0].nStart, c.expectedStart);
    EXPECT_EQ(list[0].fDistance, p[c.expectedStart].x);
    EXPECT_EQ(list[0].nPeak, 5);
  }
}

// An edge just above the noise (y[s] = -47.5, about N + 1, so hmin = 5.0
// and the local noise is raised to 1.0 dB) that stays below smoothed + 4 v
// is kept only when the level stays up behind it for more than 15 samples.
TEST_F(CandidatesTest, WeakEdgeNearTheNoiseNeedsAPlateau) {
  for (int plateau : {15, 16}) {
    SCOPED_TRACE(plateau);
    const float base = -47.5f;
    Points p = Flat(200, 0.001f, base);
    p[41].y = base + 5.5f;
    for (int k = 42; k < 42 + plateau; ++k) p[k].y = base + 5.0f;
    Points smoothed = p;
    smoothed[40].y = base + 2.0f;  // threshold base + 6 lies above the top
    EXPECT_EQ(Detect(p, smoothed, 199), plateau > 15 ? 1 : 0);
  }
}

TEST_F(CandidatesTest, WeakEdgeReachingSmoothedPlusFourNoiseIsStoredWithoutPlateau) {
  const float base = -47.5f;
  Points p = Flat(200, 0.001f, base);
  p[41].y = base + 5.5f;
  Points smoothed = p;
  smoothed[40].y = base + 1.5f;  // threshold base + 5.5: reached exactly
  EXPECT_EQ(Detect(p, smoothed, 199), 1);
  smoothed[40].y = base + 1.75f;
  EXPECT_EQ(Detect(p, smoothed, 199), 0);
}

// On the two longest ranges (160 and 240 km) a fresh edge needs only 1.2
// dB/km, an edge far above the noise only 0.2 dB, and a weak edge's plateau
// near the noise is cancelled unless it tops 7 dB above it.
TEST_F(CandidatesTest, LongestRangesTakeFlatterAndLowerEdgesButNoWeakPlateau) {
  struct Case {
    const char* what;
    float range;
    int expected;
  };
  // A first step of 1.5 dB/km from sample 0 (1 km apart).
  for (const Case& c : {Case{"slope, 20 km", 20.0f, 0}, Case{"slope, 160 km", 160.0f, 1},
                        Case{"slope, 240 km", 240.05f, 1}, Case{"slope, 200 km", 200.0f, 0}}) {
    SCOPED_TRACE(c.what);
    params.fRange = c.range;
    Points p = Flat(40, 1.0f, -10.0f);
    for (int k = 1; k < 40; ++k) p[k].y = -8.5f;
    EXPECT_EQ(Detect(p, p, 39), c.expected);
  }
  // A 0.3 dB step at sample 30, far above the noise.
  for (const Case& c : {Case{"height, 20 km", 20.0f, 0}, Case{"height, 240 km", 240.0f, 1}}) {
    SCOPED_TRACE(c.what);
    params.fRange = c.range;
    Points p = Flat(60, 0.001f, -10.0f);
    for (int k = 31; k < 60; ++k) p[k].y = -9.7f;
    EXPECT_EQ(Detect(p, p, 59), c.expected);
  }
  // The weak edge of WeakEdgeNearTheNoiseNeedsAPlateau with a long plateau:
  // topping N + 6.5 it loses its plateau on the longest ranges; topping
  // N + 7.0 it keeps it.
  struct Plateau {
    float range, top;
    int expected;
  };
  for (const Plateau& c : {Plateau{20.0f, 5.5f, 1}, Plateau{240.0f, 5.5f, 0}, Plateau{240.0f, 6.0f, 1}}) {
    SCOPED_TRACE(testing::Message() << "plateau, " << c.range << " km, top " << c.top);
    params.fRange = c.range;
    const float base = -47.5f;
    Points p = Flat(200, 0.001f, base);
    p[41].y = base + c.top;
    for (int k = 42; k < 62; ++k) p[k].y = base + c.top - 0.5f;
    Points smoothed = p;
    smoothed[40].y = base + c.top - 3.5f;  // threshold 0.5 dB above the top
    EXPECT_EQ(Detect(p, smoothed, 199), c.expected);
  }
}

// Far behind the last of at least two candidates and 2 to 6.5 dB above the
// noise, an edge's height is measured from the highest of the 20 samples up
// to its start: a 1 dB bump 10 samples in front takes a 5.5 dB edge below
// the 5 dB minimum there.
TEST_F(CandidatesTest, EdgeJustAboveTheNoiseIsMeasuredFromTheHighestRecentLevel) {
  struct Case {
    const char* what;
    int early;  // candidates stored in front
    bool bump;
    int expected;
  };
  const Case cases[] = {{"two in front, bump", 2, true, 2},
                        {"one in front, bump", 1, true, 2},
                        {"two in front, no bump", 2, false, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const float level = noise + 4.0f;
    Points p = Flat(200, 0.001f, level);
    p[3].y = level + 6.0f;  // stored at once: close to the start
    if (c.early == 2) p[7].y = level + 6.0f;
    if (c.bump) p[90].y = level + 1.0f;
    p[101].y = level + 5.5f;
    ASSERT_EQ(Detect(p, p, 199), c.expected);
    if (c.expected > c.early) {
      EXPECT_EQ(list[c.early].nStart, 100);
    }
  }
}

// An edge from below the noise (later than sample 10) counts only when its
// top reaches N + 20.
TEST_F(CandidatesTest, EdgeFromBelowTheNoiseMustReachTwentyAboveIt) {
  for (float top : {19.5f, 20.5f}) {
    SCOPED_TRACE(top);
    const float base = noise - 2.0f;
    Points p = Flat(100, 0.001f, base);
    p[41].y = noise + top;
    EXPECT_EQ(Detect(p, p, 99), top > 20.0f ? 1 : 0);
  }
}

// Behind the data end a weak edge that tops at most Nd + 10.5 must rise
// 6 v above the smoothed level instead of 4 v (v = 1.0 this close to the
// noise): an edge that reaches smoothed + 4 exactly is stored in front of
// the data end, and behind it only when it tops above Nd + 10.5.
TEST_F(CandidatesTest, BehindTheDataEndAWeakEdgeNeedsSixTimesTheNoise) {
  struct Case {
    int dataEnd;
    float rise;  // the edge's height from -47.5 dB (about N + 1)
    int expected;
  };
  const Case cases[] = {{199, 5.5f, 1}, {41, 5.5f, 1}, {40, 5.5f, 0}, {20, 5.5f, 0}, {20, 10.0f, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "data end " << c.dataEnd << " rise " << c.rise);
    const float base = -47.5f;
    Points p = Flat(200, 0.001f, base);
    p[41].y = base + c.rise;
    Points smoothed = p;
    smoothed[40].y = base + c.rise - 4.0f;
    EXPECT_EQ(Detect(p, smoothed, c.dataEnd), c.expected);
  }
}

// After an edge that fails the noise test the next edge's minimum height
// follows rule B: 0.5 dB above Nd + 10.5 (rule A would ask 1.5 dB there).
// The weak edge at sample 40 tops at N + 12.3 and falls to N + 11.5, where
// the next edge starts.
TEST_F(CandidatesTest, AfterARejectedEdgeTheNextNeedsRuleBsHeight) {
  for (float rise : {1.0f, 0.45f}) {
    SCOPED_TRACE(rise);
    Points p = Flat(200, 0.001f, noise + 7.5f);
    p[41].y = noise + 12.3f;
    p[42].y = noise + 11.5f;
    p[43].y = noise + 11.5f + rise;
    for (int k = 44; k < 200; ++k) p[k].y = noise + 5.0f;
    Points smoothed = p;
    smoothed[40].y = noise + 12.5f;  // the weak edge stays below its threshold
    if (rise > 0.5f) {
      ASSERT_EQ(Detect(p, smoothed, 199), 1);
      EXPECT_EQ(list[0].nStart, 42);
      EXPECT_EQ(list[0].nPeak, 43);
    } else {
      EXPECT_EQ(Detect(p, smoothed, 199), 0);
    }
  }
}

// Candidate 0 is 4.0 dB tall; within 1.5 pulse lengths (100 ns: 0.015 km)
// it absorbs ripples below 0.5 dB (far above the noise).
TEST_F(CandidatesTest, StrongCandidateAbsorbsTrailingRipples) {
  Points p = Flat(100, 0.001f, -10.0f);
  p[12].y = -6.0f;  // strong peak
  p[21].y = -5.6f;  // ripple 0.4 dB, higher than the strong peak
  p[25].y = -9.5f;  // ripple 0.5 dB: not below the limit
  p[31].y = -9.8f;  // out of reach
  list[0] = Candidate(10, 12, 14);
  list[1] = Candidate(20, 21, 22);
  list[2] = Candidate(24, 25, 26);
  list[3] = Candidate(30, 31, 32);
  p[20].y = -6.0f;  // ripple 1 starts on the strong tail
  EXPECT_EQ(AbsorbTrailingCandidates(list, 4, p.data(), 100, 100), 3);
  EXPECT_EQ(list[0].nStart, 10);
  EXPECT_EQ(list[0].nPeak, 21);
  EXPECT_EQ(list[0].nEnd, 14);  // keeps its own end
  EXPECT_EQ(list[1].nStart, 24);
  EXPECT_EQ(list[2].nStart, 30);
  EXPECT_EQ(list[3].nStart, 0);  // the rebuilt list is copied back whole
}

TEST_F(CandidatesTest, AbsorbingNeedsAStrongCandidateAndTwoCandidates) {
  Points p = Flat(100, 0.001f, -10.0f);
  p[12].y = -6.5f;  // 3.5 dB: not strong
  p[21].y = -9.9f;
  list[0] = Candidate(10, 12, 14);
  list[1] = Candidate(20, 21, 22);
  EXPECT_EQ(AbsorbTrailingCandidates(list, 2, p.data(), 100, 100), 2);
  EXPECT_EQ(list[1].nStart, 20);
  p[12].y = -6.0f;
  EXPECT_EQ(AbsorbTrailingCandidates(list, 1, p.data(), 100, 100), 1);
  EXPECT_EQ(list[1].nStart, 20);
  EXPECT_EQ(AbsorbTrailingCandidates(list, 2, p.data(), 100, 100), 1);
}

// Dead zone of a 1000 ns pulse: 0.12 km = 12 samples of 0.01 km.
TEST_F(CandidatesTest, DeadZoneMergeTakesThePeakOnlyWhenStrictlyHigher) {
  for (float laterPeak : {-5.0f, -4.9f}) {
    SCOPED_TRACE(laterPeak);
    Points p = Flat(100, 0.01f, -10.0f);
    p[2].y = -5.0f;
    p[9].y = laterPeak;
    list[0] = Candidate(0, 2, 5);
    list[1] = Candidate(8, 9, 11);
    list[2] = Candidate(20, 21, 23);
    list[1].fEndDistance = 0.11f;
    EXPECT_EQ(MergeDeadZoneCandidates(list, 3, p.data(), 100, 1000), 2);
    EXPECT_EQ(list[0].nPeak, laterPeak > -5.0f ? 9 : 2);
    EXPECT_EQ(list[0].nEnd, 11);
    EXPECT_EQ(list[0].fEndDistance, 0.11f);
    EXPECT_EQ(list[1].nStart, 20);
  }
}

// Candidate 1: start at Nd + 8 (or + 6.9), 2 dB tall, so its fall is
// measured. On the points it falls for 2 samples (one above peak - h/3, one
// falling below it); the raw copy can add one more falling sample.
TEST_F(CandidatesTest, ValidationDropsCandidatesWithoutAProperFall) {
  struct Case {
    double startAboveNoise;
    bool rawFallsLonger;
    bool kept;
  };
  const Case cases[] = {
      {8.0, false, false},   // fall 2 < 3
      {8.0, true, true},     // raw fall 3
      {6.9, true, false},    // near the noise 4 are needed
      {11.5, false, true},   // clear of the noise: no test
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.startAboveNoise << " " << c.rawFallsLonger);
    const float start = static_cast<float>(g_dNoiseFloor + c.startAboveNoise);
    const float peak = start + 2.0f;
    Points p = Flat(100, 0.001f, start);
    p[50].y = peak;
    p[51].y = peak - 0.1f;
    p[52].y = peak - 1.0f;
    p[53].y = peak - 1.0f;
    Points raw = p;
    if (c.rawFallsLonger) raw[53].y = peak - 1.1f, raw[54].y = peak - 1.1f;
    list[0] = Candidate(0, 0, 5);
    list[1] = Candidate(48, 50, 60);
    EXPECT_EQ(ValidateCandidates(list, 2, p.data(), raw.data(), 100), c.kept ? 2 : 1);
    EXPECT_EQ(list[0].nEnd, 5);  // the start candidate is always kept
  }
}

// A spike behind a strong reflection, in the noise: candidate 2 merges into
// candidate 1 when its start, the end of candidate 1 and every sample
// between lie within 0.1 dB of N on the raw copy, and it stays before E.
TEST_F(CandidatesTest, NoiseSpikeMergesOnlyWhenTheWholeGapIsNoise) {
  struct Case {
    float gapOffset;
    int dataEnd;
    int expected;
  };
  const Case cases[] = {
      {0.0f, 100, 2},
      {0.09f, 100, 2},
      {0.11f, 100, 3},
      {-0.11f, 100, 3},
      {0.0f, 40, 3},  // starts at E: stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.gapOffset << " E " << c.dataEnd);
    Points raw = Flat(100, 0.001f, noise);
    raw[22].y = noise + 10.0f;
    raw[41].y = noise + 3.0f;
    raw[35].y = noise + c.gapOffset;
    list[0] = Candidate(0, 1, 10);
    list[1] = Candidate(20, 22, 30);
    list[2] = Candidate(40, 41, 45);
    list[2].fEndDistance = 0.045f;
    EXPECT_EQ(MergeNoiseCandidates(list, 3, raw.data(), raw.data(), 100, c.dataEnd, noise), c.expected);
    if (c.expected == 2) {
      EXPECT_EQ(list[1].nStart, 20);
      EXPECT_EQ(list[1].nPeak, 22);
      EXPECT_EQ(list[1].nEnd, 45);
      EXPECT_EQ(list[1].fEndDistance, 0.045f);
    }
  }
}

TEST_F(CandidatesTest, NoiseSpikeStaysWhenItIsTallOrEndsFarBelowItsPeak) {
  // Peak only 1.5 dB below the previous one; or the spike's end (at N) 6 dB
  // below its peak.
  for (int variant = 0; variant < 2; ++variant) {
    SCOPED_TRACE(variant);
    Points raw = Flat(100, 0.001f, noise);
    raw[22].y = noise + 10.0f;
    raw[41].y = variant == 0 ? noise + 8.5f : noise + 6.0f;
    list[0] = Candidate(0, 1, 10);
    list[1] = Candidate(20, 22, 30);
    list[2] = Candidate(40, 41, 45);
    EXPECT_EQ(MergeNoiseCandidates(list, 3, raw.data(), raw.data(), 100, 100, noise), 3);
  }
}

}  // namespace

namespace {

// On a generated clean fibre the edges found are the launch, the connector
// and the fibre end, each within one pulse length of the truth, and nothing
// else.
TEST(CandidatesOnGeneratedTrace, EdgesSitAtTheTrueReflections) {
  tracegen::TraceRecipe cfg;
  cfg.points = 8000;
  cfg.events = {{tracegen::EventKind::Reflective, 4.0, 0.5, -45.0},
                {tracegen::EventKind::FiberEnd, 10.0, 0.0, -20.0}};
  const tracegen::GeneratedTrace t = tracegen::Generate(cfg);
  const int n = static_cast<int>(t.points.size());
  g_dNoiseFloor = NoiseFloorConstant();
  AnalysisParams params{};
  params.fRange = 16.0f;
  params.nPulseWidth = cfg.pulseNs;
  int dataEnd = 0;
  FindDataEnd(t.points.data(), n, dataEnd, g_dNoiseFloor, params);
  Points smoothed = t.points;
  SmoothTrace(smoothed.data(), 0, n - 1, 5, n, 21);

  EventCandidate list[kMaxCandidates + 1]{};
  int count = 0;
  DetectCandidates(t.points.data(), smoothed.data(), n, list, count, static_cast<float>(g_dNoiseFloor), dataEnd,
                   cfg.pulseNs, params);
  const double pulseKm = cfg.pulseNs * 0.0001;  // 100 ns: about 10 m of fibre
  for (double km : {4.0, 10.0}) {
    SCOPED_TRACE(km);
    int near = 0;
    for (int k = 0; k < count; ++k)
      if (std::fabs(list[k].fDistance - km) <= pulseKm) ++near;
    EXPECT_EQ(near, 1);
  }
  for (int k = 0; k < count; ++k) {
    const double x = list[k].fDistance;
    EXPECT_TRUE(x < pulseKm || std::fabs(x - 4.0) <= pulseKm || std::fabs(x - 10.0) <= pulseKm) << x;
  }
}

}  // namespace
