/*
 * Builds synthetic OTDR traces from a TraceRecipe and checks each view of the result against the
 * truth the generator returns with it. tracegen::Generate yields a GeneratedTrace: a SOR record,
 * the engine's analysis points and the true events. The tests write that record with WriteSor and
 * read it back with ReadSorImage, pass it through COtdrDoc::PrepareTraceDisplay, and fit
 * least-squares lines to its stored samples to recover slope, step and echo height. Further tests
 * cover the seeded noise floor and the recipe limits Generate refuses. Levels, Fit, PulseKm and
 * ReflectanceOfEcho turn raw samples and recipe values into dB and km for those comparisons.
 */
#include "support/trace_generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/display_prep.h"
#include "document/app_globals.h"
#include "document/sor_reader.h"
#include "support/scripted_boxes.h"
#include "support/sor_builder.h"

namespace {

using tracegen::EventKind;
using tracegen::Event;
using tracegen::GeneratedTrace;
using tracegen::TraceRecipe;

// A 1550 nm link of about 32 km: connector, splice, gainer, a ghost of the
// connector's echo, the fibre end, then floor.
TraceRecipe Link() {
  // Fields left unset keep the TraceRecipe defaults; the total-loss check further down depends on
  // the default attenuation being 0.2 dB/km.
  TraceRecipe s;
  // A fixed seed makes the noise, and so every sample, the same on each run.
  s.noiseSigmaDb = 1.0;
  s.seed = 7;
  // Each event is {kind, location km, loss dB, reflectance dB}. They are listed out of order, but
  // the key events come back sorted by location (connector 5, ghost 10, splice 12, gainer 16, end
  // 24), and the checks below depend on that order.
  s.events = {{EventKind::NonReflective, 12.0, 0.12},
              {EventKind::Reflective, 5.0, 0.45, -42.0},
              {EventKind::Gain, 16.0, 0.08},
              {EventKind::Ghost, 10.0, 0.0, -58.0},
              {EventKind::FiberEnd, 24.0, 0.0, -16.0}};
  return s;
}

// Reads only the first scale group and divides by 1000, so it assumes a scale factor of 1000,
// which the round-trip test checks; a raw sample of 25000 becomes 25.0 dB.
std::vector<double> Levels(const GeneratedTrace& t) {
  const ScaleGroup& g = t.record->data.groups[0];
  std::vector<double> out(static_cast<size_t>(g.pointCount));
  for (int i = 0; i < g.pointCount; ++i) out[i] = g.samples[i] / 1000.0;
  return out;
}

// Least-squares line over samples [a, b] of levels against km.
struct Line {
  double slope, at0;
  double At(double km) const { return at0 + slope * km; }
};
// Needs at least two samples (b > a); with one, the denominator is zero. at0 is the line's level
// at km 0, not at sample a. Example: levels 1.0 and 1.2 at 0 and 1 km give n=2, sx=1, sy=2.2,
// sxx=1, sxy=1.2, so slope (2.4-2.2)/(2-1)=0.2 and at0 (2.2-0.2)/2=1.0.
Line Fit(const std::vector<double>& level, double kmPerSample, int a, int b) {
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  const int n = b - a + 1;
  for (int i = a; i <= b; ++i) {
    const double x = i * kmPerSample;
    sx += x;
    sy += level[i];
    sxx += x * x;
    sxy += x * level[i];
  }
  const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
  return {slope, (sy - slope * sx) / n};
}

// Echo length of one pulse, c x pulse / (2 x index), in km.
double PulseKm(const TraceRecipe& s) { return 0.299792458 / 2.0 * s.pulseNs / (s.groupIndex / 100000.0) / 1000.0; }

// The reflectance the engine derives from an echo of height h (before its
// correction table).
double ReflectanceOfEcho(const TraceRecipe& s, double h) {
  // b is the backscatter term for this pulse width; the echo height h is converted as a two-way
  // power ratio. Example: h=3 dB gives 10*log10(10^0.6-1)=10*log10(2.981)≈4.74 dB, minus b.
  const double b = 30.0 - s.backscatterDb - 10.0 * std::log10(s.pulseNs);
  return 10.0 * std::log10(std::pow(10.0, 2.0 * h / 10.0) - 1.0) - b;
}

// Round-trips a generated record through a file and checks that the reader rebuilds it exactly.
TEST(TraceGenerator, WrittenFileReadsBackAsTheSameRecord) {
  const GeneratedTrace t = tracegen::Generate(Link());
  // The temporary folder is removed when dir goes out of scope at the end of the test.
  sorfix::TempDir dir;
  const std::string path = dir.path() + "/link.sor";
  ASSERT_TRUE(tracegen::WriteSor(t, path));

  std::ifstream in(path, std::ios::binary);
  // Reads the whole file into memory because ReadSorImage parses a byte image, not a stream.
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto back = std::make_unique<SorRecord>();
  {
    ScriptedMessageBoxes boxes;  // any box fails the test
    SorReadFlags flags;
    // The braces limit the scripted boxes to this read, so only the reader's messages count as
    // failures.
    ASSERT_TRUE(ReadSorImage(bytes.data(), static_cast<uint32_t>(bytes.size()), *back, flags));
  }
  const SorRecord& a = *t.record;
  const SorRecord& b = *back;
  // memcmp compares every byte of each block, padding included, so generator and reader must fill
  // these structs identically.
  EXPECT_EQ(std::memcmp(&a.gen, &b.gen, sizeof a.gen), 0);
  EXPECT_EQ(std::memcmp(&a.sup, &b.sup, sizeof a.sup), 0);
  EXPECT_EQ(std::memcmp(&a.fxd, &b.fxd, sizeof a.fxd), 0);
  EXPECT_EQ(std::memcmp(&a.key, &b.key, sizeof a.key), 0);
  EXPECT_EQ(std::memcmp(&a.user, &b.user, sizeof a.user), 0);
  // 16000 is the recipe's default point count, stored as a single scale group.
  ASSERT_EQ(b.data.pointCount, 16000);
  ASSERT_EQ(b.data.scaleFactorCount, 1);
  EXPECT_EQ(b.data.groups[0].scaleFactor, 1000);
  EXPECT_EQ(std::memcmp(a.data.groups[0].samples, b.data.groups[0].samples, 16000 * sizeof(uint16_t)), 0);

  // The launch and the five true events, the end coded as such.
  ASSERT_EQ(b.key.eventCount, 6);
  // The key table holds the five recipe events plus a launch row at time 0. The first code
  // character marks reflective (1) or non-reflective (0), and E in the second place marks the
  // fibre end.
  EXPECT_STREQ(b.key.events[0].eventCode, "0F9999");
  EXPECT_EQ(b.key.events[0].propagationTime, 0u);
  // The ghost is coded as reflective; only its "ghost" comment tells it apart.
  EXPECT_STREQ(b.key.events[1].eventCode, "1F9999");  // connector
  EXPECT_STREQ(b.key.events[2].eventCode, "1F9999");  // ghost
  EXPECT_STREQ(b.key.events[2].comment, "ghost");
  EXPECT_STREQ(b.key.events[3].eventCode, "0F9999");  // splice
  EXPECT_STREQ(b.key.events[4].eventCode, "0F9999");  // gainer
  EXPECT_STREQ(b.key.events[5].eventCode, "1E9999");
  // The user block must carry this version and magic for the reader to accept it.
  EXPECT_EQ(b.user.UserVer, 203);
  EXPECT_EQ(b.user.magic, kUserNameMagic);
}

class TraceGeneratorDocument : public ::testing::Test {
protected:
  // Pinning TZ to UTC keeps any time conversion in the document independent of the host's zone.
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    Reset();
  }
  void TearDown() override { Reset(); }
  // The marker globals are shared by all tests; clearing them in both SetUp and TearDown starts
  // every test with no markers.
  static void Reset() {
    g_bTakeFileMarkers = 0;
    g_dMarkerADist = g_dMarkerBDist = 0.0;
    g_nMarkerAPos = g_nMarkerBPos = 0;
  }
  std::unique_ptr<COtdrDoc> doc = std::make_unique<COtdrDoc>();
  std::unique_ptr<TrcRecord> trc = std::make_unique<TrcRecord>();
  std::unique_ptr<TraceDisplayData> out = std::make_unique<TraceDisplayData>();
};

TEST_F(TraceGeneratorDocument, DocumentSeesTheTraceAndEventsTheGeneratorMeant) {
  const TraceRecipe cfg = Link();
  const GeneratedTrace t = tracegen::Generate(cfg);
  // The document's display data are compared against the points and events the generator intended.
  doc->PrepareTraceDisplay(0, *t.record, *trc, *out);

  // Levels are the engine's y with the sign turned, over the same length.
  ASSERT_EQ(out->m_nPoints, cfg.points);
  // The cast to float makes the check exact: the level must be the engine's y negated, with no
  // rounding beyond float precision.
  for (int i = 0; i < cfg.points; ++i) ASSERT_EQ(static_cast<float>(out->m_dLevel[i]), -t.points[i].y) << i;
  EXPECT_NEAR(out->m_dRange, t.points.back().x, 1e-5);
  const SorFxdParams& f = t.record->fxd;
  // acquisitionRangeDistance is stored in 1/10000 km, and acquisitionRange converts to km through
  // 2.99792458 / groupIndex; both must agree with the last point's distance.
  EXPECT_NEAR(f.acquisitionRangeDistance / 10000.0, t.points.back().x, 1e-4);
  EXPECT_NEAR(f.acquisitionRange * 2.99792458 / f.groupIndex, t.points.back().x, 1e-4);

  // Key-event times turned back into km by the document land on the true
  // locations within half a time unit.
  const double halfTimeUnit = 0.5 * 2.99792458 / cfg.groupIndex;
  // Six rows: the start row followed by the five true events in location order.
  ASSERT_EQ(out->m_nEventCount, 6);
  EXPECT_EQ(out->m_events[0].nType, kEventStart);
  const int types[] = {kEventReflective, kEventReflective, kEventNonReflective, kEventNonReflective, kEventEnd};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const tracegen::TrueEvent& e = t.events[i];
    const EventRow& row = out->m_events[i + 1];
    EXPECT_EQ(row.nType, types[i]);
    // A location is stored as a whole time unit, so converting it back to km can be off by up to
    // half of one.
    EXPECT_NEAR(row.fLocation, e.locationKm, halfTimeUnit + 1e-6);
    EXPECT_NEAR(row.fLoss, e.lossDb, 0.0005);
    if (e.kind != EventKind::NonReflective && e.kind != EventKind::Gain) {
      EXPECT_NEAR(row.fReflectance, e.reflectanceDb, 0.0005);
    }
  }
  // The generator moves each event onto a sample, so the connector sits within half a sample of
  // 5.0 km.
  EXPECT_NEAR(t.events[0].locationKm, 5.0, tracegen::KmPerSample(cfg) / 2);
  EXPECT_DOUBLE_EQ(t.events[3].lossDb, -0.08);  // a gainer's loss is negative
  EXPECT_DOUBLE_EQ(t.events[1].lossDb, 0.0);    // a ghost has no step

  // Link summary: fibre length to the end, loss of fibre and steps before it.
  EXPECT_EQ(out->m_nEndEvent, 5);
  EXPECT_NEAR(out->m_lossSummary.fFiberLength, t.events[4].locationKm, halfTimeUnit + 1e-5);
  // Attenuation over the fibre length plus connector 0.45 and splice 0.12 minus gainer 0.08; the
  // ghost adds nothing. At 24 km this is 4.8+0.49=5.29 dB.
  EXPECT_NEAR(out->m_lossSummary.fTotalLoss, 0.2 * t.events[4].locationKm + 0.45 + 0.12 - 0.08, 0.001);
}

// One fibre and instrument setup for the slope test; a noiseSigma of 0 gives a noise-free trace.
struct SlopeCase {
  const char* name;
  double wavelengthNm, attenuation;
  int pulseNs;
  uint32_t dataSpacing;
  double noiseFloor, noiseSigma;
};

// gtest prints the parameter by this name instead of dumping its bytes.
void PrintTo(const SlopeCase& c, std::ostream* os) { *os << c.name; }

class TraceGeneratorSlope : public ::testing::TestWithParam<SlopeCase> {};

TEST_P(TraceGeneratorSlope, LevelsRiseByAttenuationTimesDistanceBetweenEvents) {
  const SlopeCase& c = GetParam();
  TraceRecipe s;
  s.wavelengthNm = c.wavelengthNm;
  s.attenuationDbKm = c.attenuation;
  s.pulseNs = c.pulseNs;
  s.dataSpacing = c.dataSpacing;
  s.noiseFloorDb = c.noiseFloor;
  s.noiseSigmaDb = c.noiseSigma;
  // Kilometres per sample depend on dataSpacing and the group index, so event positions are
  // derived from it, not fixed.
  const double km = tracegen::KmPerSample(s);
  const double last = (s.points - 1) * km;
  // Placing events at 30, 50 and 80 percent of the last sample's distance leaves long stretches to
  // fit at every spacing.
  s.events = {{EventKind::Reflective, 0.3 * last, 0.3, -45.0},
              {EventKind::NonReflective, 0.5 * last, 0.2},
              {EventKind::FiberEnd, 0.8 * last, 0.0, -20.0}};
  const GeneratedTrace t = tracegen::Generate(s);
  const std::vector<double> level = Levels(t);

  // The stretches in front of each event, clear of the echoes.
  const int margin = static_cast<int>(PulseKm(s) / km) + 3;
  // The first stretch starts past the launch echo as well.
  int from = margin;
  for (const tracegen::TrueEvent& e : t.events) {
    SCOPED_TRACE(e.sample);
    // Each stretch runs from just past the previous event's echo to the sample before this event.
    const Line line = Fit(level, km, from, e.sample - 1);
    // Levels rise by the attenuation per km; the tolerance is 0.001 plus 0.1 percent of the
    // attenuation.
    EXPECT_NEAR(line.slope, c.attenuation, 0.001 + c.attenuation * 1e-3);
    // Skips the event's echo, one pulse length plus three samples, before the next stretch.
    from = e.sample + margin;
  }
  // The level at the launch.
  EXPECT_NEAR(Fit(level, km, margin, t.events[0].sample - 1).at0, s.launchLevelDb, 0.002);
}

// Each instantiated test is named from the case's name field.
INSTANTIATE_TEST_SUITE_P(
    TraceGenerator, TraceGeneratorSlope,
    ::testing::Values(SlopeCase{"SingleMode1550Clean", 1550.0, 0.19, 100, 979333, 48.5, 0.0},
                      SlopeCase{"SingleMode1310LongPulseNoisy", 1310.0, 0.33, 1000, 2448358, 48.5, 3.0},
                      SlopeCase{"Multimode850ShortSpacing", 850.0, 2.8, 10, 122418, 48.5, 1.0}),
    [](const ::testing::TestParamInfo<SlopeCase>& i) { return std::string(i.param.name); });

struct StepCase {
  const char* name;
  Event event;
  // Ghosts expect 0 whatever loss they are given, and gainers expect a negative step.
  double step;  // expected level change across the event
  bool echo;
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class TraceGeneratorStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(TraceGeneratorStep, StepEqualsLossAndEchoGivesReflectance) {
  const StepCase& c = GetParam();
  TraceRecipe s;
  s.noiseSigmaDb = 1.0;
  // A single event in an otherwise default recipe, so the fitted lines see only this event.
  s.events = {c.event};
  const GeneratedTrace t = tracegen::Generate(s);
  const std::vector<double> level = Levels(t);
  const double km = tracegen::KmPerSample(s);
  const int at = t.events[0].sample;
  // The echo length in samples, rounded, decides where the after-line may begin.
  const int echo = static_cast<int>(std::lround(PulseKm(s) / km));
  const int wide = static_cast<int>(1.0 / km);  // 1 km of fibre on each side

  // The before-line covers 1 km of fibre ending one sample in front of the event.
  const Line before = Fit(level, km, at - wide, at - 1);
  // Starting two samples past the echo keeps its tail out of the fit.
  const Line after = Fit(level, km, at + echo + 2, at + echo + wide);
  const double x = t.events[0].locationKm;
  // Both lines are evaluated at the event location, so the step is measured without the fibre
  // slope.
  EXPECT_NEAR(after.At(x) - before.At(x), c.step, 0.002);
  // Checks that the recorded loss is the step itself, which is 0 for a ghost.
  EXPECT_NEAR(t.events[0].lossDb, c.step, 1e-12);

  if (!c.echo) {
    // Without an echo, the sample at the event already lies on the after-line.
    EXPECT_NEAR(level[at], after.At(x), 0.002);  // the step is sharp
    return;
  }
  // The echo stands h above the line in front of it for one pulse length.
  double h = 0.0;
  int wideSamples = 0;
  // An echo drops the stored level below the before-line, so h is the largest drop within about
  // three pulse lengths.
  for (int i = at; i < at + 3 * echo + 3; ++i) {
    const double above = before.At(i * km) - level[i];
    h = std::max(h, above);
  }
  // Counts the samples deeper than h/2, which measures the echo's width at half height.
  for (int i = at; i < at + 3 * echo + 3; ++i) wideSamples += before.At(i * km) - level[i] > h / 2 ? 1 : 0;
  // That width must equal the pulse length to within half a sample.
  EXPECT_NEAR(wideSamples * km, PulseKm(s), km / 2 + 1e-9);
  // The reflectance recovered from h is compared before the engine's correction table is applied,
  // hence the 0.02 dB tolerance.
  EXPECT_NEAR(ReflectanceOfEcho(s, h), c.event.reflectanceDb, 0.02);
}

// Cases include a weak -62 dB connector, whose echo is small next to 1 dB noise, and a ghost whose
// 0.4 dB loss must not show as a step.
INSTANTIATE_TEST_SUITE_P(
    TraceGenerator, TraceGeneratorStep,
    ::testing::Values(StepCase{"Splice", {EventKind::NonReflective, 6.0, 0.10}, 0.10, false},
                      StepCase{"SmallSplice", {EventKind::NonReflective, 6.0, 0.02}, 0.02, false},
                      StepCase{"Gainer", {EventKind::Gain, 6.0, 0.15}, -0.15, false},
                      StepCase{"Connector", {EventKind::Reflective, 6.0, 0.5, -45.0}, 0.5, true},
                      StepCase{"WeakConnector", {EventKind::Reflective, 6.0, 0.25, -62.0}, 0.25, true},
                      StepCase{"Ghost", {EventKind::Ghost, 6.0, 0.4, -60.0}, 0.0, true}),
    [](const ::testing::TestParamInfo<StepCase>& i) { return std::string(i.param.name); });

TEST(TraceGenerator, EndDropsIntoSeededNoiseFloor) {
  TraceRecipe s;
  s.noiseSigmaDb = 0.8;
  s.seed = 11;
  s.events = {{EventKind::FiberEnd, 10.0, 0.0, -14.0}};
  const GeneratedTrace a = tracegen::Generate(s);
  // A second draw with the same seed must repeat the first exactly.
  const GeneratedTrace again = tracegen::Generate(s);
  s.seed = 12;
  // A different seed, used only to show that the noise behind the end changes.
  const GeneratedTrace other = tracegen::Generate(s);

  const int n = s.points;
  const size_t bytes = n * sizeof(uint16_t);
  EXPECT_EQ(std::memcmp(a.record->data.groups[0].samples, again.record->data.groups[0].samples, bytes), 0);
  // The analysis points are compared byte for byte as well.
  EXPECT_EQ(std::memcmp(a.points.data(), again.points.data(), n * sizeof(AnalysisPoint)), 0);

  // Behind the end echo only the floor is left: mean at the floor, spread
  // the sigma, and another seed draws other noise there.
  const int tail = a.events[0].sample + 20;
  const std::vector<double> level = Levels(a);
  const std::vector<double> otherLevel = Levels(other);
  double sum = 0, sq = 0;
  int differ = 0;
  // Sums over the floor behind the end echo give its mean and its spread.
  for (int i = tail; i < n; ++i) {
    sum += level[i];
    sq += level[i] * level[i];
    differ += level[i] != otherLevel[i] ? 1 : 0;
  }
  const int m = n - tail;
  // The end at 10 km must leave more than 5000 floor samples for the statistics to hold.
  ASSERT_GT(m, 5000);
  const double mean = sum / m;
  EXPECT_NEAR(mean, s.noiseFloorDb, 0.05);
  // Population standard deviation from the mean of squares minus the squared mean.
  EXPECT_NEAR(std::sqrt(sq / m - mean * mean), s.noiseSigmaDb, 0.05);
  // More than 90 percent of floor samples must differ between the two seeds.
  EXPECT_GT(differ, m * 9 / 10);

  // Far above the floor the noise has shrunk below the sample resolution:
  // the fibre reads the same under any seed.
  for (int i = 0; i < a.events[0].sample; ++i) ASSERT_NEAR(level[i], otherLevel[i], 0.0015) << i;
}

TEST(TraceGenerator, RefusesTracesNoFileCouldHold) {
  // 1000 points keeps each case small; last is the distance of sample 999.
  const auto base = [] {
    TraceRecipe s;
    s.points = 1000;
    return s;
  };
  const double last = 999 * tracegen::KmPerSample(base());
  struct Case {
    const char* name;
    void (*change)(TraceRecipe&, double last);
    bool ok;
  };
  // Limits: 1 to 64000 points; nonzero group index, spacing and pulse; event locations from 0 to
  // the last sample; at most 999 events, which with the launch row makes 1000 key rows.
  const Case cases[] = {
      {"no points", [](TraceRecipe& s, double) { s.points = 0; }, false},
      {"one point", [](TraceRecipe& s, double) { s.points = 1; }, true},
      {"64000 points", [](TraceRecipe& s, double) { s.points = 64000; }, true},
      {"64001 points", [](TraceRecipe& s, double) { s.points = 64001; }, false},
      {"group index 0", [](TraceRecipe& s, double) { s.groupIndex = 0; }, false},
      {"data spacing 0", [](TraceRecipe& s, double) { s.dataSpacing = 0; }, false},
      {"pulse 0", [](TraceRecipe& s, double) { s.pulseNs = 0; }, false},
      {"event before the start", [](TraceRecipe& s, double) { s.events = {{EventKind::NonReflective, -0.01, 0.1}}; },
       false},
      {"event on the last sample", [](TraceRecipe& s, double l) { s.events = {{EventKind::FiberEnd, l, 0.0, -14.0}}; },
       true},
      {"event past the last sample",
       [](TraceRecipe& s, double l) { s.events = {{EventKind::FiberEnd, l + 0.01, 0.0, -14.0}}; }, false},
      {"999 events", [](TraceRecipe& s, double) { s.events.assign(999, {EventKind::NonReflective, 0.5, 0.001}); },
       true},
      {"1000 events", [](TraceRecipe& s, double) { s.events.assign(1000, {EventKind::NonReflective, 0.5, 0.001}); },
       false},
  };
  // Each case edits a fresh base recipe, so changes never carry into the next case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TraceRecipe s = base();
    c.change(s, last);
    if (c.ok) {
      const GeneratedTrace t = tracegen::Generate(s);
      EXPECT_EQ(static_cast<int>(t.points.size()), s.points);
      // The key table always holds one more row than the recipe, for the launch.
      EXPECT_EQ(t.record->key.eventCount, static_cast<int16_t>(s.events.size() + 1));
    } else {
      // Refused recipes throw instead of producing a record.
      EXPECT_THROW(tracegen::Generate(s), std::invalid_argument);
    }
  }
}

}  // namespace
