// What a reanalysis writes into the document's records: the engine's
// parameters taken from the file, the rows, and the confirmed values in the
// file's integer units. Generated traces, no windows.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "analysis/display_prep.h"
#include "analysis/engine.h"
#include "analysis/reanalysis.h"
#include "document/app_globals.h"
#include "platform/numeric.h"
#include "support/trace_generator.h"

namespace {

using tracegen::EventKind;

tracegen::TraceRecipe Recipe(int pulseNs) {
  tracegen::TraceRecipe cfg;
  cfg.pulseNs = pulseNs;
  cfg.points = 16000;
  cfg.launchLevelDb = 15.0;
  cfg.noiseSigmaDb = 0.5;
  cfg.events = {{EventKind::Reflective, 0.0, 0.0, -40.0}};
  return cfg;
}

// A document holding `rec` as an opened file does.
std::unique_ptr<COtdrDoc> DocOf(const SorRecord& rec) {
  auto doc = std::make_unique<COtdrDoc>();
  doc->m_sorRecord = rec;
  doc->m_strTraceName = "/tmp/gen.sor";
  doc->PrepareTraceDisplay(0);
  return doc;
}

ReanalysisSettings SettingsOf(const tracegen::TraceRecipe& cfg) {
  ReanalysisSettings s;
  s.ior = static_cast<float>(cfg.groupIndex / 100000.0);
  s.backscatter = static_cast<float>(cfg.backscatterDb);
  return s;
}

class ReanalysisRecords : public ::testing::Test {
protected:
  void SetUp() override { g_analysisParams = AnalysisParams{}; }
};

}  // namespace

// The same 20 km trace coded in km (distance in 0.1 km) and in metres
// (distance in 0.1 m) reaches the engine with the same range, and so gives
// the same events: a range a thousand times too short drops the splice.
TEST_F(ReanalysisRecords, KmAndMetreCodedCopiesGiveTheSameEvents) {
  tracegen::TraceRecipe cfg = Recipe(300);
  cfg.events.push_back({EventKind::Reflective, 4.0, 0.5, -45.0});
  cfg.events.push_back({EventKind::NonReflective, 9.0, 0.5});
  cfg.events.push_back({EventKind::FiberEnd, 20.0, 0.0, -30.0});
  const tracegen::GeneratedTrace trace = tracegen::Generate(cfg);
  const double lengthKm = (cfg.points - 1) * tracegen::KmPerSample(cfg);

  auto metres = std::make_unique<SorRecord>(*trace.record);
  std::memcpy(metres->fxd.distanceUnit, "mt", 3);
  metres->fxd.acquisitionRangeDistance = static_cast<uint32_t>(std::lround(lengthKm * 10000.0));
  auto km = std::make_unique<SorRecord>(*trace.record);
  std::memcpy(km->fxd.distanceUnit, "km", 3);
  km->fxd.acquisitionRangeDistance = static_cast<uint32_t>(std::lround(lengthKm * 10.0));

  auto a = DocOf(*metres);
  ASSERT_EQ(RunReanalysis(*a, SettingsOf(cfg)), 4);
  EXPECT_NEAR(g_analysisParams.fRange, lengthKm, 0.001);
  auto b = DocOf(*km);
  ASSERT_EQ(RunReanalysis(*b, SettingsOf(cfg)), 4);
  EXPECT_NEAR(g_analysisParams.fRange, lengthKm, 0.1);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a->m_events[i].nType, b->m_events[i].nType);
    EXPECT_FLOAT_EQ(a->m_events[i].fLocation, b->m_events[i].fLocation);
    EXPECT_FLOAT_EQ(a->m_events[i].fLoss, b->m_events[i].fLoss);
    EXPECT_FLOAT_EQ(a->m_events[i].fReflectance, b->m_events[i].fReflectance);
  }
  EXPECT_NEAR(b->m_events[2].fLoss, 0.5, 0.05);
}

// Echoes behind the fibre end stay events of the list, but "Dist.End" is
// measured to the end: 0 on the end row, negated behind it, as the table
// built from the saved file shows it.
TEST_F(ReanalysisRecords, DistanceToTheEndIsMeasuredToTheEndEvent) {
  tracegen::TraceRecipe cfg = Recipe(100);
  cfg.events.push_back({EventKind::Reflective, 3.0, 0.5, -40.0});
  cfg.events.push_back({EventKind::FiberEnd, 8.0, 0.0, -30.0});
  cfg.events.push_back({EventKind::Ghost, 11.0, 0.0, -45.0});
  cfg.events.push_back({EventKind::Ghost, 16.0, 0.0, -45.0});
  auto doc = DocOf(*tracegen::Generate(cfg).record);
  const int count = RunReanalysis(*doc, SettingsOf(cfg));
  ASSERT_GT(count, 3);
  const int end = doc->m_nEndEvent;
  ASSERT_EQ(end, 2);
  ASSERT_LT(end, count - 1) << "nothing behind the end";
  const float endAt = doc->m_events[end].fLocation;
  EXPECT_EQ(doc->m_events[end].fDistEnd, 0.0f);
  for (int i = 0; i < count; ++i) EXPECT_FLOAT_EQ(doc->m_events[i].fDistEnd, std::fabs(endAt - doc->m_events[i].fLocation)) << i;

  // The table rebuilt from the rewritten key events agrees.
  std::vector<EventRow> rows(kMaxEventRows);
  int rebuilt = 0, rebuiltEnd = 0;
  COtdrDoc::BuildEventTable(0, doc->m_sorRecord, doc->m_trcRecord, rows.data(), rebuilt, rebuiltEnd, doc->m_nPoints,
                            doc->m_dLevel, doc->m_dRange);
  ASSERT_EQ(rebuilt, count);
  ASSERT_EQ(rebuiltEnd, end);
  for (int i = 0; i < count; ++i) EXPECT_NEAR(rows[i].fDistEnd, doc->m_events[i].fDistEnd, 0.001) << i;
}

// The confirmed values are stored to the nearest unit of the file (the
// wavelength table's defaults included) and read back as confirmed.
TEST_F(ReanalysisRecords, ConfirmedValuesAreStoredRounded) {
  tracegen::TraceRecipe cfg = Recipe(100);
  cfg.events.push_back({EventKind::Reflective, 6.0, 0.37, -41.3});
  cfg.events.push_back({EventKind::NonReflective, 11.0, 0.29});
  cfg.events.push_back({EventKind::FiberEnd, 20.0, 0.0, -30.0});
  const tracegen::GeneratedTrace trace = tracegen::Generate(cfg);
  struct Case {
    float ior, scatter;
    int32_t groupIndex;
    uint16_t backscatter;  // in 0.1 dB, with the 30 dB offset unless mode 100
    int mode = 0;
  };
  const Case cases[] = {{1.4659f, -49.6f, 146590, 796},       {1.4661f, -50.2f, 146610, 802},
                        {1.4666f, -52.1f, 146660, 821},       {1.4671f, -54.5f, 146710, 845},
                        {1.4666f, -52.1f, 146660, 521, 100}, {1.4659f, -49.6f, 146590, 496, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ior << " " << c.scatter << " mode " << c.mode);
    auto doc = DocOf(*trace.record);
    doc->m_sorRecord.user.backscatterMode = c.mode;
    ReanalysisSettings s;
    s.ior = c.ior;
    s.backscatter = c.scatter;
    s.nonReflThreshold = 0.29f;
    s.endThreshold = 2.3f;
    const int count = RunReanalysis(*doc, s);
    ASSERT_GT(count, 0);
    EXPECT_EQ(doc->m_sorRecord.fxd.groupIndex, c.groupIndex);
    EXPECT_EQ(doc->m_sorRecord.fxd.backscatter, c.backscatter);
    // Each event's loss and reflectance within half a unit of the row.
    for (int i = 1; i < count; ++i) {
      const KeyEvent& k = doc->m_sorRecord.key.events[i];
      EXPECT_LE(std::fabs(k.eventLoss - doc->m_events[i].fLoss * 1000.0), 0.5) << i;
      EXPECT_LE(std::fabs(k.reflectance - doc->m_events[i].fReflectance * 1000.0), 0.5) << i;
    }
    doc->PrepareTraceDisplay(0);
    EXPECT_EQ(plat::Format("%.5f", doc->m_summary.fIor), plat::Format("%.5f", c.ior));
    EXPECT_EQ(plat::Format("%5.1f", doc->m_summary.fBackscatter), plat::Format("%5.1f", c.scatter));
  }
}

// A file without a group index can be analysed: the run takes the IOR the
// person confirms and stores it.
TEST_F(ReanalysisRecords, AFileWithoutAGroupIndexIsAnalysedWithTheConfirmedIor) {
  tracegen::TraceRecipe cfg = Recipe(100);
  cfg.events.push_back({EventKind::FiberEnd, 20.0, 0.0, -30.0});
  auto doc = DocOf(*tracegen::Generate(cfg).record);
  doc->m_sorRecord.fxd.groupIndex = 0;
  ASSERT_TRUE(CanReanalyse(*doc));
  ASSERT_EQ(RunReanalysis(*doc, SettingsOf(cfg)), 2);
  EXPECT_EQ(doc->m_sorRecord.fxd.groupIndex, cfg.groupIndex);
  EXPECT_NEAR(doc->m_events[1].fLocation, 20.0, 0.02);
}
