// The trace view's drawing: curves in slot colours and widths, dotted mode,
// the grid, the scale text, and the three-buffer paint with its flags.

#include <gtest/gtest.h>

#include <algorithm>

#include "analysis/measure.h"
#include "graph_fixture.h"
#include "platform/memory_dc.h"
#include "platform/numeric.h"

namespace {

using gvdraw::GraphTest;
using plat::DrawCall;

class GraphDraw : public GraphTest {
protected:
  // The curves alone, at the scale the grid pass sets.
  void DrawCurves(plat::RecordingDc& dc) {
    // The grid pass still runs because it sets the scale the curves are drawn at; turning the grid
    // off keeps its 22 dotted polylines out of the recording, so CallsOf(Polyline) sees only the
    // curves.
    view->m_bShowGrid = 0;
    view->DrawGridAndScales(doc.get(), &dc);
    // The flag is set back on so that later grid passes and paints in the same test draw the grid
    // again.
    view->m_bShowGrid = 1;
    view->DrawTraces(doc.get(), &dc);
  }

  // Where sample i of rec lies in the graph when drawn with step px/sample.
  plat::Point CurvePoint(const TraceRecord& rec, int i, double step) const {
    // The graph's height spans 60 dB and a level equal to m_dMaxLevel sits on the bottom edge. For
    // example, with cy = 600 there are 10 px per dB, and a sample 3 dB below the maximum lands at
    // y = 600 - 30 = 570.
    const double ppdb = view->GetGraphSize().cy / 60.0;
    // Both coordinates are truncated, not rounded, so the expected points match the view's pixels
    // exactly.
    return {plat::TruncToInt32(i * step),
            view->GetGraphSize().cy - plat::TruncToInt32((rec.m_dMaxLevel - rec.m_dLevel[i]) * ppdb)};
  }
};

TEST_F(GraphDraw, CurvesTakeSlotColoursAndTheCurrentTraceIsTwoPixelsWide) {
  AddTrace("/t/first.sor", 1);
  AddTrace("/t/second.sor", 4);
  plat::RecordingDc dc;
  DrawCurves(dc);

  // There is one polyline per trace, in the order the traces were added, so index 1 is the tail
  // trace.
  const auto lines = dc.CallsOf(DrawCall::Op::Polyline);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].pen, (plat::Pen{plat::PS_SOLID, 1, plat::RGB(128, 128, 0)}));
  // The tail trace is the current one: slot 4's colour at twice the width of slot 1's curve.
  EXPECT_EQ(lines[1].pen, (plat::Pen{plat::PS_SOLID, 2, plat::RGB(0, 52, 128)}));
  // Every sample is a point of the curve: no decimation.
  EXPECT_EQ(lines[1].pts.size(), 1000u);
  // The default recipe has 1000 samples across kWidth, so each sample advances kWidth / 1000
  // pixels.
  const double pps = static_cast<double>(kWidth) / 1000;
  EXPECT_EQ(lines[1].pts[500], CurvePoint(*app->m_traceList.GetTail(), 500, pps));
  ASSERT_EQ(view->m_traceLegend.size(), 2u);
  EXPECT_EQ(view->m_traceLegend.back().path, "/t/second.sor");
  EXPECT_EQ(view->m_traceLegend.back().colour, plat::RGB(0, 52, 128));
}

TEST_F(GraphDraw, AfterFileOpenTheTraceIsRedAndTwoPixelsWide) {
  AddTrace("/t/only.sor", 3);
  // With this flag set, the only trace is drawn red at 2 px whatever its slot colour.
  g_bOpenReplaces = 1;
  plat::RecordingDc dc;
  DrawCurves(dc);
  const auto lines = dc.CallsOf(DrawCall::Op::Polyline);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].pen, (plat::Pen{plat::PS_SOLID, 2, plat::RGB(255, 0, 0)}));
}

TEST_F(GraphDraw, ATraceWithTwiceTheSpacingLinesUpByDistance) {
  tracegen::TraceRecipe coarse = gvdraw::LineRecipe(500);
  // The coarse trace has half the samples at twice the spacing, so it covers the same distance as
  // the fine one.
  coarse.dataSpacing *= 2;
  TraceRecord& wide = AddTrace("/t/coarse.sor", 0, coarse);
  AddTrace("/t/fine.sor", 2, gvdraw::LineRecipe(1000));
  plat::RecordingDc dc;
  DrawCurves(dc);
  const auto lines = dc.CallsOf(DrawCall::Op::Polyline);
  ASSERT_EQ(lines.size(), 2u);
  const double pps = static_cast<double>(kWidth) / 1000;
  // The coarse trace's sample 250 is drawn at step 2 * pps, which puts it on the same column as
  // the fine trace's sample 500.
  EXPECT_EQ(lines[0].pts[250], CurvePoint(wide, 250, 2 * pps));
  EXPECT_EQ(lines[0].pts[250].x, lines[1].pts[500].x);
}

TEST_F(GraphDraw, ATraceWithoutDataSpacingIsDrawnAtTheDocumentsScale) {
  TraceRecord& rec = AddTrace("/t/no_spacing.sor", 0);
  // With zero spacing the trace cannot be placed by distance, so its samples take the document's
  // per-sample step.
  rec.m_sorRecord.fxd.dataSpacing[0] = 0;
  plat::RecordingDc dc;
  DrawCurves(dc);
  const auto lines = dc.CallsOf(DrawCall::Op::Polyline);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].pts.back(), CurvePoint(rec, 999, static_cast<double>(kWidth) / 1000));
}

TEST_F(GraphDraw, DottedModeSetsSinglePixelsInOneColourForEveryTrace) {
  AddTrace("/t/a.sor", 0);
  AddTrace("/t/b.sor", 5);
  view->m_bDottedTrace = 1;
  plat::RecordingDc dc;
  DrawCurves(dc);
  EXPECT_TRUE(dc.CallsOf(DrawCall::Op::Polyline).empty());
  const auto dots = dc.CallsOf(DrawCall::Op::SetPixel);
  // Each 1000-sample trace gives 999 pixels, and both traces use the same green whatever their
  // slot.
  EXPECT_EQ(dots.size(), 2u * 999u);
  EXPECT_TRUE(std::all_of(dots.begin(), dots.end(),
                          [](const DrawCall& c) { return c.color == plat::RGB(0, 155, 78); }));
}

TEST_F(GraphDraw, GridIsElevenDottedGreyLinesEachWayOverThePlot) {
  AddTrace("/t/a.sor", 0);
  // The graph is twice the window's width and scrolled 30 px, so the grid lines start at the
  // scroll position and cover only the visible plot.
  view->SetGraphSize({2 * kWidth, kHeight});
  ScrollTo(30);
  plat::RecordingDc dc;
  view->DrawGridAndScales(doc.get(), &dc);
  const auto lines = dc.CallsOf(DrawCall::Op::Polyline);
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(lines[0].pen, (plat::Pen{plat::PS_DOT, 1, plat::RGB(100, 100, 100)}));
  // Horizontal line 3 and vertical line 3, integer division over the plot
  // (the client the scroll bars leave).
  const plat::Rect c = view->GetClientRect();
  EXPECT_LT(c.Height(), kHeight);
  // Lines alternate horizontal and vertical, so indices 6 and 7 are the third of each. With a
  // client height of 383, for example, the horizontal line sits at 383 * 3 / 10 = 114.
  EXPECT_EQ(lines[6].pts, (std::vector<plat::Point>{{30, c.Height() * 3 / 10}, {30 + c.Width(), c.Height() * 3 / 10}}));
  EXPECT_EQ(lines[7].pts, (std::vector<plat::Point>{{30 + c.Width() * 3 / 10, 0}, {30 + c.Width() * 3 / 10, c.Height()}}));

  dc.Clear();
  view->m_bShowGrid = 0;
  view->DrawGridAndScales(doc.get(), &dc);
  // DrawGridAndScales draws no curves, so with the grid off it records no polylines at all.
  EXPECT_TRUE(dc.CallsOf(DrawCall::Op::Polyline).empty());
}

struct ScaleCase {
  double rangeKm;
  int graphHeight;
  const char* unit;
  const char* text;
};

class GraphScaleText : public GraphTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(GraphScaleText, FollowsTheThresholds) {
  AddTrace("/t/a.sor", 0);
  SetLengthUnit(GetParam().unit);
  // The caption divides the range by 10, so 19.8 km reads 1.98 km/Div.
  doc->m_dRange = GetParam().rangeKm;  // the plot is the whole graph: range / 10 per division
  view->SetGraphSize({kWidth, GetParam().graphHeight});
  plat::RecordingDc dc;
  view->DrawGridAndScales(doc.get(), &dc);
  EXPECT_EQ(doc->m_strGraphCaption, GetParam().text);
}

// dB/Div follows the graph height: 400 → 6.0, 1200 → 2.0, 2400 → 1.00, 4800 → 0.500. A range of
// 0.004 km gives 0.0004 per division, shown as 0.000. At 20 km, 65.6 kft gives 6.6 kft/Div.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, GraphScaleText,
    ::testing::Values(ScaleCase{20.0, 400, "km", "    2.0 km/Div    6.0 dB/Div"},
                      ScaleCase{19.8, 1200, "km", "   1.98 km/Div    2.0 dB/Div"},
                      ScaleCase{9.8, 2400, "km", "  0.980 km/Div   1.00 dB/Div"},
                      ScaleCase{0.05, 4800, "km", "  0.005 km/Div 0.500 dB/Div"},
                      ScaleCase{0.004, 400, "km", "   0.000 km/Div    6.0 dB/Div"},
                      ScaleCase{20.0, 400, "kft", "    6.6 kft/Div    6.0 dB/Div"}));

TEST_F(GraphDraw, NoTraceNameLeavesTheScaleTextButDrawsTheGrid) {
  AddTrace("/t/a.sor", 0);
  doc->m_strTraceName = "space";
  doc->m_strGraphCaption = "before";
  MeasurePaintScope quiet;  // as while painting: no box for the unknown kind
  plat::RecordingDc dc;
  // An unrecognised trace name makes the buffer pass leave the caption untouched.
  view->PaintGraphBuffer(&dc);
  EXPECT_EQ(doc->m_strGraphCaption, "before");
  // This flag forces Paint to rebuild the graph buffer, which must still carry the grey grid.
  view->m_bRedrawGraph = 1;
  QImage img = Paint();
  EXPECT_EQ(PixelAt(img, 0, 40), plat::RGB(100, 100, 100));
}

TEST_F(GraphDraw, PaintShowsGridCurveAndMarkerOverWhite) {
  TraceRecord& rec = AddTrace("/t/a.sor", 4);
  const QImage img = Paint();
  EXPECT_EQ(PixelAt(img, 5, 5), plat::RGB(255, 255, 255));
  EXPECT_EQ(PixelAt(img, 0, 40), plat::RGB(100, 100, 100));
  const plat::Point p = CurvePoint(rec, 300, static_cast<double>(kWidth) / 1000);
  EXPECT_EQ(PixelAt(img, p.x, p.y), plat::RGB(0, 52, 128));
  const int markerX = plat::TruncToInt32(doc->m_nMarkerA * static_cast<double>(kWidth) / 1000);
  // Marker A is checked 30 px above the bottom edge, in black.
  EXPECT_EQ(PixelAt(img, markerX, kHeight - 30), plat::RGB(0, 0, 0));
  // The snapshot holds the finished picture.
  ASSERT_NE(view->m_pSnapshotDC->SourceImage(), nullptr);
  EXPECT_EQ(*view->m_pSnapshotDC->SourceImage(), img);
}

TEST_F(GraphDraw, APlainPaintReusesTheGraphBufferUntilFlagged) {
  TraceRecord& rec = AddTrace("/t/a.sor", 2);
  Paint();
  // The first paint clears the redraw flag, so the next plain paint reuses the stored graph
  // buffer.
  EXPECT_EQ(view->m_bRedrawGraph, 0);
  const plat::Point p = CurvePoint(rec, 300, static_cast<double>(kWidth) / 1000);
  for (int i = 0; i < rec.m_nPoints; ++i) rec.m_dLevel[i] = rec.m_dMaxLevel;  // the curve moves to the bottom

  // The curve's levels were moved, but the stale buffer still shows slot 2's green at the old
  // point.
  EXPECT_EQ(PixelAt(Paint(), p.x, p.y), plat::RGB(0, 155, 78));
  g_bEventsChangedGraph = 1;
  // Setting the events-changed flag forces a rebuild, and Paint clears the flag afterwards.
  EXPECT_NE(PixelAt(Paint(), p.x, p.y), plat::RGB(0, 155, 78));
  EXPECT_EQ(g_bEventsChangedGraph, 0);
}

TEST_F(GraphDraw, ANewFileResetsTheCountersAndKeepsTheMarkerDistances) {
  AddTrace("/t/a.sor", 0);
  g_bNewFileLoaded = 1;
  view->m_nIlAuxPainted = 3;
  view->m_bMarkersFromFile = 1;
  view->m_zoomHistory = {1.0, 0.5};
  Paint();
  EXPECT_EQ(g_bNewFileLoaded, 0);
  EXPECT_EQ(view->m_nIlAuxPainted, 0);
  EXPECT_TRUE(view->m_zoomHistory.empty());
  EXPECT_NE(g_dMarkerADist, 0.0);
  // A new file sets each marker's previous distance equal to its current distance, so nothing
  // reads as having moved.
  EXPECT_EQ(g_dMarkerADistPrev, g_dMarkerADist);
  EXPECT_EQ(g_dMarkerBDistPrev, g_dMarkerBDist);
}

TEST_F(GraphDraw, WithoutTracesOnlyTheBackgroundIsPainted) {
  const QImage img = Paint();
  EXPECT_EQ(img.convertToFormat(QImage::Format_RGB32).pixel(0, 40), qRgb(255, 255, 255));
  // With no traces the graph buffer is not consumed, so the redraw flag stays set for the first
  // paint that has data.
  EXPECT_EQ(view->m_bRedrawGraph, 1);
}

}  // namespace
