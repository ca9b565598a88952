#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "analysis/display_prep.h"
#include "analysis/engine_records.h"
#include "analysis/measure.h"
#include "analysis/trc_events.h"
#include "document/app_globals.h"
#include "document/event_cell_text.h"
#include "document/sor_reader.h"
#include "support/sor_builder.h"

namespace {

class DisplayPrep : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    ResetShared();
  }
  void TearDown() override { ResetShared(); }
  static void ResetShared() {
    g_bTakeFileMarkers = 0;
    g_dMarkerADist = g_dMarkerBDist = 0.0;
    g_nMarkerAPos = g_nMarkerBPos = 0;
  }

  std::unique_ptr<COtdrDoc> doc = std::make_unique<COtdrDoc>();
  std::unique_ptr<SorRecord> sor = std::make_unique<SorRecord>();
  std::unique_ptr<TrcRecord> trc = std::make_unique<TrcRecord>();
  std::unique_ptr<TraceDisplayData> out = std::make_unique<TraceDisplayData>();

  // Reads builder bytes the way the open path does.
  void ReadInto(SorRecord& rec, const sorfix::Bytes& bytes) {
    SorReadFlags flags;
    ASSERT_TRUE(ReadSorImage(bytes.data(), static_cast<uint32_t>(bytes.size()), rec, flags));
  }

  // A .sor record of `points` samples (all `sample`) with FxdParams count n.
  void SizedSor(int points, uint32_t n, uint16_t sample = 0) {
    sor->data.pointCount = points;
    sor->data.groups[0].pointCount = points;
    sor->data.groups[0].scaleFactor = 1000;
    for (int i = 0; i < points && i < kSorGroupSamples; ++i) sor->data.groups[0].samples[i] = sample;
    sor->fxd.pointsPerPulse[0] = n;
    sor->fxd.groupIndex = 146800;
    sor->fxd.dataSpacing[0] = 20000;
    sor->user.markerA = -1;
    sor->user.markerB = -1;
  }

  void Prepare(int kind = 0) { doc->PrepareTraceDisplay(kind, *sor, *trc, *out); }
};

}  // namespace

TEST_F(DisplayPrep, KnownSorTraceAgainstHandValues) {
  // 500 samples falling from 30000 by 10, GI 146800, DS 20000, ARD 200000
  // in "km", saved markers (100, 200) too close to N = 500, three events
  // at 0, 1000 and 2000 with the last the fibre end.
  ReadInto(doc->m_sorRecord, sorfix::Builder::Typical().Build());
  doc->m_nAuxMarkerMode = 2;
  doc->m_bLockAB = 1;
  doc->m_bAvgTimeInSeconds = 1;
  doc->PrepareTraceDisplay(0);

  EXPECT_EQ(doc->m_nPoints, 500);
  EXPECT_NEAR(doc->m_dRange, 0.0203809859, 1e-9);  // 499 x 0.299792458 / 146800 x 20000 / 1000
  const double range = 123456 * 2.99792458 / 146800;  // the time field wins over ARD 200000
  EXPECT_DOUBLE_EQ(doc->m_dAcqRange, range);
  EXPECT_DOUBLE_EQ(doc->m_dLevel[0], 30.0);
  EXPECT_DOUBLE_EQ(doc->m_dLevel[499], 25.01);
  EXPECT_DOUBLE_EQ(doc->m_dMaxLevel, 30.0);
  EXPECT_EQ(doc->m_nMarkerA, 166);  // 500 / 3
  EXPECT_EQ(doc->m_nMarkerB, 110);  // 332 / 3, left of A
  EXPECT_EQ(doc->m_sorRecord.user.markerA, 166);
  EXPECT_EQ(doc->m_sorRecord.user.markerB, 110);

  const MeasureTime& t = doc->m_measureTime;  // 1700000000
  EXPECT_EQ((std::vector<int>{t.nYear, t.nMonth, t.nMday, t.nHour, t.nMin, t.nSec, t.nWday, t.nYday}),
            (std::vector<int>{2023, 11, 14, 22, 13, 20, 2, 317}));

  const TraceSummary& s = doc->m_summary;
  EXPECT_FLOAT_EQ(s.fDistance, static_cast<float>(range));
  EXPECT_EQ(s.nWidthPlus, 100);
  EXPECT_EQ(s.nWavelength, 1550);
  EXPECT_FLOAT_EQ(s.fIor, 1.468f);
  EXPECT_FLOAT_EQ(s.fBackscatter, -50.0f);
  EXPECT_EQ(s.nAvgTime, 30);  // in seconds for this preparation ...
  EXPECT_EQ(doc->m_bAvgTimeInSeconds, 0);  // ... and not for the next
  EXPECT_FLOAT_EQ(s.fEndThreshold, 3.0f);
  EXPECT_FLOAT_EQ(s.fNonReflThreshold, 0.05f);
  EXPECT_FLOAT_EQ(s.fReflThreshold, 40.0f);

  const LossSummary& l = doc->m_lossSummary;
  const float length = 480 * 2.99792458f / 146800;  // end-to-end markers 10 .. 490
  EXPECT_FLOAT_EQ(l.fFiberLength, length);
  EXPECT_FLOAT_EQ(l.fTotalLoss, 5.123f);
  EXPECT_FLOAT_EQ(l.fOrl, 32.0f);
  EXPECT_FLOAT_EQ(l.fAvgAttenuation, 5.123f / length);

  EXPECT_EQ(doc->m_nEventCount, 3);
  EXPECT_EQ(doc->m_nEndEvent, 2);
  EXPECT_EQ(doc->m_events[0].nType, kEventStart);
  EXPECT_EQ(doc->m_events[1].nType, kEventNonReflective);
  EXPECT_EQ(doc->m_events[2].nType, kEventEnd);
  EXPECT_FLOAT_EQ(doc->m_events[2].fLocation, 0.0408436591f);  // 2000 x 2.99792458 / 146800
  EXPECT_EQ(doc->m_events[0].fCumLoss, kNoValue);

  EXPECT_EQ(doc->m_nAuxMarkerMode, 0);
  EXPECT_EQ(doc->m_bLockAB, 0);
  EXPECT_EQ(doc->m_bTraceLoaded, 1);
}

TEST_F(DisplayPrep, DefaultMarkersFromTheSavedPair) {
  struct Case {
    int points;
    uint32_t n;
    int savedA, savedB, a, b;
  } cases[] = {
      // A on the first sample is a place (a click on the start's row); the
      // pair 0, 0 is none.
      {16000, 16000, -1, -1, 3200, 6400},      {16000, 16000, 0, 200, 0, 200},
      {16000, 16000, 0, 0, 3200, 6400},
      {16000, 16000, 100, -1, 3200, 6400},     {16000, 16000, 100, 200, 100, 200},
      {16000, 16000, 15499, 15500, 15499, 15500}, {16000, 16000, 15500, 200, 5333, 3555},
      {16000, 16000, 100, 15501, 5333, 3555},
      // N from FxdParams lies beyond the data: markers stay on the samples.
      {1000, 16000, -1, -1, 999, 999},         {0, 0, -1, -1, 0, 0},
      {1000, 0xFFFFFFFFu, 100, 200, 100, 200},
  };
  for (const auto& c : cases) {
    sor = std::make_unique<SorRecord>();
    SizedSor(c.points, c.n);
    sor->user.markerA = c.savedA;
    sor->user.markerB = c.savedB;
    Prepare();
    SCOPED_TRACE(::testing::Message() << c.points << "/" << c.n << " saved " << c.savedA << "," << c.savedB);
    EXPECT_EQ(out->m_nMarkerA, c.a);
    EXPECT_EQ(out->m_nMarkerB, c.b);
    EXPECT_EQ(sor->user.markerA, c.a);
    EXPECT_EQ(sor->user.markerB, c.b);
  }
}

TEST_F(DisplayPrep, AuxiliaryWindowsAroundTheMarkers) {
  struct Case {
    int a, b;
    int ins[8];
    int refl[6];
  } cases[] = {
      {100, 15500, {0, 100, 100, 600, 15000, 15500, 15500, 16000}, {0, 100, 100, 15000, 15500, 15500}},
      {501, 500, {1, 501, 501, 1001, 0, 500, 500, 1000}, {1, 501, 501, 0, 500, 500}},
  };
  for (const auto& c : cases) {
    SizedSor(16000, 16000);
    sor->user.markerA = c.a;
    sor->user.markerB = c.b;
    Prepare();
    for (int j = 0; j < 8; ++j) EXPECT_EQ(out->m_insLossMarkers[j].nIndex, c.ins[j]) << c.a << " ins " << j;
    for (int j = 0; j < 6; ++j) EXPECT_EQ(out->m_reflMarkers[j].nIndex, c.refl[j]) << c.a << " refl " << j;
  }
}

TEST_F(DisplayPrep, SharedMarkersTakeTheFirstFileOnceAndShortTracesMoveToTheEnd) {
  SizedSor(16000, 16000);
  g_bTakeFileMarkers = 1;
  Prepare();
  EXPECT_EQ(g_nMarkerAPos, 3200);
  EXPECT_EQ(g_nMarkerBPos, 6400);
  EXPECT_EQ(g_bTakeFileMarkers, 0);

  sor->user.markerA = 100;
  sor->user.markerB = 200;
  Prepare();
  EXPECT_EQ(g_nMarkerAPos, 3200);  // spent

  // The trace is shorter than where the shared markers stand: both go to N.
  g_dMarkerADist = g_dMarkerBDist = 1e6;
  SizedSor(1000, 800);
  Prepare();
  EXPECT_EQ(out->m_nMarkerA, 800);
  EXPECT_EQ(out->m_nMarkerB, 800);
  EXPECT_EQ(g_nMarkerAPos, 800);
  EXPECT_EQ(g_nMarkerBPos, 800);
  SizedSor(1000, 16000);  // and stay on the data
  Prepare();
  EXPECT_EQ(out->m_nMarkerA, 999);

  g_dMarkerBDist = 0.0;  // only when shorter than both
  SizedSor(1000, 800);
  Prepare();
  EXPECT_EQ(out->m_nMarkerA, 160);
  EXPECT_EQ(out->m_nMarkerB, 320);
}

TEST_F(DisplayPrep, MeasureTimeFromTheSignedStamp) {
  struct Case {
    uint32_t stamp;
    std::vector<int> want;  // year, month, day, hour, minute, second, weekday, day of year
  } cases[] = {
      {0, {1970, 1, 1, 0, 0, 0, 4, 0}},
      {0x80000000u, {1970, 1, 1, 0, 0, 0, 4, 0}},  // negative as signed 32 bits
      {0xFFFFFFFFu, {1970, 1, 1, 0, 0, 0, 4, 0}},
      {0x7FFFFFFFu, {2038, 1, 19, 3, 14, 7, 2, 18}},
  };
  for (const auto& c : cases) {
    const MeasureTime t = MeasureTimeFromStamp(c.stamp);
    EXPECT_EQ((std::vector<int>{t.nYear, t.nMonth, t.nMday, t.nHour, t.nMin, t.nSec, t.nWday, t.nYday}), c.want)
        << c.stamp;
    EXPECT_EQ(t.nDst, 0);
  }
}

TEST_F(DisplayPrep, AcquisitionRangeFromTheTimeFieldElseTheDistanceByUnit) {
  // AR 500346 at GI 146710 is 10.224 km; the distance field counts only
  // without it; both 0 is "Auto" (0).
  const double fromTime = 500346 * 2.99792458 / 146710;
  struct Case {
    const char* unit;
    uint32_t time, distance;
    double km;
  } cases[] = {{"km", 0, 200000, 20000.0}, {"mt", 0, 200000, 20.0},     {"ft", 0, 200000, 20.0},
               {"kf", 0, 200000, 20.0},    {"mi", 0, 200000, 20.0},     {"xx", 0, 200000, 20000.0},
               {"km", 500346, 0, fromTime}, {"mt", 500346, 124792332, fromTime}, {"km", 500346, 6000, fromTime},
               {"mt", 0, 0, 0.0}};
  SizedSor(100, 100);
  sor->fxd.groupIndex = 146710;
  for (const auto& c : cases) {
    std::memcpy(sor->fxd.distanceUnit, c.unit, 3);
    sor->fxd.acquisitionRange = c.time;
    sor->fxd.acquisitionRangeDistance = c.distance;
    Prepare();
    EXPECT_DOUBLE_EQ(out->m_dAcqRange, c.km) << c.unit << " " << c.time << " " << c.distance;
    EXPECT_FLOAT_EQ(out->m_summary.fDistance, static_cast<float>(c.km)) << c.unit << " " << c.time;
  }
}

TEST_F(DisplayPrep, LevelsFromTheScaleFactor) {
  SizedSor(4, 4);
  const uint16_t samples[4] = {12000, 30000, 0, 65535};
  std::memcpy(sor->data.groups[0].samples, samples, sizeof samples);
  struct Case {
    uint16_t scale;
    double level1, max;
  // A sample is in 0.001 dB times the factor's multiplier (factor / 1000).
  } cases[] = {{1000, 30.0, 65.535},     {2000, 60.0, 131.07},       {1470, 44.1, 96.33645},
               {0, 30.0, 65.535} /* read as 1000 */, {32767, 983.01, 2147.385345},
               // Factors from 32768 up are unsigned too: the level still rises with the sample.
               {32768, 983.04, 2147.45088}, {40000, 1200.0, 2621.4}, {65535, 1966.05, 4294.836225}};
  for (const auto& c : cases) {
    sor->data.groups[0].scaleFactor = c.scale;
    Prepare();
    EXPECT_DOUBLE_EQ(out->m_dLevel[1], c.level1) << c.scale;
    EXPECT_DOUBLE_EQ(out->m_dMaxLevel, c.max) << c.scale;
  }
}

TEST_F(DisplayPrep, TraceSummaryFieldConversions) {
  SizedSor(100, 100);
  TraceSummary s{};
  struct Wave {
    uint16_t stored;
    int nm;
  } waves[] = {{13105, 1311}, {13104, 1310}, {1310, 1310}, {15500, 1550}, {8500, 850}, {1999, 200},
                {1383, 1383}, {1625, 1625}, {850, 850}, {13830, 1383}, {16250, 1625}};
  for (const auto& w : waves) {
    sor->fxd.actualWavelength = w.stored;
    doc->CalcTraceSummary(0, *sor, *trc, s, 0.0);
    EXPECT_EQ(s.nWavelength, w.nm) << w.stored;
  }

  struct Scatter {
    uint16_t bc;
    int mode;
    float db;
  } scatters[] = {{800, 0, -50.0f}, {815, 0, -51.5f}, {800, 100, -80.0f}, {815, 99, -51.5f}};
  for (const auto& b : scatters) {
    sor->fxd.backscatter = b.bc;
    sor->user.backscatterMode = b.mode;
    doc->CalcTraceSummary(0, *sor, *trc, s, 0.0);
    EXPECT_FLOAT_EQ(s.fBackscatter, b.db) << b.bc << " mode " << b.mode;
  }

  struct Avg {
    uint16_t stored;
    int inSeconds, shown;
  } avgs[] = {{30, 0, 3}, {30, 1, 30}, {179, 1, 179}, {180, 1, 18}, {1805, 0, 180}};
  for (const auto& a : avgs) {
    sor->fxd.averagingTime = a.stored;
    doc->m_bAvgTimeInSeconds = a.inSeconds;
    doc->CalcTraceSummary(0, *sor, *trc, s, 0.0);
    EXPECT_EQ(s.nAvgTime, a.shown) << a.stored << " flag " << a.inSeconds;
  }

  trc->pulseWidth = 275.5f;
  trc->wavelength = 1549.7f;
  trc->groupIndex = 1.4681f;
  trc->backscatter = 81.5f;
  trc->averagingTime = 45;
  trc->endThreshold = 3.0f;
  trc->nonReflThreshold = 0.05f;
  trc->reflThreshold = 40.0f;
  doc->CalcTraceSummary(1, *sor, *trc, s, 12.5);
  EXPECT_FLOAT_EQ(s.fDistance, 12.5f);
  EXPECT_EQ(s.nWidthPlus, 276);  // rounded to the nearest whole number
  EXPECT_EQ(s.nWavelength, 1550);
  EXPECT_FLOAT_EQ(s.fIor, 1.4681f);
  EXPECT_FLOAT_EQ(s.fBackscatter, -81.5f);
  EXPECT_EQ(s.nAvgTime, 45);
  EXPECT_FLOAT_EQ(s.fEndThreshold, 3.0f);
  EXPECT_FLOAT_EQ(s.fNonReflThreshold, 0.05f);
  EXPECT_FLOAT_EQ(s.fReflThreshold, 40.0f);
}

TEST_F(DisplayPrep, SorLossSummaryNeedsAStartAnEndAndAFibreOnTheTrace) {
  struct Case {
    const char* why;
    void (*change)(SorRecord&);
    bool formed;
  } cases[] = {
      {"typical", [](SorRecord&) {}, true},
      {"end set by the user", [](SorRecord& s) { s.key.events[2].eventCode[1] = 'D'; }, true},
      {"no end event", [](SorRecord& s) { s.key.events[2].eventCode[1] = 'F'; }, false},
      {"first event not at 0", [](SorRecord& s) { s.key.events[0].propagationTime = 5; }, false},
      {"one event", [](SorRecord& s) { s.key.eventCount = 1; }, false},
      {"zero length", [](SorRecord& s) { s.key.endToEndMarkers[1] = s.key.endToEndMarkers[0]; }, false},
      {"longer than the trace", [](SorRecord& s) { s.key.endToEndMarkers[1] = 100000; }, false},
  };
  for (const auto& c : cases) {
    auto rec = std::make_unique<SorRecord>();
    ReadInto(*rec, sorfix::Builder::Typical().Build());
    c.change(*rec);
    LossSummary l{1, 2, 3, 4};
    COtdrDoc::CalcLossSummary(0, *rec, *trc, l, 500, 0.0203809859);
    // The stored ORL is the file's either way.
    EXPECT_FLOAT_EQ(l.fOrl, 32.0f) << c.why;
    if (c.formed) {
      EXPECT_FLOAT_EQ(l.fTotalLoss, 5.123f) << c.why;
      EXPECT_GT(l.fFiberLength, 0.0f) << c.why;
    } else {
      EXPECT_EQ((std::vector<float>{l.fFiberLength, l.fTotalLoss, l.fAvgAttenuation}), (std::vector<float>{0, 0, 0}))
          << c.why;
    }
  }
}

TEST_F(DisplayPrep, TrcLossSummaryFromItsEndEvent) {
  trc->pointCount = 2001;  // 0 .. 20 km
  for (int i = 0; i < 2001; ++i) trc->points[i].distance = 0.01f * static_cast<float>(i);
  auto events = [this](std::vector<TrcEvent> list) {
    trc->eventCount = static_cast<int32_t>(list.size());
    for (size_t i = 0; i < list.size(); ++i) trc->events[i] = list[i];
    LossSummary l{1, 2, 3, 4};
    COtdrDoc::CalcLossSummary(1, *sor, *trc, l, 2001, 20.0);
    return std::vector<float>{l.fFiberLength, l.fTotalLoss, l.fOrl, l.fAvgAttenuation};
  };
  const TrcEvent start{1, kTrcEventStart, 0.0f, 0, 0, 0, 0, 0, 0, 0};
  const TrcEvent splice{2, 3, 4.0f, 0, 0, 1.5f, 0, 0, 0, 0};
  const TrcEvent end{3, kTrcEventFiberEnd, 10.0f, 0, 0, 4.0f, 0, 0, 0, 0};
  const std::vector<float> none = {0, 0, 0, 0};
  EXPECT_EQ(events({start, splice, end}), (std::vector<float>{10.0f, 4.0f, 0.0f, 0.4f}));
  EXPECT_EQ(events({splice, start, end}), none);
  EXPECT_EQ(events({start, splice}), none);
  EXPECT_EQ(events({end}), none);
  TrcEvent far = end;
  far.location = 25.0f;
  EXPECT_EQ(events({start, far}), none);
  TrcEvent atZero = end;
  atZero.location = 0.0f;
  EXPECT_EQ(events({start, atZero}), none);
}

namespace {

void SetEvent(SorRecord& s, int i, uint32_t time, const char* code, int32_t refl, int16_t loss, int16_t att) {
  KeyEvent& e = s.key.events[i];
  e.propagationTime = time;
  std::memcpy(e.eventCode, code, 7);
  e.reflectance = refl;
  e.eventLoss = loss;
  e.attenuation = att;
}

}  // namespace

TEST_F(DisplayPrep, EventRowsFromTheKeyEventCodes) {
  SizedSor(500, 500);
  sor->fxd.actualWavelength = 15500;
  sor->key.eventCount = 6;
  SetEvent(*sor, 0, 0, "0M9999", -41000, 300, 0);          // time 0: start whatever the code
  SetEvent(*sor, 1, 1468, "0A9999", -45000, 120, -5);      // non-reflective, added
  SetEvent(*sor, 2, 2936, "1M9999", 45000, 250, 210);      // reflective, moved; sign turned
  SetEvent(*sor, 3, 4404, "9F9999", -30500, 0, 200);       // unknown first letter
  SetEvent(*sor, 4, 5872, "1D9999", -14000, 0, 190);       // end set by the user
  SetEvent(*sor, 5, 7340, "0X9999", 0, 80, 180);           // behind the end, unknown second letter
  std::memset(out->m_events, 0xFF, sizeof out->m_events);  // rows of an earlier trace
  Prepare();

  struct Row {
    int type, origin;
    float refl, loss, att;
  } want[] = {
      {kEventStart, kOriginUserMoved, 0.0f, 0.3f, 0.0f},
      // The first section lies on the flat data: no fibre, no attenuation.
      {kEventNonReflective, kOriginUserAdded, 0.0f, 0.12f, kNoValue},
      {kEventReflective, kOriginUserMoved, -45.0f, 0.25f, 0.21f},
      {kEventStart, kOriginAnalysis, 0.0f, 0.0f, 0.2f},
      {kEventEnd, kOriginUserMoved, -14.0f, 0.0f, 0.19f},
      {kEventNonReflective, kOriginAnalysis, 0.0f, 0.08f, 0.18f},
  };
  ASSERT_EQ(out->m_nEventCount, 6);
  EXPECT_EQ(out->m_nEndEvent, 4);
  // 1468 time units are 0.0299800 km at GI 146800.
  const float step = static_cast<float>(1468 * 2.99792458 / 146800);
  for (int i = 0; i < 6; ++i) {
    const EventRow& r = out->m_events[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(r.nIndex, i);
    EXPECT_EQ(r.nType, want[i].type);
    EXPECT_EQ(r.nOrigin, want[i].origin);
    EXPECT_FLOAT_EQ(r.fReflectance, want[i].refl);
    EXPECT_FLOAT_EQ(r.fLoss, want[i].loss);
    EXPECT_FLOAT_EQ(r.fAttenuation, want[i].att);
    EXPECT_NEAR(r.fLocation, i * step, 1e-6);
    EXPECT_NEAR(r.fDistPrev, i == 0 ? 0.0f : step, 1e-6);
    EXPECT_NEAR(r.fDistEnd, std::abs(4 - i) * step, 1e-6);
    EXPECT_EQ(r.nSpare1, 0);
    EXPECT_EQ(r.nSpare2, 0);
  }
  // Flat data is one repeated sample, no backscatter: no row has a
  // cumulative loss, so none has a loss since the previous event either.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(out->m_events[i].fCumLoss, kNoValue) << i;
    EXPECT_EQ(out->m_events[i].fLossPrev, i == 0 ? 0.0f : kNoValue) << i;
  }
  const EventRow zero{};
  for (int i = 6; i < kMaxEventRows; ++i) ASSERT_EQ(std::memcmp(&out->m_events[i], &zero, sizeof zero), 0) << i;

  // Whole-nanometre files at 1550 (and 1330) show no negative attenuation.
  sor->key.events[2].attenuation = -5;
  sor->fxd.actualWavelength = 1550;
  Prepare();
  EXPECT_EQ(out->m_events[2].fAttenuation, 0.0f);
  EXPECT_FLOAT_EQ(out->m_events[3].fAttenuation, 0.2f);
  sor->fxd.actualWavelength = 1330;
  Prepare();
  EXPECT_EQ(out->m_events[2].fAttenuation, 0.0f);

  // Without an end event, distances run to the trace end.
  sor->key.events[4].eventCode[1] = 'F';
  Prepare();
  EXPECT_EQ(out->m_nEndEvent, kNoEndEvent);
  for (int i = 0; i < 6; ++i)
    EXPECT_NEAR(out->m_events[i].fDistEnd, std::abs(out->m_dRange - i * step), 1e-6) << i;
}

namespace {

// A file as instruments write it: 500 samples over about 6.1 km (GI
// 146800, DS 6000000), a Map and the makers' usual blocks, these events.
sorfix::Bytes InstrumentFile(const std::vector<sorfix::KeyEventPlan>& events) {
  sorfix::FxdParams fxd;
  fxd.dataSpacing = {6000000};
  sorfix::KeyEvents key;
  key.events = events;
  return sorfix::Builder().Gen().Sup().Fxd(fxd).Data(sorfix::Ramp(500)).Key(key).Maker().User().Build();
}

sorfix::KeyEventPlan Plan(uint32_t time, const char* code, int32_t refl, int16_t loss) {
  sorfix::KeyEventPlan e;
  e.propagationTime = time;
  e.code = code;
  e.reflectance = refl;
  e.loss = loss;
  return e;
}

std::vector<std::string> Cells(const COtdrDoc& d, int i) {
  EventCellInput in;
  in.row = &d.m_events[i];
  in.index = i;
  in.endEvent = d.m_nEndEvent;
  in.range = d.m_dRange;
  in.storedWavelength = d.m_sorRecord.fxd.actualWavelength;
  in.storedAttenuation = d.m_sorRecord.key.events[i].attenuation;
  std::string c[11];
  EventCellTexts(in, c);
  return {c, c + 11};
}

}  // namespace

TEST_F(DisplayPrep, SaturatedReflectiveEventsReadAsReflective) {
  // Code "2": a reflection whose echo saturated the receiver. 1 km and 5 km
  // are 48967 and 244836 time units at GI 146800.
  ReadInto(doc->m_sorRecord, InstrumentFile({Plan(0, "1F9999", -50000, 0), Plan(48967, "2F9999", -25072, 342),
                                             Plan(244836, "2E9999", -17249, 0)}));
  doc->PrepareTraceDisplay(0);
  ASSERT_EQ(doc->m_nEventCount, 3);
  EXPECT_EQ(doc->m_nEndEvent, 2);
  const EventRow* r = doc->m_events;
  EXPECT_EQ(r[1].nType, kEventReflective);
  EXPECT_FLOAT_EQ(r[1].fReflectance, -25.072f);
  EXPECT_FLOAT_EQ(r[1].fLoss, 0.342f);
  EXPECT_EQ(r[2].nType, kEventEnd);
  EXPECT_FLOAT_EQ(r[2].fReflectance, -17.249f);

  const std::vector<std::string> mid = Cells(*doc, 1), end = Cells(*doc, 2);
  EXPECT_EQ(mid[1], EventTypeText(kEventReflective));
  EXPECT_EQ(mid[3], "-25.072");
  EXPECT_EQ(mid[4], "0.342");
  EXPECT_EQ(end[3], "-17.249");
  EXPECT_EQ(Cells(*doc, 0)[1], EventTypeText(kEventStart));  // the only start row
}

TEST_F(DisplayPrep, AnUndefinedEventTimeGivesNoLocationNorDistances) {
  // 0x80000000 is the time instruments store for "none" (markers INT32_MIN
  // too); -750 is a real event 15.3 m before the zero point.
  sorfix::KeyEventPlan none = Plan(0x80000000u, "0A9999", 0, 0);
  none.markers = {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN};
  ReadInto(doc->m_sorRecord, InstrumentFile({Plan(static_cast<uint32_t>(-750), "1F9999", -50000, 0),
                                             Plan(48967, "0F9999", 0, 120), none, Plan(244836, "1E9999", -14000, 0)}));
  doc->PrepareTraceDisplay(0);
  ASSERT_EQ(doc->m_nEventCount, 4);
  const EventRow* r = doc->m_events;
  const float km = static_cast<float>(2.99792458 / 146800);
  EXPECT_FLOAT_EQ(r[0].fLocation, -750 * km);
  EXPECT_FLOAT_EQ(r[0].fDistEnd, (244836 + 750) * km);
  EXPECT_FLOAT_EQ(r[1].fDistPrev, (48967 + 750) * km);
  EXPECT_EQ(Cells(*doc, 0)[2], "-0.01532");

  EXPECT_EQ(r[2].fLocation, kNoValue);
  EXPECT_EQ(r[2].fDistPrev, kNoValue);
  EXPECT_EQ(r[2].fDistEnd, kNoValue);
  EXPECT_EQ(r[2].fCumLoss, kNoValue);
  EXPECT_EQ(r[2].fLossPrev, kNoValue);
  EXPECT_EQ(r[3].fDistPrev, kNoValue);  // measured from the undefined event
  EXPECT_FLOAT_EQ(r[3].fDistEnd, 0.0f);
  EXPECT_EQ(Cells(*doc, 2)[2], "-.---");
}

namespace {

// 2001 samples 0.005 km apart (GI 146800, DS 2448360) rising 1.75 per
// sample in 0.001 dB: 0.35 dB/km. Event 0 fits its launch stretch over
// samples 20..100; event 1 fits its section over a1 .. s1 and stores an
// attenuation of 0.2 dB/km.
void SlopeTrace(SorRecord& s, int a1, int s1) {
  const int points = 2001;
  const double perSample = 2448360 / 10000.0;
  s.data.pointCount = points;
  s.data.groups[0].pointCount = points;
  s.data.groups[0].scaleFactor = 1000;
  for (int i = 0; i < points; ++i) s.data.groups[0].samples[i] = static_cast<uint16_t>(5000 + 7 * i / 4);
  s.fxd.groupIndex = 146800;
  s.fxd.dataSpacing[0] = 2448360;
  s.fxd.pointsPerPulse[0] = points;
  s.fxd.actualWavelength = 15500;
  s.user.markerA = -1;
  s.user.markerB = -1;
  const auto time = [perSample](int sample) { return static_cast<int32_t>(std::ceil(sample * perSample)); };
  s.key.eventCount = 2;
  SetEvent(s, 0, 0, "1F9999", -40000, 500, 0);
  s.key.events[0].markerLocations[2] = time(20);
  s.key.events[0].markerLocations[3] = time(100);
  SetEvent(s, 1, static_cast<uint32_t>(time(s1)), "0F9999", 0, 100, 200);
  s.key.events[1].markerLocations[0] = time(a1);
  s.key.events[1].markerLocations[1] = time(s1);
}

}  // namespace

TEST_F(DisplayPrep, FirstSectionAttenuationFromTheRecordsOwnTrace) {
  // Event 1 lies 2.5 km behind the launch stretch: the fitted slope of the
  // launch section replaces the stored 0.2 dB/km. The document holds no
  // trace of its own, so only the prepared record's samples can give it.
  SlopeTrace(*sor, 500, 600);
  Prepare();
  EXPECT_NEAR(out->m_dRange, 10.0, 1e-5);
  EXPECT_NEAR(out->m_events[1].fAttenuation, 0.35, 1e-3);
  EXPECT_NEAR(out->m_events[1].fCumLoss, 0.35 * 3.0, 2e-3);  // fitted launch at 0 to the section at 3 km
  // Counted from the launch: the start's own stored loss is not taken off.
  EXPECT_NEAR(out->m_events[1].fLossPrev, 0.35 * 3.0, 2e-3);

  // 6 km behind it the stored value stands.
  SlopeTrace(*sor, 1200, 1300);
  Prepare();
  EXPECT_FLOAT_EQ(out->m_events[1].fAttenuation, 0.2f);
}

TEST_F(DisplayPrep, EventRowsToEngineEventsStayOnTheData) {
  sor->fxd.dataSpacing[0] = 10000;  // one time unit per sample
  sor->data.groups[0].pointCount = 300;
  const int32_t beyond[5] = {400, 400, 400, 400, 400};
  const int32_t mixed[5] = {300, 301, -5, 150, 299};
  std::memcpy(sor->key.events[0].markerLocations, beyond, sizeof beyond);
  std::memcpy(sor->key.events[1].markerLocations, mixed, sizeof mixed);
  EventRow rows[2] = {};
  rows[0] = {0, kEventStart, kOriginAnalysis, 0.0f, -40.0f, 0.5f, 0.0f, kNoValue, 0, 0, 0, 0, 0, 0};
  rows[1] = {1, kEventEnd, kOriginUserMoved, 1.5f, -14.0f, 0.0f, 0.21f, 0.8f, 0, 0, 0, 0, 0, 0};
  int count = 2;

  std::vector<AnalysisEvent> ev(kMaxAnalysisEvents);
  COtdrDoc::EventRowsToAnalysisEvents(ev.data(), rows, count, 0, *sor);
  EXPECT_EQ(std::vector<int>(ev[0].nRegion, ev[0].nRegion + 5), (std::vector<int>{99, 299, 299, 299, 299}));
  EXPECT_EQ(std::vector<int>(ev[1].nRegion, ev[1].nRegion + 5), (std::vector<int>{299, 299, 0, 150, 299}));
  EXPECT_EQ(ev[1].nType, kEventEnd);
  EXPECT_EQ(ev[1].nEventIndex, 1);
  EXPECT_EQ(ev[1].nEndFlag, kOriginUserMoved);
  EXPECT_FLOAT_EQ(ev[1].fDistance, 1.5f);
  EXPECT_FLOAT_EQ(ev[1].fReflectance, -14.0f);
  EXPECT_FLOAT_EQ(ev[1].fAttenuation, 0.21f);
  EXPECT_FLOAT_EQ(ev[1].fCumLoss, 0.8f);
  EXPECT_FLOAT_EQ(ev[0].fLoss, 0.5f);

  // Fewer than 201 samples: the backed-off fit start would be negative.
  sor->data.groups[0].pointCount = 150;
  COtdrDoc::EventRowsToAnalysisEvents(ev.data(), rows, count, 0, *sor);
  EXPECT_EQ(std::vector<int>(ev[0].nRegion, ev[0].nRegion + 5), (std::vector<int>{0, 149, 149, 149, 149}));

  std::vector<AnalysisEvent> untouched(kMaxAnalysisEvents);
  COtdrDoc::EventRowsToAnalysisEvents(untouched.data(), rows, count, 1, *sor);
  EXPECT_EQ(untouched[1].nType, 0);
  EXPECT_EQ(untouched[1].fDistance, 0.0f);
}

TEST_F(DisplayPrep, TrcTraceFillsItsOwnDisplayData) {
  // A .sor trace first, so that nothing of it may survive.
  SizedSor(16000, 16000, 20000);
  sor->key.eventCount = 2;
  SetEvent(*sor, 1, 1468, "1E9999", -40000, 100, 200);
  doc->m_bAvgTimeInSeconds = 1;
  Prepare();
  ASSERT_EQ(out->m_nEventCount, 2);

  trc->pointCount = 1000;
  for (int i = 0; i < 1000; ++i) {
    trc->points[i].distance = 0.0125f * static_cast<float>(i);
    trc->points[i].value = 10.0f + 0.01f * static_cast<float>(i);
  }
  trc->acqRange = 12.5f;
  trc->wavelength = 1310.0f;
  doc->m_bAvgTimeInSeconds = 1;
  Prepare(1);
  EXPECT_EQ(out->m_nPoints, 1000);
  EXPECT_DOUBLE_EQ(out->m_dLevel[0], 25.0);
  EXPECT_NEAR(out->m_dLevel[999], 35.0 - 19.99, 1e-5);
  EXPECT_DOUBLE_EQ(out->m_dMaxLevel, 25.0);
  EXPECT_DOUBLE_EQ(out->m_dRange, 12.5);
  EXPECT_DOUBLE_EQ(out->m_dAcqRange, 12.5);
  EXPECT_EQ(out->m_nMarkerA, 200);
  EXPECT_EQ(out->m_nMarkerB, 400);
  EXPECT_EQ(out->m_nEventCount, 0);
  EXPECT_EQ(out->m_nEndEvent, kNoEndEvent);
  EXPECT_EQ(out->m_events[1].nType, 0);
  EXPECT_EQ(out->m_events[1].fLocation, 0.0f);
  EXPECT_EQ(out->m_summary.nWavelength, 1310);
  EXPECT_EQ(out->m_insLossMarkers[3].nIndex, 700);
  EXPECT_EQ(doc->m_bAvgTimeInSeconds, 1);  // only a .sor preparation clears it

  // The document's conversions work on the prepared .trc trace.
  doc->m_trcRecord = *trc;
  doc->m_strTraceName = "/data/Link.trc";
  doc->m_nTraceFileKind = 1;
  doc->PrepareTraceDisplay(1);
  EXPECT_EQ(doc->GetPosition_Distance(5.0f), 400);

  trc->pointCount = 0;
  Prepare(1);
  EXPECT_EQ(out->m_nPoints, 0);
  EXPECT_EQ(out->m_nMarkerA, 0);
  EXPECT_EQ(out->m_nMarkerB, 0);
}

TEST_F(DisplayPrep, DegenerateRecordsPrepareWithoutFault) {
  // An empty record: GI, DS, scale factor, points and events all 0.
  Prepare();
  EXPECT_EQ(out->m_nPoints, 0);
  EXPECT_EQ(out->m_dRange, 0.0);
  EXPECT_EQ(out->m_nMarkerA, 0);
  EXPECT_EQ(out->m_nMarkerB, 0);
  EXPECT_EQ(out->m_nEventCount, 0);
  EXPECT_EQ(out->m_nEndEvent, kNoEndEvent);
  EXPECT_EQ(out->m_lossSummary.fFiberLength, 0.0f);

  // Points but no group index, spacing or scale; events whose marker
  // locations point far off the data; a count beyond the level array.
  SizedSor(70000, 70000, 1234);
  sor->fxd.groupIndex = 0;
  sor->fxd.dataSpacing[0] = 0;
  sor->data.groups[0].scaleFactor = 0;
  sor->key.eventCount = 3;
  SetEvent(*sor, 1, 100, "0F9999", 0, 10, 10);
  SetEvent(*sor, 2, 200, "1E9999", -30000, 10, 10);
  for (int32_t& ml : sor->key.events[1].markerLocations) ml = 2000000000;
  Prepare();
  EXPECT_EQ(out->m_nPoints, kMaxLevels);
  EXPECT_EQ(out->m_dRange, 0.0);
  EXPECT_TRUE(std::isfinite(out->m_dMaxLevel));
  EXPECT_DOUBLE_EQ(out->m_dLevel[kMaxLevels - 1], 1.234);
  EXPECT_LE(out->m_nMarkerB, kMaxLevels - 1);
  EXPECT_EQ(out->m_nEventCount, 3);
  EXPECT_EQ(out->m_events[2].fLocation, 0.0f);
  EXPECT_EQ(out->m_lossSummary.fFiberLength, 0.0f);

  sor->fxd.dataSpacing[0] = 20000;
  sor->fxd.groupIndex = 146800;
  Prepare();
  EXPECT_EQ(out->m_events[1].fCumLoss, kNoValue);
}

// Preparing any record, the document's own or another (batch printing,
// the report dialog), turns the document's auxiliary markers and A-B lock
// off and flags a new trace; the other record's own fields stay as they were.
TEST_F(DisplayPrep, PreparationResetsTheDocumentsMarkerModes) {
  SizedSor(1000, 1000, 20000);
  for (int kind : {0, 1}) {
    SCOPED_TRACE(kind);
    doc->m_nAuxMarkerMode = 2;
    doc->m_bLockAB = 1;
    doc->m_bTraceLoaded = 0;
    out->m_nAuxMarkerMode = 1;
    out->m_bLockAB = 1;
    out->m_bTraceLoaded = 0;
    Prepare(kind);
    EXPECT_EQ(doc->m_nAuxMarkerMode, 0);
    EXPECT_EQ(doc->m_bLockAB, 0);
    EXPECT_EQ(doc->m_bTraceLoaded, 1);
    EXPECT_EQ(out->m_nAuxMarkerMode, 1);
    EXPECT_EQ(out->m_bLockAB, 1);
    EXPECT_EQ(out->m_bTraceLoaded, 0);
  }
}

TEST_F(DisplayPrep, TrcRowWithoutCumulativeLossHasNoLossSincePrevious) {
  trc->eventCount = 3;
  const float cum[3] = {0.0f, kNoValue, 2.0f};
  for (int i = 0; i < 3; ++i) {
    trc->events[i].type = i == 0 ? kTrcEventStart : i == 2 ? kTrcEventFiberEnd : 3;
    trc->events[i].location = 1.5f * static_cast<float>(i);
    trc->events[i].cumLoss = cum[i];
  }
  int count = 0, end = 0;
  BuildTrcEventRows(*trc, out->m_events, count, end, 10.0);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(out->m_events[1].fLossPrev, kNoValue);
  EXPECT_FLOAT_EQ(out->m_events[2].fLossPrev, 2.0f);  // the undefined one counts as 0
}
