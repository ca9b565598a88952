#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/cumulative_loss.h"
#include "analysis/engine_records.h"

namespace {

using Points = std::vector<AnalysisPoint>;

// y = level + slope * x at x = i * dx. With dx a power of two and slope
// -0.125 every sample and every fit sum is exact.
Points Line(int n, float dx, float level, float slope) {
  Points p(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    p[i].x = static_cast<float>(i) * dx;
    p[i].y = level + slope * p[i].x;
  }
  return p;
}

AnalysisEvent Event(int fitStart, int start, int end, int fitEnd, int index, float distance) {
  AnalysisEvent e{};
  e.nRegion[kRegionFitStart] = fitStart;
  e.nRegion[kRegionStart] = start;
  e.nRegion[kRegionEnd] = end;
  e.nRegion[kRegionFitEnd] = fitEnd;
  e.nEventIndex = index;
  e.fDistance = distance;
  // Values the pass must either overwrite or leave alone.
  e.fAttenuation = 9.0f;
  e.fLevel = 77.0f;
  e.fCumLoss = 55.0f;
  e.fLoss = 3.0f;
  return e;
}

void Evaluate(const Points& p, std::vector<AnalysisEvent>& ev, float wavelength) {
  EvaluateEvents(p.data(), static_cast<int>(p.size()), ev.data(), static_cast<int>(ev.size()), wavelength);
}

}  // namespace

TEST(EvaluateEvents, SingleEventGetsZeroLossesAndKeepsItsLevel) {
  const Points p = Line(50, 0.5f, -5.0f, -0.125f);
  std::vector<AnalysisEvent> ev = {Event(0, 0, 12, 20, 0, 0.0f)};
  Evaluate(p, ev, 1550.0f);
  EXPECT_EQ(ev[0].fCumLoss, 0.0f);
  EXPECT_EQ(ev[0].fLoss, 0.0f);
  EXPECT_EQ(ev[0].fLevel, 77.0f);
  EXPECT_EQ(ev[0].fAttenuation, 9.0f);
}

// Start section 12..20 (or 10..20) of y = -5 - 0.125 x, dx = 0.5 km; event 1
// 10 km behind it (too far for the launch fit) at 20 km, fitted over 30..40:
// level -7.5 dB.
TEST(EvaluateEvents, ReferenceFromTheStartSectionOrCarriedWithTheDefaultAttenuation) {
  const Points p = Line(100, 0.5f, -5.0f, -0.125f);
  struct Case {
    int e0;
    float wavelength;
    float reference;  // y[e0] + A x[e0] = -5.625 + 5 A when e0 <= 10
  } cases[] = {
      {12, 1550.0f, -5.0f},    {11, 1550.0f, -5.0f},    // fitted line at 0 km
      {10, 1550.0f, -4.525f},  {10, 13100.0f, -4.525f},  // A = 0.22
      {10, 1310.0f, -4.025f},  {10, 1310.05f, -4.025f},  // A = 0.32
      {10, 1309.85f, -4.525f},                           // 0.15 nm away
      {10, 1300.0f, -3.125f},                            // A = 0.5
      {10, 850.0f, 9.375f},                              // A = 3.0
  };
  for (const auto& k : cases) {
    std::vector<AnalysisEvent> ev = {Event(0, 0, k.e0, 20, 0, 0.0f), Event(30, 40, 45, 60, 40, 20.0f)};
    Evaluate(p, ev, k.wavelength);
    SCOPED_TRACE(::testing::Message() << "e0 " << k.e0 << " at " << k.wavelength);
    EXPECT_FLOAT_EQ(ev[0].fLevel, k.reference);
    EXPECT_EQ(ev[0].fCumLoss, 0.0f);
    EXPECT_EQ(ev[0].fLoss, 0.0f);
    EXPECT_EQ(ev[0].fAttenuation, 9.0f);  // no launch fit: attenuations stay
    EXPECT_EQ(ev[0].nRegion[kRegionFitEnd], 20);
    EXPECT_FLOAT_EQ(ev[1].fLevel, -7.5f);
    EXPECT_FLOAT_EQ(ev[1].fCumLoss, k.reference + 7.5f);
    EXPECT_EQ(ev[1].fAttenuation, 9.0f);
  }
}

TEST(EvaluateEvents, StartSectionSlopeMustLieAboveMinusTwiceTheDefaultAndNotRise) {
  // Two samples at 275 and 300 km: y 0 and y12 give the slope y12 / 25
  // exactly (-16 / 25 = -0.64 = -2 x 0.32). Implausible: carried 0 + A x 275.
  struct Case {
    float y12;
    float wavelength;
    float reference;
  } cases[] = {
      {-16.0f, 1310.0f, 88.0f},   // -0.64 at 1310 nm: not plausible
      {-16.0f, 1300.0f, 176.0f},  // -0.64 > -1.0 at 1300 nm: intercept (-16 + 368) / 2
      {0.0f, 1310.0f, 0.0f},      // 0.0 is plausible
      {16.0f, 1310.0f, 88.0f},    // rising: not plausible
  };
  for (const auto& k : cases) {
    Points p = Line(20, 25.0f, 0.0f, 0.0f);
    p[12].y = k.y12;
    std::vector<AnalysisEvent> ev = {Event(0, 0, 11, 12, 0, 0.0f), Event(14, 15, 16, 18, 15, 375.0f)};
    Evaluate(p, ev, k.wavelength);
    EXPECT_FLOAT_EQ(ev[0].fLevel, k.reference) << k.y12 << " at " << k.wavelength;
  }
}

// y = -5 - 0.125 x with dx = 1/128 km; start section 20..40; event 1 starts
// D samples behind sample 40, so d = D / 128 km.
TEST(EvaluateEvents, EventOneShortlyBehindTheStartSectionTakesTheLaunchFit) {
  const Points p = Line(800, 1.0f / 128, -5.0f, -0.125f);
  struct Case {
    int D;
    bool launchFit;  // 0.1 km < d < 5.0 km
    int movedB0;
  } cases[] = {
      {12, false, 40},   // 0.09375 km
      {13, true, 41},    // 0.1015625 km: 40 + (52 - 40) / 10, fit 20..53
      {639, true, 103},  // 4.9921875 km: 40 + (678 - 40) / 10, fit 103..678
      {640, false, 40},  // exactly 5.0 km
  };
  for (const auto& k : cases) {
    const int s1 = 40 + k.D;
    std::vector<AnalysisEvent> ev = {Event(0, 0, 20, 40, 0, 0.0f), Event(s1 - 1, s1, s1 + 2, s1 + 5, s1, p[s1].x)};
    ev[0].fAttenuation = 4.0f;
    Evaluate(p, ev, 1550.0f);
    SCOPED_TRACE(::testing::Message() << "D " << k.D);
    EXPECT_EQ(ev[0].nRegion[kRegionFitEnd], k.movedB0);
    EXPECT_EQ(ev[0].fLevel, -5.0f);
    EXPECT_EQ(ev[0].fCumLoss, 0.0f);
    EXPECT_EQ(ev[0].fLoss, 0.0f);
    if (k.launchFit) {
      EXPECT_EQ(ev[0].fAttenuation, 0.0f);
      EXPECT_EQ(ev[1].fAttenuation, 0.125f);
      EXPECT_EQ(ev[1].fCumLoss, 0.125f * p[s1].x);
      EXPECT_EQ(ev[1].fLevel, 77.0f);  // event 1 is not measured again
    } else {
      EXPECT_EQ(ev[0].fAttenuation, 4.0f);
      EXPECT_EQ(ev[1].fAttenuation, 9.0f);
      EXPECT_FLOAT_EQ(ev[1].fLevel, -5.0f - 0.125f * p[s1].x);
    }
  }
}

// Event 1 exactly 0.1 km (as a float) behind the start's fitted stretch
// takes the start section, as 5.0 km does: the bound is a float's 0.1, not
// the slightly smaller double.
TEST(EvaluateEvents, EventOneExactlyATenthOfAKmBehindUsesTheStartSection) {
  Points p = Line(1000, 1.0f / 8192, -5.0f, -0.125f);  // x[40] = 40 / 8192
  const int s1 = 859;
  p[s1].x = p[40].x + 0.1f;  // exact: both lie below 0.125
  p[s1].y = -5.0f - 0.125f * p[s1].x;
  ASSERT_EQ(p[s1].x - p[40].x, 0.1f);
  std::vector<AnalysisEvent> ev = {Event(0, 0, 20, 40, 0, 0.0f), Event(s1 - 1, s1, s1 + 2, s1 + 5, s1, p[s1].x)};
  ev[0].fAttenuation = 4.0f;
  Evaluate(p, ev, 1550.0f);
  EXPECT_EQ(ev[0].nRegion[kRegionFitEnd], 40);  // not moved towards event 1
  EXPECT_EQ(ev[0].fAttenuation, 4.0f);
  EXPECT_EQ(ev[1].fAttenuation, 9.0f);  // its own value, no launch fit
  EXPECT_FLOAT_EQ(ev[0].fLevel, -5.0f);
}

TEST(EvaluateEvents, LaunchFitRunsToEventOneOnlyWhenMoreThanFortySamplesRemain) {
  // Flat to sample 43, then -1 dB/km: y = 43/128 - x from sample 43 on.
  Points p = Line(200, 1.0f / 128, 0.0f, 0.0f);
  for (int i = 44; i < 200; ++i) p[i].y = -static_cast<float>(i - 43) / 128;
  // a1 = 85: b0 = 40 + 45/10 = 44 < 45, fit 44..85 lies on the slope alone
  // (taken even though -1 dB/km would not be plausible at 1550 nm).
  std::vector<AnalysisEvent> ev = {Event(0, 0, 20, 40, 0, 0.0f), Event(85, 95, 96, 99, 95, p[95].x)};
  Evaluate(p, ev, 1550.0f);
  EXPECT_EQ(ev[0].nRegion[kRegionFitEnd], 44);
  EXPECT_DOUBLE_EQ(ev[1].fAttenuation, 1.0);
  EXPECT_FLOAT_EQ(ev[0].fLevel, 43.0f / 128);
  // a1 = 84: b0 = 44 is not below 44, so the fit runs 20..95 across the bend.
  ev = {Event(0, 0, 20, 40, 0, 0.0f), Event(84, 95, 96, 99, 95, p[95].x)};
  Evaluate(p, ev, 1550.0f);
  EXPECT_EQ(ev[0].nRegion[kRegionFitEnd], 44);
  EXPECT_GT(ev[1].fAttenuation, 0.0f);
  EXPECT_LT(ev[1].fAttenuation, 1.0f);
}

TEST(EvaluateEvents, SingleSampleLaunchFitKeepsEventOnesAttenuation) {
  // d = 20/128 km, b0 moves to 41, not below 50 - 40: the fit would run over
  // e0..s1 = 60..60, a single sample. Event 1 keeps its attenuation and the
  // reference is the carried level at e0: y60 + 0.22 x60 = -5.05859375 +
  // 0.103125; event 1's fitted level before it is y60 itself.
  const Points p = Line(200, 1.0f / 128, -5.0f, -0.125f);
  std::vector<AnalysisEvent> ev = {Event(0, 0, 60, 40, 0, 0.0f), Event(50, 60, 62, 70, 60, p[60].x)};
  Evaluate(p, ev, 1550.0f);
  EXPECT_EQ(ev[1].fAttenuation, 9.0f);
  EXPECT_EQ(ev[0].nRegion[kRegionFitEnd], 40);
  EXPECT_FLOAT_EQ(ev[0].fLevel, -4.95546875f);
  EXPECT_FLOAT_EQ(ev[1].fLevel, -5.05859375f);
  EXPECT_NEAR(ev[1].fCumLoss, 0.103125f, 1e-6);
}

TEST(EvaluateEvents, LaterEventsFallBackToTheCarriedLevel) {
  // y = -5 - 0.125 x (dx = 0.5 km), rising by 0.5 dB/km from sample 150 on.
  Points p = Line(200, 0.5f, -5.0f, -0.125f);
  for (int i = 150; i < 200; ++i) p[i].y += 0.5f * (p[i].x - 75.0f);
  std::vector<AnalysisEvent> ev = {
      Event(0, 0, 12, 20, 0, 0.0f),         // reference -5
      Event(30, 40, 45, 60, 40, 20.0f),     // fitted: -7.5
      Event(100, 100, 102, 110, 100, 51.0f),  // empty stretch: y100 - 0.22 x 1 = -11.47
      Event(120, 110, 112, 115, 110, 55.5f),  // start before fit start: y110 - 0.22 x 0.5 = -11.985
      Event(152, 160, 162, 170, 160, 81.0f),  // rising stretch: y160 - 0.22 x 1 = -12.72
  };
  Evaluate(p, ev, 1550.0f);
  const float level[] = {-5.0f, -7.5f, -11.47f, -11.985f, -12.72f};
  for (int i = 1; i < 5; ++i) {
    EXPECT_FLOAT_EQ(ev[i].fLevel, level[i]) << i;
    EXPECT_NEAR(ev[i].fCumLoss, -5.0f - level[i], 2e-6) << i;
  }
}

TEST(EvaluateEvents, IndicesPastTheEndReadTheLastSample) {
  // 50 samples only. Event 1's stretch 45..60 is fitted over 45..49.
  const Points p = Line(50, 0.5f, -5.0f, -0.125f);
  std::vector<AnalysisEvent> ev = {Event(0, 0, 12, 20, 0, 0.0f), Event(45, 60, 70, 90, 70, 30.0f)};
  Evaluate(p, ev, 1550.0f);
  EXPECT_FLOAT_EQ(ev[1].fLevel, -8.75f);
  EXPECT_FLOAT_EQ(ev[1].fCumLoss, 3.75f);
  // Launch fit with event 1 2.5 km behind sample 20 and its index past the
  // end: cumulative loss 0.125 x x49.
  ev = {Event(0, 0, 12, 20, 0, 0.0f), Event(24, 25, 26, 30, 500, 12.5f)};
  Evaluate(p, ev, 1550.0f);
  EXPECT_EQ(ev[1].fAttenuation, 0.125f);
  EXPECT_EQ(ev[1].fCumLoss, 0.125f * 24.5f);
}
