// Conversions, level computation and zoom steps of the trace graph.

#include <cmath>

#include "document/app_globals.h"
#include "document/trace_record.h"
#include "shell/otdr_app.h"
#include "graph_env.h"

namespace graphtest {
namespace {

class Scales : public GraphViewTest {};

// A graph height with the vertical steps expected when zooming in and out from it.
struct VStepCase {
  int graphH;
  float zoomIn;
  float zoomOut;
};

TEST_F(Scales, VerticalStepsFollowTheTableWithTiesToTheLargerEntry) {
  // Client height 400: dB per division = 2400 / graph height.
  const VStepCase cases[] = {
      {400, 5.0f, 5.0f},      // 6 dB/div lies above 5: in takes 5, out stays at the first entry
      {480, 4.0f, 5.0f},      // on 5
      {800, 2.0f, 4.0f},      // 3 is halfway between 4 and 2: 4 is the nearest
      {1600, 1.0f, 2.0f},     // 1.5 halfway between 2 and 1
      {48000, 0.05f, 0.1f},   // 0.05 already shown stays at 0.05
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.graphH);
    // The shown step snaps to the nearest table entry, ties going to the larger; zooming in takes
    // the entry below it and zooming out the entry above.
    EXPECT_FLOAT_EQ(view->ZoomInVerticalStep(c.graphH, 400), c.zoomIn);
    EXPECT_FLOAT_EQ(view->ZoomOutVerticalStep(c.graphH, 400), c.zoomOut);
  }
}

TEST_F(Scales, VerticalZoomInIsHeldBelowTheLargestGraph) {
  // g_nMaxExtentY caps the graph height, so the step is held to the one that gives that height
  // less 20 pixels: 400 x 5 / 32748 dB per division.
  g_nMaxExtentY = 32768;
  // 0.1 dB/div shown; 0.05 would need 400 x 5 / 0.05 = 40000 px.
  EXPECT_FLOAT_EQ(view->ZoomInVerticalStep(24000, 400), static_cast<float>(400 * 5.0 / (32768 - 20)));
  // With a cap of 72767, 40000 pixels fit and 0.05 is allowed.
  g_nMaxExtentY = 72767;
  EXPECT_FLOAT_EQ(view->ZoomInVerticalStep(24000, 400), 0.05f);
}

struct HStepCase {
  int graphW;
  float range;
  float zoomIn;
  // Whether the step was held at the extent limit, as written to ZoomInHorizontalStep's
  // out-parameter.
  int atLimit;
  float zoomOut;
};

TEST_F(Scales, HorizontalStepsStopAtTheLimitAndNeverZoomOutPastTheWholeTrace) {
  // Client width 640: km per division = 64 x range / graph width.
  const HStepCase cases[] = {
      {640, 20.0f, 1.0f, 0, 2.0f},      // on 2: out is capped at range / 10 = 2
      {960, 15.0f, 0.5f, 0, 1.5f},      // on 1: out would be 2, more than range / 10
      {1280, 30.0f, 1.0f, 0, 2.0f},     // 1.5 halfway between 2 and 1: 2 is the nearest
      {64000, 20.0f, static_cast<float>(640 * 2.0 / (72767 - 20)), 1, 0.05f},  // on 0.02
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.graphW);
    // Preset to -1, so a case fails if the out-parameter is left unwritten.
    int atLimit = -1;
    EXPECT_FLOAT_EQ(view->ZoomInHorizontalStep(c.graphW, 640, c.range, &atLimit), c.zoomIn);
    EXPECT_EQ(atLimit, c.atLimit);
    EXPECT_FLOAT_EQ(view->ZoomOutHorizontalStep(c.graphW, 640, c.range), c.zoomOut);
  }
}

struct CanZoomCase {
  int gx, gy;
  int kind;
  bool can;
  int stateAfter;  // from 15
};

// Each case starts from state 15 with all four bits set; the expected state shows which refusals
// clear their kind's bit and which leave it.
TEST_F(Scales, CanZoomAnswersAndClearsItsBits) {
  LoadSorTrace(1000, 20.0, [](int) { return 5.0; });
  // A 640 x 400 graph matches the client size, the unzoomed view: both zoom-outs are refused and
  // kZoomedAtAll is false, while one extra pixel counts as zoomed; kind 32 is answered true.
  const CanZoomCase cases[] = {
      {640, 400, kZoomInH, true, 15},
      {640, 400, kZoomInV, true, 15},
      {640, 400, kZoomOutH, false, 15 & ~kZoomOutH},
      {641, 400, kZoomOutH, true, 15},
      {640, 400, kZoomOutV, false, 15 & ~kZoomOutV},
      {640, 401, kZoomOutV, true, 15},
      {640, 400, kZoomedAtAll, false, 15},
      {640, 401, kZoomedAtAll, true, 15},
      {640, 400, 32, true, 15},
      // Finest vertical step: bit 2 cleared.
      {640, 48000, kZoomInV, false, 15 & ~kZoomInV},
      {640, 72767 - 30, kZoomInV, false, 15},
      // Next horizontal step beyond the largest graph: bit 1 cleared.
      {64000, 400, kZoomInH, false, 15 & ~kZoomInH},
      {72767 - 30, 400, kZoomInH, false, 15},
      // A minimised window has an empty graph.
      {0, 0, kZoomInH, false, 15},
      {0, 0, kZoomInV, false, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.gx << "x" << c.gy << " kind " << c.kind);
    view->SetGraphSize({c.gx, c.gy});
    // Reset on each case, so bits cleared by one case cannot carry into the next.
    view->m_nZoomState = 15;
    EXPECT_EQ(view->CanZoom(c.kind), c.can);
    EXPECT_EQ(view->m_nZoomState, c.stateAfter);
  }
}

TEST_F(Scales, CanZoomAtTheFinestHorizontalStepKeepsBitOne) {
  LoadSorTrace(1000, 0.1, [](int) { return 5.0; });
  // 640 x 0.1 / (gx x 10) below 1.05 x 0.00005 km per division.
  view->SetGraphSize({130000, 400});
  // Raising the horizontal cap keeps the extent limit from being the cause of the refusal.
  g_nMaxExtentX = 200000;
  view->m_nZoomState = 15;
  EXPECT_FALSE(view->CanZoom(kZoomInH));
  EXPECT_EQ(view->m_nZoomState, 15);
}

TEST_F(Scales, CanZoomRefusesWithoutATraceName) {
  doc->m_strTraceName.clear();
  view->SetGraphSize({6400, 4000});
  for (int kind : {int{kZoomInH}, int{kZoomInV}, int{kZoomOutH}, int{kZoomOutV}, int{kZoomedAtAll}, 32}) EXPECT_FALSE(view->CanZoom(kind));
}

TEST_F(Scales, SorLevelsKeepTheirMinimumAndMaximumAndClearTheTail) {
  // Five samples 3, 4, 1, 6, 7: the minimum stands in the middle, so lo is 1, hi 7 and span 6.
  LoadSorTrace(5, 2.0, [](int k) { return (k == 2 ? 1.0 : 3.0 + k); });
  auto levels = std::make_unique<double[]>(kMaxLevels);
  // Pre-filling with 77 shows that every entry past the points is set to 0.
  std::fill(levels.get(), levels.get() + kMaxLevels, 77.0);
  double range = 0, lo = 0, hi = 0, span = 0;
  const double docRange = 2.5;
  const int points = 5;
  // Kind 0 reads the .sor record and takes the range from docRange (2.5), not from the trace's
  // 2.0.
  EXPECT_EQ(view->ComputeTraceLevels(0, &doc->m_sorRecord, &doc->m_trcRecord, &docRange, &points, levels.get(),
                                     &range, &lo, &hi, &span),
            1);
  EXPECT_DOUBLE_EQ(range, 2.5);
  EXPECT_DOUBLE_EQ(levels[0], 3.0);
  EXPECT_DOUBLE_EQ(levels[2], 1.0);
  EXPECT_DOUBLE_EQ(lo, 1.0);
  EXPECT_DOUBLE_EQ(hi, 7.0);
  EXPECT_DOUBLE_EQ(span, 6.0);
  EXPECT_EQ(levels[5], 0.0);
  EXPECT_EQ(levels[kMaxLevels - 1], 0.0);
}

TEST_F(Scales, SorLevelsFollowTheScaleFactorAsTheDocumentDoes) {
  LoadSorTrace(2, 1.0, [](int) { return 2.0; });  // samples 2000
  auto levels = std::make_unique<double[]>(kMaxLevels);
  double range = 0, lo = 0, hi = 0, span = 0;
  const double r = 1.0;
  const int points = 2;
  auto levelAt = [&](uint16_t factor) {
    doc->m_sorRecord.data.groups[0].scaleFactor = factor;
    view->ComputeTraceLevels(0, &doc->m_sorRecord, &doc->m_trcRecord, &r, &points, levels.get(), &range, &lo, &hi,
                             &span);
    return levels[1];
  };
  // A sample is in 0.001 dB and the factor is 1000 x its multiplier.
  EXPECT_DOUBLE_EQ(levelAt(1000), 2.0);
  // 2000 x 1470 / 1,000,000 = 2.94, and 40000 gives 2000 x 40000 / 1,000,000 = 80.
  EXPECT_DOUBLE_EQ(levelAt(1470), 2.94);
  EXPECT_DOUBLE_EQ(levelAt(0), 2.0);  // 0 reads as 1000
  EXPECT_DOUBLE_EQ(levelAt(40000), 80.0);  // 32768 and above are large factors, not negative ones
}

TEST_F(Scales, TheCurveMatchesTheDocumentsLevelsAtAnyScaleFactor) {
  for (uint16_t factor : {uint16_t{1000}, uint16_t{1470}, uint16_t{40000}, uint16_t{65535}}) {
    SCOPED_TRACE(factor);
    // The trace is reloaded each round, so PrepareTraceDisplay starts from fresh samples.
    LoadSorTrace(6, 2.0, [](int k) { return 1.5 + 0.25 * k; });
    doc->m_sorRecord.data.groups[0].scaleFactor = factor;
    // The document computes its own levels; ComputeTraceLevels has to match them point by point.
    doc->PrepareTraceDisplay(0);
    auto levels = std::make_unique<double[]>(kMaxLevels);
    double range = 0, lo = 0, hi = 0, span = 0;
    const int points = doc->m_nPoints;
    view->ComputeTraceLevels(0, &doc->m_sorRecord, &doc->m_trcRecord, &doc->m_dRange, &points, levels.get(), &range,
                             &lo, &hi, &span);
    for (int i = 0; i < points; ++i) EXPECT_DOUBLE_EQ(levels[i], doc->m_dLevel[i]) << i;
  }
}

TEST_F(Scales, TrcLevelsAlwaysReportTheSameMaximum) {
  // 35 - 5 log10(0.00197), about 48.53, whatever the data.
  const double top = 35.0 - 5.0 * std::log10(0.00197);
  for (double base : {1.0, 20.0}) {
    // Stored values base to base + 3 over 3 km; a .trc level is 35 minus the stored value.
    LoadTrcTrace(4, 3.0, [base](int k) { return base + k; });
    auto levels = std::make_unique<double[]>(kMaxLevels);
    double range = 0, lo = 0, hi = 0, span = 0;
    // Kind 1 ignores this range and takes 3.0 from the .trc record.
    const double ignored = 99.0;
    const int points = 4;
    view->ComputeTraceLevels(1, &doc->m_sorRecord, &doc->m_trcRecord, &ignored, &points, levels.get(), &range,
                             &lo, &hi, &span);
    EXPECT_NEAR(hi, 48.53, 0.005);
    EXPECT_DOUBLE_EQ(hi, top);
    EXPECT_FLOAT_EQ(static_cast<float>(range), 3.0f);
    // The largest stored value, base + 3, gives the lowest level.
    EXPECT_NEAR(lo, 35.0 - (base + 3), 1e-9);
    EXPECT_DOUBLE_EQ(levels[0], 35.0 - base);
  }
}

// The lowest level comes from the largest stored value wherever it stands,
// the first point included.
TEST_F(Scales, TrcLowestLevelComesFromTheLargestStoredValue) {
  struct Case {
    std::vector<double> values;
    double lo;
  } cases[] = {{{10, 2, 5}, 25.0}, {{2, 5, 10}, 25.0}, {{7}, 28.0}, {{4, 9, 9, 1}, 26.0}};
  for (const Case& c : cases) {
    // lo is 35 minus the largest value, e.g. 35 - 10 = 25, and span is hi - lo.
    LoadTrcTrace(static_cast<int>(c.values.size()), 3.0, [&](int k) { return c.values[static_cast<size_t>(k)]; });
    auto levels = std::make_unique<double[]>(kMaxLevels);
    double range = 0, lo = 0, hi = 0, span = 0;
    const double ignored = 99.0;
    const int points = static_cast<int>(c.values.size());
    view->ComputeTraceLevels(1, &doc->m_sorRecord, &doc->m_trcRecord, &ignored, &points, levels.get(), &range,
                             &lo, &hi, &span);
    EXPECT_NEAR(lo, c.lo, 1e-9) << c.values.size() << " points, first " << c.values[0];
    EXPECT_NEAR(hi - span, lo, 1e-9);
  }
}

TEST_F(Scales, OtherKindsLeaveTheOutputsAlone) {
  double levels[2] = {7.0, 7.0};
  double range = 1, lo = 2, hi = 3, span = 4;
  const double r = 9.0;
  const int points = 2;
  // Kind 2 is neither .sor nor .trc: it returns 1 and writes none of its outputs.
  EXPECT_EQ(view->ComputeTraceLevels(2, &doc->m_sorRecord, &doc->m_trcRecord, &r, &points, levels, &range, &lo, &hi,
                                     &span),
            1);
  EXPECT_EQ(levels[0], 7.0);
  EXPECT_EQ(range, 1);
  EXPECT_EQ(lo, 2);
  EXPECT_EQ(hi, 3);
  EXPECT_EQ(span, 4);
}

TEST_F(Scales, DistanceToSampleTruncates) {
  // 1001 samples over 10 km is 100 samples per km, so 0.0199 km is 1.99 samples, cut to 1.
  LoadSorTrace(1001, 10.0, [](int) { return 5.0; });
  EXPECT_EQ(view->DistanceToSample(0.0), 0);
  EXPECT_EQ(view->DistanceToSample(0.0199), 1);   // 1.99 samples
  EXPECT_EQ(view->DistanceToSample(5.0), 500);
  EXPECT_EQ(view->DistanceToSample(-0.0199), -1);  // toward zero
  // A zero range maps every distance to sample 0.
  doc->m_dRange = 0.0;
  EXPECT_EQ(view->DistanceToSample(5.0), 0);
}

TEST_F(Scales, DistanceOfASampleByKind) {
  LoadSorTrace(101, 10.0, [](int) { return 5.0; });
  // Kind 0: sample 50 of 101 points over 10 km is 50 x 10 / 100 = 5 km.
  EXPECT_FLOAT_EQ(view->GetDistance_Position(0, &doc->m_sorRecord, &doc->m_trcRecord, 10.0, 50), 5.0f);
  LoadTrcTrace(11, 2.0, [](int) { return 1.0; });
  // Kind 1 takes its 2 km range from the .trc record over 10 intervals and ignores the 0.0 passed,
  // so sample 5 is 1 km.
  EXPECT_FLOAT_EQ(view->GetDistance_Position(1, &doc->m_sorRecord, &doc->m_trcRecord, 0.0, 5), 1.0f);
  // An unknown kind shows a message box naming the function and returns 0; AcceptOk answers that
  // box.
  boxes.AcceptOk();
  EXPECT_EQ(view->GetDistance_Position(3, &doc->m_sorRecord, &doc->m_trcRecord, 10.0, 5), 0.0f);
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_EQ(boxes.texts()[0], "GetDistance_Position");
}

TEST_F(Scales, MaxTraceLevelIsTheHighestOverEveryOpenTrace) {
  EXPECT_FLOAT_EQ(view->GetMaxTraceLevel(), -99999.9f);  // no application, no list
  COtdrApp app(std::vector<std::string>{"Lumavane"});
  auto add = [&](int n, double top, double past) {
    auto rec = TraceRecord::Create("t.sor");
    rec->m_nPoints = n;
    // Each trace rises linearly to its top value at its last point.
    for (int i = 0; i < n; ++i) rec->m_dLevel[i] = top * i / (n - 1);
    // The value just past the points must not count; otherwise 99 would be the maximum.
    rec->m_dLevel[n] = past;  // beyond the trace's points
    app.m_traceList.AddTail(std::move(rec));
  };
  add(100, 12.5, 0.0);
  add(50, 30.25, 99.0);
  add(10, -3.0, 0.0);
  // The highest is 30.25 from the second trace, and the negative third trace has no effect.
  EXPECT_FLOAT_EQ(view->GetMaxTraceLevel(), 30.25f);
}

TEST_F(Scales, RoundToDecimalsRoundsHalfUp) {
  // Halves round toward positive: 1.25 becomes 1.3 and -1.25 becomes -1.2.
  EXPECT_FLOAT_EQ(COtdrDisplayView::RoundToDecimals(1.25f, 1), 1.3f);
  EXPECT_FLOAT_EQ(COtdrDisplayView::RoundToDecimals(-1.25f, 1), -1.2f);
  EXPECT_FLOAT_EQ(COtdrDisplayView::RoundToDecimals(2.0f, 3), 2.0f);
}

}  // namespace
}  // namespace graphtest
