// Event times and samples in one frame: files whose instrument counts the
// event times from a launch fibre's end (a user offset) while the samples
// start at the front panel, with and without an acquisition offset, and the
// launch level of fibres too short or windows too far for the file's fit.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "analysis/display_prep.h"
#include "analysis/measure.h"
#include "document/app_globals.h"
#include "support/trace_generator.h"

namespace {

using tracegen::EventKind;

// A 1 km launch fibre ending in a connector, then a splice, a reflective
// connector at 12.23 km, a splice and the end: 2.04 m per sample.
tracegen::TraceRecipe LaunchFibreLink() {
  tracegen::TraceRecipe cfg;
  cfg.pulseNs = 100;
  cfg.launchLevelDb = 12.0;
  cfg.points = 16000;
  // Low reflectances: an echo's first sample closes the instrument's fit
  // window of its event and would pull a fit by a few hundredths of a dB.
  cfg.events = {{EventKind::Reflective, 0.0, 0.0, -40.0},      {EventKind::Reflective, 1.0, 0.3, -55.0},
                {EventKind::NonReflective, 4.0, 0.2},           {EventKind::Reflective, 12.23, 0.5, -55.0},
                {EventKind::NonReflective, 20.0, 0.15},         {EventKind::FiberEnd, 28.0, 0.0, -55.0}};
  return cfg;
}

struct Prepared {
  tracegen::GeneratedTrace trace;
  std::unique_ptr<COtdrDoc> doc = std::make_unique<COtdrDoc>();
};

// The link stored behind its launch fibre with this acquisition offset, or
// as generated (front panel at time 0) when `behind` is false.
Prepared PrepareLink(bool behind, int32_t acquisitionOffset) {
  Prepared p{tracegen::Generate(LaunchFibreLink())};
  p.doc->m_sorRecord = *p.trace.record;
  if (behind) tracegen::StoreBehindLaunchFibre(p.doc->m_sorRecord, acquisitionOffset);
  p.doc->m_strTraceName = "/tmp/launch.sor";
  g_dMarkerADist = g_dMarkerBDist = 0.0;
  p.doc->PrepareTraceDisplay(0);
  return p;
}

struct FrameCase {
  const char* name;
  int32_t acquisitionOffset;
};
const FrameCase kFrames[] = {{"user offset", 0}, {"user and acquisition offset", -2139}};

}  // namespace

TEST(EventFrame, StoredTimesNameTheirEventsOwnSamples) {
  for (const FrameCase& c : kFrames) {
    SCOPED_TRACE(c.name);
    const Prepared p = PrepareLink(true, c.acquisitionOffset);
    const SorRecord& sor = p.doc->m_sorRecord;
    ASSERT_EQ(sor.key.eventCount, 5);
    const double perSample = sor.fxd.dataSpacing[0] / 10000.0;
    for (int i = 0; i < sor.key.eventCount; ++i) {
      const auto t = static_cast<int32_t>(sor.key.events[i].propagationTime);
      const int truth = p.trace.events[static_cast<size_t>(i) + 1].sample;
      EXPECT_EQ(COtdrDoc::TimeToSampleIndex(t, 0, sor), truth) << "event " << i;
      // The row's km (the stored time's distance) reaches the same sample.
      const double rowKm = COtdrDoc::EventTimeToDistance(t, 0, sor);
      EXPECT_NEAR(p.doc->GetPosition_Distance(static_cast<float>(EventRowSampleKm(rowKm, 0, sor))), truth, 1)
          << "event " << i;
      EXPECT_NEAR(SampleKmToRowKm(EventRowSampleKm(rowKm, 0, sor), 0, sor), rowKm, 1e-12);
      // A .trc trace's rows are the samples' own.
      EXPECT_EQ(EventRowSampleKm(rowKm, 1, sor), rowKm);
    }
    // The start stands at time 0; its mark a launch fibre further on.
    EXPECT_EQ(sor.key.events[0].propagationTime, 0u);
    EXPECT_NEAR(EventFrameOffsetKm(sor), p.trace.events[1].locationKm, perSample * 2.99792458 / 146800);
  }
  // Without offsets the frame is the plain division.
  const Prepared plain = PrepareLink(false, 0);
  EXPECT_EQ(EventFrameOffsetTime(plain.doc->m_sorRecord), 0);
  EXPECT_EQ(EventFrameOffsetKm(plain.doc->m_sorRecord), 0.0);
  EXPECT_EQ(EventRowSampleKm(1.25, 0, plain.doc->m_sorRecord), 1.25);
}

TEST(EventFrame, CumulativeLossesAndTheTotalLengthAreMeasuredAtTheEvents) {
  for (const FrameCase& c : kFrames) {
    SCOPED_TRACE(c.name);
    const Prepared p = PrepareLink(true, c.acquisitionOffset);
    const COtdrDoc& d = *p.doc;
    const auto& truth = p.trace.events;  // [0] the front panel, [1] the launch fibre's end
    ASSERT_EQ(d.m_nEventCount, 5);
    const double attenuation = LaunchFibreLink().attenuationDbKm;
    double steps = 0.0;  // the losses of the events passed since the launch fibre's end
    for (int i = 1; i < d.m_nEventCount; ++i) {
      const tracegen::TrueEvent& e = truth[static_cast<size_t>(i) + 1];
      const tracegen::TrueEvent& before = truth[static_cast<size_t>(i)];
      const double fibre = attenuation * (e.locationKm - before.locationKm);
      if (i > 1) {
        steps += before.lossDb;
        EXPECT_NEAR(d.m_events[i].fLossPrev, fibre, 0.02) << "row " << i;
      }
      EXPECT_NEAR(d.m_events[i].fCumLoss, attenuation * (e.locationKm - truth[1].locationKm) + steps, 0.02)
          << "row " << i;
      EXPECT_EQ(static_cast<float>(COtdrDoc::CalcMarkerLoss(i, 0, d.m_sorRecord, d.m_trcRecord, d.m_nPoints,
                                                            d.m_dLevel, d.m_dRange)),
                d.m_events[i].fCumLoss);
    }
    // Total Fiber Information's length is the End row's location.
    ASSERT_NE(d.m_nEndEvent, kNoEndEvent);
    EXPECT_FLOAT_EQ(d.m_lossSummary.fFiberLength, d.m_events[d.m_nEndEvent].fLocation);
  }
}

TEST(EventFrame, AFileWithoutOffsetsMeasuresAsBefore) {
  // The same link stored from the front panel: the launch fibre is a
  // stretch like any other, the Cum.Loss counts from the panel (the
  // generator's launch window closes on the next echo's first sample, a few
  // hundredths of a dB).
  const Prepared p = PrepareLink(false, 0);
  const COtdrDoc& d = *p.doc;
  ASSERT_EQ(d.m_nEventCount, 6);
  EXPECT_NEAR(d.m_events[3].fCumLoss, 0.2 * 12.23 + 0.3 + 0.2, 0.05);
  EXPECT_FLOAT_EQ(d.m_lossSummary.fFiberLength, d.m_events[5].fLocation);
}

namespace {

// A short fibre behind a receiver that clips the launch echo and recovers
// slowly, as some instruments store it: 0.127 m per sample, the file's
// launch window on samples 40-80 (the clipped stretch and its recovery).
Prepared ShortFibre(double km) {
  tracegen::TraceRecipe cfg;
  cfg.dataSpacing = 62500;
  cfg.points = static_cast<int>(km / tracegen::KmPerSample(cfg)) + 400;
  cfg.pulseNs = 10;
  cfg.wavelengthNm = 1310.0;
  cfg.attenuationDbKm = 0.35;
  cfg.launchLevelDb = 30.0;
  cfg.noiseFloorDb = 60.0;
  cfg.noiseSigmaDb = 0.3;
  cfg.events = {{EventKind::NonReflective, 0.0, 0.0}, {EventKind::FiberEnd, km, 0.0, -20.0}};
  Prepared p{tracegen::Generate(cfg)};
  SorRecord& sor = *p.trace.record;
  uint16_t* s = sor.data.groups[0].samples;
  for (int i = 0; i < 60; ++i) s[i] = 21860;  // the receiver held at its top
  for (int i = 60; i < 150; ++i) {           // and its recovery, 8 dB short at first
    const double gap = 8.0 * std::exp(-(i - 60) / 20.0);
    s[i] = static_cast<uint16_t>(s[i] - gap * 1000.0);
  }
  const auto time = [&](int sample) { return static_cast<int32_t>(std::lround(sample * 6.25)); };
  sor.key.events[0].markerLocations[2] = time(40);
  sor.key.events[0].markerLocations[3] = time(80);
  // The end's own fit on 50 samples of fibre ending 10 before its echo.
  const int end = p.trace.events.back().sample;
  sor.key.events[1].markerLocations[0] = time(end - 60);
  sor.key.events[1].markerLocations[1] = time(end - 10);
  sor.user = SorUserName{};
  p.doc->m_sorRecord = sor;
  p.doc->m_strTraceName = "/tmp/short.sor";
  p.doc->PrepareTraceDisplay(0);
  return p;
}

// The first key event a connector 1 km from the front panel (no event at
// time 0), its launch window 7 samples long just behind it, 500 samples
// from the panel.
Prepared FarLaunchWindow() {
  tracegen::TraceRecipe cfg;
  cfg.noiseSigmaDb = 0.5;
  cfg.points = 8000;
  cfg.events = {{EventKind::Reflective, 0.0, 0.0, -40.0},
                {EventKind::Reflective, 1.0, 0.8, -45.0},
                {EventKind::NonReflective, 6.0, 0.3},
                {EventKind::FiberEnd, 12.0, 0.0, -14.0}};
  Prepared p{tracegen::Generate(cfg)};
  SorRecord& sor = *p.trace.record;
  SorKeyEvents& k = sor.key;
  for (int i = 1; i < k.eventCount; ++i) k.events[i - 1] = k.events[i];
  k.eventCount = static_cast<int16_t>(k.eventCount - 1);
  const int at = p.trace.events[1].sample;
  const auto time = [&](int sample) { return static_cast<int32_t>(std::lround(sample * 97.9333)); };
  k.events[0].markerLocations[2] = time(at + 40);
  k.events[0].markerLocations[3] = time(at + 46);
  sor.user = SorUserName{};
  p.doc->m_sorRecord = sor;
  p.doc->m_strTraceName = "/tmp/far.sor";
  p.doc->PrepareTraceDisplay(0);
  return p;
}

}  // namespace

TEST(LaunchFit, ShortFibresAndFarWindowsGiveTheSamplesDropOrNoValue) {
  struct Case {
    const char* name;
    Prepared p;
    double drop;  // the fibre's own loss from the zero point to the end
  };
  Case cases[] = {{"61 m behind a clipped launch", ShortFibre(0.061), 0.35 * 0.061},
                  {"271 m behind a clipped launch", ShortFibre(0.271), 0.35 * 0.271},
                  {"7-sample window 1 km from the panel", FarLaunchWindow(), 0.2 * 12.0 + 0.8 + 0.3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const COtdrDoc& d = *c.p.doc;
    ASSERT_NE(d.m_nEndEvent, kNoEndEvent);
    const float end = d.m_events[d.m_nEndEvent].fCumLoss;
    if (end != kNoValue) {
      EXPECT_NEAR(end, c.drop, 0.5);
    }
    // The marker readout measures from the same launch.
    const int before = c.p.trace.events.back().sample - 2;
    const double marker =
        MarkerCumulativeLoss(before, 0, d.m_sorRecord, d.m_trcRecord, d.m_nPoints, d.m_dLevel, d.m_dRange);
    if (end == kNoValue) {
      EXPECT_EQ(marker, kNoValueD);
    } else {
      EXPECT_NEAR(marker, c.drop, 0.5);
    }
  }
}
