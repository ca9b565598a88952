#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "analysis/engine_records.h"
#include "analysis/ghosts_end.h"

namespace {

using Points = std::vector<AnalysisPoint>;
using Events = std::vector<AnalysisEvent>;

// 2^-7 km between samples: 1.0 km is sample 128, and every x, every level
// of a line with a dyadic slope and every fit sum below is exact.
constexpr float kDx = 0.0078125f;

// y = level + slope * x.
Points Line(int n, float slope, float level = -10.0f, float dx = kDx) {
  Points p(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    p[i].x = static_cast<float>(i) * dx;
    p[i].y = level + slope * p[i].x;
  }
  return p;
}

// Rewrites samples [from, to] so that the trace falls there with `slope`
// and runs on parallel to its old line behind.
void Bend(Points& p, int from, int to, float slope) {
  const float oldSlope = (p[1].y - p[0].y) / (p[1].x - p[0].x);
  float drop = 0.0f;
  for (int i = from + 1; i < static_cast<int>(p.size()); ++i) {
    const float dx = p[i].x - p[i - 1].x;
    if (i <= to) drop += (slope - oldSlope) * dx;
    p[i].y += drop;
  }
}

AnalysisEvent Ev(int type, int a, int s, int e, int b, int index = -1) {
  AnalysisEvent ev{};
  ev.nType = type;
  ev.nRegion[kRegionFitStart] = a;
  ev.nRegion[kRegionStart] = s;
  ev.nRegion[kRegionEnd] = e;
  ev.nRegion[kRegionFitEnd] = b;
  ev.nEventIndex = index < 0 ? s : index;
  return ev;
}

AnalysisEvent Refl(int s, int e, float reflectance = -40.0f) {
  AnalysisEvent ev = Ev(kAnalysisReflective, s - 20, s, e, e + 20);
  ev.fReflectance = reflectance;
  return ev;
}

AnalysisEvent Ghost(int s, int e) {
  AnalysisEvent ev = Refl(s, e, -60.0f);
  std::strcpy(ev.szComment, "ghost");
  return ev;
}

EndContext Context(const Points& raw, const Points& points, int dataEnd, float slope = -0.25f) {
  EndContext ctx;
  ctx.raw = raw.data();
  ctx.points = points.data();
  ctx.fSlope = slope;
  ctx.nDataEnd = dataEnd;
  ctx.n = static_cast<int>(points.size());
  return ctx;
}

AnalysisParams Params(int pulse = 100, float range = 10.0f, float endThreshold = 3.0f) {
  AnalysisParams p{};
  p.nPulseWidth = pulse;
  p.fRange = range;
  p.fEndThreshold = endThreshold;
  return p;
}

bool IsGhost(const AnalysisEvent& e) { return std::string(e.szComment) == "ghost"; }

std::vector<int> Starts(const Events& ev, int m) {
  std::vector<int> s;
  for (int i = 0; i < m; ++i) s.push_back(ev[i].nRegion[kRegionStart]);
  return s;
}

std::vector<int> EndFlags(const Events& ev) {
  std::vector<int> f;
  for (const AnalysisEvent& e : ev) f.push_back(e.nEndFlag);
  return f;
}

const double kNoise = NoiseFloorConstant();

// ---------------------------------------------------------------- ghosts

TEST(MarkGhostEvents, SumsOfReflectiveDistancesWithFallingReflectanceAreGhosts) {
  const Points p = Line(600, -0.25f);
  // Reflections at 1.0, 2.0 and 3.0 km, weaker each time, a splice between
  // them at 1.5 km, and one mark left from before that nothing confirms.
  Events ev = {Ev(kAnalysisStart, 0, 0, 5, 20), Refl(128, 140, -40.0f), Ev(kAnalysisNonReflective, 180, 192, 200, 220),
               Refl(256, 270, -45.0f), Refl(384, 400, -50.0f), Ghost(500, 510)};
  MarkGhostEvents(Context(p, p, 599), Params(), ev.data(), static_cast<int>(ev.size()));
  EXPECT_FALSE(IsGhost(ev[1]));
  EXPECT_FALSE(IsGhost(ev[2]));
  EXPECT_TRUE(IsGhost(ev[3]));  // 1.0 + 1.0
  EXPECT_TRUE(IsGhost(ev[4]));  // 1.0 + 2.0 and 2 x 1.0 + 1.0
  EXPECT_TRUE(IsGhost(ev[5]));  // never unmarked
}

TEST(MarkGhostEvents, AnEchoNotWeakerThanItsSourceIsAGhostOnlyBehindTheDataEnd) {
  const Points p = Line(600, -0.25f);
  struct Case {
    float reflectance;  // of the echo; its source has -50 dB
    int dataEnd;
    bool ghost;
  };
  const Case cases[] = {{-50.5f, 400, true}, {-50.0f, 400, false}, {-40.0f, 400, false}, {-40.0f, 383, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.reflectance << " dB, data end " << c.dataEnd);
    // 3.0 km = 2 x 1.0 + 1.0
    Events ev = {Ev(kAnalysisStart, 0, 0, 5, 20), Refl(128, 140, -50.0f), Refl(384, 400, c.reflectance)};
    MarkGhostEvents(Context(p, p, c.dataEnd), Params(), ev.data(), 3);
    EXPECT_EQ(IsGhost(ev[2]), c.ghost);
  }
}

TEST(MarkGhostEvents, ToleranceFollowsTheRange) {
  const Points p = Line(600, -0.25f);
  struct Case {
    float range;
    int offset;  // samples of 7.8 m off 2.0 km
    bool ghost;
  };
  // Tolerances 10 m below 2.0 km, 30 m below 40.1 km, 50 m from there on.
  const Case cases[] = {{1.99f, 1, true},  {1.99f, 2, false}, {2.0f, 2, true},   {2.0f, 4, false},
                        {40.0f, 5, false}, {40.1f, 5, true},  {80.0f, 6, true}, {80.0f, 7, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.range << " km, " << c.offset << " samples");
    Events ev = {Ev(kAnalysisStart, 0, 0, 5, 20), Refl(128, 140, -40.0f), Refl(256 + c.offset, 270, -45.0f)};
    MarkGhostEvents(Context(p, p, 599), Params(100, c.range), ev.data(), 3);
    EXPECT_EQ(IsGhost(ev[2]), c.ghost);
  }
}

TEST(MarkGhostEvents, OneReflectionIsNeverAGhost) {
  const Points p = Line(600, -0.25f);
  // The start counts for neither term: 1.0 km = 0 + 1.0 would match.
  Events ev = {Ev(kAnalysisStart, 0, 0, 5, 20), Refl(128, 140), Ev(kAnalysisNonReflective, 240, 256, 260, 300)};
  MarkGhostEvents(Context(p, p, 599), Params(), ev.data(), 3);
  for (const AnalysisEvent& e : ev) EXPECT_FALSE(IsGhost(e));
}

// ------------------------------------------- non-reflective events behind reflections

// Pulse 1000 ns over 2^-9 km samples: W = trunc(1.0 / 0.01953125) = 51;
// short pulses fall back to 30 ns and the floor of 10 samples.
TEST(FilterEventsAfterReflections, GapMustReachTwoPulseLengths) {
  const Points p = Line(2000, -0.25f, -10.0f, 0.001953125f);
  struct Case {
    int pulse;
    int gap;
    bool kept;
  };
  const Case cases[] = {{1000, 101, false}, {1000, 102, true}, {0, 19, false}, {0, 20, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pulse << " ns, gap " << c.gap);
    const int s = 300 + c.gap;
    Events ev = {Ev(kAnalysisStart, 0, 0, 10, 50), Ev(kAnalysisReflective, 60, 200, 300, 320),
                 Ev(kAnalysisNonReflective, 310, s, s + 20, s + 60)};
    const int m = FilterEventsAfterReflections(Context(p, p, 1999), Params(c.pulse), ev.data(), 3);
    ASSERT_EQ(m, c.kept ? 3 : 2);
    if (c.kept) {
      EXPECT_EQ(ev[2].nRegion[kRegionFitStart], 300);
    }
  }
}

TEST(FilterEventsAfterReflections, SteepFibreInFrontDropsTheEventWithinTheLast1000Samples) {
  Points p = Line(3000, -0.25f);
  Bend(p, 400, 600, -8.0f);  // far steeper than -1.5 dB/km
  Events ev = {Ev(kAnalysisStart, 0, 0, 10, 50), Ev(kAnalysisReflective, 60, 200, 300, 320),
               Ev(kAnalysisNonReflective, 320, 900, 920, 960),  // fit 300..900 takes in the bend
               Ev(kAnalysisReflective, 1000, 1010, 1030, 1050),
               Ev(kAnalysisNonReflective, 1000, 1700, 1720, 1800),  // 1030..1700: plain fibre
               Ev(kAnalysisNonReflective, 1720, 1750, 1760, 1790),  // behind a non-reflective: no test
               Ev(kAnalysisReflective, 1800, 1810, 1820, 1830),
               Ev(kAnalysisNonReflective, 1830, 2900, 2920, 2990)};  // gap over 1000: fit 1900..2900
  const int m = FilterEventsAfterReflections(Context(p, p, 2999), Params(), ev.data(), 8);
  EXPECT_EQ(Starts(ev, m), (std::vector<int>{0, 200, 1010, 1700, 1750, 1810, 2900}));
  EXPECT_EQ(ev[3].nRegion[kRegionFitStart], 1030);
  EXPECT_EQ(ev[4].nRegion[kRegionFitStart], 1720);  // untested events keep theirs
  EXPECT_EQ(ev[6].nRegion[kRegionFitStart], 1900);
}

// ----------------------------------------------------- reflective merges

// Two reflections sharing the stretch 0..5 in front; levels set at the
// event index (10 / 40), fifth index (12 / 42) and fit-after end (30) of
// the first, and at the shared event start 5.
struct SharedCase {
  const char* what;
  float firstIndex, secondIndex, firstTop, secondTop, firstFitEnd, start;
  bool merged;
};

TEST(MergeReflectiveEvents, ReflectionsSharingOneShortStretch) {
  const float n = static_cast<float>(kNoise);
  const SharedCase cases[] = {
      {"second in the noise, first above", -20, n - 1, -10, -30, -30, -40, true},
      {"second's top 1.5 dB lower, its index 1.5 dB higher", -20, -18.5f, -10, -11.5f, -30, -40, true},
      {"second's top only 1.0 dB lower", -20, -18.5f, -10, -11.0f, -30, -13.0f, false},
      {"both tall: exactly 1.5 dB", -20, -20, -10, -10, -11.5f, -11.5f, false},
      {"second not tall enough", -20, -20, -10, -10, -11.5f, -8.6f, true},
  };
  for (const SharedCase& c : cases) {
    SCOPED_TRACE(c.what);
    Points raw = Line(200, 0.0f, -25.0f);
    raw[10].y = c.firstIndex;
    raw[40].y = c.secondIndex;
    raw[12].y = c.firstTop;
    raw[42].y = c.secondTop;
    raw[30].y = c.firstFitEnd;
    raw[5].y = c.start;
    AnalysisEvent first = Ev(kAnalysisReflective, 0, 5, 20, 30, 10);
    AnalysisEvent second = Ev(kAnalysisReflective, 0, 5, 50, 70, 40);
    first.nRegion[kRegionPeakMid] = 12;
    second.nRegion[kRegionPeakMid] = 42;
    // The second reflection's own levels decide too: its top against the
    // shared start (y(42) - y(5)).
    Events ev = {Ev(kAnalysisStart, 0, 0, 2, 4), first, second, Ev(kAnalysisNonReflective, 80, 100, 110, 150)};
    const int m = MergeReflectiveEvents(Context(raw, raw, 199), Params(), ev.data(), 4);
    ASSERT_EQ(m, c.merged ? 3 : 4);
    if (c.merged) {
      EXPECT_EQ(ev[1].nRegion[kRegionEnd], 50);
      EXPECT_EQ(ev[1].nRegion[kRegionFitEnd], 70);
      EXPECT_EQ(ev[1].nEventIndex, 10);
    }
  }
}

TEST(MergeReflectiveEvents, StretchOfTenSamplesIsNotShared) {
  const Points raw = Line(200, 0.0f, -25.0f);
  Events ev = {Ev(kAnalysisStart, 0, 0, 2, 4), Ev(kAnalysisReflective, 0, 10, 20, 30),
               Ev(kAnalysisReflective, 0, 10, 50, 70, 40)};
  EXPECT_EQ(MergeReflectiveEvents(Context(raw, raw, 199), Params(), ev.data(), 3), 3);
  // Fewer than three events: nothing to merge.
  EXPECT_EQ(MergeReflectiveEvents(Context(raw, raw, 199), Params(), ev.data() + 1, 2), 2);
}

// A ghost stays (unmarked) when the fibre behind the reflection it seems to
// echo runs on normally; after the first rejected ghost all later ones go.
TEST(MergeReflectiveEvents, GhostsKeptOnlyWhileTheFibreBehindTheirSourceRunsOn) {
  for (bool steepBehindFirst : {false, true}) {
    SCOPED_TRACE(steepBehindFirst);
    Points raw = Line(1500, -0.25f);
    if (steepBehindFirst) Bend(raw, 260, 600, -5.0f);
    Events ev = {Ev(kAnalysisStart, 0, 0, 10, 20), Refl(200, 260), Ghost(600, 620), Refl(700, 760),
                 Ghost(1100, 1120)};
    const int m = MergeReflectiveEvents(Context(raw, raw, 1499), Params(), ev.data(), 5);
    if (steepBehindFirst) {
      // The second ghost's own source (at 700) is fine, but it goes too.
      EXPECT_EQ(Starts(ev, m), (std::vector<int>{0, 200, 700}));
    } else {
      EXPECT_EQ(Starts(ev, m), (std::vector<int>{0, 200, 600, 700, 1100}));
      EXPECT_EQ(ev[2].szComment[0], '\0');
      EXPECT_EQ(ev[4].szComment[0], '\0');
    }
  }
}

// Right at the start the stretches in front of and behind the source would
// begin before sample 0: the fibre slope stands in before, and the stretch
// behind starts at sample 0.
TEST(MergeReflectiveEvents, GhostNearTheStartReadsNoSampleBeforeZero) {
  const Points raw = Line(400, -0.25f);
  Events ev = {Ev(kAnalysisStart, 0, 0, 2, 4), Refl(5, 10), Ghost(30, 35), Refl(300, 310)};
  const int m = MergeReflectiveEvents(Context(raw, raw, 399), Params(), ev.data(), 4);
  EXPECT_EQ(Starts(ev, m), (std::vector<int>{0, 5, 30, 300}));
  EXPECT_FALSE(IsGhost(ev[2]));
}

// ---------------------------------------------------------------- fibre end

TEST(FindEndEvent, FirstLossAboveTheThresholdWins) {
  const Points p = Line(2000, -0.25f);
  struct Case {
    float loss1, loss2;
    int marked;  // -1: none by this rule
  };
  const Case cases[] = {{3.0f, 2.0f, -1}, {3.001f, 5.0f, 2}, {2.0f, -3.5f, 3}, {-3.0f, 3.0f, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.loss1 << " / " << c.loss2);
    // The trace never reaches the noise and the fibre runs on normally
    // behind the last reflection: no other rule marks anything.
    Events ev = {Ev(kAnalysisStart, 0, 0, 10, 50), Refl(300, 320), Ev(kAnalysisNonReflective, 400, 600, 610, 700),
                 Ev(kAnalysisNonReflective, 700, 900, 910, 1000), Refl(1100, 1120)};
    ev[2].fLoss = c.loss1;
    ev[3].fLoss = c.loss2;
    for (AnalysisEvent& e : ev) e.nEndFlag = 3;  // cleared first
    const int decided = FindEndEvent(Context(p, p, 1999), Params(100, 10.0f, 3.0f), ev.data(), 5);
    EXPECT_EQ(decided, 1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ev[i].nEndFlag, i == c.marked ? 3 : 0) << i;
  }
}

TEST(FindEndEvent, SingleEventListIsLeftAlone) {
  const Points p = Line(500, -0.25f);
  Events ev = {Ev(kAnalysisStart, 0, 0, 10, 50)};
  ev[0].nEndFlag = 3;
  EXPECT_EQ(FindEndEvent(Context(p, p, 499), Params(), ev.data(), 1), 0);
  EXPECT_EQ(ev[0].nEndFlag, 3);
}

// Trace that never sinks into the noise (E = n - 1): scanned from the back,
// the fibre behind the events decides. Plain fibre runs on (decided, no
// end); a steep fall behind the last real reflection makes it the end.
TEST(FindEndEvent, TraceThatNeverReachesTheNoise) {
  for (bool steepBehind : {false, true}) {
    SCOPED_TRACE(steepBehind);
    Points p = Line(2000, -0.25f);
    if (steepBehind) Bend(p, 1120, 1999, -4.0f);
    Events ev = {Ev(kAnalysisStart, 0, 0, 10, 50), Refl(300, 320), Refl(1100, 1120),
                 Ev(kAnalysisNonReflective, 1200, 1400, 1410, 1500)};
    const int decided = FindEndEvent(Context(p, p, 1999), Params(), ev.data(), 4);
    EXPECT_EQ(decided, 1);  // either way nothing is to be added
    EXPECT_EQ(EndFlags(ev), (std::vector<int>{0, 0, steepBehind ? 3 : 0, 0}));
  }
}

TEST(FindEndEvent, TraceInTheNoise) {
  const Points p = Line(2000, -0.25f);
  // The last event is a real reflection: it is the end.
  Events ev = {Ev(kAnalysisStart, 0, 0, 10, 50), Ev(kAnalysisNonReflective, 100, 300, 310, 400), Refl(1500, 1520)};
  EXPECT_EQ(FindEndEvent(Context(p, p, 1600), Params(), ev.data(), 3), 1);
  EXPECT_EQ(EndFlags(ev), (std::vector<int>{0, 0, 3}));
  // A step whose fitted stretch behind it runs past the data end is the end.
  ev = {Ev(kAnalysisStart, 0, 0, 10, 50), Refl(200, 220), Ev(kAnalysisNonReflective, 300, 1500, 1510, 1700)};
  EXPECT_EQ(FindEndEvent(Context(p, p, 1600), Params(), ev.data(), 3), 1);
  EXPECT_EQ(EndFlags(ev), (std::vector<int>{0, 0, 3}));
  // A ghost as the last event does not end the fibre by itself, and one
  // narrower than a pulse is passed over; the step in front of it, with
  // plain fibre on both sides, hands the end to the first reflection behind.
  ev = {Ev(kAnalysisStart, 0, 0, 10, 50), Ev(kAnalysisNonReflective, 50, 300, 310, 500), Ghost(1500, 1505)};
  EXPECT_EQ(FindEndEvent(Context(p, p, 1600), Params(), ev.data(), 3), 1);
  EXPECT_EQ(EndFlags(ev), (std::vector<int>{0, 0, 3}));
}

// ------------------------------------------------------------- added end

// Trace at -10 dB in front of sample `at`, at the noise constant from there.
Points Drop(int n, int at) {
  Points p = Line(n, 0.0f, -10.0f);
  for (int i = at; i < n; ++i) p[i].y = static_cast<float>(kNoise);
  return p;
}

TEST(AddEndEvent, NeedsEightQuietSamplesInARow) {
  struct Case {
    int loud;  // sample lifted 18 dB off the noise, -1 for none
    int expected;
  };
  const Case cases[] = {{-1, 210}, {214, 215}, {217, 218}, {218, 210}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loud);
    Points p = Drop(400, 210);
    if (c.loud >= 0) p[c.loud].y = static_cast<float>(kNoise) + 18.0f;
    // An event behind the data end moves back one place; the new record
    // carries nothing of it.
    Events ev(kMaxAnalysisEvents);
    ev[0] = Ev(kAnalysisStart, 0, 0, 10, 50);
    ev[1] = Refl(350, 360);
    std::strcpy(ev[1].szComment, "ghost");
    ev[1].fLevel = 7.0f;
    const int added = AddEndEvent(Context(p, p, 300), ev.data(), 2);
    ASSERT_EQ(added, 1);
    const AnalysisEvent& e = ev[1];
    EXPECT_EQ(e.nEventIndex, c.expected);
    EXPECT_EQ(e.nType, kAnalysisNonReflective);
    EXPECT_EQ(e.nEndFlag, 3);
    EXPECT_FLOAT_EQ(e.fDistance, p[c.expected].x);
    EXPECT_EQ(e.nStartIndex, c.expected);
    EXPECT_EQ(e.nEndIndex, c.expected);
    EXPECT_EQ(e.nPeakIndex, c.expected);
    for (int r : e.nRegion) EXPECT_EQ(r, c.expected);
    EXPECT_FLOAT_EQ(e.fLoss, 0.0001f);
    EXPECT_FLOAT_EQ(e.fReflectance, 0.0001f);
    EXPECT_EQ(e.szComment[0], '\0');
    EXPECT_EQ(e.fLevel, 0.0f);
    EXPECT_EQ(ev[2].nRegion[kRegionStart], 350);  // moved back
  }
}

TEST(AddEndEvent, AtTheDataEndOnlyWhenThatIsNearTheNoise) {
  for (bool quietAtEnd : {true, false}) {
    SCOPED_TRACE(quietAtEnd);
    Points p = Line(400, 0.0f, -10.0f);  // far above the noise up to the data end
    if (quietAtEnd) p[300].y = static_cast<float>(kNoise) + 6.0f;
    Events ev(kMaxAnalysisEvents);
    ev[0] = Ev(kAnalysisStart, 0, 0, 10, 50);
    ev[1] = Ev(kAnalysisNonReflective, 60, 100, 110, 150);
    const int added = AddEndEvent(Context(p, p, 300), ev.data(), 2);
    EXPECT_EQ(added, quietAtEnd ? 1 : 0);
    if (quietAtEnd) {
      EXPECT_EQ(ev[2].nEventIndex, 300);
      EXPECT_EQ(ev[2].nEndFlag, 3);
    }
    EXPECT_EQ(ev[1].nEndFlag, 0);
  }
}

TEST(AddEndEvent, MarksAnExistingEventNearTheNoise) {
  const Points p = Drop(400, 210);
  // A real reflection behind the data end whose tail reaches the noise.
  Events ev(kMaxAnalysisEvents);
  ev[0] = Ev(kAnalysisStart, 0, 0, 10, 50);
  ev[1] = Ev(kAnalysisReflective, 320, 330, 340, 380);
  EXPECT_EQ(AddEndEvent(Context(p, p, 300), ev.data(), 2), 0);
  EXPECT_EQ(ev[1].nEndFlag, 3);
  // As a ghost it is passed over (it also lies behind the data end), so a
  // new end event is added in front of it.
  ev[1].nEndFlag = 0;
  std::strcpy(ev[1].szComment, "ghost");
  EXPECT_EQ(AddEndEvent(Context(p, p, 300), ev.data(), 2), 1);
  EXPECT_EQ(ev[1].nEventIndex, 210);
  EXPECT_EQ(ev[2].nEndFlag, 0);
  // An event before the data end whose fitted stretch ends in the noise.
  ev[0] = Ev(kAnalysisStart, 0, 0, 10, 50);
  ev[1] = Ev(kAnalysisNonReflective, 60, 190, 200, 250);
  EXPECT_EQ(AddEndEvent(Context(p, p, 300), ev.data(), 2), 0);
  EXPECT_EQ(ev[1].nEndFlag, 3);
}

// ------------------------------------------------------------- tail events

TEST(FilterTailEvents, NonReflectiveEventsBehindTheEndNeedDistanceAndFlatFibre) {
  struct Case {
    float slope;
    int gap;
    bool kept;
  };
  const Case cases[] = {{-0.99f, 200, true}, {-1.0f, 200, false}, {-0.25f, 199, false}, {-0.25f, 200, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.slope << " dB/km, gap " << c.gap);
    const Points p = Line(1000, c.slope);
    Events ev = {Ev(kAnalysisStart, 0, 0, 10, 50), Ev(kAnalysisNonReflective, 50, 90, 100, 150),
                 Ev(kAnalysisNonReflective, 100, 100 + c.gap, 110 + c.gap, 200 + c.gap),
                 Ev(kAnalysisReflective, 700, 710, 720, 750)};
    ev[1].nEndFlag = 3;
    const int m = FilterTailEvents(p.data(), 1000, ev.data(), 4);
    // Reflections behind the end always stay.
    EXPECT_EQ(Starts(ev, m), c.kept ? (std::vector<int>{0, 90, 100 + c.gap, 710}) : (std::vector<int>{0, 90, 710}));
  }
}

TEST(FilterTailEvents, NothingChangesWithoutAnEndInFrontOfOtherEvents) {
  const Points p = Line(1000, -0.25f);
  Events ev = {Ev(kAnalysisStart, 0, 0, 10, 50), Ev(kAnalysisNonReflective, 50, 90, 100, 150),
               Ev(kAnalysisNonReflective, 100, 110, 120, 200)};
  EXPECT_EQ(FilterTailEvents(p.data(), 1000, ev.data(), 3), 3);  // no end
  ev[2].nEndFlag = 3;
  EXPECT_EQ(FilterTailEvents(p.data(), 1000, ev.data(), 3), 3);  // the end is the last event
  ev[2].nEndFlag = 0;
  ev[0].nEndFlag = 3;
  EXPECT_EQ(FilterTailEvents(p.data(), 1000, ev.data(), 3), 3);  // the start never counts as the end
  EXPECT_EQ(FilterTailEvents(p.data(), 1000, ev.data(), 0), 0);
}

}  // namespace
