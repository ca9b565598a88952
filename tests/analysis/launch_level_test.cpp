// Cumulative losses on traces shaped like instruments' files whose fit
// windows leave the fibre: a flat filler before the backscatter, a launch
// window that starts on the launch echo and reaches past the fibre end.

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

constexpr uint16_t kFiller = 48000;  // the value instruments repeat before the backscatter

struct Prepared {
  tracegen::GeneratedTrace trace;
  std::unique_ptr<COtdrDoc> doc = std::make_unique<COtdrDoc>();
};

tracegen::TraceRecipe Link(bool withSplices) {
  tracegen::TraceRecipe cfg;
  cfg.noiseSigmaDb = 0.5;
  cfg.events = {{EventKind::Reflective, 0.0, 0.0, -40.0}};
  if (withSplices) {
    cfg.events.push_back({EventKind::NonReflective, 4.0, 0.3});
    cfg.events.push_back({EventKind::Reflective, 7.0, 0.5, -45.0});
  }
  cfg.events.push_back({EventKind::FiberEnd, 10.0, 0.0, -14.0});
  return cfg;
}

int32_t TimeOfSample(const SorRecord& sor, int sample) {
  return static_cast<int32_t>(std::lround(sample * (sor.fxd.dataSpacing[0] / 10000.0)));
}

// Generates the link, lets `shape` rework the record as an instrument would
// have stored it, and prepares it as the open path does.
template <typename Shape>
Prepared Prepare(const tracegen::TraceRecipe& cfg, Shape shape) {
  Prepared p{tracegen::Generate(cfg)};
  p.doc->m_sorRecord = *p.trace.record;
  shape(p.doc->m_sorRecord, p.trace);
  p.doc->m_strTraceName = "/tmp/link.sor";
  g_dMarkerADist = g_dMarkerBDist = 0.0;
  p.doc->PrepareTraceDisplay(0);
  return p;
}

// The three figures a user can read for the end event: its Event Table
// row, the cumulative loss after a click on that row, and the cumulative
// loss at a marker just in front of it.
struct EndFigures {
  double row, clicked, marker, stored;
};

EndFigures AtTheEnd(const Prepared& p) {
  const COtdrDoc& d = *p.doc;
  const int end = d.m_nEndEvent;
  const int sample = p.trace.events[static_cast<size_t>(end)].sample - 1;
  return {d.m_events[end].fCumLoss,
          COtdrDoc::CalcMarkerLoss(end, 0, d.m_sorRecord, d.m_trcRecord, d.m_nPoints, d.m_dLevel, d.m_dRange),
          MarkerCumulativeLoss(sample, 0, d.m_sorRecord, d.m_trcRecord, d.m_nPoints, d.m_dLevel, d.m_dRange),
          d.m_sorRecord.key.endToEndLoss / 1000.0};
}

}  // namespace

TEST(LaunchLevel, FitWindowsOffTheFibreStillGiveTheLinksLossEverywhere) {
  struct Case {
    const char* shape;
    bool splices;
    void (*rework)(SorRecord&, const tracegen::GeneratedTrace&);
  } cases[] = {
      {"1 km flat filler, launch on its second sample", true,
       [](SorRecord& sor, const tracegen::GeneratedTrace&) {
         const int fillerEnd = static_cast<int>(std::lround(1.0 / tracegen::KmPerSample(Link(true))));
         for (int i = 0; i < fillerEnd; ++i) sor.data.groups[0].samples[i] = kFiller;
         sor.key.events[0].markerLocations[2] = sor.key.events[0].markerLocations[3] = TimeOfSample(sor, 1);
       }},
      {"launch window from the launch echo past the end", false,
       [](SorRecord& sor, const tracegen::GeneratedTrace&) {
         sor.key.events[0].markerLocations[2] = TimeOfSample(sor, 3);
         sor.key.events[0].markerLocations[3] = TimeOfSample(sor, sor.data.groups[0].pointCount - 1);
       }},
      {"event window from before the previous event", true,
       [](SorRecord& sor, const tracegen::GeneratedTrace& t) {
         sor.key.events[3].markerLocations[0] = TimeOfSample(sor, t.events[1].sample - 300);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    const Prepared p = Prepare(Link(c.splices), c.rework);
    ASSERT_NE(p.doc->m_nEndEvent, kNoEndEvent);
    const EndFigures f = AtTheEnd(p);
    EXPECT_NEAR(f.row, f.stored, 0.5);
    EXPECT_EQ(static_cast<float>(f.clicked), f.row);
    EXPECT_NEAR(f.marker, f.row, 0.05);
    for (int i = 1; i < p.doc->m_nEventCount; ++i) {
      EXPECT_GE(p.doc->m_events[i].fCumLoss, 0.0f) << "row " << i;
      EXPECT_LT(p.doc->m_events[i].fCumLoss, f.stored + 0.5) << "row " << i;
    }
  }
}

TEST(LaunchLevel, NoFibreBetweenTheFirstEventsGivesNoValue) {
  // The first connector lies inside the filler: between it and the start
  // there is no backscatter to take the launch level from.
  const Prepared p = Prepare(Link(true), [](SorRecord& sor, const tracegen::GeneratedTrace& t) {
    for (int i = 0; i <= t.events[1].sample + 200; ++i) sor.data.groups[0].samples[i] = kFiller;
    sor.key.events[0].markerLocations[2] = sor.key.events[0].markerLocations[3] = TimeOfSample(sor, 1);
  });
  const COtdrDoc& d = *p.doc;
  for (int i = 0; i < d.m_nEventCount; ++i) {
    EXPECT_EQ(d.m_events[i].fCumLoss, kNoValue) << "row " << i;
    EXPECT_EQ(d.m_events[i].fLossPrev, i == 0 ? 0.0f : kNoValue) << "row " << i;
  }
  EXPECT_EQ(AtTheEnd(p).marker, kNoValueD);
}

TEST(LaunchLevel, AMarkerOnAFlatRunOrOfAnotherKindHasNoCumulativeLoss) {
  const Prepared p = Prepare(Link(true), [](SorRecord& sor, const tracegen::GeneratedTrace& t) {
    // The noise floor clipped to one value behind the end.
    for (int i = t.events.back().sample + 100; i < sor.data.groups[0].pointCount; ++i)
      sor.data.groups[0].samples[i] = 65535;
  });
  const COtdrDoc& d = *p.doc;
  auto at = [&d](int sample, int kind) {
    return MarkerCumulativeLoss(sample, kind, d.m_sorRecord, d.m_trcRecord, d.m_nPoints, d.m_dLevel, d.m_dRange);
  };
  const int behindEnd = p.trace.events.back().sample + 500;
  EXPECT_EQ(at(behindEnd, 0), kNoValueD);
  EXPECT_EQ(at(d.m_nPoints + 10, 0), kNoValueD);  // held to the last sample, on the run
  const int mid = p.trace.events[1].sample + 200;
  EXPECT_NE(at(mid, 0), kNoValueD);
  EXPECT_EQ(at(mid, 1), kNoValueD);
}
