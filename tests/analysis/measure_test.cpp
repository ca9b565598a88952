#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "analysis/measure.h"
#include "document/trace_kind.h"
#include "support/scripted_boxes.h"

namespace {

std::unique_ptr<COtdrDoc> NewDoc() { return std::make_unique<COtdrDoc>(); }

// A .sor document of `points` samples over `range` km whose levels rise by
// `slope` dB per sample from `start`.
std::unique_ptr<COtdrDoc> LinearSorDoc(int points, double range, double start = 5.0, double slope = 0.002) {
  auto doc = NewDoc();
  doc->m_strTraceName = "/data/link.sor";
  doc->m_nPoints = points;
  doc->m_dRange = range;
  doc->m_sorRecord.data.pointCount = points;
  doc->m_sorRecord.data.groups[0].pointCount = points;
  for (int i = 0; i < points; ++i) doc->m_dLevel[i] = start + slope * i;
  return doc;
}

// A .trc document whose points lie 0.01 km apart.
std::unique_ptr<COtdrDoc> TrcDoc(int points) {
  auto doc = NewDoc();
  doc->m_strTraceName = "/data/link.trc";
  doc->m_nTraceFileKind = 1;
  doc->m_nPoints = points;
  doc->m_trcRecord.pointCount = points;
  for (int i = 0; i < points; ++i) doc->m_trcRecord.points[i].distance = 0.01f * static_cast<float>(i);
  return doc;
}

}  // namespace

TEST(LeastSquaresValue, FitsAndRefusals) {
  const std::vector<double> up = {1.0, 2.0, 0.0, 0.0};
  EXPECT_DOUBLE_EQ(COtdrDoc::LeastSquaresValue(0, 1, 2, 4, up.data()), 3.0);

  std::vector<double> line(12);
  for (int i = 0; i < 12; ++i) line[i] = 2.0 - 0.5 * i;
  EXPECT_NEAR(COtdrDoc::LeastSquaresValue(3, 9, 20, 12, line.data()), -8.0, 1e-12);

  struct Case {
    int a, b;
    const char* why;
  } refused[] = {
      {5, 5, "one sample: determinant 0"},  {6, 3, "b before a"},
      {3, 11, "b at the last sample"},      {11, 3, "a at the last sample"},
      {-1, 5, "a negative"},                {2, -3, "b negative"},
  };
  for (const auto& c : refused)
    EXPECT_EQ(COtdrDoc::LeastSquaresValue(c.a, c.b, 0, 12, line.data()), kNoValueD) << c.why;
}

TEST(RoundDecimals, HalfUpInTheLastKeptDecimal) {
  struct Case {
    float v;
    int d;
    float want;
  } cases[] = {
      {1.2345f, 3, 1.235f}, {1.2344f, 3, 1.234f}, {-1.2346f, 3, -1.235f},
      {2.5f, 0, 3.0f},      {12.3456f, 1, 12.3f}, {0.0005f, 3, 0.001f},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(COtdrDoc::RoundDecimals(c.v, c.d), c.want) << c.v << " to " << c.d;
    EXPECT_FLOAT_EQ(RoundToDecimals(c.v, c.d), c.want);
  }
  EXPECT_DOUBLE_EQ(FAbsF(-2.5f), 2.5);
}

TEST(TimeToSampleIndex, DividesByAFractionalSpacingAndRoundsHalfUp) {
  auto sor = std::make_unique<SorRecord>();
  sor->fxd.dataSpacing[0] = 1000000;  // 100 time units per sample
  struct Case {
    int t, want;
  } cases[] = {{1245, 12}, {1249, 12}, {1250, 13}, {0, 0}, {-1250, -12}, {-1299, -12}};
  for (const auto& c : cases) EXPECT_EQ(COtdrDoc::TimeToSampleIndex(c.t, 0, *sor), c.want) << c.t;

  // 97.9333 units per sample: the integer quotient 97 would give 1009.
  sor->fxd.dataSpacing[0] = 979333;
  EXPECT_EQ(COtdrDoc::TimeToSampleIndex(97933, 0, *sor), 1000);

  sor->fxd.dataSpacing[0] = 0;
  EXPECT_EQ(COtdrDoc::TimeToSampleIndex(5000, 0, *sor), 0);
}

TEST(EventTime, DistanceConversionsInvertEachOther) {
  auto doc = NewDoc();
  doc->m_sorRecord.fxd.groupIndex = 146800;
  EXPECT_DOUBLE_EQ(COtdrDoc::EventTimeToDistance(146800, 0, doc->m_sorRecord), 2.99792458);
  EXPECT_EQ(doc->DistanceToEventTime(2.99792458f), 146800);
  for (int t : {1, 4567, 250000, 1234567}) {
    const float km = static_cast<float>(COtdrDoc::EventTimeToDistance(t, 0, doc->m_sorRecord));
    EXPECT_NEAR(doc->DistanceToEventTime(km), t, 1) << t;
  }

  doc->m_sorRecord.fxd.groupIndex = 0;
  EXPECT_EQ(COtdrDoc::EventTimeToDistance(146800, 0, doc->m_sorRecord), 0.0);
  EXPECT_EQ(doc->DistanceToEventTime(3.0f), 0);
}

TEST(GetDistancePosition, LinearForSorStoredForTrc) {
  auto doc = TrcDoc(100);
  SorRecord& sor = doc->m_sorRecord;
  const TrcRecord& trc = doc->m_trcRecord;
  sor.data.groups[0].pointCount = 1001;
  EXPECT_FLOAT_EQ(COtdrDoc::GetDistance_Position(100, 0, sor, trc, 10.0), 1.0f);
  EXPECT_FLOAT_EQ(COtdrDoc::GetDistance_Position(2000, 0, sor, trc, 10.0), 20.0f);  // not clamped
  EXPECT_FLOAT_EQ(GetDistance_Position(0, sor, trc, 10.0, 100), 1.0f);  // the graph's argument order

  EXPECT_FLOAT_EQ(COtdrDoc::GetDistance_Position(42, 1, sor, trc, 0.0), 0.42f);
  EXPECT_FLOAT_EQ(COtdrDoc::GetDistance_Position(100, 1, sor, trc, 0.0), 0.99f);  // the count: last point
  EXPECT_FLOAT_EQ(COtdrDoc::GetDistance_Position(5000, 1, sor, trc, 0.0), 0.99f);
  EXPECT_FLOAT_EQ(COtdrDoc::GetDistance_Position(-3, 1, sor, trc, 0.0), 0.0f);

  sor.data.groups[0].pointCount = 1;  // no spacing to scale by
  EXPECT_EQ(COtdrDoc::GetDistance_Position(5, 0, sor, trc, 10.0), 0.0f);
  doc->m_trcRecord.pointCount = 0;
  EXPECT_EQ(COtdrDoc::GetDistance_Position(5, 1, sor, trc, 10.0), 0.0f);
}

TEST(GetDistancePosition, UnknownKindNamesItselfExceptWhilePainting) {
  auto sor = std::make_unique<SorRecord>();
  auto trc = std::make_unique<TrcRecord>();
  ScriptedMessageBoxes boxes;
  boxes.AcceptOk();
  EXPECT_EQ(COtdrDoc::GetDistance_Position(5, 2, *sor, *trc, 10.0), 0.0f);
  ASSERT_EQ(boxes.texts(), std::vector<std::string>{"GetDistance_Position"});
  EXPECT_EQ(boxes.seen()[0].caption, "OTDR");
  {
    MeasurePaintScope painting;
    EXPECT_EQ(COtdrDoc::GetDistance_Position(5, 2, *sor, *trc, 10.0), 0.0f);
  }
  EXPECT_EQ(boxes.seen().size(), 1u);
}

TEST(GetPositionDistance, SorRoundsHalfUpAndStaysOnTheTrace) {
  auto doc = LinearSorDoc(1001, 10.0);  // 100 samples per km
  struct Case {
    float km;
    int want;
  } cases[] = {{0.125f, 13}, {0.124f, 12}, {1.0f, 100}, {50.0f, 1000}, {1e30f, 1000}, {-0.5f, 0}, {0.0f, 0}};
  for (const auto& c : cases) EXPECT_EQ(doc->GetPosition_Distance(c.km), c.want) << c.km;

  doc->m_strTraceName = "/data/LINK.SOR";  // the open path reads it as a .sor
  EXPECT_EQ(doc->GetPosition_Distance(1.0f), 100);

  doc->m_dRange = 0.0;
  EXPECT_EQ(doc->GetPosition_Distance(1.0f), 0);
  doc->m_dRange = 10.0;
  doc->m_nPoints = 0;
  EXPECT_EQ(doc->GetPosition_Distance(1.0f), 0);
}

TEST(GetPositionDistance, TrcTakesTheNearestStoredDistance) {
  auto doc = TrcDoc(100);
  struct Case {
    float km;
    int want;
  } cases[] = {{0.5f, 50}, {0.503f, 50}, {0.506f, 51}, {0.0f, 0}, {-1.0f, 0}, {0.99f, 95} /* window wraps */,
               // Past the last point the first guess runs on past the count.
               {1.0f, 96}, {1.03f, 99}, {2.0f, 99}, {100.0f, 99}, {1e30f, 99}};
  for (const auto& c : cases) EXPECT_EQ(doc->GetPosition_Distance(c.km), c.want) << c.km;

  auto one = TrcDoc(1);
  one->m_trcRecord.points[0].distance = 0.5f;
  for (float km : {0.0f, 0.5f, 2.0f, 1e30f}) EXPECT_EQ(one->GetPosition_Distance(km), 0) << km;

  doc->m_trcRecord.points[99].distance = 0.0f;  // no scale to guess from
  EXPECT_EQ(doc->GetPosition_Distance(0.5f), 0);
  doc->m_nPoints = 0;
  EXPECT_EQ(doc->GetPosition_Distance(0.5f), 0);
}

TEST(GetPositionDistance, AnotherKindNamesItselfExceptWhilePainting) {
  auto doc = LinearSorDoc(1001, 10.0);
  doc->m_nTraceFileKind = 2;
  ScriptedMessageBoxes boxes;
  boxes.AcceptOk();
  EXPECT_EQ(doc->GetPosition_Distance(1.0f), 0);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"GetPosition_Distance"});
  MeasurePaintScope painting;
  EXPECT_EQ(doc->GetPosition_Distance(1.0f), 0);
  EXPECT_EQ(boxes.seen().size(), 1u);
}

namespace {

// Levels 0.001 dB per sample with a 0.5 dB step after sample 500; marker A
// at the step with fit windows on both sides.
std::unique_ptr<COtdrDoc> SpliceDoc() {
  auto doc = LinearSorDoc(1001, 10.0, 0.0, 0.001);
  for (int i = 501; i < 1001; ++i) doc->m_dLevel[i] += 0.5;
  doc->m_nMarkerA = 500;
  const int windows[4] = {0, 499, 501, 999};
  for (int j = 0; j < 4; ++j) doc->m_insLossMarkers[j].nIndex = windows[j];
  return doc;
}

}  // namespace

TEST(CalcSpliceLoss, DifferenceOfTheTwoFitsAtTheMarker) {
  auto doc = SpliceDoc();
  EXPECT_NEAR(doc->CalcSpliceLoss(0), 0.5f, 1e-5);

  // Marker B reads the second group.
  doc->m_nMarkerB = 500;
  for (int j = 0; j < 4; ++j) doc->m_insLossMarkers[4 + j] = doc->m_insLossMarkers[j];
  EXPECT_NEAR(doc->CalcSpliceLoss(1), 0.5f, 1e-5);

  auto refused = [](void (*change)(COtdrDoc&)) {
    auto d = SpliceDoc();
    change(*d);
    return d->CalcSpliceLoss(0);
  };
  EXPECT_EQ(refused([](COtdrDoc& d) { d.m_insLossMarkers[1].nIndex = 0; }), kNoValue);
  EXPECT_EQ(refused([](COtdrDoc& d) { d.m_insLossMarkers[3].nIndex = 501; }), kNoValue);
  // A window reaching the end of the trace cannot be fitted.
  EXPECT_EQ(refused([](COtdrDoc& d) { d.m_insLossMarkers[3].nIndex = 1001; }), kNoValue);
  // Neither window fits: still no value, not 1e10 - 1e10.
  EXPECT_EQ(refused([](COtdrDoc& d) {
              d.m_insLossMarkers[0].nIndex = -5;
              d.m_insLossMarkers[3].nIndex = 1001;
            }),
            kNoValue);
  EXPECT_EQ(doc->CalcSpliceLoss(2), kNoValue);
}

namespace {

// A flat 10 dB backscatter with a peak `height` dB above it at sample 300,
// under marker A's reflectance window, read from a file called name.
std::unique_ptr<COtdrDoc> PeakDoc(const std::string& name, double height) {
  auto doc = LinearSorDoc(1001, 10.0, 10.0, 0.0);
  doc->m_strTraceName = name;
  doc->m_nTraceFileKind = TraceKindOfFile(name);
  doc->m_sorRecord.fxd.pulseWidth[0] = 1000;
  doc->m_sorRecord.fxd.backscatter = 800;  // K = 80 - 30 - 10 log10(1) = 50
  doc->m_sorRecord.user.ReflAdjust = 1500;
  doc->m_trcRecord.pulseWidth = 1000.0f;
  doc->m_trcRecord.backscatter = 50.0f;
  doc->m_reflMarkers[0].nIndex = 100;
  doc->m_reflMarkers[1].nIndex = 280;
  doc->m_reflMarkers[2].nIndex = 300;
  doc->m_reflMarkers[2].dValue = 10.0 + height;
  return doc;
}

}  // namespace

TEST(CalcReflectance, FromPeakHeightBackscatterAndAdjustment) {
  // H = 5 dB: 10 log10(10^(2 H / 10) - 1) = 10 log10(9).
  const double peak = 10.0 * std::log10(9.0);
  struct Case {
    const char* name;
    int pulse;
    double want;
    uint16_t backscatter = 800;
    int mode = 0;  // 100: the coefficient is stored without the 30 dB offset
  } cases[] = {
      {"a.sor", 1000, peak - 50.0 + 1.5},
      {"a.sor", 1000, peak - 50.0 + 1.5, 500, 100},  // the same -50 dB coefficient
      {"a.sor", 1000, peak - 50.0 + 1.5, 800, 99},
      {"a.SOR", 1000, peak - 50.0 + 1.5},
      {"a.sor", 100, peak - 60.0 + 1.5},  // 0.1 us: the pulse term is +10 dB
      {"a.trc", 1000, peak - 50.0},       // no adjustment outside .sor
      {"a.dat", 1000, peak - 50.0 + 1.5}, // read as SR-4731: a .sor trace
  };
  for (const auto& c : cases) {
    auto doc = PeakDoc(c.name, 5.0);
    doc->m_sorRecord.fxd.pulseWidth[0] = static_cast<uint16_t>(c.pulse);
    doc->m_sorRecord.fxd.backscatter = c.backscatter;
    doc->m_sorRecord.user.backscatterMode = c.mode;
    EXPECT_NEAR(doc->CalcReflectance(0), c.want, 1e-4) << c.name << " " << c.pulse << " mode " << c.mode;
  }

  // A peak below the line measures the same height.
  EXPECT_NEAR(PeakDoc("a.sor", -5.0)->CalcReflectance(0), peak - 48.5, 1e-4);

  // The graph's offset is taken off the peak level.
  auto shifted = PeakDoc("a.sor", 7.0);
  shifted->m_dSelectedOffset = 2.0;
  EXPECT_NEAR(shifted->CalcReflectance(0), peak - 48.5, 1e-4);
}

TEST(CalcReflectance, FlatPeakAndUnmeasurableCases) {
  EXPECT_EQ(PeakDoc("a.sor", 0.0005)->CalcReflectance(0), -70.0f);
  EXPECT_EQ(PeakDoc("a.sor", 0.0)->CalcReflectance(0), -70.0f);

  auto sameEnds = PeakDoc("a.sor", 5.0);
  sameEnds->m_reflMarkers[1].nIndex = 100;
  EXPECT_EQ(sameEnds->CalcReflectance(0), kNoValue);

  auto pastEnd = PeakDoc("a.sor", 5.0);
  pastEnd->m_reflMarkers[1].nIndex = 1000;
  EXPECT_EQ(pastEnd->CalcReflectance(0), kNoValue);

  auto noPulse = PeakDoc("a.sor", 5.0);
  noPulse->m_sorRecord.fxd.pulseWidth[0] = 0;
  EXPECT_EQ(noPulse->CalcReflectance(0), kNoValue);
  auto noTrcPulse = PeakDoc("a.trc", 5.0);
  noTrcPulse->m_trcRecord.pulseWidth = 0.0f;
  EXPECT_EQ(noTrcPulse->CalcReflectance(0), kNoValue);

  // Marker B's group is entries 3..5.
  auto b = PeakDoc("a.sor", 5.0);
  for (int j = 0; j < 3; ++j) b->m_reflMarkers[3 + j] = b->m_reflMarkers[j];
  b->m_reflMarkers[0].nIndex = b->m_reflMarkers[1].nIndex;
  EXPECT_EQ(b->CalcReflectance(0), kNoValue);
  EXPECT_NEAR(b->CalcReflectance(1), 10.0 * std::log10(9.0) - 48.5, 1e-4);
}

namespace {

// A .sor trace of 1001 samples over 10 km, one time unit per sample, levels
// 5 + 0.002 i; key event 0 fits its launch stretch over samples 20..200,
// event 1 its section over 300..500 and lies at sample 600.
std::unique_ptr<COtdrDoc> CumLossDoc() {
  auto doc = LinearSorDoc(1001, 10.0);
  SorRecord& sor = doc->m_sorRecord;
  sor.fxd.dataSpacing[0] = 10000;
  sor.fxd.actualWavelength = 8500;
  sor.key.eventCount = 2;
  sor.key.events[0].markerLocations[2] = 20;
  sor.key.events[0].markerLocations[3] = 200;
  sor.key.events[1].propagationTime = 600;
  sor.key.events[1].markerLocations[0] = 300;
  sor.key.events[1].markerLocations[1] = 500;
  doc->m_trcRecord.eventCount = 3;
  doc->m_trcRecord.events[1].cumLoss = 1.25f;
  doc->m_trcRecord.events[2].cumLoss = 2.5f;
  return doc;
}

double CumLoss(const COtdrDoc& doc, int i, int kind = 0) {
  return COtdrDoc::CalcMarkerLoss(i, kind, doc.m_sorRecord, doc.m_trcRecord, doc.m_nPoints, doc.m_dLevel,
                                  doc.m_dRange);
}

}  // namespace

TEST(CalcMarkerLoss, FittedLaunchToFittedSection) {
  auto doc = CumLossDoc();
  EXPECT_NEAR(CumLoss(*doc, 1), 1.2, 1e-9);  // 5 + 0.002 x 600 - 5
  EXPECT_EQ(CumLoss(*doc, 0), kNoValueD);
  EXPECT_EQ(CumLoss(*doc, 2), kNoValueD);  // beyond the key events

  EXPECT_DOUBLE_EQ(CumLoss(*doc, 1, 1), 1.25);
  EXPECT_DOUBLE_EQ(CumLoss(*doc, 2, 1), 2.5);
  EXPECT_EQ(CumLoss(*doc, 0, 1), kNoValueD);
  EXPECT_EQ(CumLoss(*doc, 3, 1), kNoValueD);
}

TEST(CalcMarkerLoss, OneSampleLaunchTakesTheLevelCorrectedByWavelength) {
  // Launch at sample 8 (level 5.016, 0.08 km in): 1310 nm takes 0.32 dB/km
  // off, 1550 nm 0.22 dB/km, others nothing. Event 1's one-sample window is
  // too short a fit: it reads the stretch's line at its sample, 6.2.
  struct Case {
    int wavelength;
    double launch;
  } cases[] = {{13100, 5.016 - 0.0256}, {13050, 5.016 - 0.0256}, {13049, 5.016},
               {15500, 5.016 - 0.0176}, {8500, 5.016}};
  for (const auto& c : cases) {
    auto doc = CumLossDoc();
    doc->m_sorRecord.fxd.actualWavelength = static_cast<uint16_t>(c.wavelength);
    doc->m_sorRecord.key.events[0].markerLocations[2] = 8;
    doc->m_sorRecord.key.events[0].markerLocations[3] = 8;
    doc->m_sorRecord.key.events[1].markerLocations[0] = 500;
    EXPECT_NEAR(CumLoss(*doc, 1), 6.2 - c.launch, 1e-6) << c.wavelength;
  }

  // A launch level whose fourth decimal is 5 or more gains 0.001 dB.
  auto doc = CumLossDoc();
  doc->m_sorRecord.key.events[0].markerLocations[2] = 5;
  doc->m_sorRecord.key.events[0].markerLocations[3] = 5;
  doc->m_dLevel[5] = 5.0006;
  doc->m_sorRecord.key.events[1].markerLocations[0] = 500;
  EXPECT_NEAR(CumLoss(*doc, 1), 6.2 - 5.0016, 1e-4);
}

TEST(CalcMarkerLoss, ALaunchWindowOffTheFibreTakesTheFirstStretch) {
  // A launch window off the fibre leaves the fibre's own line before the
  // first event: the same 1.2 dB.
  auto launchOff = [](const char* why, void (*change)(SorRecord&)) {
    auto doc = CumLossDoc();
    change(doc->m_sorRecord);
    EXPECT_NEAR(CumLoss(*doc, 1), 1.2, 1e-9) << why;
  };
  launchOff("launch beyond the data", [](SorRecord& s) {
    s.key.events[0].markerLocations[2] = 5000;
    s.key.events[0].markerLocations[3] = 5000;
  });
  launchOff("launch after event 1", [](SorRecord& s) {
    s.key.events[0].markerLocations[2] = 700;
    s.key.events[0].markerLocations[3] = 900;
  });
}

// A section window off the trace, or too short to fit, leaves the stretch's
// own line (the same 1.2 dB); a stretch too short for a line has no value.
TEST(CalcMarkerLoss, ASectionWindowOffTheFibreTakesTheStretchsLine) {
  const struct {
    const char* why;
    int32_t from, to, at;
    double cum;
  } cases[] = {{"section at the point count", 1001, 1001, 600, 1.2},
               {"section before the data", -7, -7, 600, 1.2},
               {"a stretch of 15 samples", 5, 10, 15, kNoValueD}};
  for (const auto& c : cases) {
    auto doc = CumLossDoc();
    KeyEvent& e = doc->m_sorRecord.key.events[1];
    e.markerLocations[0] = c.from;
    e.markerLocations[1] = c.to;
    e.propagationTime = static_cast<uint32_t>(c.at);
    if (c.cum == kNoValueD) {
      EXPECT_EQ(CumLoss(*doc, 1), kNoValueD) << c.why;
    } else {
      EXPECT_NEAR(CumLoss(*doc, 1), c.cum, 1e-9) << c.why;
    }
  }
}
