/*
 * Unit tests for the trace event filters. Each test builds a synthetic trace (a straight fibre,
 * optionally with a step, spike or bend) and a short event list, runs one filter in place, and
 * checks the returned count, which input events remain, and any regions or losses the filter
 * rewrote. Ev stores an integer tag in fDistance, so Tags can list the survivors in order from the
 * first `count` slots. The Filters fixture sets the global noise constant to -50 dB and zeroes the
 * block noise before each test, and restores both afterwards, because every filter reads these
 * globals.
 */
#include "analysis/event_filters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <vector>

#include "analysis/engine_records.h"

namespace {

using Points = std::vector<AnalysisPoint>;
using Events = std::vector<AnalysisEvent>;

// y = level + slope * x (dB/km) at x = i * dx.
Points Fibre(int n, float dx, float level, float slope) {
  // A negative n would wrap in the cast; the callers here pass only positive counts.
  Points p(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    p[i].x = static_cast<float>(i) * dx;
    // Example: Fibre(400, 0.01f, -45, -0.25) gives x from 0 to 3.99 km and y from -45 down to
    // about -45.9975 dB.
    p[i].y = level + slope * p[i].x;
  }
  return p;
}

// Lowers every sample from `from` on by `dy` dB.
void Step(Points& p, int from, float dy) {
  // Example: Step(p, 305, 0.2f) makes a 0.2 dB drop between samples 304 and 305, which the
  // re-estimation tests expect to recover as the event loss.
  for (size_t i = static_cast<size_t>(from); i < p.size(); ++i) p[i].y -= dy;
}

// The filters never touch the distance, so it carries a tag that tells which
// input events came out.
AnalysisEvent Ev(int tag, int type, int a, int s, int e, int b, float loss = 0.0f) {
  // Value-initialisation zeroes every field the helper does not set, so nEndFlag and fReflectance
  // stay 0 unless a test assigns them.
  AnalysisEvent ev{};
  ev.nType = type;
  // The regions run fit start a, event start s, event end e, fit end b. The fitted stretches are
  // a..s and e..b, so their lengths are s - a and b - e.
  ev.nRegion[kRegionFitStart] = a;
  ev.nRegion[kRegionStart] = s;
  ev.nRegion[kRegionEnd] = e;
  ev.nRegion[kRegionFitEnd] = b;
  // Both the event index and the start index are s; the block-noise test depends on nEventIndex
  // being s.
  ev.nEventIndex = s;
  ev.nStartIndex = s;
  ev.nEndIndex = e;
  ev.fLoss = loss;
  ev.fDistance = static_cast<float>(tag);
  return ev;
}

// The analysis start event, always tag 0, spans samples 0..e with fit end b.
AnalysisEvent Start(int e = 10, int b = 20) { return Ev(0, kAnalysisStart, 0, 0, e, b); }

std::vector<int> Tags(const Events& ev, int count) {
  std::vector<int> tags;
  // Only the first `count` entries are read, so count must not exceed ev.size().
  for (int i = 0; i < count; ++i) tags.push_back(static_cast<int>(ev[i].fDistance));
  return tags;
}

// Converts a container size to int for the filters' pointer-and-count interface.
int N(const auto& v) { return static_cast<int>(v.size()); }

using Tags_ = std::vector<int>;

// Every filter reads the block noise and the noise constant; each test starts
// from a quiet trace and a round noise constant of -50 dB.
class Filters : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both globals are saved before they are overwritten, so TearDown can put back whatever was
    // there before.
    savedNoise_ = g_dNoiseFloor;
    std::copy(std::begin(g_blockNoise), std::end(g_blockNoise), savedBlocks_);
    g_dNoiseFloor = -50.0;
    // Zero block noise means no local noise limit applies until a test writes one block.
    std::fill(std::begin(g_blockNoise), std::end(g_blockNoise), 0.0f);
  }
  void TearDown() override {
    // Restoring the globals keeps one test's noise settings from reaching the next.
    g_dNoiseFloor = savedNoise_;
    std::copy(std::begin(savedBlocks_), std::end(savedBlocks_), g_blockNoise);
  }

 private:
  double savedNoise_ = 0.0;
  // The copies run over the whole of g_blockNoise, so this array must hold kNoiseBlockCount
  // entries, as many as the global.
  float savedBlocks_[kNoiseBlockCount] = {};
};

using SharedRules = Filters;
using FilterNonReflective = Filters;
using FilterOption = Filters;
using FilterThreshold = Filters;
using FilterNoiseLimit = Filters;
using FilterResidual = Filters;
using FilterSpread = Filters;
using MergeIntoReflective = Filters;
using FilterLeadingNonReflective = Filters;
using FilterReflective = Filters;
using FilterCrossing = Filters;
using FilterWeakNonReflective = Filters;
using MergeAdjacentNonReflective = Filters;

// ---------------------------------------------------------------------------

// Reflective events and the fibre end survive every filter but the merge
// into reflections, whatever their loss.
TEST_F(SharedRules, ReflectiveEventsAndTheFibreEndStay) {
  // The trace sits 5 to 6 dB above the -50 dB noise constant, and block 0 carries a 0.5 dB limit.
  // Noise-based rules would fire on a lossless event here, so only the end flag explains why it
  // survives.
  const Points p = Fibre(400, 0.01f, -45.0f, -0.25f);
  g_blockNoise[0] = 0.5f;
  AnalysisParams params{};
  params.fRange = 160.0f;
  params.fNonReflThreshold = 0.5f;
  using Filter = std::function<int(Events&)>;
  // Each filter is bound to the same trace and a slope of -0.25, leaving only the event vector as
  // input.
  const std::pair<const char*, Filter> filters[] = {
      {"adjacent",
       [&](Events& e) { return MergeAdjacentNonReflectiveEvents(p.data(), p.data(), N(p), e.data(), N(e), -0.25f); }},
      {"non-reflective",
       [&](Events& e) { return FilterNonReflectiveEvents(p.data(), N(p), e.data(), N(e), -0.25f, 0.5f); }},
      {"option", [&](Events& e) { return FilterOptionEvents(e.data(), N(e), -0.25f, 117); }},
      {"threshold", [&](Events& e) { return FilterThresholdEvents(p.data(), N(p), e.data(), N(e), -0.25f, 0.5f); }},
      {"noise limit", [&](Events& e) { return FilterNoiseLimitEvents(p.data(), N(p), e.data(), N(e), -0.25f); }},
      {"residual", [&](Events& e) { return FilterResidualEvents(p.data(), N(p), e.data(), N(e), -0.25f); }},
      {"spread",
       [&](Events& e) { return FilterSpreadEvents(p.data(), p.data(), N(p), e.data(), N(e), -0.25f, 1550.0); }},
      {"leading",
       [&](Events& e) {
         return FilterLeadingNonReflectiveEvents(p.data(), N(p), e.data(), N(e), -0.25f, 1550.0, -50.0f);
       }},
      {"reflective", [&](Events& e) { return FilterReflectiveEvents(p.data(), N(p), e.data(), N(e), -0.25f, -65.0f); }},
      {"crossing", [&](Events& e) { return FilterCrossingEvents(p.data(), N(p), e.data(), N(e), -0.25f, 399); }},
      {"weak",
       [&](Events& e) {
         return FilterWeakNonReflectiveEvents(p.data(), N(p), e.data(), N(e), -0.25f, -50.0f, params);
       }},
  };
  // The event list is rebuilt on each pass because every filter compacts and rewrites it in place.
  for (const auto& [name, filter] : filters) {
    // A lossless step right behind a reflection and right in front of the
    // next: without its end flag most filters would drop or merge it.
    Events ev = {Start(), Ev(1, kAnalysisReflective, 20, 100, 110, 150),
                 Ev(2, kAnalysisNonReflective, 100, 115, 120, 130), Ev(3, kAnalysisReflective, 120, 125, 135, 150)};
    // A reflectance of -40 dB is stronger than the -65 dB threshold given to the reflective
    // filter, so these events do not depend on the flag.
    ev[1].fReflectance = -40.0f;
    ev[3].fReflectance = -40.0f;
    ev[2].nEndFlag = kAnalysisEndFlag;
    const int count = filter(ev);
    // Expects all four tags in their original order, meaning nothing was dropped, merged or
    // reordered.
    EXPECT_EQ(Tags(ev, count), (Tags_{0, 1, 2, 3})) << name;
  }
}

// ---------------------------------------------------------------------------

// The event sits at sample 600 (noise block 1) on a flat trace `above` dB over
// the noise constant.
TEST_F(FilterNonReflective, ThresholdsAndTheLocalNoiseLimit) {
  // A loss is kept when its magnitude reaches both 0.01 dB and the threshold's magnitude, and also
  // the block noise limit. The limit takes the block value, multiplied by 1.5 when the value is
  // above 0.1. More than 7 dB above noise it is capped at 0.3; beyond 10 dB it drops to 0.04
  // unless the block value is smaller. Example: block 0.4 at 7.5 dB gives 0.6, capped to 0.3, so
  // loss 0.5 is kept.
  struct {
    float above, blockNoise, loss, threshold;
    bool kept;
  } const cases[] = {
      {3.0f, 0.0f, 0.01f, 0.0f, true},                                        // 0.01 dB is enough
      {3.0f, 0.0f, 0.0099f, 0.0f, false},  {3.0f, 0.0f, -0.2f, -0.2f, true},  // at the threshold, either sign
      {3.0f, 0.0f, 0.19f, -0.2f, false},   {3.0f, 0.05f, 0.05f, 0.0f, true},  // equal to the noise limit
      {3.0f, 0.05f, -0.05f, 0.0f, true},   {3.0f, 0.05f, 0.0499f, 0.0f, false},
      {3.0f, 0.1f, 0.1f, 0.0f, true},                                        // 0.1 is not eased
      {3.0f, 0.2f, 0.29f, 0.0f, false},                                      // above 0.1: x 1.5 = 0.3
      {3.0f, 0.2f, 0.31f, 0.0f, true},     {7.0f, 0.4f, 0.5f, 0.0f, false},  // exactly 7 dB: 0.6 uncapped
      {7.5f, 0.4f, 0.5f, 0.0f, true},                                        // capped at 0.3
      {10.0f, 0.4f, 0.31f, 0.0f, true},                                      // 10 dB still caps at 0.3 ...
      {10.0f, 0.4f, 0.29f, 0.0f, false},                                     // ... not 0.04
      {10.5f, 0.4f, 0.05f, 0.0f, true},                                      // beyond 10 dB: 0.04
      {10.5f, 0.03f, 0.029f, 0.0f, false},                                   // a smaller block value stays
  };
  for (const auto& c : cases) {
    const Points p = Fibre(1200, 0.01f, -50.0f + c.above, 0.0f);
    // Block 0 at 5 dB would reject every loss in the table, so a kept event proves that block 1
    // was read.
    g_blockNoise[0] = 5.0f;
    g_blockNoise[1] = c.blockNoise;
    Events ev = {Start(), Ev(1, kAnalysisNonReflective, 500, 600, 610, 700, c.loss)};
    const int count = FilterNonReflectiveEvents(p.data(), N(p), ev.data(), N(ev), -0.25f, c.threshold);
    EXPECT_EQ(count, c.kept ? 2 : 1) << c.above << " dB above noise, block " << c.blockNoise << ", loss " << c.loss;
  }
}

// Block index is the event index divided by 500. At 499 the event reads block 0, which has no
// limit, and keeps its 0.2 dB. At 500 it reads block 1: 1.0 is above 0.1, so it becomes 1.5, and
// 10 dB above noise this is capped at 0.3. Since 0.2 < 0.3, that event is dropped.
TEST_F(FilterNonReflective, TheBlockIsTheEventIndexOver500) {
  const Points p = Fibre(1200, 0.01f, -40.0f, 0.0f);
  g_blockNoise[0] = 0.0f;
  g_blockNoise[1] = 1.0f;
  Events ev = {Start(), Ev(1, kAnalysisNonReflective, 400, 499, 510, 600, 0.2f),
               Ev(2, kAnalysisNonReflective, 400, 500, 510, 600, 0.2f)};
  const int count = FilterNonReflectiveEvents(p.data(), N(p), ev.data(), N(ev), -0.25f, 0.0f);
  EXPECT_EQ(Tags(ev, count), (Tags_{0, 1}));
}

// ---------------------------------------------------------------------------

TEST_F(FilterOption, DropsSmallEventsStrictlyAroundTheOptionSample) {
  // Option 100 or 110 falls on the event's own start or end and keeps it. Options 101 and 109 lie
  // strictly inside and drop losses of magnitude below 0.2, such as 0.1 and -0.19. Loss 0.2
  // survives even at 105.
  struct {
    int option;
    float loss;
    bool kept;
  } const cases[] = {
      {100, 0.1f, true}, {110, 0.1f, true}, {101, 0.1f, false}, {109, -0.19f, false}, {105, 0.2f, true},
  };
  for (const auto& c : cases) {
    Events ev = {Start(), Ev(1, kAnalysisNonReflective, 50, 100, 110, 150, c.loss)};
    EXPECT_EQ(FilterOptionEvents(ev.data(), N(ev), -0.25f, c.option), c.kept ? 2 : 1) << c.option << " " << c.loss;
  }
}

// ---------------------------------------------------------------------------

TEST_F(FilterThreshold, SmallEventsNearAReflectionOrTooShort) {
  // At -20 dB the trace is far above the noise constant, so only the gap, length and loss rules
  // decide. Each case sets the previous event's type and end, plus the candidate's span and loss.
  const Points p = Fibre(600, 0.01f, -20.0f, -0.25f);
  struct {
    const char* name;
    int prevType, prevEnd;
    int s, e;
    float loss;
    bool kept;
  } const cases[] = {
      {"9 samples behind a reflection", kAnalysisReflective, 200, 209, 220, 0.5f, false},
      {"10 samples behind a reflection", kAnalysisReflective, 200, 210, 220, 0.5f, true},
      {"close behind a non-reflective event", kAnalysisNonReflective, 200, 205, 220, 0.5f, true},
      {"2 dB is not small", kAnalysisReflective, 200, 205, 220, 2.0f, true},
      {"3 samples long", kAnalysisReflective, 100, 300, 303, 0.5f, false},
      {"4 samples long", kAnalysisReflective, 100, 300, 304, 0.5f, true},
      {"below 0.01 dB", kAnalysisReflective, 100, 300, 310, 0.0099f, false},
      {"0.01 dB", kAnalysisReflective, 100, 300, 310, 0.01f, true},
  };
  for (const auto& c : cases) {
    // The candidate gets 60-sample fitted stretches on each side so that its loss is not
    // re-estimated away.
    Events ev = {Start(), Ev(1, c.prevType, 20, 150, c.prevEnd, 180, 0.3f),
                 Ev(2, kAnalysisNonReflective, c.s - 60, c.s, c.e, c.e + 60, c.loss)};
    EXPECT_EQ(Tags(ev, FilterThresholdEvents(p.data(), N(p), ev.data(), N(ev), -0.25f, 0.0f)),
              (c.kept ? Tags_{0, 1, 2} : Tags_{0, 1}))
        << c.name;
  }
  // With only the start kept before it, the event is not compared with it.
  Events ev = {Start(200), Ev(1, kAnalysisNonReflective, 140, 205, 207, 260, 0.5f)};
  EXPECT_EQ(FilterThresholdEvents(p.data(), N(p), ev.data(), N(ev), -0.25f, 0.0f), 2);
  // The threshold counts by magnitude.
  ev = {Start(), Ev(1, kAnalysisNonReflective, 140, 300, 310, 360, -0.3f)};
  // |-0.3| is below |-0.31|, so the event is dropped; a negative threshold counts by its
  // magnitude.
  EXPECT_EQ(FilterThresholdEvents(p.data(), N(p), ev.data(), N(ev), -0.25f, -0.31f), 1);
}

// A straight fibre with a real 0.2 dB step at sample 305: a small event whose
// fitted stretches are 4..49 samples long gets the step as its loss.
TEST_F(FilterThreshold, ReestimatesSmallLossesFromTheLinesBesideThem) {
  // The given loss of 0.5 is replaced by the real step of 0.2 only when the stretch before is
  // 4..49 samples and the stretch after is 4..49 samples. A stretch of 50 before, or 3 after,
  // leaves 0.5 in place.
  Points p = Fibre(600, 0.01f, -20.0f, -0.25f);
  Step(p, 305, 0.2f);
  struct {
    int before, after;  // s - a, b - e
    float loss;         // expected
  } const cases[] = {{40, 40, 0.2f}, {4, 49, 0.2f}, {50, 40, 0.5f}, {40, 3, 0.5f}};
  for (const auto& c : cases) {
    // The reflection ends at 60, far before 300, so the gap rule behind reflections plays no part.
    Events ev = {Start(), Ev(1, kAnalysisReflective, 20, 50, 60, 90),
                 Ev(2, kAnalysisNonReflective, 300 - c.before, 300, 310, 310 + c.after, 0.5f)};
    // ASSERT stops the case before ev[2] is read if the event was dropped.
    ASSERT_EQ(FilterThresholdEvents(p.data(), N(p), ev.data(), N(ev), -0.25f, 0.0f), 3);
    EXPECT_NEAR(ev[2].fLoss, c.loss, 2e-4) << c.before << " / " << c.after;
  }
}

// ---------------------------------------------------------------------------

TEST_F(FilterNoiseLimit, DropsSmallEventsInTheTailOfAReflection) {
  // The reflection's region ends at 200, and the event starts 9 samples later at 209. A loss of
  // 0.49 is dropped there and 0.5 is kept.
  const Points p = Fibre(600, 0.01f, -20.0f, -0.25f);
  for (float loss : {0.49f, 0.5f}) {
    Events ev = {Start(), Ev(1, kAnalysisReflective, 20, 150, 200, 180),
                 Ev(2, kAnalysisNonReflective, 150, 209, 220, 300, loss)};
    EXPECT_EQ(FilterNoiseLimitEvents(p.data(), N(p), ev.data(), N(ev), 0.0f), loss < 0.5f ? 2 : 3) << loss;
  }
}

TEST_F(FilterNoiseLimit, WidensTheFittedStretchesInTheEventItself) {
  // Example: with the previous end at 180 and the next start at 420, both within 100 samples, the
  // fit becomes 180..420. With 179 and 431, each is 121 away, so the fit stops 100 samples out at
  // 200 and 410. Existing stretches that are already wider are never shrunk, and b is capped at n
  // - 1 = 379 on the 380-sample trace.
  struct {
    const char* name;
    int prevEnd, a, b, nextStart;  // nextStart < 0: the event is the last
    int wantA, wantB;
    // Every case uses 600 samples except the one that tests the array end.
    int n = 600;
  } const cases[] = {
      {"back to the previous event, on to the next", 180, 290, 320, 420, 180, 420},
      {"100 samples each way when they are far", 179, 290, 320, 431, 200, 410},
      {"long stretches stay", 150, 190, 420, 500, 190, 420},
      {"the last event keeps its end", 180, 290, 320, -1, 180, 320},
      {"never past the array", 180, 290, 320, 700, 180, 379, 380},
  };
  for (const auto& c : cases) {
    Points p = Fibre(c.n, 0.01f, -20.0f, -0.25f);
    // The real 0.2 dB step at 305 is what the widened fit must measure as the loss.
    Step(p, 305, 0.2f);
    Events ev = {Start(), Ev(1, kAnalysisNonReflective, 20, 150, c.prevEnd, 250, 1.0f),
                 Ev(2, kAnalysisNonReflective, c.a, 300, 310, c.b, 0.5f)};
    if (c.nextStart >= 0)
      ev.push_back(Ev(3, kAnalysisReflective, c.nextStart - 10, c.nextStart, c.nextStart + 5, c.nextStart + 10));
    ev[1].nRegion[kRegionEnd] = c.prevEnd;
    // ASSERT_GE keeps ev[2] in range for the checks that follow.
    ASSERT_GE(FilterNoiseLimitEvents(p.data(), N(p), ev.data(), N(ev), -0.25f), 3) << c.name;
    EXPECT_EQ(ev[2].nRegion[kRegionFitStart], c.wantA) << c.name;
    EXPECT_EQ(ev[2].nRegion[kRegionFitEnd], c.wantB) << c.name;
    EXPECT_NEAR(ev[2].fLoss, 0.2f, 2e-4) << c.name;
  }
}

TEST_F(FilterNoiseLimit, ThenDropsEventsBelowTheNoiseLimit) {
  // A flat trace 5 dB above the noise constant, so the block value is eased by 1.5. The loss
  // compared is the re-estimated 0.2, not the given 0.5, which would pass both limits.
  Points p = Fibre(600, 0.01f, -45.0f, 0.0f);
  Step(p, 305, 0.2f);
  g_blockNoise[0] = 0.25f;  // eased to 0.375 on a trace near the noise
  Events ev = {Start(), Ev(1, kAnalysisNonReflective, 200, 300, 310, 400, 0.5f)};
  EXPECT_EQ(FilterNoiseLimitEvents(p.data(), N(p), ev.data(), N(ev), 0.0f), 1) << "re-estimated 0.2 < 0.375";
  g_blockNoise[0] = 0.12f;
  ev = {Start(), Ev(1, kAnalysisNonReflective, 200, 300, 310, 400, 0.5f)};
  EXPECT_EQ(FilterNoiseLimitEvents(p.data(), N(p), ev.data(), N(ev), 0.0f), 2) << "0.2 >= 0.18";
}

// ---------------------------------------------------------------------------

// Raw trace flat at -20 dB with one spike of 3.5 M in the middle of the
// stretch before the event (samples 294..300): the fit through the 7 samples
// is flat at their mean, so the largest deviation is 6/7 of the spike and
// the residual spread M.
TEST_F(FilterResidual, ToleranceFromTheResidualSpread) {
  // Loss is kept when its magnitude exceeds the tolerance derived from M. Example: with M = 0.004,
  // 4M = 0.016, so 0.017 is kept and 0.015 dropped. Every case is run with the spike before the
  // event and again with it after.
  struct {
    float spread, loss;
    bool kept;
  } const cases[] = {
      {0.004f, 0.017f, true}, {0.004f, 0.015f, false},  // 4M
      {0.01f, 0.031f, true},  {0.01f, 0.029f, false},   // 4M capped at 0.03
      {0.02f, 0.041f, true},  {0.02f, 0.039f, false},   // capped at 0.04
      {0.05f, 0.081f, true},  {0.05f, 0.079f, false},   // capped at 0.08
      {0.14f, 0.51f, true},   {0.14f, 0.49f, false},    // 4M = 0.56 capped at 0.5
      {0.16f, 0.49f, true},   {0.16f, 0.47f, false},    // 4M >= 0.6: 3M = 0.48
      {0.3f, -0.51f, true},   {0.3f, -0.49f, false},    // 3M capped at 0.5
      {1.0f, 2.0f, true},                               // 2 dB is never tested
  };
  for (const auto& c : cases) {
    for (bool after : {false, true}) {
      Points raw = Fibre(600, 0.01f, -20.0f, 0.0f);
      // 297 is the middle of 294..300 and 313 the middle of 310..316, the two 7-sample fitted
      // stretches.
      raw[after ? 313 : 297].y += 3.5f * c.spread;
      Events ev = {Start(), Ev(1, kAnalysisNonReflective, 294, 300, 310, 316, c.loss)};
      EXPECT_EQ(FilterResidualEvents(raw.data(), N(raw), ev.data(), N(ev), 0.0f), c.kept ? 2 : 1)
          << "M " << c.spread << " loss " << c.loss << (after ? " after" : " before");
    }
  }
}

TEST_F(FilterResidual, StretchesOfFiveSamplesOrLessCountAsQuiet) {
  // Both fitted stretches, 295..300 and 310..315, are short enough to count as quiet. The 1 dB
  // spikes therefore raise no tolerance, and even a 0.001 dB loss survives.
  Points raw = Fibre(600, 0.01f, -20.0f, 0.0f);
  raw[297].y += 1.0f;
  raw[313].y += 1.0f;
  Events ev = {Start(), Ev(1, kAnalysisNonReflective, 295, 300, 310, 315, 0.001f)};
  EXPECT_EQ(FilterResidualEvents(raw.data(), N(raw), ev.data(), N(ev), 0.0f), 2);
}

// ---------------------------------------------------------------------------

TEST_F(FilterSpread, KeepsARealStepOnANoiselessFibre) {
  Points p = Fibre(1200, 0.01f, -20.0f, -0.25f);
  Step(p, 305, 0.05f);
  // Passing the same noiseless trace as fitted and raw leaves no residual spread, so the 0.05 dB
  // loss matching the step is kept.
  Events ev = {Start(), Ev(1, kAnalysisNonReflective, 100, 300, 310, 500, 0.05f)};
  EXPECT_EQ(FilterSpreadEvents(p.data(), p.data(), N(p), ev.data(), N(ev), -0.25f, 1550.0), 2);
}

// A 5 km event (samples 300..800): whole decibels of attenuation across it.
TEST_F(FilterSpread, FibreAttenuationAcrossALongEvent) {
  // At 0.01 km per sample the event spans 5 km. The tolerance is the clamped slope times 5 km,
  // floored to whole dB; for example, 0.25 × 5 = 1.25 gives 1 dB.
  const Points p = Fibre(1200, 0.01f, -20.0f, -0.25f);
  struct {
    float slope;
    double wavelength;
    float loss;
    bool kept;
  } const cases[] = {
      {-0.25f, 1550.0, 0.99f, false},  // 5 x 0.25 = 1.25 -> 1 dB
      {-0.25f, 1550.0, 1.01f, true},
      {-0.1f, 1550.0, 0.99f, false},  // single-mode outside (-0.5, -0.15): 0.3 -> 1.5 -> 1
      {-0.5f, 1550.0, 1.01f, true},   // -0.5 itself is outside: 1 dB, not 2
      {-0.5f, 1300.0, 1.99f, false},  // multimode: 2.5 -> 2 dB
      {-0.5f, 1300.0, 2.01f, true},
  };
  for (const auto& c : cases) {
    Events ev = {Start(), Ev(1, kAnalysisNonReflective, 250, 300, 800, 850, c.loss)};
    EXPECT_EQ(FilterSpreadEvents(p.data(), p.data(), N(p), ev.data(), N(ev), c.slope, c.wavelength), c.kept ? 2 : 1)
        << c.slope << " dB/km at " << c.wavelength << " nm, loss " << c.loss;
  }
}

// Only the 100 samples on each side of the event count for the spread.
TEST_F(FilterSpread, ResidualsWithin100SamplesOfTheEvent) {
  const Points p = Fibre(1200, 0.01f, -20.0f, -0.25f);
  struct {
    int spikeAt;
    bool kept;
  } const cases[] = {{150, true}, {250, false}, {400, false}, {450, true}};
  for (const auto& c : cases) {
    // A fresh copy per case keeps the spikes from accumulating.
    Points raw = p;
    // A 0.6 dB spike at 250 or 400 lies within 100 samples of the event span 300..310 and drops
    // it. Spikes at 150 or 450 lie outside that window and leave it kept.
    raw[c.spikeAt].y += 0.6f;
    Events ev = {Start(), Ev(1, kAnalysisNonReflective, 50, 300, 310, 1000, 0.05f)};
    EXPECT_EQ(FilterSpreadEvents(p.data(), raw.data(), N(p), ev.data(), N(ev), -0.25f, 1550.0), c.kept ? 2 : 1)
        << c.spikeAt;
  }
}

// ---------------------------------------------------------------------------

// Spacing 1/1024 km: a 100 ns pulse spans W = 10 samples. The reflection P
// covers samples 100..130 (a third of it: 10 samples).
struct MergeCase {
  // Label printed when a case fails.
  const char* name;
  int gap;  // s - e of P
  // The event's loss as handed to the filter.
  float loss;
  float rawLevel;                                    // raw level of the fibre
  std::function<void(Points&, int s, int e)> shape;  // bends the raw copy
  // Expected: the event is folded into P, so P takes its end and fit end.
  bool merged;
  // Expected: the event is removed and P keeps its own region.
  bool dropped;
};

TEST_F(MergeIntoReflective, DropsOrMergesEventsInTheTailOfAReflection) {
  // One sample is 1/1024 km, so 1 dB/km over 40 samples amounts to 40/1024 dB.
  constexpr float kDx = 1.0f / 1024;
  auto none = [](Points&, int, int) {};
  // The stretch before the event falls steeply (1 dB/km more than the fibre).
  auto steepBefore = [](Points& r, int s, int) {
    // The 40 samples before s fall up to 40/1024 dB below the fibre. Everything after s is then
    // lowered by the same amount so that the trace stays continuous.
    for (int i = s - 40; i <= s; ++i) r[i].y -= 1.0f * (static_cast<float>(i - (s - 40)) / 1024);
    for (size_t i = static_cast<size_t>(s + 1); i < r.size(); ++i) r[i].y -= 40.0f / 1024;
  };
  // The event itself rises: the tail of the reflection still settling.
  auto risingEvent = [](Points& r, int s, int e) {
    // Across the 20-sample event the raw trace rises by up to 0.2 dB.
    for (int i = s; i <= e; ++i) r[i].y += 0.01f * static_cast<float>(i - s);
  };
  // A lead-in that jumps by 0.4 dB from sample to sample.
  auto noisyLeadIn = [](Points& r, int s, int) {
    // Samples s-11..s-1, W + 1 = 11 samples, alternate between +0.2 and -0.2.
    for (int i = s - 11; i < s; ++i) r[i].y += (i % 2) ? 0.2f : -0.2f;
  };
  // Gap 9 is within P's last third and gap 15 is just beyond it. Gaps 19 and 20 straddle 2W = 20
  // samples.
  const MergeCase cases[] = {
      {"inside a third of the reflection, tiny", 9, 0.05f, -20.0f, none, false, true},
      {"inside a third, a tiny gain", 9, -0.05f, -20.0f, none, false, true},
      {"inside a third, not tiny", 9, 0.15f, -20.0f, none, false, false},
      {"close and tiny", 15, 0.05f, -20.0f, none, true, false},
      {"close, small, slope of the fibre", 15, 0.15f, -20.0f, none, false, false},
      {"close, small, steep lead-in", 15, 0.15f, -20.0f, steepBefore, true, false},
      {"small but 50 samples away and beyond 2W", 50, 0.15f, -20.0f, steepBefore, false, false},
      {"large, 2W away", 20, 0.5f, -20.0f, risingEvent, false, false},
      {"large, within 2W, falling like a step", 19, 0.5f, -20.0f, none, false, false},
      {"large, within 2W, still rising", 19, 0.5f, -20.0f, risingEvent, true, false},
      {"large, noisy lead-in near the noise", 15, 0.5f, -40.0f, noisyLeadIn, true, false},
      {"large, noisy lead-in well above it", 15, 0.5f, -20.0f, noisyLeadIn, false, false},
  };
  for (const MergeCase& c : cases) {
    Points raw = Fibre(600, kDx, c.rawLevel, -0.25f);
    // The event starts `gap` samples after P's region end at 130 and is 20 samples long.
    const int s = 130 + c.gap, e = s + 20;
    c.shape(raw, s, e);
    // Kept cases with a positive loss get a real 0.05 dB drop inside the event.
    if (c.loss > 0 && !c.merged && !c.dropped) Step(raw, s + 5, 0.05f);
    Events ev = {Start(), Ev(1, kAnalysisReflective, 50, 100, 130, 140),
                 Ev(2, kAnalysisNonReflective, s - 40, s, e, e + 40, c.loss)};
    // An end index different from the region end lets the test check that a merge leaves it
    // untouched.
    ev[1].nEndIndex = 125;
    const int count = MergeIntoReflectiveEvents(raw.data(), N(raw), ev.data(), N(ev), -0.25f, -50.0f, 1550.0, 100);
    if (c.merged || c.dropped) {
      ASSERT_EQ(count, 2) << c.name;
      // A merge extends P to the event's end and fit end; a drop leaves P at 130 and 140.
      EXPECT_EQ(ev[1].nRegion[kRegionEnd], c.merged ? e : 130) << c.name;
      EXPECT_EQ(ev[1].nRegion[kRegionFitEnd], c.merged ? e + 40 : 140) << c.name;
      EXPECT_EQ(ev[1].nEndIndex, 125) << c.name << ": the end index stays";
    } else {
      EXPECT_EQ(count, 3) << c.name;
    }
  }
}

TEST_F(MergeIntoReflective, TheFibreEndIsNotSparedButAStepBehindAStepIs) {
  const Points raw = Fibre(600, 1.0f / 1024, -20.0f, -0.25f);
  Events ev = {Start(), Ev(1, kAnalysisReflective, 50, 100, 130, 140),
               Ev(2, kAnalysisNonReflective, 105, 145, 165, 205, 0.05f)};
  ev[2].nEndFlag = kAnalysisEndFlag;
  // Despite its end flag, the tiny event 15 samples behind the reflection is dropped, leaving 2.
  EXPECT_EQ(MergeIntoReflectiveEvents(raw.data(), N(raw), ev.data(), N(ev), -0.25f, -50.0f, 1550.0, 100), 2);

  ev = {Start(), Ev(1, kAnalysisNonReflective, 50, 100, 130, 140, 0.5f),
        Ev(2, kAnalysisNonReflective, 105, 131, 165, 205, 0.05f)};
  // Behind a non-reflective event, the same tiny event is kept, so the count stays 3.
  EXPECT_EQ(MergeIntoReflectiveEvents(raw.data(), N(raw), ev.data(), N(ev), -0.25f, -50.0f, 1550.0, 100), 3);

  ev = {Ev(1, kAnalysisNonReflective, 0, 1, 3, 10, 0.05f)};
  // A lone event with nothing before it passes through, so the count stays 1.
  EXPECT_EQ(MergeIntoReflectiveEvents(raw.data(), N(raw), ev.data(), N(ev), -0.25f, -50.0f, 1550.0, 100), 1);
}

// An event 4 samples behind the start: the lead-in window W + 1 samples long
// would begin before the array.
TEST_F(MergeIntoReflective, LeadInWindowNearTheStartStaysInTheArray) {
  // A 100-sample trace at -40 dB whose first four samples alternate by ±0.2 dB.
  Points raw = Fibre(100, 1.0f / 1024, -40.0f, -0.25f);
  for (int i = 0; i < 4; ++i) raw[i].y += (i % 2) ? 0.2f : -0.2f;
  Events ev = {Start(2, 2), Ev(1, kAnalysisNonReflective, 0, 4, 24, 60, 0.5f)};
  EXPECT_EQ(MergeIntoReflectiveEvents(raw.data(), N(raw), ev.data(), N(ev), -0.25f, -50.0f, 1550.0, 100), 1);
  // The event is folded into the start event, whose end becomes the event's end at 24.
  EXPECT_EQ(ev[0].nRegion[kRegionEnd], 24);
}

// ---------------------------------------------------------------------------

// Raw fibre at 1550 nm; the non-reflective event ends at 210 and a reflection
// starts `gap` samples later. The fibre between them falls by `between`
// dB/km; the fibre slope handed over is -0.1, taken as -0.2 on single-mode.
TEST_F(FilterLeadingNonReflective, SmallEventsJustInFrontOfAReflection) {
  // Near the noise, an event 9 or fewer samples before the reflection is dropped. Between 10 and
  // 29 samples, the event is dropped when the fibre between falls too steeply for the handed
  // slope; for example, -0.45 is kept against -0.2 but dropped against -0.1. At -20 dB a gap of 5
  // is tolerated when the loss and fit stretch are large enough.
  struct {
    const char* name;
    float level;  // raw level of the fibre
    float loss;
    int a;
    int gap;
    float between;
    double wavelength;
    bool kept;
  } const cases[] = {
      {"9 samples in front", -45.0f, 0.5f, 100, 9, -0.25f, 1550.0, false},
      {"10 samples, normal fibre between", -45.0f, 0.5f, 100, 10, -0.25f, 1550.0, true},
      {"29 samples, steep fibre between", -45.0f, 0.5f, 100, 29, -1.0f, 1550.0, false},
      {"30 samples are not tested", -45.0f, 0.5f, 100, 30, -1.0f, 1550.0, true},
      {"slope compared with the clamped -0.2", -45.0f, 0.5f, 100, 20, -0.45f, 1550.0, true},
      {"multimode compares with -0.1 itself", -45.0f, 0.5f, 100, 20, -0.45f, 1300.0, false},
      {"well above the noise, large, long fit", -20.0f, 0.5f, 189, 5, -0.25f, 1550.0, true},
      {"well above the noise, 0.2 dB", -20.0f, 0.2f, 100, 5, -0.25f, 1550.0, false},
      {"well above the noise, fit of 20", -20.0f, 0.5f, 190, 5, -0.25f, 1550.0, false},
      {"1 dB is not small", -45.0f, 1.0f, 100, 5, -0.25f, 1550.0, true},
  };
  for (const auto& c : cases) {
    Points raw = Fibre(600, 0.01f, c.level, -0.25f);
    // From sample 211 on, the raw trace falls at `between` dB/km from the level at sample 210.
    for (int i = 211; i < 600; ++i) raw[i].y = raw[210].y + c.between * 0.01f * static_cast<float>(i - 210);
    const int next = 210 + c.gap;
    // The event's fit end equals its end at 210, and the reflection begins `gap` samples later.
    Events ev = {Start(), Ev(1, kAnalysisNonReflective, c.a, 200, 210, 210, c.loss),
                 Ev(2, kAnalysisReflective, next - 5, next, next + 10, next + 50)};
    const int count =
        FilterLeadingNonReflectiveEvents(raw.data(), N(raw), ev.data(), N(ev), -0.1f, c.wavelength, -50.0f);
    EXPECT_EQ(count, c.kept ? 3 : 2) << c.name;
  }
}

TEST_F(FilterLeadingNonReflective, OnlyInFrontOfAnotherKindOfEvent) {
  const Points raw = Fibre(600, 0.01f, -45.0f, -0.25f);
  Events ev = {Start(), Ev(1, kAnalysisNonReflective, 100, 200, 210, 230, 0.5f),
               Ev(2, kAnalysisNonReflective, 210, 215, 220, 260, 0.5f)};
  // Two touching non-reflective events are both kept, because the rule only looks at events in
  // front of a reflection.
  EXPECT_EQ(FilterLeadingNonReflectiveEvents(raw.data(), N(raw), ev.data(), N(ev), -0.25f, 1550.0, -50.0f), 3);
  ev.pop_back();
  EXPECT_EQ(FilterLeadingNonReflectiveEvents(raw.data(), N(raw), ev.data(), N(ev), -0.25f, 1550.0, -50.0f), 2)
      << "the last event has no reflection in front of it";
}

// ---------------------------------------------------------------------------

TEST_F(FilterReflective, WeakerThanTheThresholdAfterLimitingTo65) {
  // Reflectance is first limited to -65 dB, then compared with the threshold's magnitude. Example:
  // -70 becomes -65, which meets -65 and is kept; -65 against -60 is dropped. A positive 55 acts
  // like -55. End-flagged events are never dropped but are still limited, so -80 becomes -65.
  const Points p = Fibre(100, 0.01f, -20.0f, -0.25f);
  struct {
    float reflectance, threshold;
    int endFlag;
    bool kept;
    float after;
  } const cases[] = {
      {-70.0f, -65.0f, 0, true, -65.0f},
      {-60.0f, -55.0f, 0, false, 0.0f},
      {-55.0f, -55.0f, 0, true, -55.0f},
      {-60.0f, 55.0f, 0, false, 0.0f},
      {-65.0f, -60.0f, 0, false, 0.0f},
      {-60.0f, -55.0f, kAnalysisEndFlag, true, -60.0f},
      {-80.0f, -55.0f, kAnalysisEndFlag, true, -65.0f},
  };
  for (const auto& c : cases) {
    Events ev = {Start(), Ev(1, kAnalysisReflective, 10, 30, 40, 60)};
    ev[1].fReflectance = c.reflectance;
    ev[1].nEndFlag = c.endFlag;
    const int count = FilterReflectiveEvents(p.data(), N(p), ev.data(), N(ev), -0.25f, c.threshold);
    ASSERT_EQ(count, c.kept ? 2 : 1) << c.reflectance << " vs " << c.threshold;
    if (c.kept) {
      // Exact comparison is sound here because the expected values are the very constants the
      // filter assigns or keeps.
      EXPECT_EQ(ev[1].fReflectance, c.after);
    }
  }
}

// ---------------------------------------------------------------------------

// The fibre falls 0.25 dB/km up to sample 150 and 2 dB/km after it: an event
// over 140..160 is a bend, not a step.
TEST_F(FilterCrossing, DropsEventsWhereTheLinesCrossInside) {
  Points bend = Fibre(600, 0.01f, -20.0f, -0.25f);
  // From sample 151 on, the trace falls at 2 dB/km from the level at sample 150, which puts a kink
  // inside 140..160.
  for (int i = 151; i < 600; ++i) bend[i].y = bend[150].y - 2.0f * 0.01f * static_cast<float>(i - 150);
  Points step = Fibre(600, 0.01f, -20.0f, -0.25f);
  Step(step, 150, 0.3f);
  struct {
    const char* name;
    const Points* p;
    int a, b;
    int dataEnd;
    bool kept;
  } const cases[] = {
      {"bend", &bend, 50, 250, 599, false},
      {"step", &step, 50, 250, 599, true},
      {"bend with 5 samples before", &bend, 135, 250, 599, true},
      {"bend with 5 samples after", &bend, 50, 165, 599, true},
  };
  for (const auto& c : cases) {
    Events ev = {Start(), Ev(1, kAnalysisNonReflective, c.a, 140, 160, c.b, 0.3f),
                 Ev(2, kAnalysisReflective, 290, 300, 310, 350)};
    // With fitted stretches of only 5 samples on either side, the bend is no longer dropped.
    EXPECT_EQ(FilterCrossingEvents(c.p->data(), N(*c.p), ev.data(), N(ev), -0.25f, c.dataEnd), c.kept ? 3 : 2)
        << c.name;
  }
}

// ---------------------------------------------------------------------------

TEST_F(FilterWeakNonReflective, ThresholdsAndSmallEventsNearTheNoiseOnLongRanges) {
  // At 40 km only the 0.01 dB floor and the threshold's magnitude decide. At ranges around 160 km,
  // a trace 4 dB above noise drops a loss of 1.1 and keeps 1.2. Ranges of 159.95 and 240.05 also
  // drop it, 159.85 keeps it, and a trace 6 dB above noise keeps 1.1.
  struct {
    float range;
    float level;  // of the points at the event
    float loss, threshold;
    bool kept;
  } const cases[] = {
      {40.0f, -20.0f, 0.01f, 0.0f, true},  {40.0f, -20.0f, 0.0099f, 0.0f, false},
      {40.0f, -20.0f, 0.3f, -0.3f, true},  {40.0f, -20.0f, -0.29f, 0.3f, false},
      {160.0f, -46.0f, 1.1f, 0.0f, false}, {159.95f, -46.0f, -1.1f, 0.0f, false},
      {159.85f, -46.0f, 1.1f, 0.0f, true}, {240.05f, -46.0f, 1.1f, 0.0f, false},
      {160.0f, -46.0f, 1.2f, 0.0f, true},  {160.0f, -44.0f, 1.1f, 0.0f, true},
  };
  for (const auto& c : cases) {
    const Points p = Fibre(400, 0.01f, c.level, 0.0f);
    AnalysisParams params{};
    params.fRange = c.range;
    params.fNonReflThreshold = c.threshold;
    Events ev = {Start(), Ev(1, kAnalysisNonReflective, 100, 200, 210, 300, c.loss)};
    // The noise constant of -50 is passed explicitly, matching the fixture's global.
    EXPECT_EQ(FilterWeakNonReflectiveEvents(p.data(), N(p), ev.data(), N(ev), -0.25f, -50.0f, params), c.kept ? 2 : 1)
        << c.range << " km, " << c.level << " dB, loss " << c.loss;
  }
}

// ---------------------------------------------------------------------------

// Event A (100..110, non-reflective unless said) is followed `gap` samples
// later by event B (..120). Points at `level` (noise constant -50).
TEST_F(MergeAdjacentNonReflective, MergesTouchingEventsIntoThePreviousOne) {
  // Losses are compared by magnitude: 1.1 merges and 1.5 stays 30 dB above noise, while 1.5 merges
  // 10 dB above. Behind a reflection any loss merges at gap 5 but not at gap 6. A lead-in
  // wandering 0.6 dB exceeds 1.5/3 = 0.5 and blocks the merge, whereas 0.4 does not.
  struct {
    const char* name;
    int prevType;
    int gap;
    float level, loss;
    float leadInJump;  // alternating jump of the raw lead-in
    bool merged;
  } const cases[] = {
      {"high above the noise: 1.1 dB merges", kAnalysisNonReflective, 3, -20.0f, 1.1f, 0.0f, true},
      {"high above the noise: 1.5 dB stays", kAnalysisNonReflective, 3, -20.0f, -1.5f, 0.0f, false},
      {"near the noise: 1.5 dB merges", kAnalysisNonReflective, 3, -40.0f, 1.5f, 0.0f, true},
      {"behind a reflection any loss merges", kAnalysisReflective, 5, -20.0f, 5.0f, 0.0f, true},
      {"6 samples apart", kAnalysisReflective, 6, -20.0f, 0.1f, 0.0f, false},
      {"lead-in wanders by more than loss/3", kAnalysisNonReflective, 3, -40.0f, 1.5f, 0.6f, false},
      {"lead-in wanders by less", kAnalysisNonReflective, 3, -40.0f, 1.5f, 0.4f, true},
  };
  for (const auto& c : cases) {
    const Points p = Fibre(400, 0.01f, c.level, 0.0f);
    Points raw = p;
    const int s = 110 + c.gap;
    // Odd samples among the 9 before s are raised by leadInJump, and even ones are left alone.
    for (int i = s - 9; i < s; ++i) raw[i].y += (i % 2) ? c.leadInJump : 0.0f;
    Events ev = {Start(), Ev(1, c.prevType, 60, 100, 110, 112, 0.3f),
                 Ev(2, kAnalysisNonReflective, s - 2, s, 120, 170, c.loss)};
    // An end index of 121, different from the region end of 120, shows whether the merge copies it
    // into the previous event.
    ev[2].nEndIndex = 121;
    // The fitted trace p and the raw trace with its lead-in are passed separately.
    const int count = MergeAdjacentNonReflectiveEvents(p.data(), raw.data(), N(p), ev.data(), N(ev), -0.25f);
    ASSERT_EQ(count, c.merged ? 2 : 3) << c.name;
    if (c.merged) {
      EXPECT_EQ(ev[1].nRegion[kRegionEnd], 120) << c.name;
      EXPECT_EQ(ev[1].nRegion[kRegionFitEnd], 170) << c.name;
      EXPECT_EQ(ev[1].nEndIndex, 121) << c.name;
      // A merge extends the previous event but never moves its start.
      EXPECT_EQ(ev[1].nRegion[kRegionStart], 100) << c.name;
    }
  }
}

TEST_F(MergeAdjacentNonReflective, TheFirstTwoEventsAreKeptAsTheyAre) {
  const Points p = Fibre(400, 0.01f, -40.0f, 0.0f);
  Events ev = {Start(), Ev(1, kAnalysisNonReflective, 5, 12, 20, 40, 0.1f),
               Ev(2, kAnalysisNonReflective, 18, 22, 30, 60, 0.1f)};
  // Event 1 sits 2 samples behind the start's end but is not folded into the start. Event 2, 2
  // samples behind event 1, is folded into event 1, so event 1's end becomes 30.
  const int count = MergeAdjacentNonReflectiveEvents(p.data(), p.data(), N(p), ev.data(), N(ev), -0.25f);
  EXPECT_EQ(Tags(ev, count), (Tags_{0, 1}));
  EXPECT_EQ(ev[1].nRegion[kRegionEnd], 30);
}

}  // namespace
