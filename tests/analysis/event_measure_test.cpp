#include "analysis/event_measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/engine_records.h"

namespace {

using Points = std::vector<AnalysisPoint>;

AnalysisEvent Event(int type, int a, int s, int e, int b) {
  AnalysisEvent ev{};
  ev.nType = type;
  ev.nRegion[kRegionFitStart] = a;
  ev.nRegion[kRegionStart] = s;
  ev.nRegion[kRegionEnd] = e;
  ev.nRegion[kRegionFitEnd] = b;
  ev.nEventIndex = s;
  ev.nStartIndex = s;
  ev.nEndIndex = e;
  return ev;
}

int Size(const auto& v) { return static_cast<int>(v.size()); }

// Keeps the noise constant of a test from leaking into the next one.
class NoiseFloorGuard {
 public:
  explicit NoiseFloorGuard(double value) : saved_(g_dNoiseFloor) { g_dNoiseFloor = value; }
  ~NoiseFloorGuard() { g_dNoiseFloor = saved_; }

 private:
  double saved_;
};

// ---------------------------------------------------------------------------
// Reflectance correction table

constexpr int kPulses[] = {5, 10, 12, 30, 100, 275, 300, 1000, 50};  // 50 = any other pulse

// Rows 0.3/1.3/2.5, 5, 10, 20, 40, 80, then 120 and unlisted ranges.
constexpr float k1310[7][9] = {
    {6.92f, 4.22f, 3.22f, -0.02f, -0.25f, -0.27f, -0.27f, -0.27f, -0.27f},
    {6.8f, 4.3f, 2.8f, 2.8f, -0.44f, 0.0f, 0.0f, 0.0f, 0.0f},
    {0.0f, 0.0f, 0.0f, 2.93f, 2.93f, 0.0f, 0.0f, 0.0f, 0.0f},
    {0.0f, 0.0f, 0.0f, 7.66f, 3.1f, 1.0f, 1.0f, 0.0f, 0.0f},
    {0.0f, 0.0f, 0.0f, 8.0f, 3.5f, 1.4f, 1.4f, 0.0f, 0.0f},
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 4.39f, 4.39f, 0.8f, 0.0f},
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};
constexpr float kOther[7][9] = {
    {7.5f, 3.7f, 3.7f, -0.84f, -1.2f, -1.2f, -1.2f, -1.2f, -1.2f},
    {7.5f, 3.7f, 8.64f, 1.4f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {0.0f, 0.0f, 0.0f, 1.0f, 1.7f, -0.4f, -0.4f, 0.0f, 0.0f},
    {0.0f, 0.0f, 0.0f, 6.4f, 1.7f, -0.6f, -0.6f, 0.0f, 0.0f},
    {0.0f, 0.0f, 0.0f, 6.4f, 1.7f, -0.6f, -0.6f, 0.0f, 0.0f},
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 3.65f, 3.65f, 0.0f, 0.0f},
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};
// Ranges that must select each row: the shared first row by all three keys,
// near-misses within 0.1 km, and 120 km and an unlisted range in the last.
const std::vector<std::vector<float>> kRowRanges = {
    {0.3f, 1.3f, 2.5f, 0.25f}, {5.0f, 5.05f}, {10.0f}, {20.0f, 19.95f}, {40.0f}, {80.0f}, {120.0f, 60.0f, 19.85f},
};

TEST(ReflectanceCorrection, EveryCellOfThe1310AndOtherTables) {
  for (int wavelength : {1310, 1550, 1625, 0}) {
    const auto& table = wavelength == 1310 ? k1310 : kOther;
    for (size_t row = 0; row < kRowRanges.size(); ++row) {
      for (float range : kRowRanges[row]) {
        for (int col = 0; col < 9; ++col) {
          EXPECT_EQ(ReflectanceCorrection(wavelength, kPulses[col], range), table[row][col])
              << wavelength << " nm, " << range << " km, " << kPulses[col] << " ns";
        }
      }
    }
  }
}

TEST(ReflectanceCorrection, MultimodeWavelengthsIgnoreTheRange) {
  const float k850[9] = {-1.2f, -1.2f, 3.7f, -0.84f, -1.2f, -1.2f, -1.2f, -1.2f, -1.2f};
  const float k1300[9] = {0.0f, 0.0f, 3.4f, -1.2f, -1.2f, -1.4f, 0.0f, -1.0f, 0.0f};
  for (float range : {0.3f, 5.0f, 20.0f, 120.0f, 33.0f}) {
    for (int col = 0; col < 9; ++col) {
      EXPECT_EQ(ReflectanceCorrection(850, kPulses[col], range), k850[col]) << range << " km " << kPulses[col];
      EXPECT_EQ(ReflectanceCorrection(1300, kPulses[col], range), k1300[col]) << range << " km " << kPulses[col];
    }
  }
  // Neighbouring whole wavelengths fall into "other".
  EXPECT_EQ(ReflectanceCorrection(1311, 30, 20.0f), 6.4f);
  EXPECT_EQ(ReflectanceCorrection(851, 12, 20.0f), 0.0f);
}

// ---------------------------------------------------------------------------
// Event loss

// A fibre of 100 samples 1.25 km apart (so slopes of -0.1, -0.3 and -0.5
// dB/km are whole multiples of 1/8 dB per sample) with a 1.0 dB step over
// samples s..e = 40..44. The stretch before falls by `before` dB/km, the one
// behind by `after`.
Points SteppedFibre(float before, float after, float step = 1.0f) {
  Points p(100);
  const int s = 40, e = 44;
  for (int i = 0; i < 100; ++i) {
    p[i].x = 1.25f * static_cast<float>(i);
    if (i <= s) {
      p[i].y = -10.0f + before * 1.25f * static_cast<float>(i - s);
    } else if (i >= e) {
      p[i].y = -10.0f - step + after * 1.25f * static_cast<float>(i - e);
    } else {
      p[i].y = -10.0f - step * static_cast<float>(i - s) / static_cast<float>(e - s);
    }
  }
  return p;
}

struct LossCase {
  const char* name;
  int beforeSpan;  // s - a
  int afterSpan;   // b - e
  float before;    // fitted slope before the event, dB/km
  float after;
  bool fitBefore;  // whether the level before comes from the fit
  bool fitAfter;
};

// The fibre slope handed to the pass is 0 on a multimode wavelength, so a
// carried level is the edge sample itself and a fitted one differs from it
// by slope x 2.5 km (half the event).
TEST(ComputeEventLoss, FitsOnlyLongStretchesWithAPlausibleSlope) {
  const LossCase cases[] = {
      {"29 samples before: carried", 29, 10, -0.3f, -0.3f, false, false},
      {"30 samples before: fitted", 30, 10, -0.3f, -0.3f, true, false},
      {"slope exactly -0.5: carried", 30, 10, -0.5f, -0.3f, false, false},
      {"slope exactly -0.1: carried", 30, 10, -0.1f, -0.3f, false, false},
      {"29 samples after: carried", 10, 29, -0.3f, -0.3f, false, false},
      {"30 samples after: fitted", 10, 30, -0.3f, -0.3f, false, true},
      {"after, slope -0.5: carried", 10, 30, -0.3f, -0.5f, false, false},
      {"after, slope -0.1: carried", 10, 30, -0.3f, -0.1f, false, false},
  };
  for (const LossCase& c : cases) {
    const Points p = SteppedFibre(c.before, c.after);
    std::vector<AnalysisEvent> ev = {Event(kAnalysisStart, 0, 0, 5, 10),
                                     Event(kAnalysisNonReflective, 40 - c.beforeSpan, 40, 44, 44 + c.afterSpan)};
    ev[0].fLoss = 7.0f;
    ComputeEventLoss(p.data(), Size(p), ev.data(), Size(ev), 0.0f, 1300.0);
    const float l1 = c.fitBefore ? -10.0f + c.before * 2.5f : -10.0f;
    const float l2 = c.fitAfter ? -11.0f - c.after * 2.5f : -11.0f;
    EXPECT_NEAR(ev[1].fLoss, l1 - l2, 1e-5) << c.name;
    EXPECT_EQ(ev[0].fLoss, 7.0f) << "the start event is never measured";
  }
}

// Short stretches on both sides: the levels are the edge samples carried to
// the middle with the fibre slope, 2.5 km each way.
TEST(ComputeEventLoss, SingleModeSlopeSteeperThan0Point8IsTakenAsFlat) {
  struct {
    float slope;
    double wavelength;
    float loss;
  } const cases[] = {
      {-0.81f, 1550.0, 1.0f},          // single-mode and too steep: flat
      {-0.81f, 1383.05, 1.0f},         // within 0.1 nm of a single-mode wavelength
      {-0.80f, 1550.0, 1.0f - 4.0f},   // the slope itself at the boundary
      {-0.81f, 1310.9, 1.0f - 4.05f},  // 0.9 nm off 1310: not single-mode
      {-0.81f, 1300.0, 1.0f - 4.05f},  // multimode keeps any slope
  };
  const Points p = SteppedFibre(-0.3f, -0.3f);
  for (const auto& c : cases) {
    std::vector<AnalysisEvent> ev = {Event(kAnalysisStart, 0, 0, 5, 10), Event(kAnalysisNonReflective, 30, 40, 44, 54)};
    ComputeEventLoss(p.data(), Size(p), ev.data(), Size(ev), c.slope, c.wavelength);
    EXPECT_NEAR(ev[1].fLoss, c.loss, 1e-5) << c.slope << " dB/km at " << c.wavelength << " nm";
  }
}

TEST(ComputeEventLoss, APositiveLossOnlyRisesAndOthersAreAlwaysReplaced) {
  struct {
    float stored;
    float step;
    float expected;
  } const cases[] = {
      {0.3f, 0.2f, 0.3f},    {0.3f, 0.4f, 0.4f},   {-0.5f, 0.2f, 0.2f},
      {-0.1f, -0.3f, -0.3f}, {0.0f, -0.3f, -0.3f}, {0.3f, -0.3f, 0.3f},
  };
  for (const auto& c : cases) {
    const Points p = SteppedFibre(-0.3f, -0.3f, c.step);
    std::vector<AnalysisEvent> ev = {Event(kAnalysisStart, 0, 0, 5, 10), Event(kAnalysisNonReflective, 30, 40, 44, 54)};
    ev[1].fLoss = c.stored;
    ComputeEventLoss(p.data(), Size(p), ev.data(), Size(ev), 0.0f, 1300.0);
    EXPECT_NEAR(ev[1].fLoss, c.expected, 1e-5) << "stored " << c.stored << ", new " << c.step;
  }
}

TEST(ComputeEventLoss, RegionsOutsideTheArrayAreReadAtItsEnds) {
  const Points p = SteppedFibre(-0.3f, -0.3f);
  std::vector<AnalysisEvent> ev = {Event(kAnalysisStart, 0, 0, 5, 10), Event(kAnalysisNonReflective, -50, 40, 44, 500)};
  ComputeEventLoss(p.data(), Size(p), ev.data(), Size(ev), 0.0f, 1300.0);
  // Both stretches are long and straight once clamped: both are fitted.
  EXPECT_NEAR(ev[1].fLoss, (-10.0f - 0.75f) - (-11.0f + 0.75f), 1e-4);
}

// ---------------------------------------------------------------------------
// Reflectance

AnalysisParams Params(float wavelength, int pulse, float range, float backscatter) {
  AnalysisParams params{};
  params.fWavelength = wavelength;
  params.nPulseWidth = pulse;
  params.fRange = range;
  params.fBackscatter = backscatter;
  return params;
}

double Reflectance(double height, const AnalysisParams& params, float corr) {
  return 10.0 * std::log10(std::pow(10.0, 2.0 * height / 10.0) - 1.0) -
         (params.fBackscatter - 10.0 * std::log10(params.nPulseWidth)) + corr;
}

// Raw trace: level -20 dB with 0.0625 km spacing; a reflection at 60..70.
Points FlatWithPeak(float height, int peakAt = 64) {
  Points p(120);
  for (int i = 0; i < 120; ++i) {
    p[i].x = 0.0625f * static_cast<float>(i);
    p[i].y = -20.0f;
  }
  p[peakAt].y = -20.0f + height;
  return p;
}

TEST(ComputeReflectance, HeightAbovePrecedingLevelWithTheCorrection) {
  const AnalysisParams params = Params(1550.0f, 100, 20.0f, 50.0f);
  const Points p = FlatWithPeak(4.0f);
  std::vector<AnalysisEvent> ev = {Event(kAnalysisStart, 0, 0, 5, 10), Event(kAnalysisReflective, 50, 60, 70, 90),
                                   Event(kAnalysisNonReflective, 80, 90, 95, 110)};
  ev[0].fLevel = -22.0f;  // launch level: the start's peak is 2 dB above it
  ev[2].fReflectance = 1.5f;
  ComputeReflectance(p.data(), Size(p), ev.data(), Size(ev), params);
  EXPECT_NEAR(ev[0].fReflectance, Reflectance(2.0, params, 1.7f), 1e-4);
  EXPECT_NEAR(ev[1].fReflectance, Reflectance(4.0, params, 1.7f), 1e-4);
  EXPECT_EQ(ev[2].fReflectance, 1.5f) << "non-reflective events keep theirs";
}

TEST(ComputeReflectance, PeakOnTheBaseGivesMinus70) {
  const AnalysisParams params = Params(1550.0f, 100, 20.0f, 50.0f);
  for (float h : {0.0f, 0.0009765625f, -0.0009765625f}) {
    const Points p = FlatWithPeak(h);
    std::vector<AnalysisEvent> ev = {Event(kAnalysisStart, 0, 0, 5, 10), Event(kAnalysisReflective, 50, 60, 70, 90)};
    ev[0].fLevel = -20.0f;
    ComputeReflectance(p.data(), Size(p), ev.data(), Size(ev), params);
    EXPECT_EQ(ev[1].fReflectance, -70.0f) << h;
    EXPECT_EQ(ev[0].fReflectance, -70.0f) << h;
  }
  const Points p = FlatWithPeak(0.002f);
  std::vector<AnalysisEvent> ev = {Event(kAnalysisStart, 0, 0, 5, 10), Event(kAnalysisReflective, 50, 60, 70, 90)};
  ComputeReflectance(p.data(), Size(p), ev.data(), Size(ev), params);
  EXPECT_NE(ev[1].fReflectance, -70.0f);
}

TEST(ComputeReflectance, ZeroPulseWidthGivesTheNoValueReflectance) {
  for (int pulse : {0, -5}) {
    const Points p = FlatWithPeak(4.0f);
    std::vector<AnalysisEvent> ev = {Event(kAnalysisStart, 0, 0, 5, 10), Event(kAnalysisReflective, 50, 60, 70, 90)};
    ComputeReflectance(p.data(), Size(p), ev.data(), Size(ev), Params(1550.0f, pulse, 20.0f, 50.0f));
    EXPECT_EQ(ev[1].fReflectance, kNoReflectance) << pulse;
    EXPECT_TRUE(std::isfinite(ev[0].fReflectance));
  }
}

// The fibre in front of the reflection falls at 1 dB/km (1/16 dB per sample).
// With more than 10 samples between the previous event's end and the event
// index, the base is that line extended to the peak; the tie at 64 and 66
// keeps the first peak.
TEST(ComputeReflectance, BaseFromTheFittedLineAtTheFirstHighestSample) {
  const AnalysisParams params = Params(1550.0f, 100, 20.0f, 50.0f);
  Points p(120);
  for (int i = 0; i < 120; ++i) {
    p[i].x = 0.0625f * static_cast<float>(i);
    p[i].y = -20.0f - p[i].x;
  }
  p[64].y = -12.0f;
  p[66].y = -12.0f;
  struct {
    int prevEnd;
    double base;  // level the height is measured from
  } const cases[] = {
      {49, -20.0 - 60 * 0.0625},  // 60 - 50 = 10 samples: the level at the event index
      {48, -20.0 - 64 * 0.0625},  // 11 samples: the line at the (first) peak
  };
  for (const auto& c : cases) {
    std::vector<AnalysisEvent> ev = {Event(kAnalysisStart, 0, 0, c.prevEnd, 10),
                                     Event(kAnalysisReflective, 50, 60, 70, 90)};
    ComputeReflectance(p.data(), Size(p), ev.data(), Size(ev), params);
    EXPECT_NEAR(ev[1].fReflectance, Reflectance(-12.0 - c.base, params, 1.7f), 1e-3) << c.prevEnd;
  }
}

// 1310.9 nm takes the 1310 column (7.66 dB at 20 km and 30 ns), not the
// "other" one (6.4 dB).
TEST(ComputeReflectance, WavelengthIsTruncatedForTheTable) {
  const Points p = FlatWithPeak(4.0f);
  const float corrections[] = {7.66f, 6.4f};
  const float wavelengths[] = {1310.9f, 1309.9f};
  for (int k = 0; k < 2; ++k) {
    const AnalysisParams params = Params(wavelengths[k], 30, 20.0f, 50.0f);
    std::vector<AnalysisEvent> ev = {Event(kAnalysisStart, 0, 0, 5, 10), Event(kAnalysisReflective, 50, 60, 70, 90)};
    ComputeReflectance(p.data(), Size(p), ev.data(), Size(ev), params);
    EXPECT_NEAR(ev[1].fReflectance, Reflectance(4.0, params, corrections[k]), 1e-4) << wavelengths[k];
  }
}

// ---------------------------------------------------------------------------
// Position refinements

// Raw trace, 0.0625 km spacing, falling 0.25 dB/km; from sample 25 on it
// departs from the line by `perSample` dB per sample (negative: below it).
// The level at sample 20 is `aboveNoise` over the noise constant.
Points Departing(float perSample, double aboveNoise) {
  Points p(120);
  for (int i = 0; i < 120; ++i) {
    p[i].x = 0.0625f * static_cast<float>(i);
    double y = g_dNoiseFloor + aboveNoise - 0.25 * 0.0625 * (i - 20);
    if (i > 25) y += perSample * (i - 25);
    p[i].y = static_cast<float>(y);
  }
  return p;
}

TEST(RefineShortFiberPositions, MovesToTheLastSampleWithinTheToleranceOfTheLine) {
  NoiseFloorGuard noise(-48.5);
  struct {
    double aboveNoise;
    int pulse;
    int expected;  // last j with 0.03 (j - 25) < tolerance
  } const cases[] = {
      {16.0, 100, 26},   // cap 0.04
      {13.0, 100, 28},   // cap 0.1
      {11.0, 100, 31},   // cap 0.2
      {9.0, 100, 41},    // cap 0.5
      {11.0, 2000, 28},  // cap 0.2 over two pulse microseconds: 0.1
      {11.0, 999, 31},   // below a microsecond counts as one
  };
  for (const auto& c : cases) {
    const Points p = Departing(-0.03f, c.aboveNoise);
    std::vector<AnalysisEvent> ev = {Event(kAnalysisNonReflective, 0, 20, 80, 110)};  // mid = 50
    ev[0].fLoss = 2.4f;
    ev[0].nEventIndex = 45;  // a loss of 1 dB or more moves back too
    ev[0].fDistance = 99.0f;
    AnalysisParams params{};
    params.nPulseWidth = c.pulse;
    RefineShortFiberPositions(ev.data(), Size(ev), p.data(), Size(p), -0.25f, params);
    EXPECT_EQ(ev[0].nEventIndex, c.expected) << c.aboveNoise << " dB, " << c.pulse << " ns";
    EXPECT_EQ(ev[0].fDistance, p[c.expected].x);
  }
}

TEST(RefineShortFiberPositions, SmallLossesAndEventsBehindTheCandidate) {
  NoiseFloorGuard noise(-48.5);
  const Points fall = Departing(-0.03f, 16.0);
  const Points rise = Departing(0.03f, 16.0);
  struct {
    const char* name;
    const Points* p;
    float loss;
    int a, index;
    int expected;
  } const cases[] = {
      {"loss exactly 0.02", &fall, 0.02f, 0, 20, 20},
      {"loss exactly -0.02", &rise, -0.02f, 0, 20, 20},
      {"small loss, index before the candidate", &fall, 0.3f, 0, 20, 26},
      {"small loss, index behind the candidate", &fall, 0.3f, 0, 30, 30},
      {"gainer: last sample below the line + loss/4", &rise, -0.4f, 0, 40, 28},
      {"fewer than 10 samples fitted", &fall, 0.3f, 11, 20, 20},
  };
  for (const auto& c : cases) {
    std::vector<AnalysisEvent> ev = {Event(kAnalysisNonReflective, c.a, 20, 80, 110)};
    ev[0].fLoss = c.loss;
    ev[0].nEventIndex = c.index;
    AnalysisParams params{};
    params.nPulseWidth = 100;
    RefineShortFiberPositions(ev.data(), Size(ev), c.p->data(), Size(*c.p), -0.25f, params);
    EXPECT_EQ(ev[0].nEventIndex, c.expected) << c.name;
  }
  // Too short an event and other types are left alone.
  std::vector<AnalysisEvent> ev = {Event(kAnalysisNonReflective, 0, 20, 23, 110),
                                   Event(kAnalysisReflective, 0, 20, 80, 110)};
  for (AnalysisEvent& e : ev) e.fLoss = 0.3f;
  RefineShortFiberPositions(ev.data(), Size(ev), fall.data(), Size(fall), -0.25f, AnalysisParams{});
  EXPECT_EQ(ev[0].nEventIndex, 20);
  EXPECT_EQ(ev[1].nEventIndex, 20);
}

// Spacing 0.0625 km: the trace counts as still falling while a step drops by
// at least 0.00625 dB. It falls 0.01 dB per sample up to 16 with one flat
// step 14 -> 15, then rises.
TEST(RefineGainPositions, WalksOverTheFallBeforeTheRise) {
  Points p(60);
  float y = -10.0f;
  for (int i = 0; i < 60; ++i) {
    p[i].x = 0.0625f * static_cast<float>(i);
    p[i].y = y;
    if (i < 16 && i != 14) y -= 0.01f;
    if (i >= 16) y += 0.05f;
  }
  struct {
    const char* name;
    float loss;
    int a, e;
    int expected;
  } const cases[] = {
      {"walks past a single flat step", -0.1f, 0, 30, 16},      {"stops at the middle of the event", -0.1f, 0, 20, 15},
      {"loss exactly -0.03 stays", -0.03f, 0, 30, 12},          {"9 samples fitted stays", -0.1f, 1, 30, 12},
      {"event shorter than 4 samples stays", -0.1f, 0, 13, 12},
  };
  for (const auto& c : cases) {
    std::vector<AnalysisEvent> ev = {Event(kAnalysisNonReflective, c.a, 10, c.e, 50)};
    ev[0].fLoss = c.loss;
    ev[0].nEventIndex = 12;
    RefineGainPositions(ev.data(), Size(ev), p.data(), Size(p), -0.25f, AnalysisParams{});
    EXPECT_EQ(ev[0].nEventIndex, c.expected) << c.name;
    EXPECT_EQ(ev[0].fDistance, c.expected == 12 ? 0.0f : p[c.expected].x) << c.name;
  }
}

}  // namespace
