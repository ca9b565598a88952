#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/engine.h"
#include "analysis/conditioning.h"
#include "analysis/engine_records.h"
#include "analysis/event_measure.h"
#include "support/trace_generator.h"

namespace {

using Points = std::vector<AnalysisPoint>;
using Events = std::vector<AnalysisEvent>;

// 2^-9 km between samples: spacings in metres (1.953125) and every x exact.
constexpr float kDx = 0.001953125f;

Points Flat(int n, float level = -20.0f, float dx = kDx) {
  Points p(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) p[i] = {static_cast<float>(i) * dx, level};
  return p;
}

EventCandidate Candidate(int start, int peak, int end, const Points& p) {
  EventCandidate c{};
  c.nStart = start;
  c.nPeak = peak;
  c.nEnd = end;
  c.fDistance = p[start].x;
  c.fDistance2 = p[start].x;
  return c;
}

AnalysisEvent Ev(int type, int a, int s, int e, int b, int index) {
  AnalysisEvent ev{};
  ev.nType = type;
  ev.nRegion[kRegionFitStart] = a;
  ev.nRegion[kRegionStart] = s;
  ev.nRegion[kRegionEnd] = e;
  ev.nRegion[kRegionFitEnd] = b;
  ev.nEventIndex = index;
  return ev;
}

// ------------------------------------------------------------ driver steps

TEST(InsertStartCandidate, DeadZoneFromPulseAndSpacing) {
  const Points p = Flat(2000);
  struct Case {
    int spacing;
    int firstStart;
    int end;
  };
  // Pulse 100 ns: D = 110 x 6 / spacing; a spacing below 1 counts as 1.
  const Case cases[] = {{97, 200, 6}, {97, 7, 6}, {97, 6, 5}, {0, 900, 660}, {-3, 900, 660}, {0, 600, 599}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "spacing " << c.spacing << ", first at " << c.firstStart);
    AnalysisParams params{};
    params.nPulseWidth = 100;
    params.nSpacing = c.spacing;
    EventCandidate cands[kMaxCandidates + 1] = {Candidate(c.firstStart, c.firstStart + 2, c.firstStart + 2, p),
                                                Candidate(1500, 1502, 1502, p)};
    int count = 2;
    InsertStartCandidate(cands, count, p.data(), 2000, params);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(cands[0].nStart, 0);
    EXPECT_EQ(cands[0].nPeak, 0);
    EXPECT_EQ(cands[0].nEnd, c.end);
    EXPECT_EQ(cands[1].nStart, c.firstStart);
    EXPECT_EQ(cands[2].nStart, 1500);
  }
}

TEST(InsertStartCandidate, NoneWhenTheFirstStartsAtZeroAndAFullListDropsItsLast) {
  const Points p = Flat(2000);
  AnalysisParams params{};
  params.nPulseWidth = 100;
  params.nSpacing = 97;
  EventCandidate cands[kMaxCandidates + 1] = {Candidate(0, 1, 1, p), Candidate(500, 501, 501, p)};
  int count = 2;
  InsertStartCandidate(cands, count, p.data(), 2000, params);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(cands[1].nStart, 500);

  for (int i = 0; i < kMaxCandidates; ++i) cands[i] = Candidate(100 + 30 * i, 101 + 30 * i, 101 + 30 * i, p);
  count = kMaxCandidates;
  InsertStartCandidate(cands, count, p.data(), 2000, params);
  EXPECT_EQ(count, kMaxCandidates);
  EXPECT_EQ(cands[0].nStart, 0);
  EXPECT_EQ(cands[1].nStart, 100);
  EXPECT_EQ(cands[kMaxCandidates - 1].nStart, 100 + 30 * (kMaxCandidates - 2));
}

TEST(MergeFirstTwoCandidates, CloserThanOnePointFiveMetres) {
  // 0.5 m samples: two samples apart is clearly below 0.0015 km, three
  // samples apart is 0.0015 km as a float, which is not below.
  const Points base = Flat(100, -20.0f, 0.0005f);
  struct Case {
    int secondStart;
    float firstPeakLevel;  // the second's peak is at -10 dB
    bool merged;
    int peak;
  };
  const Case cases[] = {{2, -12.0f, true, 4}, {2, -10.0f, true, 1}, {2, -8.0f, true, 1}, {3, -12.0f, false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.secondStart << ", " << c.firstPeakLevel);
    Points raw = base;
    raw[1].y = c.firstPeakLevel;
    raw[4].y = -10.0f;
    EventCandidate cands[kMaxCandidates + 1] = {Candidate(0, 1, 2, raw), Candidate(c.secondStart, 4, 9, raw),
                                                Candidate(50, 52, 60, raw)};
    int count = 3;
    MergeFirstTwoCandidates(cands, count, raw.data(), 100);
    ASSERT_EQ(count, c.merged ? 2 : 3);
    EXPECT_EQ(cands[0].nPeak, c.peak);
    EXPECT_EQ(cands[0].nEnd, c.merged ? 9 : 2);
    EXPECT_EQ(cands[count - 1].nStart, 50);
  }
}

TEST(ScanBlockNoise, FirstNoisyAndLoudBlocksAfterBlockZero) {
  struct Case {
    float block0, block2, block3;  // residual over samples 0..499, 1000..1499, 1500..1999
    int noisy, loud;
  };
  const Case cases[] = {{0.5f, 0.0f, 0.0f, 0, 0},         {0.0f, 0.0049f, 0.0f, 0, 0},
                        {0.0f, 0.0051f, 0.0f, 1000, 0},   {0.0f, 0.0051f, 0.06f, 1000, 1500},
                        {0.0f, 0.06f, 0.06f, 1000, 1000}, {0.0f, 0.0f, 0.049f, 1500, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.block0 << " / " << c.block2 << " / " << c.block3);
    const Points points = Flat(2000, -10.0f);
    Points raw = points;
    for (int i = 0; i < 2000; ++i) {
      const float d = i < 500 ? c.block0 : i < 1000 ? 0.0f : i < 1500 ? c.block2 : c.block3;
      raw[i].y += (i % 2 == 0) ? d : -d;  // the residual's sign does not matter
    }
    g_blockNoise[7] = 1.0f;  // stale entries are cleared
    int noisy = -1;
    int loud = -1;
    ScanBlockNoise(raw.data(), points.data(), 2000, noisy, loud);
    EXPECT_EQ(noisy, c.noisy);
    EXPECT_EQ(loud, c.loud);
    // Blocks overlap by one sample: sample 1500 ends block 2 and starts block 3.
    EXPECT_NEAR(g_blockNoise[2], (500.0f * c.block2 + c.block3) / 501.0f, 1e-5);
    EXPECT_EQ(g_blockNoise[7], 0.0f);
  }
}

// Step 21's gates: 20 passes between the candidates from the first noisy
// block when it starts beyond sample 500, and 30 passes from the first loud
// block when that starts behind the first noisy one (whatever the noisy one).
TEST(SmoothNoisySections, TwentyAndThirtyPassesByTheFirstNoisyAndLoudBlocks) {
  struct Case {
    int noisyFrom, loudFrom;  // block starts given a residual of 0.01 and 0.1 dB; 0 for none
    int twentyFrom, thirtyFrom;  // where each smoothing must start; -1 for not at all
  };
  const Case cases[] = {
      {1000, 0, 1000, -1},    {500, 0, -1, -1},       {1000, 2000, 1000, 2000},
      {1000, 1000, 1000, -1}, {500, 1500, -1, 1500},  {0, 0, -1, -1},
  };
  const int n = 3000;
  Points points = Flat(n, -20.0f);
  for (int i = 0; i < n; ++i) points[i].y += (i % 3 == 0) ? 0.3f : -0.15f;  // ripple the passes flatten
  const EventCandidate cands[3] = {Candidate(0, 5, 10, points), Candidate(1700, 1705, 1710, points),
                                   Candidate(2950, 2955, 2960, points)};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "noisy " << c.noisyFrom << " loud " << c.loudFrom);
    Points raw = points;
    for (int i = 500; i < n; ++i) {
      float d = 0.0f;
      if (c.noisyFrom && i >= c.noisyFrom) d = 0.01f;
      if (c.loudFrom && i >= c.loudFrom) d = 0.1f;
      raw[i].y += d;
    }
    Points want = points;
    if (c.twentyFrom >= 0) SmoothSections(want.data(), c.twentyFrom, n - 1, nullptr, 20, cands, 3, n);
    if (c.thirtyFrom >= 0) SmoothSections(want.data(), c.thirtyFrom, n - 1, nullptr, 30, cands, 3, n);
    Points got = points;
    SmoothNoisySections(raw.data(), got.data(), n, cands, 3);
    int differ = 0;
    for (int i = 0; i < n; ++i) differ += got[i].y != want[i].y;
    EXPECT_EQ(differ, 0);
    if (c.twentyFrom < 0 && c.thirtyFrom < 0) {
      for (int i = 0; i < n; ++i) ASSERT_EQ(got[i].y, points[i].y) << i;
    } else {
      const int from = c.twentyFrom >= 0 ? c.twentyFrom : c.thirtyFrom;
      EXPECT_EQ(got[from - 1].y, points[from - 1].y);
      EXPECT_NE(got[from + 10].y, points[from + 10].y);
    }
  }
}

// Two reflections (the start in front) whose regions touch; the second's
// flat top (fifth index 60) lifted against the first's fit-before start
// (sample 10, at -20 dB).
TEST(MergeReflectivePairs, FarWeakerReflectionRightBehindMerges) {
  struct Case {
    const char* what;
    float r1, r2;
    int gap;  // fit-before start of the second minus fit-after end of the first
    float top;
    int pulse;
    bool merged;
  };
  // Pulse 100 ns over 1.953125 m samples: G = trunc(10 / 1.953125) = 5.
  const Case cases[] = {
      {"25.5 dB weaker", -30.0f, -55.5f, 0, -18.0f, 100, true},
      {"exactly 25 dB weaker", -30.0f, -55.0f, 0, -18.0f, 100, false},
      {"compared by magnitude", -55.5f, -30.0f, 0, -18.0f, 100, false},
      {"gap 4 < G", -30.0f, -60.0f, 4, -18.0f, 100, true},
      {"gap 5 = G", -30.0f, -60.0f, 5, -18.0f, 100, false},
      {"short pulse: G = 3", -30.0f, -60.0f, 3, -18.0f, 10, false},
      {"short pulse: gap 2", -30.0f, -60.0f, 2, -18.0f, 10, true},
      {"top exactly 3 dB up", -30.0f, -60.0f, 0, -17.0f, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Points p = Flat(200);
    p[60].y = c.top;
    Events ev = {Ev(kAnalysisStart, 0, 0, 5, 10, 0), Ev(kAnalysisReflective, 10, 20, 40, 45, 20),
                 Ev(kAnalysisReflective, 45 + c.gap, 50, 70, 90, 50), Ev(kAnalysisNonReflective, 90, 120, 130, 150, 120)};
    ev[1].fReflectance = c.r1;
    ev[2].fReflectance = c.r2;
    ev[2].nRegion[kRegionPeakMid] = 60;
    ev[2].nEndFlag = 3;
    const int m = MergeReflectivePairs(p.data(), 200, ev.data(), 4, c.pulse);
    ASSERT_EQ(m, c.merged ? 3 : 4);
    if (c.merged) {
      EXPECT_EQ(ev[1].nRegion[kRegionEnd], 70);
      EXPECT_EQ(ev[1].nRegion[kRegionFitEnd], 90);
      EXPECT_EQ(ev[1].nEndFlag, 3);
      EXPECT_EQ(ev[2].nEventIndex, 120);
    }
  }
}

TEST(MergeReflectivePairs, MergedEventIsExaminedAgain) {
  const Points p = Flat(300);
  Events ev = {Ev(kAnalysisStart, 0, 0, 5, 10, 0), Ev(kAnalysisReflective, 10, 20, 40, 45, 20),
               Ev(kAnalysisReflective, 45, 50, 70, 75, 50), Ev(kAnalysisReflective, 75, 80, 100, 120, 80)};
  ev[1].fReflectance = -20.0f;
  ev[2].fReflectance = -50.0f;
  ev[3].fReflectance = -48.0f;
  EXPECT_EQ(MergeReflectivePairs(p.data(), 300, ev.data(), 4, 100), 2);
  EXPECT_EQ(ev[1].nRegion[kRegionFitEnd], 120);
}

TEST(PruneShortRangeEvents, StretchedNonReflectiveEventsOnShortRanges) {
  const Points p = Flat(200);
  struct Case {
    float range;
    int pulse;
    int stretch;  // event end minus event index
    bool kept;
  };
  // Pulse 30 ns: W = trunc(24 / 1.953125) = 12; pulse 11 ns: W = 4.
  const Case cases[] = {{5.99f, 30, 12, true}, {5.99f, 30, 13, false}, {6.0f, 30, 13, true},
                        {5.99f, 10, 50, true}, {5.99f, 11, 5, false},  {5.99f, 11, 4, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.range << " km, " << c.pulse << " ns, " << c.stretch);
    AnalysisParams params{};
    params.fRange = c.range;
    params.nPulseWidth = c.pulse;
    Events ev = {Ev(kAnalysisStart, 0, 0, 5, 10, 0), Ev(kAnalysisNonReflective, 10, 50, 50 + c.stretch, 100, 50),
                 Ev(kAnalysisReflective, 100, 110, 180, 190, 110), Ev(kAnalysisNonReflective, 100, 120, 190, 199, 120)};
    ev[3].nEndFlag = 3;  // the fibre end stays, however stretched
    EXPECT_EQ(PruneShortRangeEvents(p.data(), ev.data(), 4, params), c.kept ? 4 : 3);
  }
}

TEST(ReportFibreEnd, TotalLossEndDistanceAndCut) {
  Events ev = {Ev(kAnalysisStart, 0, 0, 5, 10, 0), Ev(kAnalysisReflective, 10, 20, 40, 45, 20),
               Ev(kAnalysisReflective, 45, 50, 70, 75, 50)};
  ev[1].fCumLoss = 4.8996f;
  ev[1].fDistance = 19.9978f;
  AnalysisParams params{};
  params.nEndDistance = 12345;
  EXPECT_EQ(ReportFibreEnd(ev.data(), 3, params), 3);  // no end
  EXPECT_EQ(params.nTotalLoss, 0);
  EXPECT_EQ(params.nEndDistance, 12345);

  ev[1].nEndFlag = 3;
  ev[2].nEndFlag = 3;
  EXPECT_EQ(ReportFibreEnd(ev.data(), 3, params), 3);
  EXPECT_EQ(params.nTotalLoss, 4899);
  EXPECT_EQ(params.nEndDistance, 19997);

  params.bCutAtEnd = 1;
  ev[1].fCumLoss = -0.0019f;  // truncated toward zero
  EXPECT_EQ(ReportFibreEnd(ev.data(), 3, params), 2);
  EXPECT_EQ(params.nTotalLoss, -1);
}

TEST(SetSectionAttenuations, FromCumulativeLossesAndZeroForEventsOnOneSample) {
  const Points raw = Flat(2000);
  Events ev = {Ev(kAnalysisStart, 0, 0, 5, 10, 0), Ev(kAnalysisNonReflective, 10, 512, 520, 600, 512),
               Ev(kAnalysisNonReflective, 10, 512, 520, 600, 512)};
  ev[0].fDistance = 0.25f;
  ev[1].fCumLoss = 0.25f;
  ev[1].fLoss = 0.5f;
  ev[2].fCumLoss = 1.0f;
  SetSectionAttenuations(raw.data(), 2000, ev.data(), 3);
  EXPECT_EQ(ev[0].fDistance, 0.0f);
  EXPECT_FLOAT_EQ(ev[1].fAttenuation, 0.25f);  // 0.25 dB over 1 km
  EXPECT_EQ(ev[2].fAttenuation, 0.0f);
}

// ------------------------------------------------------------ input guards

TEST(AnalyzeTrace, NoEventsForTooFewSamplesOrAnAxisThatDoesNotRise) {
  struct Case {
    int n;
    float x1;
    int expectedAtLeast;
  };
  const Case cases[] = {{10, kDx, 0}, {11, kDx, 1}, {200, 0.0f, 0}, {200, -kDx, 0}, {200, NAN, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " samples, x1 " << c.x1);
    Points p = Flat(c.n, -20.0f);
    p[1].x = c.x1;
    Events ev(kMaxAnalysisEvents);
    AnalysisParams& params = g_analysisParams;
    params = AnalysisParams{};
    params.fWavelength = 1550.0f;
    params.nPulseWidth = 100;
    const int m = AnalyzeTrace(p.data(), c.n, ev.data(), params);
    if (c.expectedAtLeast == 0) {
      EXPECT_EQ(m, 0);
    } else {
      ASSERT_GE(m, 1);
      EXPECT_EQ(ev[0].nType, kAnalysisStart);
      EXPECT_EQ(ev[0].fDistance, 0.0f);
    }
  }
}

// --------------------------------------------------------------- scenarios
//
// Generated traces checked against their true events with physical
// tolerances: a location within one pulse length in the fibre (c x pulse /
// 2 / group index), a loss within 0.05 dB on clean traces (0.1 dB where the
// event lies in the noisy part), a reflectance within 0.5 dB of the true
// one plus the instrument's correction for the pulse and range. Every trace
// starts with the launch connector's echo, as real traces do.

using tracegen::EventKind;

struct EngineRun {
  tracegen::GeneratedTrace trace;
  AnalysisParams params;
  Events events;
  int m = 0;
  double toleranceKm = 0.0;
};

double PulseKm(const tracegen::TraceRecipe& cfg) {
  return 0.299792458 * cfg.pulseNs / 2.0 / (cfg.groupIndex / 100000.0) / 1000.0;
}

tracegen::TraceRecipe TraceOf(int pulseNs, int points = 16000) {
  tracegen::TraceRecipe cfg;
  cfg.pulseNs = pulseNs;
  cfg.points = points;
  cfg.launchLevelDb = 15.0;
  cfg.noiseSigmaDb = 0.5;  // at the floor; the fibre above it is practically clean
  cfg.events = {{EventKind::Reflective, 0.0, 0.0, -40.0}};
  return cfg;
}

// As the reanalysis fills the parameters from the file.
EngineRun Analyze(const tracegen::TraceRecipe& cfg, int cutAtEnd = 0) {
  EngineRun r;
  r.trace = tracegen::Generate(cfg);
  const SorRecord& rec = *r.trace.record;
  AnalysisParams& p = g_analysisParams;
  p = AnalysisParams{};
  p.fRange = static_cast<float>(rec.fxd.acquisitionRangeDistance / 10000.0);
  p.nPulseWidth = rec.fxd.pulseWidth[0];
  p.nSpacing = static_cast<int32_t>(rec.fxd.dataSpacing[0] / 10000);
  p.fWavelength = static_cast<float>(rec.fxd.actualWavelength / 10.0);
  p.fBackscatter = static_cast<float>(30.0 - cfg.backscatterDb);
  p.fReflThreshold = static_cast<float>(cfg.reflThresholdDb);
  p.fNonReflThreshold = static_cast<float>(cfg.lossThresholdDb);
  p.fEndThreshold = static_cast<float>(cfg.endThresholdDb);
  p.bCutAtEnd = cutAtEnd;
  p.nEndDistance = -1;
  r.events.assign(kMaxAnalysisEvents, AnalysisEvent{});
  Points points = r.trace.points;
  r.m = AnalyzeTrace(points.data(), static_cast<int>(points.size()), r.events.data(), p);
  r.params = p;
  r.toleranceKm = PulseKm(cfg);
  return r;
}

// The engine event within the tolerance of a true location, or -1.
int Near(const EngineRun& r, double km) {
  for (int i = 1; i < r.m; ++i) {
    if (std::fabs(r.events[i].fDistance - km) <= r.toleranceKm) return i;
  }
  return -1;
}

// Every true event from the first behind the launch up to `upToKm` is found
// with its kind, loss and reflectance, and nothing else is reported there.
void ExpectTruth(const EngineRun& r, const tracegen::TraceRecipe& cfg, double lossTolerance, double upToKm = 1e9) {
  int matched = 0;
  for (const tracegen::TrueEvent& t : r.trace.events) {
    if (t.sample == 0 || t.locationKm > upToKm + r.toleranceKm) continue;
    SCOPED_TRACE(testing::Message() << "true event at " << t.locationKm << " km");
    const int i = Near(r, t.locationKm);
    ASSERT_GE(i, 1) << "not found";
    ++matched;
    const AnalysisEvent& e = r.events[i];
    const bool reflective = t.kind == EventKind::Reflective || t.kind == EventKind::FiberEnd;
    EXPECT_EQ(e.nType, reflective ? kAnalysisReflective : kAnalysisNonReflective);
    EXPECT_EQ(e.nEndFlag == kAnalysisEndFlag, t.kind == EventKind::FiberEnd);
    if (t.kind != EventKind::FiberEnd) {
      EXPECT_NEAR(e.fLoss, t.lossDb, lossTolerance);
    }
    if (t.kind == EventKind::Reflective) {
      const float corr = ReflectanceCorrection(static_cast<int>(r.params.fWavelength), cfg.pulseNs, r.params.fRange);
      EXPECT_NEAR(e.fReflectance, t.reflectanceDb + corr, 0.5);
    }
  }
  int reported = 0;
  for (int i = 1; i < r.m; ++i) {
    if (r.events[i].fDistance <= upToKm + r.toleranceKm) ++reported;
  }
  EXPECT_EQ(reported, matched) << "events that are not in the trace";
}

// The end's distance and the total loss: the true losses in front of the
// end plus the fibre's attenuation.
void ExpectEnd(const EngineRun& r, const tracegen::TraceRecipe& cfg, double totalTolerance) {
  double endKm = -1.0;
  double total = 0.0;
  for (const tracegen::TrueEvent& t : r.trace.events) {
    if (t.kind == EventKind::FiberEnd) {
      endKm = t.locationKm;
      break;
    }
    if (t.kind != EventKind::Ghost) total += t.lossDb;
  }
  ASSERT_GE(endKm, 0.0);
  total += endKm * cfg.attenuationDbKm;
  EXPECT_NEAR(r.params.nEndDistance / 1000.0, endKm, r.toleranceKm + 0.001);
  EXPECT_NEAR(r.params.nTotalLoss / 1000.0, total, totalTolerance);
}

TEST(AnalyzeTraceScenario, CleanFibreWithEnd) {
  tracegen::TraceRecipe cfg = TraceOf(100);
  cfg.events.push_back({EventKind::FiberEnd, 20.0, 0.0, -30.0});
  const EngineRun r = Analyze(cfg);
  ASSERT_EQ(r.m, 2);
  EXPECT_EQ(r.events[0].nType, kAnalysisStart);
  EXPECT_EQ(r.events[0].fDistance, 0.0f);
  EXPECT_NEAR(r.events[0].fLevel, -cfg.launchLevelDb, 0.1);
  ExpectTruth(r, cfg, 0.05);
  ExpectEnd(r, cfg, 0.1);
  EXPECT_NEAR(r.events[1].fAttenuation, cfg.attenuationDbKm, 0.01);
}

TEST(AnalyzeTraceScenario, ConnectorSpliceAndEnd) {
  tracegen::TraceRecipe cfg = TraceOf(300);
  cfg.events.push_back({EventKind::Reflective, 4.0, 0.5, -45.0});
  cfg.events.push_back({EventKind::NonReflective, 9.0, 0.3});
  cfg.events.push_back({EventKind::FiberEnd, 20.0, 0.0, -30.0});
  const EngineRun r = Analyze(cfg);
  EXPECT_EQ(r.m, 4);
  ExpectTruth(r, cfg, 0.05);
  ExpectEnd(r, cfg, 0.1);
  for (int i = 1; i < r.m; ++i) EXPECT_NEAR(r.events[i].fAttenuation, cfg.attenuationDbKm, 0.02) << i;
}

TEST(AnalyzeTraceScenario, Gainer) {
  tracegen::TraceRecipe cfg = TraceOf(300);
  cfg.events.push_back({EventKind::Gain, 6.0, 0.3});
  cfg.events.push_back({EventKind::FiberEnd, 20.0, 0.0, -30.0});
  const EngineRun r = Analyze(cfg);
  ExpectTruth(r, cfg, 0.05);
  ExpectEnd(r, cfg, 0.1);
}

// A fibre longer than the trace never sinks into the noise: no end, and
// the outputs the caller preset stay as they were.
TEST(AnalyzeTraceScenario, FibreRunningPastTheTraceHasNoEnd) {
  tracegen::TraceRecipe cfg = TraceOf(300);
  cfg.events.push_back({EventKind::Reflective, 4.0, 0.5, -45.0});
  cfg.events.push_back({EventKind::NonReflective, 20.0, 0.4});
  const EngineRun r = Analyze(cfg);
  ExpectTruth(r, cfg, 0.05);
  for (int i = 0; i < r.m; ++i) EXPECT_NE(r.events[i].nEndFlag, kAnalysisEndFlag) << i;
  EXPECT_EQ(r.params.nTotalLoss, 0);
  EXPECT_EQ(r.params.nEndDistance, -1);
}

// A break with no echo: the search for non-reflective events stops three
// samples short of the data end, which is where the drop lies, so the break
// is no event of its own. The end goes to the last real reflection in front
// of it (the connector), and the user corrects it by editing.
TEST(AnalyzeTraceScenario, BreakWithoutEchoEndsTheFibreAtTheLastReflection) {
  tracegen::TraceRecipe cfg = TraceOf(100);
  cfg.events.push_back({EventKind::Reflective, 5.0, 0.5, -45.0});
  cfg.events.push_back({EventKind::Break, 18.0, 0.0});
  const EngineRun r = Analyze(cfg);
  ASSERT_EQ(r.m, 2);
  EXPECT_EQ(r.events[0].nType, kAnalysisStart);
  const AnalysisEvent& connector = r.events[1];
  EXPECT_NEAR(connector.fDistance, 5.0, r.toleranceKm);
  EXPECT_EQ(connector.nType, kAnalysisReflective);
  EXPECT_EQ(connector.nEndFlag, kAnalysisEndFlag);
  EXPECT_NEAR(r.params.nEndDistance / 1000.0, 5.0, r.toleranceKm + 0.001);
  for (int i = 0; i < r.m; ++i) EXPECT_GT(std::fabs(r.events[i].fDistance - 18.0), 1.0) << i;
}

// Echoes of the connector and the end lie behind the end, in the noise.
// The end stays the end; with bCutAtEnd nothing behind it is returned.
TEST(AnalyzeTraceScenario, GhostsBehindTheEnd) {
  tracegen::TraceRecipe cfg = TraceOf(100);
  cfg.events.push_back({EventKind::Reflective, 3.0, 0.5, -40.0});
  cfg.events.push_back({EventKind::FiberEnd, 8.0, 0.0, -30.0});
  cfg.events.push_back({EventKind::Ghost, 11.0, 0.0, -45.0});  // 3 + 8
  cfg.events.push_back({EventKind::Ghost, 16.0, 0.0, -45.0});  // 8 + 8
  for (int cut : {0, 1}) {
    SCOPED_TRACE(cut);
    const EngineRun r = Analyze(cfg, cut);
    ExpectTruth(r, cfg, 0.05, 8.0);
    ExpectEnd(r, cfg, 0.1);
    int ends = 0;
    for (int i = 0; i < r.m; ++i) ends += r.events[i].nEndFlag == kAnalysisEndFlag;
    EXPECT_EQ(ends, 1);
    if (cut) {
      EXPECT_EQ(r.m, 3);
    } else {
      EXPECT_GT(r.m, 3);
    }
  }
}

// A long fibre whose far part sinks towards the noise floor: the noise scan
// finds noisy and loud blocks and smooths the tail harder; events there are
// still found.
TEST(AnalyzeTraceScenario, NoisyTail) {
  tracegen::TraceRecipe cfg = TraceOf(1000);
  cfg.dataSpacing *= 4;  // 8 m samples, 128 km
  cfg.launchLevelDb = 12.0;
  cfg.attenuationDbKm = 0.3;
  cfg.events.push_back({EventKind::NonReflective, 20.0, 0.5});
  cfg.events.push_back({EventKind::NonReflective, 70.0, 0.6});
  cfg.events.push_back({EventKind::Reflective, 85.0, 0.5, -40.0});
  // Not deeper: in front of the end the floor's power would lift the level
  // the total loss is read from.
  cfg.events.push_back({EventKind::FiberEnd, 95.0, 0.0, -30.0});
  const EngineRun r = Analyze(cfg);
  ExpectTruth(r, cfg, 0.1);
  ExpectEnd(r, cfg, 0.2);
  int firstNoisy = -1;
  int firstLoud = -1;
  for (int b = 1; b < 32; ++b) {
    if (firstNoisy < 0 && g_blockNoise[b] > 0.005f) firstNoisy = b;
    if (firstLoud < 0 && g_blockNoise[b] > 0.05f) firstLoud = b;
  }
  EXPECT_GT(firstNoisy, 1);
  EXPECT_GT(firstLoud, firstNoisy);
}

// 60 reflections: the candidate list holds 50 (the start and the first 49
// reflections); what lies behind is not reported.
TEST(AnalyzeTraceScenario, MoreThanFiftyEdges) {
  tracegen::TraceRecipe cfg = TraceOf(100, 32000);
  for (int k = 1; k <= 60; ++k) cfg.events.push_back({EventKind::Reflective, 0.5 * k, 0.1, -45.0});
  cfg.events.push_back({EventKind::FiberEnd, 40.0, 0.0, -30.0});
  const EngineRun r = Analyze(cfg);
  ASSERT_EQ(r.m, kMaxCandidates);
  for (int k = 1; k < kMaxCandidates; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(r.events[k].nType, kAnalysisReflective);
    EXPECT_NEAR(r.events[k].fDistance, r.trace.events[k].locationKm, r.toleranceKm);
    EXPECT_NEAR(r.events[k].fReflectance, -45.0, 0.5);
  }
}

// Short fibres with 0.5 m samples: the short-fibre passes (pulses up to 30
// and 300 ns) and the short-range prune (range below 6 km) all run.
TEST(AnalyzeTraceScenario, ShortFibreWithShortAndLongPulses) {
  for (int pulse : {10, 30, 1000}) {
    SCOPED_TRACE(testing::Message() << pulse << " ns");
    tracegen::TraceRecipe cfg = TraceOf(pulse, 10000);
    cfg.dataSpacing = 979333 / 4;
    cfg.events.push_back({EventKind::NonReflective, 1.5, 0.5});
    cfg.events.push_back({EventKind::Reflective, 2.5, 0.4, -45.0});
    cfg.events.push_back({EventKind::FiberEnd, 4.0, 0.0, -30.0});
    const EngineRun r = Analyze(cfg);
    ExpectTruth(r, cfg, 0.05);
    ExpectEnd(r, cfg, 0.1);
  }
}

TEST(AnalyzeTraceScenario, SingleModeAndMultimodeWavelengths) {
  struct Case {
    double nm, attenuation, backscatter;
    int pulse;
  };
  const Case cases[] = {{1310.0, 0.33, -49.6, 1000}, {1625.0, 0.25, -54.5, 300}, {1300.0, 0.5, -42.0, 100},
                        {850.0, 3.0, -36.0, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nm << " nm");
    tracegen::TraceRecipe cfg = TraceOf(c.pulse, 4000);
    cfg.wavelengthNm = c.nm;
    cfg.attenuationDbKm = c.attenuation;
    cfg.backscatterDb = c.backscatter;
    cfg.events.push_back({EventKind::NonReflective, 1.5, 0.5});
    cfg.events.push_back({EventKind::Reflective, 2.5, 0.4, -40.0});
    cfg.events.push_back({EventKind::FiberEnd, 4.0, 0.0, -30.0});
    const EngineRun r = Analyze(cfg);
    ExpectTruth(r, cfg, 0.05);
    ExpectEnd(r, cfg, 0.1);
    EXPECT_NEAR(r.events[r.m - 1].fAttenuation, c.attenuation, 0.02);
  }
}

}  // namespace
