#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/engine_records.h"
#include "analysis/event_list.h"

namespace {

using Points = std::vector<AnalysisPoint>;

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

AnalysisEvent Event(int type, int index, int end, int peak = -1) {
  AnalysisEvent e{};
  e.nType = type;
  e.nEventIndex = e.nStartIndex = index;
  e.nEndIndex = end;
  e.nPeakIndex = peak < 0 ? index : peak;
  return e;
}

class EventListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_dNoiseFloor = NoiseFloorConstant();
    noise = static_cast<float>(g_dNoiseFloor);
    std::fill(std::begin(g_blockNoise), std::end(g_blockNoise), 0.0f);
  }
  float noise = 0.0f;
};

TEST_F(EventListTest, WindowFollowsThePulseFromThirtyNanoseconds) {
  const Points fine = Flat(20, 1.0f / 4096, -10.0f);  // 0.244 m
  struct Case {
    int pulse;
    int expected;
  };
  // 0.004 km below 30 ns; pulse / 10 / 1000 km from 30 ns.
  for (const Case& c : {Case{2, 16}, Case{29, 16}, Case{30, 12}, Case{100, 40}}) {
    SCOPED_TRACE(c.pulse);
    EXPECT_EQ(EventWindowSamples(fine.data(), 20, c.pulse), c.expected);
  }
  const Points coarse = Flat(20, 1.0f / 128, -10.0f);
  EXPECT_EQ(EventWindowSamples(coarse.data(), 20, 100), 5);  // at least 5
  const Points still = Flat(20, 0.0f, -10.0f);
  EXPECT_EQ(EventWindowSamples(still.data(), 20, 100), 5);  // no spacing
}

// Reflection at 100..102 on a flat trace far above the noise, dx = 2^-10
// km; 100 ns: the search starts 15 samples behind the start (j = 115), the
// window is 10 samples, the level there is back below peak - 0.5.
class ReflectiveEndTest : public EventListTest {
 protected:
  static constexpr float kDx = 1.0f / 1024;

  int EndOf(Points& p, double wavelength, int nextStart, int closingStart, int n = 400) {
    p.resize(static_cast<size_t>(n));
    list[0] = Candidate(0, 1, 1);
    list[1] = Candidate(100, 102, 102);
    int c = 2;
    if (nextStart > 0) list[c++] = Candidate(nextStart, nextStart + 1, nextStart + 1);
    list[c] = Candidate(closingStart, 0, 0);
    list[c].nType = 1;
    AnalyzeReflectiveCandidates(p.data(), n, list, c, noise, closingStart, p.data(), 100, wavelength, 0.0f);
    EXPECT_EQ(list[1].fEndDistance, p[list[1].nEnd].x);
    return list[1].nEnd;
  }

  static Points Trace() {
    Points p = Flat(400, kDx, -10.0f);
    p[1].y = -5.0f;
    p[101].y = -7.0f;
    p[102].y = -5.0f;
    return p;
  }

  EventCandidate list[kMaxCandidates + 1]{};
};

TEST_F(ReflectiveEndTest, TailEndsByTheWavelengthsRule) {
  struct Case {
    const char* name;
    double wavelength;
    int nextStart;
    bool slowTail;
    int expected;
  };
  const Case cases[] = {
      {"single-mode: flat fits, j + L", 1550.0, 0, false, 125},
      {"single-mode, next candidate close", 1550.0, 120, false, 119},
      {"tail above peak - 0.5 for 3 more samples", 1550.0, 0, true, 128},
      {"multimode: fits on the fibre line, j + 12", 1300.0, 0, false, 127},
      {"850 nm", 850.0, 0, false, 127},
      {"other wavelength never ends: the closing record", 1000.0, 0, false, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Points p = Trace();
    if (c.slowTail)
      for (int i = 115; i < 118; ++i) p[i].y = -5.4f;
    EXPECT_EQ(EndOf(p, c.wavelength, c.nextStart, 300), c.expected);
  }
}

// The fits need 20 samples from j (j + 19 <= n - 1); the second fit spans
// 23 and is cut at the end of the array.
TEST_F(ReflectiveEndTest, TailTooCloseToTheArrayEndEndsAtTheSearchStart) {
  Points p = Trace();
  EXPECT_EQ(EndOf(p, 1550.0, 0, 134, 135), 125);
  p = Trace();
  EXPECT_EQ(EndOf(p, 1550.0, 0, 133, 134), 115);
}

// Behind the data end the echo ends at the first raw sample below N + 0.5;
// one that never drops back ends on the last sample.
TEST_F(ReflectiveEndTest, CandidateBehindTheDataEndEndsWhereTheRawLevelDrops) {
  for (bool drops : {true, false}) {
    SCOPED_TRACE(drops);
    Points p = Flat(300, kDx, noise + 1.0f);
    Points raw = p;
    p[201].y = raw[201].y = noise + 6.0f;
    if (drops)
      for (int i = 205; i < 300; ++i) raw[i].y = noise + 0.4f;
    list[0] = Candidate(0, 1, 1);
    list[1] = Candidate(200, 201, 201);
    list[2] = Candidate(150, 0, 0);
    AnalyzeReflectiveCandidates(p.data(), 300, list, 2, noise, 150, raw.data(), 100, 1550.0, 0.0f);
    EXPECT_EQ(list[1].nEnd, drops ? 205 : 299);
    EXPECT_EQ(list[1].fEndDistance, p[list[1].nEnd].x);
  }
}

// Derivative records all on the fibre slope (0) except `length` samples
// from 40; the level falls by `step` behind sample 42. With pulse 10 ns and
// dx = 0.001 km the window is 5 and a deviation is never cut short, so it
// spans length + 4 samples.
class NonReflectiveTest : public EventListTest {
 protected:
  int Find(int a, int b, int length, float base, float step, int recordsSoFar = 0, double wavelength = 1550.0,
           float slope = 0.0f, int first = 40) {
    points = Flat(300, 0.001f, base);
    for (int i = first + 3; i < 300; ++i) points[i].y = base - step;
    std::vector<DerivativeRecord> derivative(300);
    for (int i = first; i < first + length; ++i) derivative[i].dSlope = 50.0;
    return FindNonReflectiveCandidates(points.data(), 300, a, b, records, derivative.data(), slope, recordsSoFar,
                                       wavelength, 10, noise);
  }

  Points points;
  NonReflectiveCandidate records[kMaxNonReflective]{};
};

TEST_F(NonReflectiveTest, DeviationMustSpanMoreThanTenSamples) {
  EXPECT_EQ(Find(0, 100, 6, -10.0f, 0.2f), 0);
  ASSERT_EQ(Find(0, 100, 7, -10.0f, 0.2f), 1);
  const NonReflectiveCandidate& r = records[0];
  EXPECT_EQ(r.nEventIndex, 40);
  EXPECT_EQ(r.nEndIndex, 51);
  EXPECT_EQ(r.fDistance, points[40].x);
  EXPECT_EQ(r.fMidDistance, (points[50].x + points[51].x) / 2);
  const int regions[5] = {0, 40, 51, 0, 0};
  EXPECT_TRUE(std::equal(regions, regions + 5, r.nRegion));
}

TEST_F(NonReflectiveTest, StretchesBelowTwentySamplesOrAfterTwoHundredRecordsAreNotSearched) {
  EXPECT_EQ(Find(0, 19, 7, -10.0f, 0.2f, 0, 1550.0, 0.0f, 5), 0);
  EXPECT_EQ(Find(0, 20, 7, -10.0f, 0.2f, 0, 1550.0, 0.0f, 5), 1);
  EXPECT_EQ(records[0].nEndIndex, 16);
  EXPECT_EQ(Find(0, 100, 7, -10.0f, 0.2f, kMaxNonReflective), 0);
  ASSERT_EQ(Find(0, 100, 7, -10.0f, 0.2f, kMaxNonReflective - 1), 1);
  EXPECT_EQ(records[kMaxNonReflective - 1].nEventIndex, 40);
}

// Threshold h = 1.5 z (2.0 z + 0.1 beyond 190 records), z = the block's
// noise capped by the level above Nd.
TEST_F(NonReflectiveTest, StepMustExceedTheLocalNoiseThreshold) {
  struct Case {
    double aboveNoise;
    float blockNoise;
    int recordsSoFar;
    float step;
    bool recorded;
  };
  const Case cases[] = {
      {30.0, 1.0f, 0, 0.025f, false},  // z capped 0.02, h 0.03
      {30.0, 1.0f, 0, 0.035f, true},
      {9.0, 1.0f, 0, 0.19f, false},  // z capped 0.13, h 0.195
      {9.0, 1.0f, 0, 0.2f, true},
      {7.5, 1.0f, 0, 0.29f, false},  // z capped 0.2, h 0.3
      {7.5, 1.0f, 0, 0.31f, true},
      {6.0, 0.3f, 0, 0.44f, false},  // uncapped, h 0.45
      {6.0, 0.3f, 0, 0.46f, true},
      {30.0, 1.0f, 190, 0.13f, true},   // still 1.5 z
      {30.0, 1.0f, 191, 0.13f, false},  // 2 z + 0.1 = 0.14
      {30.0, 1.0f, 191, 0.15f, true},
      {30.0, 0.0f, 0, 0.009f, false},  // at least 0.01
      {30.0, 0.0f, 0, 0.011f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.aboveNoise << " z " << c.blockNoise << " r " << c.recordsSoFar << " step "
                                    << c.step);
    g_blockNoise[0] = c.blockNoise;
    const float base = static_cast<float>(g_dNoiseFloor + c.aboveNoise);
    EXPECT_EQ(Find(0, 100, 7, base, c.step, c.recordsSoFar), c.recorded ? 1 : 0);
  }
}

// On a flat trace with flat derivatives, a single-mode fibre slope steeper
// than 0.8 dB/km is ignored (nothing deviates); a trusted slope of -0.8 or a
// multimode one makes the whole stretch one deviation.
TEST_F(NonReflectiveTest, SteepSingleModeSlopeIsTakenAsZero) {
  struct Case {
    double wavelength;
    float slope;
    int expected;
  };
  for (const Case& c : {Case{1550.0, -1.0f, 0}, Case{1310.0, -0.81f, 0}, Case{1550.0, -0.8f, 1},
                        Case{1300.0, -1.0f, 1}}) {
    SCOPED_TRACE(testing::Message() << c.wavelength << " " << c.slope);
    EXPECT_EQ(Find(0, 100, 0, -10.0f, 0.0f, 0, c.wavelength, c.slope), c.expected);
  }
}

// A record that ends exactly at a candidate's start comes before it; one
// ending a sample later comes behind it.
TEST_F(EventListTest, BuildEventsMergesCandidatesAndRecordsInPositionOrder) {
  const Points p = Flat(100, 0.001f, -10.0f);
  EventCandidate list[4] = {Candidate(0, 2, 10), Candidate(50, 52, 60), Candidate(90, 0, 0)};
  list[2].nType = 1;
  for (int recordEnd : {50, 51}) {
    SCOPED_TRACE(recordEnd);
    NonReflectiveCandidate records[2]{};
    records[0] = {30, recordEnd, p[30].x, 0.0f, {0, 30, recordEnd, 0, 0}};
    records[1] = {70, 80, p[70].x, 0.0f, {0, 70, 80, 0, 0}};
    AnalysisEvent events[8]{};
    ASSERT_EQ(BuildEvents(p.data(), 100, list, 2, records, 2, events), 4);
    const std::vector<int> types = {events[0].nType, events[1].nType, events[2].nType, events[3].nType};
    const int step = recordEnd == 50 ? 1 : 2;  // where the first record went
    const int cand = recordEnd == 50 ? 2 : 1;
    EXPECT_EQ(types, recordEnd == 50 ? std::vector<int>({0, 3, 2, 3}) : std::vector<int>({0, 2, 3, 3}));
    EXPECT_EQ(events[step].nEventIndex, 30);
    EXPECT_EQ(events[step].nStartIndex, 30);
    EXPECT_EQ(events[step].nPeakIndex, 30);
    EXPECT_EQ(events[step].nEndIndex, recordEnd);
    EXPECT_EQ(events[step].fDistance, p[30].x);
    EXPECT_EQ(events[step].nRegion[kRegionEnd], recordEnd);
    EXPECT_EQ(events[cand].nEventIndex, 50);
    EXPECT_EQ(events[cand].nPeakIndex, 52);
    EXPECT_EQ(events[cand].nEndIndex, 60);
    EXPECT_EQ(events[cand].fDistance, p[50].x);
    EXPECT_EQ(events[cand].nRegion[kRegionStart], 50);
    EXPECT_EQ(events[cand].nRegion[kRegionEnd], 60);
    EXPECT_EQ(events[0].nPeakIndex, 2);
    EXPECT_EQ(events[3].nEventIndex, 70);
  }
}

// y = -0.5 x with a 1 dB step behind sample 40, dx = 0.25 km (all exact).
// Event 1 spans 38..40; its end moves one sample on when the next event
// starts 2 or more samples behind it.
TEST_F(EventListTest, EstimateEventLossRemovesTheFibreSlope) {
  Points p = Flat(100, 0.25f, 0.0f);
  for (int i = 0; i < 100; ++i) p[i].y = -0.5f * p[i].x - (i >= 41 ? 1.0f : 0.0f);
  struct Case {
    double wavelength;
    float slope;
    int nextIndex;
    float expected;
  };
  const Case cases[] = {
      {1300.0, -0.5f, 42, 1.0f},
      {1300.0, -0.5f, 41, 0.0f},
      {1300.0, -1.0f, 42, 0.625f},
      {1550.0, -0.8f, 42, 0.775f},
      {1550.0, -1.0f, 42, 1.375f},  // steeper than 0.8: taken as 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.wavelength << " " << c.slope << " next " << c.nextIndex);
    AnalysisEvent events[3] = {Event(0, 0, 5), Event(3, 38, 40), Event(2, c.nextIndex, 60)};
    events[0].fLoss = 7.0f;
    EstimateEventLoss(p.data(), 100, events, 3, c.slope, c.wavelength);
    EXPECT_EQ(events[0].fLoss, 0.0f);
    EXPECT_NEAR(events[1].fLoss, c.expected, 1e-5);
  }
}

// Non-reflective event at 10..40 on a flat trace (dx 0.001 km) with a fall
// of 4 x 0.4 dB behind sample `fall`, optionally led by a gentle -5 dB/km
// slope from sample 10.
TEST_F(EventListTest, RefineEventStartFindsTheFirstRunDroppingMoreThanOneDecibel) {
  struct Case {
    const char* name;
    int fall;
    float perStep;
    bool gentleLead;
    bool smallRunFirst;
    float range;
    int pulse;
    float loss;
    int expected;
  };
  const Case cases[] = {
      {"steep fall", 19, 0.4f, false, false, 20.0f, 100, 1.5f, 19},
      {"drop of exactly 1.0", 19, 0.25f, false, false, 20.0f, 100, 1.5f, 10},
      {"small run before", 19, 0.4f, false, true, 20.0f, 100, 1.5f, 19},
      {"loss not above 1.0", 19, 0.4f, false, false, 20.0f, 100, 1.0f, 10},
      {"fall running into the end", 35, 0.4f, false, false, 20.0f, 100, 1.5f, 35},
      {"only 4 samples before the end", 36, 0.4f, false, false, 20.0f, 100, 1.5f, 10},
      {"gentle lead skipped", 19, 0.4f, true, false, 20.0f, 100, 1.5f, 19},
      {"gentle lead counts on the 160 km range", 19, 0.4f, true, false, 160.0f, 100, 1.5f, 10},
      {"gentle lead counts with long pulses", 19, 0.4f, true, false, 20.0f, 2500, 1.5f, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Points p = Flat(100, 0.001f, -10.0f);
    if (c.gentleLead)
      for (int i = 11; i <= c.fall; ++i) p[i].y = -10.0f - 0.005f * static_cast<float>(i - 10);
    if (c.smallRunFirst) p[15].y = -10.25f, p[16].y = -10.5f;
    for (int i = c.fall + 1; i < 100; ++i) {
      const int steps = std::min(i - c.fall, 4);
      p[i].y = p[c.fall].y - c.perStep * static_cast<float>(steps);
    }
    AnalysisParams params{};
    params.fRange = c.range;
    params.nPulseWidth = c.pulse;
    AnalysisEvent events[2] = {Event(0, 0, 5), Event(3, 10, 40)};
    events[1].fLoss = c.loss;
    events[1].fDistance = p[10].x;
    RefineEventStart(p.data(), 100, events, 2, params);
    EXPECT_EQ(events[1].nEventIndex, c.expected);
    EXPECT_EQ(events[1].nStartIndex, c.expected);
    EXPECT_EQ(events[1].fDistance, p[c.expected].x);
  }
}

// Event 0 at 0..10, event 1 (non-reflective, 10 samples long) `gap` samples
// behind it; the record behind the last event starts 100 samples on.
TEST_F(EventListTest, RegionsFollowTheGapsBetweenEvents) {
  struct Case {
    int gap;
    int end0, fitEnd0, fitStart1, start1;
  };
  const Case cases[] = {
      {0, 10, 10, 10, 10},
      {19, 10, 29, 10, 29},
      {20, 13, 19, 21, 27},
      {600, 13, 213, 407, 607},  // stretches capped at 200 samples
  };
  const Points p = Flat(2000, 0.001f, -10.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gap);
    const int s1 = 10 + c.gap;
    AnalysisEvent events[3] = {Event(0, 0, 10), Event(3, s1, s1 + 10)};
    for (int& r : events[1].nRegion) r = 99;
    SetEventRegions(p.data(), 2000, events, 2, -0.2f);
    EXPECT_EQ(events[0].nRegion[kRegionFitStart], 0);
    EXPECT_EQ(events[0].nRegion[kRegionStart], 0);
    EXPECT_EQ(events[0].nRegion[kRegionEnd], c.end0);
    EXPECT_EQ(events[0].nRegion[kRegionFitEnd], c.fitEnd0);
    EXPECT_EQ(events[1].nRegion[kRegionFitStart], c.fitStart1);
    EXPECT_EQ(events[1].nRegion[kRegionStart], c.start1);
    EXPECT_EQ(events[2].nStartIndex, s1 + 110);
    EXPECT_EQ(events[1].nRegion[kRegionEnd], s1 + 13);
    EXPECT_EQ(events[1].nRegion[kRegionFitEnd], s1 + 59);
    EXPECT_EQ(events[1].nRegion[kRegionPeakMid], 0);
  }
}

TEST_F(EventListTest, LastEventNearTheArrayEndFitsUpToItsOwnEnd) {
  const Points p = Flat(30, 0.001f, -10.0f);
  AnalysisEvent events[3] = {Event(0, 0, 10), Event(2, 12, 20)};
  SetEventRegions(p.data(), 30, events, 2, -0.2f);
  EXPECT_EQ(events[2].nStartIndex, 20);
  EXPECT_EQ(events[1].nRegion[kRegionEnd], 20);
  EXPECT_EQ(events[1].nRegion[kRegionFitEnd], 20);
}

// The fifth region index is the middle of the flat top (levels within
// 0.0001 dB of the peak), never walking back past the event start.
TEST_F(EventListTest, FifthRegionIndexIsTheMiddleOfTheFlatTop) {
  for (float below : {0.00005f, 0.0002f}) {
    SCOPED_TRACE(below);
    Points p = Flat(200, 0.001f, -10.0f);
    p[1].y = p[2].y = p[3].y = -5.0f;
    p[31].y = -5.0f - below;
    p[32].y = p[33].y = p[34].y = -5.0f;
    AnalysisEvent events[4] = {Event(0, 0, 10, 3), Event(2, 28, 40, 34), Event(3, 60, 70)};
    SetEventRegions(p.data(), 200, events, 3, -0.2f);
    EXPECT_EQ(events[0].nRegion[kRegionPeakMid], 2);
    EXPECT_EQ(events[1].nRegion[kRegionPeakMid], below < 0.0001f ? 32 : 33);
    EXPECT_EQ(events[2].nRegion[kRegionPeakMid], 0);
  }
}

// Non-reflective event from 20 (region start) to 40; the level is flat,
// then 0.15 dB lower at 25, 0.3 at 26..29 and 1.5 from 30.
TEST_F(EventListTest, ShortFibreEventMovesToWhereTheLevelFirstDropsClearly) {
  struct Case {
    const char* name;
    int type;
    float loss;
    int pulse;
    int expected;
  };
  const Case cases[] = {
      {"q = loss / 3", 3, 0.6f, 10, 26},
      {"q = loss / 3 / 2 at 2000 ns", 3, 0.6f, 2000, 25},
      {"q capped at 1.0", 3, 6.0f, 10, 30},
      {"loss not above 0.2", 3, 0.15f, 10, 20},
      {"reflective events stay", 2, 0.6f, 10, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Points p = Flat(100, 0.001f, -10.0f);
    p[25].y = -10.15f;
    for (int i = 26; i < 30; ++i) p[i].y = -10.3f;
    for (int i = 30; i < 100; ++i) p[i].y = -11.5f;
    AnalysisParams params{};
    params.nPulseWidth = c.pulse;
    AnalysisEvent events[2] = {Event(0, 0, 5), Event(c.type, 20, 40)};
    events[1].nRegion[kRegionStart] = 20;
    events[1].nRegion[kRegionEnd] = 40;
    events[1].fLoss = c.loss;
    events[1].fDistance = p[20].x;
    AdjustShortFiberEvents(p.data(), 100, events, 2, 0.0f, noise, params);
    EXPECT_EQ(events[1].nEventIndex, c.expected);
    EXPECT_EQ(events[1].nStartIndex, c.expected);
    EXPECT_EQ(events[1].fDistance, p[c.expected].x);
  }
}

// Start event 0..10 (peak 2), reflective event 1 from 10 + gap (peak 15,
// 0.3 dB above its end at 20), event 2 at 22..30.
TEST_F(EventListTest, TouchingReflectionsMerge) {
  struct Case {
    const char* name;
    int gap;
    float peakAboveEnd;
    int type1;
    int type2;
    int expectedCount;
    int expectedEnd;
  };
  const Case cases[] = {
      {"3 samples, 0.4 dB", 3, 0.4f, 2, 3, 2, 20},
      {"4 samples apart", 4, 0.4f, 2, 3, 3, 10},
      {"peak 0.5 dB above the end", 3, 0.5f, 2, 3, 3, 10},
      {"non-reflective neighbour", 3, 0.4f, 3, 3, 3, 10},
      {"chain re-examined", 3, 0.4f, 2, 2, 1, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Points raw = Flat(100, 0.001f, -10.0f);
    raw[2].y = -10.0f + c.peakAboveEnd;
    raw[15].y = -9.7f;
    AnalysisEvent events[3] = {Event(0, 0, 10, 2), Event(c.type1, 10 + c.gap, 20, 15), Event(c.type2, 22, 30, 25)};
    events[1].nRegion[kRegionEnd] = 23;
    events[1].nRegion[kRegionFitEnd] = 21;
    events[2].nRegion[kRegionEnd] = 33;
    events[2].nRegion[kRegionFitEnd] = 60;
    ASSERT_EQ(MergeAdjacentReflections(raw.data(), 100, events, 3), c.expectedCount);
    EXPECT_EQ(events[0].nEndIndex, c.expectedEnd);
    if (c.expectedCount == 2) {
      EXPECT_EQ(events[0].nPeakIndex, 15);
      EXPECT_EQ(events[0].nRegion[kRegionEnd], 23);
      EXPECT_EQ(events[0].nRegion[kRegionFitEnd], 21);
      EXPECT_EQ(events[0].nRegion[kRegionPeakMid], 15);  // single-sample top
      EXPECT_EQ(events[1].nEventIndex, 22);
    }
    if (c.expectedCount == 1) {
      EXPECT_EQ(events[0].nRegion[kRegionFitEnd], 60);
    }
  }
}

}  // namespace
