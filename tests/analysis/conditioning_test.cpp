#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "analysis/conditioning.h"
#include "analysis/engine_records.h"

namespace {

using Points = std::vector<AnalysisPoint>;

// n samples at x = i * dx with the given levels (missing levels are 0).
Points Trace(int n, float dx, std::vector<float> levels = {}) {
  Points p(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    p[i].x = static_cast<float>(i) * dx;
    p[i].y = i < static_cast<int>(levels.size()) ? levels[i] : 0.0f;
  }
  return p;
}

// A straight line y = level + slope * x over n samples.
Points Line(int n, float dx, float level, float slope) {
  Points p = Trace(n, dx);
  for (auto& pt : p) pt.y = level + slope * pt.x;
  return p;
}

}  // namespace

// ---------------------------------------------------------------- constants

TEST(NoiseFloor, IsTakenOfTheSinglePrecisionConstant) {
  // The float 0.00197f is 0.0019700000993907...: 5 log10 of it - 35 is
  // -48.5276687596..., about 1.1e-7 dB above the decimal constant's value.
  EXPECT_NEAR(NoiseFloorConstant(), -48.5276687596, 1e-9);
  EXPECT_NE(NoiseFloorConstant(), 5.0 * std::log10(0.00197) - 35.0);
  EXPECT_EQ(g_dNoiseFloor, NoiseFloorConstant());
}

// ---------------------------------------------------------------- fits

TEST(FitLine, TwoPointsInEitherOrder) {
  const Points p = Trace(2, 2.0f, {1.0f, 5.0f});  // (0, 1) and (2, 5)
  LineFit f{};
  EXPECT_EQ(FitLine(p.data(), 2, 0, 1, f), 1);
  EXPECT_DOUBLE_EQ(f.dSlope, 2.0);
  EXPECT_DOUBLE_EQ(f.dIntercept, 1.0);
  LineFit g{};
  FitLine(p.data(), 2, 1, 0, g);
  EXPECT_DOUBLE_EQ(g.dSlope, 2.0);
  EXPECT_DOUBLE_EQ(g.dIntercept, 1.0);
}

TEST(FitLine, LeastSquaresOverThreePoints) {
  // x 0,1,2; y 0,1,4: Sx 3, Sy 5, Sxx 5, Sxy 9 -> slope (27-15)/(15-9) = 2,
  // intercept (5 - 6)/3.
  Points p = Trace(3, 1.0f, {0.0f, 1.0f, 4.0f});
  LineFit f{};
  FitLine(p.data(), 3, 0, 2, f);
  EXPECT_DOUBLE_EQ(f.dSlope, 2.0);
  EXPECT_DOUBLE_EQ(f.dIntercept, -1.0 / 3.0);
}

TEST(FitLine, OneSampleOrEqualXGivesNaN) {
  Points p = Trace(3, 1.0f, {0.0f, 1.0f, 4.0f});
  LineFit f{};
  FitLine(p.data(), 3, 1, 1, f);
  EXPECT_TRUE(std::isnan(f.dSlope));
  Points flat = Trace(3, 0.0f, {0.0f, 1.0f, 4.0f});
  FitLine(flat.data(), 3, 0, 2, f);
  EXPECT_TRUE(std::isnan(f.dSlope));
  // Every comparison with the NaN slope is false.
  EXPECT_FALSE(f.dSlope <= 0.0 || f.dSlope > 0.0);
}

TEST(FitLine, RangesPastTheEndsAreClamped) {
  Points p = Trace(3, 1.0f, {0.0f, 1.0f, 4.0f});
  LineFit f{};
  FitLine(p.data(), 3, 1, 99, f);  // as 1..2
  EXPECT_DOUBLE_EQ(f.dSlope, 3.0);
  EXPECT_DOUBLE_EQ(f.dIntercept, -2.0);
  FitLine(p.data(), 3, -5, 1, f);  // as 0..1
  EXPECT_DOUBLE_EQ(f.dSlope, 1.0);
  EXPECT_DOUBLE_EQ(f.dIntercept, 0.0);
}

TEST(FitLineValue, LineAtXOrTheSampleItselfWhenAEqualsB) {
  Points p = Trace(3, 1.0f, {1.0f, 3.0f, 5.0f});
  EXPECT_FLOAT_EQ(FitLineValue(p.data(), 3, 0, 2, 3.0f), 7.0f);
  // a = b: no fit at all, whatever x is asked for.
  EXPECT_EQ(FitLineValue(p.data(), 3, 1, 1, 100.0f), 3.0f);
}

TEST(FitLineMaxDeviation, SpreadIsTwiceTheLargestDeviationOverSix) {
  // Line 2x - 1/3 over y 0,1,4: deviations 1/3, 2/3, 1/3 -> spread 2 (2/3) / 6.
  Points p = Trace(3, 1.0f, {0.0f, 1.0f, 4.0f});
  float slope = 0, intercept = 0, spread = 0;
  int spare = 7;
  EXPECT_EQ(FitLineMaxDeviation(p.data(), 3, 0, 2, slope, intercept, spread, spare), 1);
  EXPECT_EQ(slope, 2.0f);
  EXPECT_EQ(intercept, static_cast<float>(-1.0 / 3.0));
  EXPECT_FLOAT_EQ(spread, 2.0f / 9.0f);
  EXPECT_EQ(spare, 0);
}

TEST(FitLineMaxDeviation, DegenerateFitKeepsTheStartValue) {
  // One sample: every deviation is NaN, no comparison succeeds, so the
  // largest deviation stays -10000.
  Points p = Trace(3, 1.0f, {0.0f, 1.0f, 4.0f});
  float slope = 0, intercept = 0, spread = 0;
  int spare = 0;
  FitLineMaxDeviation(p.data(), 3, 1, 1, slope, intercept, spread, spare);
  EXPECT_FLOAT_EQ(spread, -20000.0f / 6.0f);
}

TEST(MeanAbsDifference, SumsInSinglePrecision) {
  // 2^24 + 1 + 1 stays 2^24 in float; a double sum would give 2^24 + 2.
  Points p = Trace(3, 1.0f, {0.0f, 1.0f, 0.0f});
  Points q = Trace(3, 1.0f, {16777216.0f, 0.0f, 1.0f});
  EXPECT_EQ(MeanAbsDifference(p.data(), q.data(), 0, 2), 16777216.0f / 3.0f);
  EXPECT_EQ(MeanAbsDifference(p.data(), q.data(), 1, 2), 1.0f);
  EXPECT_EQ(MeanAbsDifference(p.data(), q.data(), 2, 1), 0.0f);
}

// ---------------------------------------------------------------- smoothing

TEST(SmoothTrace, TooFewSamplesOrNoneInsideTheMarginsChangeNothing) {
  Points p = Trace(42, 0.01f);
  for (int i = 0; i < 42; ++i) p[i].y = (i % 2 ? -1.5f : -3.25f) - 0.001f * i;
  const Points before = p;
  EXPECT_EQ(SmoothTrace(p.data(), 0, 3, 5, 42, 21), 0);
  // w = 21 over 0..41: a + w = 21 > b - w = 20, so no sample is averaged.
  EXPECT_EQ(SmoothTrace(p.data(), 0, 41, 5, 42, 21), 1);
  for (int i = 0; i < 42; ++i) EXPECT_EQ(p[i].y, before[i].y) << i;
}

TEST(SmoothTrace, FortyThreeSamplesAverageExactlyTheMiddleOne) {
  // Step from 0 to -2.125 dB at sample 21: the window 11..31 holds sample
  // 21 and ten samples of -2125000 micro-dB. Each pass averages the last
  // one's value of sample 21, truncating toward zero:
  //   -23375000 / 21 -> -1113095, -22363095 / 21 -> -1064909,
  //   -22314909 / 21 -> -1062614, -22312614 / 21 -> -1062505,
  //   -22312505 / 21 -> -1062500.
  // No other sample moves.
  Points p = Trace(43, 0.01f);
  for (int i = 21; i < 43; ++i) p[i].y = -2.125f;
  const Points before = p;
  Points once = p;
  SmoothTrace(once.data(), 0, 42, 1, 43, 21);
  EXPECT_FLOAT_EQ(once[21].y, -1.113095f);
  SmoothTrace(p.data(), 0, 42, 5, 43, 21);
  EXPECT_FLOAT_EQ(p[21].y, -1.0625f);
  for (int i = 0; i < 43; ++i) {
    if (i != 21) {
      EXPECT_EQ(p[i].y, before[i].y) << i;
    }
  }
}

TEST(SmoothTrace, PassesAverageThePreviousPassTruncatingTowardZero) {
  // w = 3 over 0..9 averages samples 3..6. Step 0 -> -3 at sample 5.
  // Pass 1: s4 = -1e6, s5 = -2e6 (micro-dB). Pass 2: s3 = -1e6/3 -> -333333,
  // s4 = -1e6, s5 = -2e6, s6 = -8e6/3 -> -2666666 (toward zero, not down).
  Points p = Trace(10, 0.01f);
  for (int i = 5; i < 10; ++i) p[i].y = -3.0f;
  Points one = p;
  SmoothTrace(one.data(), 0, 9, 1, 10, 3);
  const float afterOne[10] = {0, 0, 0, 0, -1, -2, -3, -3, -3, -3};
  for (int i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(one[i].y, afterOne[i]) << i;

  SmoothTrace(p.data(), 0, 9, 2, 10, 3);
  const float afterTwo[10] = {0, 0, 0, -0.333333f, -1, -2, -2.666666f, -3, -3, -3};
  for (int i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(p[i].y, afterTwo[i]) << i;
}

namespace {

// Two candidate records around a gap: record 0 ends at e, record 1 starts at s.
std::vector<EventCandidate> Gap(int e, int s) {
  std::vector<EventCandidate> c(2);
  c[0].nEnd = e;
  c[1].nStart = s;
  return c;
}

// A ramp y = -x (x = i km) with a 5 dB spike at sample 8.
Points RampWithSpike(int n) {
  Points p = Trace(n, 1.0f);
  for (auto& pt : p) pt.y = -pt.x;
  p[8].y += 5.0f;
  return p;
}

}  // namespace

TEST(SmoothSections, FiveSmoothableSamplesAreAveragedAndDifferentiated) {
  // e = 2, s = 13: first = e + 2 + 2 = 6, last = s - 3 = 10: five samples,
  // each window (within 4..12) holds the spike, so y = -i + 1 there.
  Points p = RampWithSpike(30);
  std::vector<DerivativeRecord> d(30);
  d[5].nIndex = d[10].nIndex = -7;
  auto c = Gap(2, 13);
  EXPECT_EQ(SmoothSections(p.data(), 0, 29, d.data(), 1, c.data(), 2, 30), 1);
  for (int i = 0; i < 30; ++i) {
    const float want = (i >= 6 && i <= 10) ? -static_cast<float>(i) + 1.0f : -static_cast<float>(i);
    EXPECT_FLOAT_EQ(p[i].y, want) << i;
  }
  for (int i = 6; i < 10; ++i) {
    EXPECT_EQ(d[i].nIndex, i);
    EXPECT_DOUBLE_EQ(d[i].dSlope, -1.0);
  }
  // lo <= i < hi: neither the sample before the stretch nor its last one.
  EXPECT_EQ(d[5].nIndex, -7);
  EXPECT_EQ(d[10].nIndex, -7);
}

TEST(SmoothSections, SecondPassAveragesTheFirst) {
  // The bump of 1 over 6..10 after pass 1 averages to .6 .8 1 .8 .6.
  Points p = RampWithSpike(30);
  auto c = Gap(2, 13);
  SmoothSections(p.data(), 0, 29, nullptr, 2, c.data(), 2, 30);
  const float bump[5] = {0.6f, 0.8f, 1.0f, 0.8f, 0.6f};
  for (int i = 6; i <= 10; ++i) EXPECT_FLOAT_EQ(p[i].y, -static_cast<float>(i) + bump[i - 6]) << i;
  EXPECT_EQ(p[5].y, -5.0f);
  EXPECT_EQ(p[11].y, -11.0f);
}

TEST(SmoothSections, GapsOfFourSamplesOrTooShortRangesAreLeftAlone) {
  const Points before = RampWithSpike(30);
  std::vector<DerivativeRecord> d(30);
  struct Case {
    int a, b, e, s, result;
  } cases[] = {
      {0, 29, 2, 12, 1},   // first 6, last 9: four samples
      {0, 5, 2, 13, 0},    // b - a + 1 = 6 < 7
      {0, 6, 2, 13, 1},    // seven samples, but last = b = 6 = first
      {12, 29, 2, 13, 1},  // s - 2 < a
      {0, 26, 25, 40, 1},  // e + 2 > b
  };
  for (const auto& k : cases) {
    Points p = before;
    auto c = Gap(k.e, k.s);
    EXPECT_EQ(SmoothSections(p.data(), k.a, k.b, d.data(), 1, c.data(), 2, 30), k.result) << k.a << ".." << k.b;
    for (int i = 0; i < 30; ++i) EXPECT_EQ(p[i].y, before[i].y) << i;
  }
  for (const auto& r : d) EXPECT_EQ(r.nIndex, 0);
}

TEST(SmoothSections, FirstSampleRespectsTheRangeStart) {
  // a = 5 lies behind e + 2 = 4: first = max(5, 4) + 2 = 7, last = 14 - 3,
  // so sample 6 keeps its level; 7..10 see the spike, 11 does not.
  Points p = RampWithSpike(30);
  auto c = Gap(2, 14);
  SmoothSections(p.data(), 5, 29, nullptr, 1, c.data(), 2, 30);
  EXPECT_EQ(p[6].y, -6.0f);
  for (int i = 7; i <= 10; ++i) EXPECT_FLOAT_EQ(p[i].y, -static_cast<float>(i) + 1.0f) << i;
  EXPECT_FLOAT_EQ(p[11].y, -11.0f);
}

TEST(SmoothSections, WindowNeverReadsPastTheLastSample) {
  // A closing record beyond the data (s = 25 > n) would put the last
  // smoothed sample at b = 19 with a window up to 21; it stops at n - 3.
  Points p = Trace(20, 1.0f);
  for (auto& pt : p) pt.y = -pt.x;
  p[19].y = 10.0f;
  auto c = Gap(2, 25);
  SmoothSections(p.data(), 0, 19, nullptr, 1, c.data(), 2, 20);
  EXPECT_FLOAT_EQ(p[17].y, (-15.0f - 16.0f - 17.0f - 18.0f + 10.0f) / 5.0f);
  EXPECT_EQ(p[18].y, -18.0f);
  EXPECT_EQ(p[19].y, 10.0f);
}

// ---------------------------------------------------------------- data end

namespace {

constexpr double kNoise = -50.0;  // threshold T = -49.8
constexpr float kAbove = -10.0f;
constexpr float kBelow = -60.0f;

Points Dips(int n, std::initializer_list<int> dips) {
  Points p = Trace(n, 0.5f);
  for (auto& pt : p) pt.y = kAbove;
  for (int i : dips) p[i].y = kBelow;
  return p;
}

int DataEnd(const Points& p, float range = 100.0f) {
  AnalysisParams params{};
  params.fRange = range;
  int end = -1;
  const float x = FindDataEnd(p.data(), static_cast<int>(p.size()), end, kNoise, params);
  EXPECT_EQ(x, p[end].x);
  return end;
}

}  // namespace

TEST(FindDataEnd, MoreThanThreeDipsInTheNextHundredSamples) {
  // Dip at 150; counting starts at 151 (the next sample above T) and covers
  // 151..250.
  EXPECT_EQ(DataEnd(Dips(400, {150, 160, 170, 180})), 399);
  EXPECT_EQ(DataEnd(Dips(400, {150, 160, 170, 180, 190})), 151);
  EXPECT_EQ(DataEnd(Dips(400, {150, 160, 170, 180, 250})), 151);
  EXPECT_EQ(DataEnd(Dips(400, {150, 160, 170, 180, 251})), 399);
}

TEST(FindDataEnd, DipsBeforeSampleHundredAreNotLookedAt) {
  EXPECT_EQ(DataEnd(Dips(400, {10, 20, 30, 40, 50, 60})), 399);
}

TEST(FindDataEnd, LongestRangesCountRightBehindTheFirstDip) {
  // Five samples in a row below T at 150..154: counted from 151 they are
  // four; skipping to the next sample above T first leaves none.
  const Points p = Dips(400, {150, 151, 152, 153, 154});
  struct Case {
    float range;
    int end;
  } cases[] = {{160.0f, 151}, {240.0f, 151}, {159.95f, 151}, {159.85f, 399}, {100.0f, 399}, {200.0f, 399}};
  for (const auto& k : cases) EXPECT_EQ(DataEnd(p, k.range), k.end) << k.range;
}

TEST(FindDataEnd, ShortTracesEndAtTheirLastSample) {
  Points noise = Trace(100, 0.5f);
  for (auto& pt : noise) pt.y = kBelow;
  EXPECT_EQ(DataEnd(noise), 99);
  EXPECT_EQ(DataEnd(Dips(1, {})), 0);
}

// ---------------------------------------------------------------- fibre line

namespace {

struct Hough {
  float slope = 0, level = 0;
};

Hough Single(const Points& p, int a, int b) {
  Hough h;
  EXPECT_EQ(HoughFiberLine(p.data(), a, b, h.slope, h.level), 1);
  return h;
}

Hough Multi(const Points& p, int a, int b, float wavelength) {
  const AnalysisParams saved = g_analysisParams;
  g_analysisParams.fWavelength = wavelength;
  Hough h;
  EXPECT_EQ(HoughFiberLineMultimode(p.data(), a, b, h.slope, h.level), 1);
  g_analysisParams = saved;
  return h;
}

long TotalVotes() {
  long sum = 0;
  for (const auto& row : g_houghVotes) sum = std::accumulate(row, row + kHoughColumns, sum);
  return sum;
}

}  // namespace

TEST(HoughFiberLine, NoVoteGivesCellZeroAndShowsTheOffset515) {
  const Points p = Trace(10, 0.1f);
  Hough h = Single(p, 3, 3);
  EXPECT_EQ(h.slope, -1.0f);
  EXPECT_EQ(h.level, -51.5f);  // (0 - 515) / 10
  h = Multi(p, 3, 3, 850.0f);
  EXPECT_EQ(h.slope, -5.0f);
  EXPECT_EQ(h.level, -51.5f);
}

TEST(HoughFiberLine, FlatLineWinsRow200AndLevelTruncatesTowardZero) {
  // 200 samples over 19.9 km: every steeper slope spreads its votes over
  // several columns. The last slope value (just below 0) lands on row 200;
  // c = -20.05 -> column trunc(-200.5) + 515 = 315 -> -20.0 dB.
  const Points p = Line(200, 0.1f, -20.05f, 0.0f);
  const Hough h = Single(p, 0, 199);
  EXPECT_EQ(h.slope, 0.0f);
  EXPECT_EQ(h.level, -20.0f);
}

TEST(HoughFiberLine, SlopeOfMinusOneCannotWin) {
  // The exact slope lands on row 0, which never counts; the next slope,
  // -0.99, spreads the line over three columns with about 100 votes in the
  // middle one: c = -10.05 - 0.01 x -> 10c from -100.5 to -102.5.
  const Points half = Line(200, 0.1f, -10.05f, -0.5f);
  EXPECT_EQ(Single(half, 0, 199).slope, -0.5f);
  const Points steep = Line(200, 0.1f, -10.05f, -1.0f);
  const Hough h = Single(steep, 0, 199);
  EXPECT_EQ(h.slope, -0.99f);
  EXPECT_FLOAT_EQ(h.level, -10.1f);
}

TEST(HoughFiberLine, VotingSamplesFollowTheStepAndRestartEachQuarter) {
  // All samples at x = 0 and -10 dB: each votes once per slope on column 415,
  // 100 counted slopes of the 101 (row 0 never counts); every row ties and the
  // first, row 2 (-0.99), wins.
  struct Case {
    int b;
    long samples;
  } cases[] = {
      {4, 4},         // step 1: 1 + 1 + 1 + 1 (quarters of 4 are 0,1,2,3)
      {5000, 5000},   // step 1
      {5001, 2501},   // step 2: 625 x 3 + 626 (3750..5000)
      {10000, 5000},  // step 2: 1250 x 4
      {10001, 2501},  // step 4: 625 x 3 + 626
      {15000, 3752},  // step 4 restarting at 3750, 7500, 11250: 938 x 4
      {15001, 2501},  // step 6: 625 x 3 + 626
  };
  Points p(15002, AnalysisPoint{0.0f, -10.0f});
  for (const auto& k : cases) {
    const Hough h = Single(p, 0, k.b);
    EXPECT_EQ(TotalVotes(), 100 * k.samples) << k.b;
    EXPECT_EQ(h.slope, -0.99f);
    EXPECT_EQ(h.level, -10.0f);
  }
}

TEST(HoughFiberLineMultimode, SlopeCountsAndRangesByWavelength) {
  // x = 0: every slope value votes on one column; all rows lie inside.
  const Points p(5, AnalysisPoint{0.0f, -10.0f});
  struct Case {
    float wavelength;
    long votesPerSample;
    float firstSlope;
  } cases[] = {
      {1300.0f, 110, -1.5f}, {1300.05f, 110, -1.5f}, {850.0f, 151, -3.5f}, {1310.0f, 151, -3.5f}, {1299.85f, 151, -3.5f},
  };
  for (const auto& k : cases) {
    const Hough h = Multi(p, 0, 4, k.wavelength);
    EXPECT_EQ(TotalVotes(), 4 * k.votesPerSample) << k.wavelength;
    EXPECT_EQ(h.slope, k.firstSlope) << k.wavelength;  // every row ties
    EXPECT_EQ(h.level, -10.0f);
  }
}

TEST(HoughFiberLineMultimode, ExactLinesAndTheDriftOfTheDoubleStep) {
  // 850 nm: -3.5 + 100 x 0.01 stays on row 250.
  EXPECT_EQ(Multi(Line(200, 0.1f, -10.05f, -2.5f), 0, 199, 850.0f).slope, -2.5f);
  // 1300 nm: from -1.33 on, the summed step lies a hair above the decimal
  // value, so 100 m truncates one row up: a -0.80 line is found as -0.79.
  const Hough h = Multi(Line(200, 0.1f, -10.05f, -0.8f), 0, 199, 1300.0f);
  EXPECT_EQ(h.slope, -0.79f);
}
