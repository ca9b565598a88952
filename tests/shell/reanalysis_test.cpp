// Trace Reanalysis and its dialog, over generated traces whose true
// events are known.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "analysis/engine.h"
#include "analysis/measure.h"
#include "analysis/reanalysis.h"
#include "analysis/trace_units.h"
#include "document/analysis_settings.h"
#include "document/sor_writer.h"
#include "platform/numeric.h"
#include "resources/command_ids.h"
#include "shell/info_fixture.h"
#include "support/trace_folder.h"
#include "support/trace_generator.h"

namespace {

using D = CAnalysisDlg;
using tracegen::EventKind;

// A 20 km fibre behind a front echo: a connector, a splice, the end. 300 ns
// pulse, floor noise.
tracegen::TraceRecipe Scenario() {
  tracegen::TraceRecipe cfg;
  cfg.pulseNs = 300;
  cfg.points = 16000;
  cfg.launchLevelDb = 15.0;
  cfg.noiseSigmaDb = 0.5;
  cfg.events = {{EventKind::Reflective, 0.0, 0.0, -40.0},
                {EventKind::Reflective, 4.0, 0.5, -45.0},
                {EventKind::NonReflective, 9.0, 0.3},
                {EventKind::FiberEnd, 20.0, 0.0, -30.0}};
  return cfg;
}

class Reanalysis : public InfoViewsTest {
protected:
  Reanalysis() { InstallAnalysisSettingsPrompt(); }
  ~Reanalysis() override { g_pAnalysisSettings = nullptr; }

  std::string WriteTrace(const tracegen::GeneratedTrace& t, const std::string& name) {
    const std::string p = Path(name);
    EXPECT_TRUE(tracegen::WriteSor(t, p));
    return p;
  }
  // Apply with the generator's settings.
  void ScriptApply(const tracegen::TraceRecipe& cfg) {
    modal.Next()
        .Type(D::kIdIor, plat::Format("%.5f", cfg.groupIndex / 100000.0))
        .Type(D::kIdBackscatter, plat::Format("%.1f", cfg.backscatterDb))
        .Ok();
  }
  const KeyEvent& Key(int i) const { return doc->m_sorRecord.key.events[i]; }
  // Opened as the program opens a file: the table built from the key
  // events, then the cumulative losses the program's own block keeps.
  void OpenAsTheProgramDoes(const std::string& p) {
    Open(p);
    RestoreCumulativeLosses(doc->m_sorRecord, doc->m_events, doc->m_nEventCount);
    doc->UpdateAllViews(nullptr);
  }
  std::string path;
};

TEST_F(Reanalysis, FindsTheTrueEventsAndRewritesRowsAndKeyEvents) {
  const tracegen::TraceRecipe cfg = Scenario();
  const tracegen::GeneratedTrace trace = tracegen::Generate(cfg);
  path = WriteTrace(trace, "gen.sor");
  Open(path);
  ScriptApply(cfg);
  table->TraceReanalysis();
  // Tolerances as the engine's own scenarios state them: a pulse length in
  // location, 0.05 dB in loss, 0.1 dB in the total.
  const double pulseKm = cfg.pulseNs * 1e-9 * 299792.458 / (cfg.groupIndex / 100000.0) / 2;
  ASSERT_EQ(doc->m_nEventCount, 4);
  EXPECT_EQ(doc->m_sorRecord.key.eventCount, 4);
  EXPECT_EQ(table->GetItemCount(), 4);
  const double truth[4] = {0.0, 4.0, 9.0, 20.0};
  const int types[4] = {kEventStart, kEventReflective, kEventNonReflective, kEventEnd};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(doc->m_events[i].fLocation, truth[i], pulseKm);
    EXPECT_EQ(doc->m_events[i].nType, types[i]);
    EXPECT_EQ(Key(i).eventNumber, i);
    EXPECT_EQ(Key(i).propagationTime, static_cast<uint32_t>(doc->DistanceToEventTime(doc->m_events[i].fLocation)));
  }
  EXPECT_NEAR(doc->m_events[1].fLoss, 0.5, 0.05);
  EXPECT_NEAR(doc->m_events[2].fLoss, 0.3, 0.05);
  EXPECT_EQ(Key(2).eventCode[0], '0');
  EXPECT_EQ(Key(3).eventCode[1], 'E');
  EXPECT_EQ(doc->m_nEndEvent, 3);
  // The summary: the end's distance and the End row's cumulative loss,
  // also in the key events' end-to-end loss (what a reopened file shows).
  const double total = 0.5 + 0.3 + 20.0 * cfg.attenuationDbKm;
  EXPECT_NEAR(doc->m_lossSummary.fFiberLength, 20.0, pulseKm);
  EXPECT_NEAR(doc->m_lossSummary.fTotalLoss, total, 0.1);
  EXPECT_EQ(doc->m_sorRecord.key.endToEndLoss, std::lround(doc->m_events[3].fCumLoss * 1000.0));
  EXPECT_NEAR(doc->m_lossSummary.fAvgAttenuation, doc->m_lossSummary.fTotalLoss / doc->m_lossSummary.fFiberLength, 1e-6);
  EXPECT_EQ(doc->m_bReanalysed, 1);
  EXPECT_EQ(doc->m_bAnalysisParamsValid, 1);
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(g_bEventsChangedGraph, 1);
  EXPECT_EQ(g_bEventsChangedFiberInfo, 1);
  EXPECT_FLOAT_EQ(g_analysisParams.fWavelength, 1550.0f);
  EXPECT_EQ(doc->m_sorRecord.fxd.groupIndex, 146800);  // the confirmed 1.46800
  // The key events' marker locations give the engine's regions back.
  std::vector<AnalysisEvent> back(kMaxAnalysisEvents);
  int count = doc->m_nEventCount;
  COtdrDoc::EventRowsToAnalysisEvents(back.data(), doc->m_events, count, 0, doc->m_sorRecord);
  AnalysisParams p = g_analysisParams;
  std::vector<AnalysisPoint> pts = trace.points;
  const double span = doc->m_dRange;
  for (size_t i = 0; i < pts.size(); ++i) pts[i].x = static_cast<float>(i * span / (pts.size() - 1));
  std::vector<AnalysisEvent> fresh(kMaxAnalysisEvents);
  ASSERT_EQ(AnalyzeTrace(pts.data(), static_cast<int>(pts.size()), fresh.data(), p), 4);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 5; ++j) EXPECT_EQ(back[i].nRegion[j], fresh[i].nRegion[j]) << i << " " << j;
  // Saved and opened again: the same total loss.
  const float shownTotal = doc->m_lossSummary.fTotalLoss;
  ASSERT_TRUE(doc->DoFileSave());
  auto rec = ReadSor(path);
  LossSummary reread{};
  COtdrDoc::CalcLossSummary(0, *rec, doc->m_trcRecord, reread, doc->m_nPoints, doc->m_dRange);
  EXPECT_FLOAT_EQ(reread.fTotalLoss, shownTotal);
}

// The sample the run command shows, analysed again with its own settings
// and a threshold below its splices, gives back the events it was made
// with: its front echo bounds the launch, so the nearby connector stays an
// event of its own.
TEST_F(Reanalysis, TheSampleLinkGivesBackItsOwnEvents) {
  const tracegen::TraceRecipe cfg = tracegen::SampleLinkPlan();
  path = Path("sample.sor");
  ASSERT_TRUE(tracegen::WriteSampleLink(path));
  Open(path);
  const int before = doc->m_nEventCount;
  std::vector<float> truth;
  std::vector<int> types;
  for (int i = 0; i < before; ++i) {
    truth.push_back(doc->m_events[i].fLocation);
    types.push_back(doc->m_events[i].nType);
  }
  modal.Next()
      .Type(D::kIdIor, plat::Format("%.5f", cfg.groupIndex / 100000.0))
      .Type(D::kIdBackscatter, plat::Format("%.1f", cfg.backscatterDb))
      .Type(D::kIdNonRefl, "0.05")
      .Ok();
  table->TraceReanalysis();
  // A reflection within a pulse length; a splice's small step within half
  // the engine's 21-sample smoothing window (2 m samples).
  const double pulseKm = cfg.pulseNs * 1e-9 * 299792.458 / (cfg.groupIndex / 100000.0) / 2;
  ASSERT_EQ(doc->m_nEventCount, before);
  for (int i = 0; i < before; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(doc->m_events[i].fLocation, truth[i], types[i] == kEventNonReflective ? 0.021 : pulseKm);
    EXPECT_EQ(doc->m_events[i].nType, types[i]);
  }
  EXPECT_NEAR(doc->m_events[1].fReflectance, -48.0, 0.5);
}

// Every Event Table cell as the window shows it.
std::vector<std::vector<std::string>> Cells(COtdrTableView& table) {
  std::vector<std::vector<std::string>> out;
  for (int r = 0; r < table.GetItemCount(); ++r) {
    out.emplace_back();
    for (int c = 0; c < 11; ++c) out.back().push_back(table.GetItemText(r, c));
  }
  return out;
}

// Right after the run the table shows what the saved file shows when it is
// opened again, cell for cell: locations from the stored times, echoes in
// the noise behind the end with a negative reflectance, the start's
// reflectance whatever letter its slot held before, and losses beyond
// what the 16-bit field holds as the nearest value it holds (the end of a
// fibre whose backscatter sinks into the floor loses over 32.767 dB).
TEST_F(Reanalysis, TheTableShowsWhatTheSavedFileShowsWhenOpenedAgain) {
  tracegen::TraceRecipe cfg = Scenario();
  cfg.launchLevelDb = 10.0;
  cfg.noiseFloorDb = 48.5;
  cfg.events.back() = {EventKind::FiberEnd, 8.0, 0.0, -30.0};
  cfg.events.push_back({EventKind::Ghost, 11.0, 0.0, -45.0});
  cfg.events.push_back({EventKind::Ghost, 16.0, 0.0, -45.0});
  for (const char* startCode : {"1F9999", "0F9999", "2F9999"}) {
    SCOPED_TRACE(startCode);
    tracegen::GeneratedTrace trace = tracegen::Generate(cfg);
    std::memcpy(trace.record->key.events[0].eventCode, startCode, 6);
    path = WriteTrace(trace, "gen.sor");
    Open(path);
    ScriptApply(cfg);
    table->TraceReanalysis();
    ASSERT_GT(doc->m_nEventCount, doc->m_nEndEvent + 1) << "echoes behind the end";
    const auto shown = Cells(*table);
    const std::vector<std::string> summary = Values(*gxl);
    const int end = doc->m_nEndEvent;
    EXPECT_EQ(Key(end).eventLoss, 32767) << "a loss the field cannot hold";
    // A saturated start keeps its letter; a start the file had as
    // non-reflective is read back as reflective.
    EXPECT_EQ(Key(0).eventCode[0], startCode[0] == '2' ? '2' : '1');
    if (startCode[0] != '2') {
      EXPECT_NE(shown[0][3], "-.---") << "the start's reflectance";
    }
    for (int i = 0; i < doc->m_nEventCount; ++i) {
      EXPECT_LE(Key(i).reflectance, 0) << i;
      EXPECT_NE(shown[static_cast<size_t>(i)][3].find('-'), std::string::npos) << i;
    }
    ASSERT_TRUE(doc->DoFileSave());
    OpenAsTheProgramDoes(path);
    EXPECT_EQ(Cells(*table), shown);
    EXPECT_EQ(Values(*gxl), summary);
    EXPECT_EQ(Key(end).eventLoss, 32767);
  }
}

// A loss or attenuation beyond what the file's 16-bit fields hold is
// stored as the nearest value they hold, never wrapped into a gain.
TEST_F(Reanalysis, LossesBeyondTheFieldAreStoredAsItsLargest) {
  tracegen::TraceRecipe cfg = Scenario();
  cfg.launchLevelDb = 10.0;
  cfg.noiseFloorDb = 48.5;
  cfg.events.back() = {EventKind::FiberEnd, 8.0, 0.0, -30.0};
  cfg.events.push_back({EventKind::Ghost, 8.3, 0.0, -40.0});
  cfg.events.push_back({EventKind::Ghost, 8.42, 0.0, -40.0});
  cfg.events.push_back({EventKind::Ghost, 12.0, 0.0, -40.0});
  const tracegen::GeneratedTrace trace = tracegen::Generate(cfg);
  path = WriteTrace(trace, "gen.sor");
  Open(path);
  ScriptApply(cfg);
  table->TraceReanalysis();
  // The end drops 36 dB into the floor; the echo 120 m behind the next one
  // sits on a slope of over 40 dB/km.
  const int end = doc->m_nEndEvent;
  ASSERT_EQ(end, 2);
  ASSERT_GT(doc->m_nEventCount, 4);
  EXPECT_EQ(Key(end).eventLoss, 32767);
  EXPECT_EQ(Key(4).attenuation, 32767);
  EXPECT_EQ(table->GetItemText(4, 5), "32.767");
  ASSERT_TRUE(doc->DoFileSave());
  auto rec = ReadSor(path);
  EXPECT_EQ(rec->key.events[end].eventLoss, 32767);
  EXPECT_EQ(rec->key.events[4].attenuation, 32767);
  Open(path);
  EXPECT_EQ(table->GetItemText(4, 5), "32.767");
}

// A file measured through a launch fibre counts its times from the fibre's
// end while the engine measures on the samples from the front panel: the
// found events go back in the file's frame, so that after a save and a new
// opening every event past the zero point still stands on its reflection
// and every location and distance reads as the table showed before the
// save. The front panel, inside the launch fibre, is no event.
TEST_F(Reanalysis, ALaunchFibreFileKeepsItsEventsOnTheirReflectionsThroughASave) {
  tracegen::TraceRecipe cfg = Scenario();
  cfg.events = {{EventKind::Reflective, 0.0, 0.0, -40.0},
                {EventKind::Reflective, 1.0, 0.3, -45.0},
                {EventKind::Reflective, 4.0, 0.5, -45.0},
                {EventKind::NonReflective, 9.0, 0.3},
                {EventKind::FiberEnd, 20.0, 0.0, -30.0}};
  const double pulseSamples = cfg.pulseNs * 1e-9 * 299792.458 / (cfg.groupIndex / 100000.0) / 2 /
                              tracegen::KmPerSample(cfg);
  for (int32_t acquisitionOffset : {0, -2139}) {
    SCOPED_TRACE(acquisitionOffset);
    tracegen::GeneratedTrace trace = tracegen::Generate(cfg);
    tracegen::StoreBehindLaunchFibre(*trace.record, acquisitionOffset);
    path = WriteTrace(trace, "launch.sor");
    Open(path);
    ScriptApply(cfg);
    table->TraceReanalysis();
    // Each true event has a found one on its own samples.
    auto onTheReflections = [&] {
      for (const tracegen::TrueEvent& e : trace.events) {
        if (e.locationKm < 1.0) continue;  // the front panel
        double nearest = 1e9;
        for (int i = 0; i < doc->m_sorRecord.key.eventCount; ++i) {
          const auto t = static_cast<int32_t>(Key(i).propagationTime);
          nearest = std::min(nearest, std::fabs(COtdrDoc::TimeToSampleIndex(t, 0, doc->m_sorRecord) - e.sample));
        }
        EXPECT_LE(nearest, pulseSamples) << "the event at " << e.locationKm << " km";
      }
    };
    onTheReflections();
    // The connector at 4 km stands 3 km behind the launch fibre's end.
    int connector = -1;
    for (int i = 0; i < doc->m_nEventCount; ++i)
      if (std::fabs(doc->m_events[i].fLocation - 3.0) < 0.1) connector = i;
    EXPECT_GE(connector, 0) << "a row at 3 km";
    // Type, location, distance to the previous event and to the end.
    auto places = [this] {
      std::vector<std::vector<std::string>> out;
      for (const auto& row : Cells(*table)) out.push_back({row[1], row[2], row[7], row[8]});
      return out;
    };
    const auto shown = places();
    ASSERT_TRUE(doc->DoFileSave());
    OpenAsTheProgramDoes(path);
    EXPECT_EQ(places(), shown);
    onTheReflections();
  }
}

// A launch fibre joined to the fibre without an echo or a step: nothing is
// found at the zero point, and the table still starts there, with a Start
// of its own ahead of the events past it; the front panel is no row.
TEST_F(Reanalysis, ALaunchFibreWithoutAnEventAtItsEndStillStartsAtTheZeroPoint) {
  tracegen::TraceRecipe cfg = Scenario();
  cfg.events = {{EventKind::Reflective, 0.0, 0.0, -40.0},
                {EventKind::NonReflective, 1.0, 0.0},
                {EventKind::Reflective, 4.0, 0.5, -45.0},
                {EventKind::FiberEnd, 20.0, 0.0, -30.0}};
  tracegen::GeneratedTrace trace = tracegen::Generate(cfg);
  tracegen::StoreBehindLaunchFibre(*trace.record, -2139);
  Open(WriteTrace(trace, "cord.sor"));
  ScriptApply(cfg);
  table->TraceReanalysis();
  ASSERT_EQ(doc->m_nEventCount, 3);
  EXPECT_EQ(Key(0).propagationTime, 0u);
  EXPECT_EQ(doc->m_events[0].nType, kEventStart);
  EXPECT_EQ(table->GetItemText(0, 2), "0.00000");
  EXPECT_NEAR(doc->m_events[1].fLocation, 3.0, 0.05);
  EXPECT_EQ(doc->m_nEndEvent, 2);
  EXPECT_NEAR(doc->m_lossSummary.fTotalLoss, 0.5 + 19.0 * cfg.attenuationDbKm, 0.1);
}

TEST_F(Reanalysis, FewerEventsLeaveNoOldRowsOrKeyEvents) {
  tracegen::TraceRecipe cfg = Scenario();
  const tracegen::GeneratedTrace trace = tracegen::Generate(cfg);
  Open(WriteTrace(trace, "gen.sor"));
  // Twelve events before the run, the last slots holding leftovers.
  doc->m_sorRecord.key.eventCount = 12;
  doc->m_nEventCount = 12;
  for (int i = 4; i < 12; ++i) {
    doc->m_sorRecord.key.events[i].propagationTime = 1000u * i;
    doc->m_events[i].fLocation = 1.0f * i;
  }
  ScriptApply(cfg);
  table->TraceReanalysis();
  ASSERT_EQ(doc->m_nEventCount, 4);
  for (int i = 4; i < 12; ++i) {
    EXPECT_EQ(doc->m_events[i].fLocation, 0.0f) << i;
    EXPECT_EQ(Key(i).propagationTime, 0u) << i;
  }
}

TEST_F(Reanalysis, NewSlotsStartAsAddedEventsDo) {
  tracegen::TraceRecipe cfg = Scenario();
  tracegen::GeneratedTrace trace = tracegen::Generate(cfg);
  trace.record->key.eventCount = 1;  // only the start was stored
  Open(WriteTrace(trace, "gen.sor"));
  ScriptApply(cfg);
  table->TraceReanalysis();
  ASSERT_EQ(doc->m_nEventCount, 4);
  EXPECT_EQ(std::string(Key(2).eventCode, 6), "0F9999");
  EXPECT_EQ(std::string(Key(3).eventCode, 6), "1E9999");
  EXPECT_EQ(std::string(Key(3).lossTechnique, 2), "LS");
}

TEST_F(Reanalysis, TheAttenuationIsStoredInDbPerKmWhateverTheUnit) {
  const tracegen::TraceRecipe cfg = Scenario();
  const std::string p = WriteTrace(tracegen::Generate(cfg), "gen.sor");
  std::vector<std::vector<int16_t>> stored;
  for (const char* unit : {"km", "kft", "mi"}) {
    SCOPED_TRACE(unit);
    SetLengthUnit(unit);
    Open(p);
    ScriptApply(cfg);
    table->TraceReanalysis();
    ASSERT_EQ(doc->m_nEventCount, 4);
    stored.emplace_back();
    for (int i = 1; i < 4; ++i) {
      EXPECT_NEAR(Key(i).attenuation, cfg.attenuationDbKm * 1000, 20) << i;
      stored.back().push_back(Key(i).attenuation);
    }
  }
  SetLengthUnit("km");
  EXPECT_EQ(stored[1], stored[0]);
  EXPECT_EQ(stored[2], stored[0]);
}

TEST_F(Reanalysis, TheStoredWavelengthFormDoesNotChangeTheEvents) {
  const tracegen::TraceRecipe cfg = Scenario();
  std::vector<std::vector<float>> found;
  for (uint16_t stored : {15500, 15563, 1550}) {
    tracegen::GeneratedTrace t = tracegen::Generate(cfg);
    t.record->fxd.actualWavelength = stored;
    Open(WriteTrace(t, "w" + std::to_string(stored) + ".sor"));
    ScriptApply(cfg);
    table->TraceReanalysis();
    EXPECT_FLOAT_EQ(g_analysisParams.fWavelength, 1550.0f) << stored;
    std::vector<float> locs;
    for (int i = 0; i < doc->m_nEventCount; ++i) locs.push_back(doc->m_events[i].fLocation);
    found.push_back(locs);
  }
  EXPECT_EQ(found[0].size(), 4u);
  EXPECT_EQ(found[1], found[0]);
  EXPECT_EQ(found[2], found[0]);
  EXPECT_FLOAT_EQ(EngineWavelength(13100), 1310.0f);
  EXPECT_FLOAT_EQ(EngineWavelength(8500), 850.0f);
  EXPECT_FLOAT_EQ(EngineWavelength(15900), 1590.0f);  // 35 nm from 1625: unchanged
}

TEST_F(Reanalysis, TheScaleFactorScalesTheSamples) {
  const tracegen::TraceRecipe cfg = Scenario();
  std::vector<std::vector<float>> found;
  std::vector<double> levels;
  for (uint16_t factor : {1000, 1470}) {
    tracegen::GeneratedTrace t = tracegen::Generate(cfg);
    ScaleGroup& g = t.record->data.groups[0];
    for (int i = 0; i < g.pointCount; ++i)
      g.samples[i] = static_cast<uint16_t>(std::lround(g.samples[i] * 1000.0 / factor));
    g.scaleFactor = factor;
    Open(WriteTrace(t, "f" + std::to_string(factor) + ".sor"));
    levels.push_back(doc->m_dLevel[4000]);
    ScriptApply(cfg);
    table->TraceReanalysis();
    std::vector<float> locs;
    for (int i = 0; i < doc->m_nEventCount; ++i) locs.push_back(doc->m_events[i].fLocation);
    found.push_back(locs);
  }
  EXPECT_NEAR(levels[1], levels[0], 0.002);
  ASSERT_EQ(found[0].size(), 4u);
  ASSERT_EQ(found[1].size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(found[1][i], found[0][i], 0.005) << i;
  EXPECT_DOUBLE_EQ(SampleLevelDb(1000, 0), 1.0);
  EXPECT_DOUBLE_EQ(SampleLevelDb(1000, 1470), 1.47);
}

TEST_F(Reanalysis, ATraceThatCannotBeAnalysedIsLeftAlone) {
  const tracegen::TraceRecipe cfg = Scenario();
  Open(WriteTrace(tracegen::Generate(cfg), "gen.sor"));
  EXPECT_TRUE(CanReanalyse(*doc));
  struct Case {
    const char* what;
    std::function<void()> spoil;
  } cases[] = {
      {"space", [&] { doc->m_strTraceName = "space"; }},
      {"trc",
       [&] {
         doc->m_strTraceName = Path("a.trc");
         doc->m_nTraceFileKind = 1;
       }},
      {"ten samples", [&] { doc->m_sorRecord.data.groups[0].pointCount = 10; }},
      {"DS 0", [&] { doc->m_sorRecord.fxd.dataSpacing[0] = 0; }},
  };
  for (const Case& c : cases) {
    Open(path.empty() ? WriteTrace(tracegen::Generate(cfg), "gen.sor") : path);
    c.spoil();
    EXPECT_FALSE(CanReanalyse(*doc)) << c.what;
    table->TraceReanalysis();  // no dialog: an unscripted one would fail
    EXPECT_EQ(RunReanalysis(*doc, {}), -1) << c.what;
    EXPECT_EQ(doc->m_bReanalysed, 0) << c.what;
  }
}

TEST_F(Reanalysis, TheSecondRunPreloadsAndAClosedTraceGetsTheDefaults) {
  const tracegen::TraceRecipe cfg = Scenario();
  Open(WriteTrace(tracegen::Generate(cfg), "gen.sor"));
  modal.Next().Choose(D::kIdWavelength, 5).Type(D::kIdIor, "1.47").Type(D::kIdNonRefl, "0.3").Ok();
  table->TraceReanalysis();
  modal.Next().Cancel();
  table->TraceReanalysis();
  ASSERT_EQ(modal.shown().size(), 2u);
  const auto& second = modal.shown()[1];
  EXPECT_EQ(second.selections.at(D::kIdWavelength), 5);
  EXPECT_EQ(second.texts.at(D::kIdIor), "1.47");
  EXPECT_EQ(second.texts.at(D::kIdBackscatter), "-52.1");
  EXPECT_EQ(second.texts.at(D::kIdNonRefl), "0.3");
  EXPECT_EQ(second.texts.at(D::kIdRefl), "-56");
  // A closed trace clears the flag: the constructor's defaults.
  doc->m_bAnalysisParamsValid = 0;
  modal.Next().Cancel();
  table->TraceReanalysis();
  const auto& third = modal.shown()[2];
  EXPECT_EQ(third.caption, "Trace Reanalysis ");
  EXPECT_EQ(third.selections.at(D::kIdWavelength), 0);
  EXPECT_EQ(third.texts.at(D::kIdIor), "1.496");
  EXPECT_EQ(third.texts.at(D::kIdBackscatter), "-36");
  EXPECT_EQ(third.texts.at(D::kIdEnd), "3");
}

TEST_F(Reanalysis, TheDialogChecksEachFieldWhenItIsLeft) {
  boxes.AcceptOk(3);
  modal.Next()
      .Focus(D::kIdNonRefl)
      .Type(D::kIdNonRefl, "0")
      .Focus(D::kIdRefl)  // 319, and 0.2 back
      .Do([](plat::Dialog& d) { EXPECT_EQ(d.GetDlgItemText(D::kIdNonRefl), "0.2"); })
      .Type(D::kIdNonRefl, "5.0")
      .Focus(D::kIdRefl)  // accepted
      .Type(D::kIdRefl, "-10.0")
      .Focus(D::kIdEnd)   // accepted
      .Type(D::kIdRefl, "-9.99")
      .Focus(D::kIdEnd)   // 318
      .Type(D::kIdIor, "-")  // no message while typing
      .Type(D::kIdIor, "2.5")
      .Ok()               // 316 on leaving for Apply: the dialog stays open
      .Cancel();
  CAnalysisDlg dlg;
  EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
  const std::vector<std::string> texts = boxes.texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "The Non-Reflection Threshold must between 0.000 and 5.000, and The value is not equal 0!");
  EXPECT_EQ(texts[1], "The Reflection Threshold Value must between -65.000 and -10.000!");
  EXPECT_EQ(texts[2], "The IOR must between 1.00000 and 1.99999!");
  EXPECT_FLOAT_EQ(dlg.m_fNonRefl, 5.0f);
  EXPECT_FLOAT_EQ(dlg.m_fRefl, -10.0f);
  EXPECT_FLOAT_EQ(dlg.m_fIor, 1.496f);
}

TEST_F(Reanalysis, WavelengthsDefaultsAndTheTableMemory) {
  modal.Next()
      .Choose(D::kIdWavelength, 5)
      .Do([](plat::Dialog& d) {
        EXPECT_EQ(d.GetDlgItemText(D::kIdIor), "1.4666");
        EXPECT_EQ(d.GetDlgItemText(D::kIdBackscatter), "-52.1");
      })
      .Focus(D::kIdBackscatter)
      .Type(D::kIdBackscatter, "-52.19")
      .Focus(D::kIdIor)  // cut on its text, not rounded
      .Do([](plat::Dialog& d) { EXPECT_FLOAT_EQ(static_cast<CAnalysisDlg&>(d).m_fBackscatter, -52.1f); })
      .Type(D::kIdIor, "1.5")
      .Click(D::kIdDefaultIor)
      .Do([](plat::Dialog& d) { EXPECT_EQ(d.GetDlgItemText(D::kIdIor), "1.4666"); })
      .Ok();
  g_fAnalysisIor[5] = 1.4666f;
  CAnalysisDlg dlg;
  ASSERT_EQ(dlg.DoModal(), plat::IDOK);
  EXPECT_FLOAT_EQ(g_fAnalysisIor[5], 1.4666f);  // Default wrote the table
  g_fAnalysisIor[6] = 1.2f;
  modal.Next().Choose(D::kIdWavelength, 6).Do([](plat::Dialog& d) {
    EXPECT_EQ(d.GetDlgItemText(D::kIdIor), "1.2");
  }).Click(D::kIdDefaultIor).Cancel();
  CAnalysisDlg other;
  other.DoModal();
  EXPECT_FLOAT_EQ(g_fAnalysisIor[6], 1.4671f);
  EXPECT_EQ(dlg.m_nWavelength, 5);
  // A confirmed reanalysis remembers its IOR for the wavelength.
  const tracegen::TraceRecipe cfg = Scenario();
  Open(WriteTrace(tracegen::Generate(cfg), "gen.sor"));
  modal.Next().Choose(D::kIdWavelength, 5).Type(D::kIdIor, "1.47").Ok();
  table->TraceReanalysis();
  EXPECT_FLOAT_EQ(g_fAnalysisIor[5], 1.47f);
  modal.Next().Choose(D::kIdWavelength, 2).Choose(D::kIdWavelength, 5).Do([](plat::Dialog& d) {
    EXPECT_EQ(d.GetDlgItemText(D::kIdIor), "1.47");
  }).Cancel();
  CAnalysisDlg again;
  again.DoModal();
}

TEST_F(Reanalysis, AnalysisSettingsStoresOnlyTheEngineParameters) {
  const tracegen::TraceRecipe cfg = Scenario();
  Open(WriteTrace(tracegen::Generate(cfg), "gen.sor"));
  const int count = doc->m_nEventCount;
  const float loc = doc->m_events[1].fLocation;
  plat::CmdUI ui(ID_OTDR_ANALYSIS);
  doc->OnUpdateCmdUI(ui);
  EXPECT_TRUE(ui.enabled());
  modal.Next().Type(D::kIdNonRefl, "0.4").Ok();
  doc->OnAnalysisSettings();
  EXPECT_FLOAT_EQ(g_analysisParams.fNonReflThreshold, 0.4f);
  EXPECT_FLOAT_EQ(g_analysisParams.fRange, static_cast<float>(doc->m_dRange));
  EXPECT_EQ(doc->m_bReanalysed, 1);
  EXPECT_EQ(doc->m_bAnalysisParamsValid, 0);
  EXPECT_EQ(doc->m_nEventCount, count);
  EXPECT_EQ(doc->m_events[1].fLocation, loc);
  EXPECT_FLOAT_EQ(g_fAnalysisIor[0], 1.496f);
  EXPECT_FALSE(doc->IsModified());
}

}  // namespace
