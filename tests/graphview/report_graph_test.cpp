// The graph panel of a report page: rule, caption and grid, the curve
// clipped to its box, event symbols and markers, from the trace window's
// screen state or, on batch pages, from the whole batch trace.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "report_fixture.h"

namespace {

using plat::DrawCall;
using report::ReportTest;

constexpr int kTop = -18;  // box top after the rule and caption, from cursor 0
constexpr int kBottom = kTop - 350;

class ReportGraph : public ReportTest {
protected:
  // Draws the panel from cursor 0 with the document's trace and the view's
  // display values.
  int Draw() {
    dc = RecordingPage();
    int cursor = 0;
    view->PrintReportGraph(dc.get(), &info.m_rectDraw, &cursor, view->PrintedDocumentTrace(doc->m_nTraceFileKind));
    return cursor;
  }
  int DrawBatch() {
    dc = RecordingPage();
    int cursor = 0;
    PrintedTrace trace = COtdrDisplayView::PrintedBatchTrace(0);
    trace.levelSpan = 60.0;
    trace.levelMin = 0.0;
    view->PrintReportGraph(dc.get(), &info.m_rectDraw, &cursor, trace);
    return cursor;
  }
  // A screen state set by hand: one unit per sample and per pixel, 10
  // pixels per dB, a 350-pixel window over samples 0 to 100 of a graph
  // as high as the window.
  void SimpleScreen(int points) {
    AddTrace("/t/a.sor", 0, gvdraw::LineRecipe(points));
    view->m_dPixPerSample = 1.0;
    view->m_dPixPerDb = 10.0;
    view->m_dScrollX = view->m_dScrollY = 0.0;
    view->SetGraphSize({view->GetGraphSize().cx, 350});
    view->m_rcReportGraph = {0, 0, 100, 350};
    doc->m_dMaxLevel = 30.0;
    doc->m_dSelectedOffset = 0.0;
  }
  std::vector<DrawCall> Lines(int style) const {
    std::vector<DrawCall> out;
    for (const DrawCall& c : dc->CallsOf(DrawCall::Op::LineTo)) {
      if (c.pen.style == style) out.push_back(c);
    }
    return out;
  }
  const DrawCall* Text(const std::string& prefix) const {
    for (const DrawCall& c : dc->calls()) {
      if (c.op == DrawCall::Op::TextOut && c.text.rfind(prefix, 0) == 0) return &c;
    }
    return nullptr;
  }
  std::unique_ptr<plat::RecordingDc> dc;
};

TEST_F(ReportGraph, RuleCaptionGridAndCursor) {
  AddTrace("/t/a.sor", 0);
  Paint();
  EXPECT_EQ(Draw(), kTop - 362);
  const DrawCall* caption = Text("Trace");
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->text, plat::Format("Trace %6.3f km/Div %6.3f dB/Div", view->m_dKmPerDiv, view->m_dDbPerDiv));
  EXPECT_EQ(caption->pts[0], (plat::Point{50, -3}));
  EXPECT_EQ(caption->font, plat::CreateFont(12, 0, 400, false, false, "Arial"));
  const auto solid = Lines(plat::PS_SOLID);
  ASSERT_FALSE(solid.empty());
  EXPECT_EQ(solid[0].pts[0], (plat::Point{50, 0}));
  EXPECT_EQ(solid[0].pts[1], (plat::Point{729, 0}));
  const auto grid = Lines(plat::PS_DOT);
  ASSERT_EQ(grid.size(), 22u);
  EXPECT_EQ(grid.front().pen, (plat::Pen{plat::PS_DOT, 1, plat::RGB(100, 100, 100)}));
  EXPECT_EQ(grid[0].pts[0], (plat::Point{50, kTop}));
  EXPECT_EQ(grid[0].pts[1], (plat::Point{729, kTop}));
  EXPECT_EQ(grid[20].pts[0], (plat::Point{50, kBottom}));
  EXPECT_EQ(grid[21].pts[0], (plat::Point{729, kTop}));
  EXPECT_EQ(grid[21].pts[1], (plat::Point{729, kBottom}));
  EXPECT_FALSE(dc->CallsOf(DrawCall::Op::Polyline).empty()) << "the curve";
  EXPECT_EQ(dc->GetCurrentFont(), plat::DefaultGuiFont());
}

TEST_F(ReportGraph, ShowGridOffKeepsRuleAndCaptionButNoFrame) {
  AddTrace("/t/a.sor", 0);
  Paint();
  doc->m_printOptions.bShowGrid = 0;
  EXPECT_EQ(Draw(), kTop - 362);
  EXPECT_NE(Text("Trace"), nullptr);
  EXPECT_TRUE(Lines(plat::PS_DOT).empty());
}

TEST_F(ReportGraph, BatchPanelShowsTheWholeTraceAtItsOwnScale) {
  AddTrace("/t/a.sor", 0);
  Paint();
  LoadBatch(gvdraw::LineRecipe(10000), "/b/twenty.sor");  // 2 m a sample: 20 km
  ASSERT_NEAR(g_batchValues.m_dRange, 20.0, 0.01);
  DrawBatch();
  ASSERT_NE(Text("Trace"), nullptr);
  EXPECT_EQ(Text("Trace")->text, "Trace  2.000 km/Div  6.000 dB/Div");
  const auto curves = dc->CallsOf(DrawCall::Op::Polyline);
  ASSERT_EQ(curves.size(), 1u);
  EXPECT_EQ(curves[0].pen, (plat::Pen{plat::PS_SOLID, 1, plat::RGB(0, 155, 78)}));
  EXPECT_EQ(curves[0].pts.size(), 10000u);
  EXPECT_EQ(curves[0].pts.front().x, 50);
  EXPECT_EQ(curves[0].pts.back().x, 50 + static_cast<int>(9999 * (679.0 / 10000)));
  // The highest level sits on the bottom edge.
  const double* lv = g_batchValues.m_dLevel;
  const int highest = static_cast<int>(std::max_element(lv, lv + 10000) - lv);
  EXPECT_EQ(curves[0].pts[highest].y, kBottom);
}

TEST_F(ReportGraph, CurveIsHeldInsideTheBox) {
  SimpleScreen(200);
  for (int i = 0; i < 200; ++i) doc->m_dLevel[i] = 20.0;  // 100 units above the bottom
  for (int i = 40; i < 60; ++i) doc->m_dLevel[i] = -20.0;  // 500 above: beyond the top
  for (int i = 70; i < 80; ++i) doc->m_dLevel[i] = 40.0;   // below the bottom
  Draw();
  const auto runs = dc->CallsOf(DrawCall::Op::Polyline);
  for (const DrawCall& run : runs) {
    for (const plat::Point& p : run.pts) {
      EXPECT_LE(p.y, kTop);
      EXPECT_GE(p.y, kBottom);
    }
  }
  auto x = [](int i) { return 50 + static_cast<int>(i * 6.79); };
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].pts.front(), (plat::Point{x(0), kBottom + 100}));
  EXPECT_EQ(runs[0].pts.back(), (plat::Point{x(40), kTop})) << "the first sample above is drawn at the top";
  EXPECT_EQ(runs[1].pts.front(), (plat::Point{x(59), kTop})) << "the start moved along the top";
  EXPECT_EQ(runs[1].pts.back(), (plat::Point{x(70), kBottom}));
  EXPECT_EQ(runs[2].pts.front(), (plat::Point{x(79), kBottom}));
  EXPECT_EQ(runs[2].pts.back().x, x(99)) << "the window ends at sample 100";
  EXPECT_EQ(runs[0].pen.color, plat::RGB(255, 0, 0)) << "slot 0's colour";
}

TEST_F(ReportGraph, DottedCurveSetsGreenPixels) {
  SimpleScreen(200);
  for (int i = 0; i < 200; ++i) doc->m_dLevel[i] = 20.0;
  view->m_bDottedTrace = 1;
  Draw();
  EXPECT_TRUE(dc->CallsOf(DrawCall::Op::Polyline).empty());
  const auto pixels = dc->CallsOf(DrawCall::Op::SetPixel);
  ASSERT_EQ(pixels.size(), 100u);
  for (const DrawCall& p : pixels) EXPECT_EQ(p.color, plat::RGB(0, 155, 78));
}

TEST_F(ReportGraph, CurveStopsAtTheTracesLastSample) {
  SimpleScreen(60);  // the window reaches sample 100; the trace has 60
  for (int i = 0; i < kMaxLevels; ++i) doc->m_dLevel[i] = 20.0;
  Draw();
  const auto runs = dc->CallsOf(DrawCall::Op::Polyline);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].pts.size(), 60u);
}

TEST_F(ReportGraph, ScreenThatNeverPaintedDrawsFrameButNoCurveSymbolsOrMarkers) {
  AddTrace("/t/a.sor", 0);
  view->m_rcReportGraph = {};
  view->m_dPixPerSample = 0.0;
  EXPECT_EQ(Draw(), kTop - 362);
  EXPECT_NE(Text("Trace"), nullptr);
  EXPECT_EQ(Lines(plat::PS_DOT).size(), 22u);
  EXPECT_TRUE(dc->CallsOf(DrawCall::Op::Polyline).empty());
  EXPECT_EQ(Text("A "), nullptr);
  EXPECT_EQ(Text("A<-"), nullptr);
}

TEST_F(ReportGraph, CombinedLayoutDrawsEveryTraceAtItsOwnSpacing) {
  // A .trc trace (no data spacing), a .sor trace sampled twice as finely,
  // and the current trace.
  auto trc = TraceRecord::Create("/t/c.trc");
  trc->m_nPoints = 300;
  for (int i = 0; i < 300; ++i) trc->m_dLevel[i] = 10.0;
  trc->m_dMaxLevel = 10.0;
  trc->TakeSlot(4, doc->m_crTrace);
  app->m_traceList.AddTail(std::move(trc));
  tracegen::TraceRecipe fine = gvdraw::LineRecipe(1000);
  fine.dataSpacing = 979333 / 2;
  AddTrace("/t/b.sor", 2, fine);
  AddTrace("/t/a.sor", 0);
  Paint();
  doc->m_printOptions.nLayout = 2;
  Draw();
  const auto curves = dc->CallsOf(DrawCall::Op::Polyline);
  ASSERT_EQ(curves.size(), 3u);
  EXPECT_EQ(curves[0].pen.color, plat::RGB(0, 52, 128));   // slot 4
  EXPECT_EQ(curves[1].pen.color, plat::RGB(0, 155, 78));   // slot 2
  EXPECT_EQ(curves[2].pen.color, plat::RGB(255, 0, 0));    // slot 0
  EXPECT_EQ(curves[0].pts.size(), 300u) << "the .trc trace at the document's spacing, to its last sample";
  EXPECT_EQ(curves[2].pts.size(), 1000u);
  // The finer trace's 1000 samples cover half the window.
  EXPECT_EQ(curves[1].pts.size(), 1000u);
  EXPECT_NEAR(curves[1].pts.back().x, 50 + 679 / 2, 2);
  // Each trace from its own top, as the screen draws it: the flat trace at
  // its top stands where the current trace's highest sample does.
  const TraceRecord& current = *app->m_traceList.GetTail();
  const int top = static_cast<int>(std::max_element(current.m_dLevel, current.m_dLevel + current.m_nPoints) -
                                   current.m_dLevel);
  EXPECT_EQ(curves[0].pts.front().y, curves[2].pts[static_cast<size_t>(top)].y);
}

TEST_F(ReportGraph, VerticallyZoomedOrShiftedCurveIsPrintedWhereTheScreenShowsIt) {
  // Three flat steps (5, 25 and 50 dB of a 60 dB scale), so that after the
  // zoom one step is in the window at each scroll position. Screen and
  // document hold the same levels.
  TraceRecord& rec = AddTrace("/t/a.sor", 0);
  const int n = doc->m_nPoints;
  auto plateau = [&](int i) { return i < n / 3 ? 5.0 : i < 2 * n / 3 ? 25.0 : 50.0; };
  for (int i = 0; i < n; ++i) rec.m_dLevel[i] = doc->m_dLevel[i] = plateau(i);
  rec.m_dMaxLevel = doc->m_dMaxLevel = 60.0;
  for (int i = 0; i < 10 && view->GetGraphSize().cy <= 3 * view->GetClientRect().Height(); ++i)
    view->OnZoomInVertically();
  ASSERT_GT(view->GetGraphSize().cy, 3 * view->GetClientRect().Height());

  // Paints the screen at vertical position `scroll`, prints the panel and
  // checks that the step in the window is printed at the same height in
  // the box as it stands in the window.
  auto check = [&](int scroll) {
    SCOPED_TRACE(testing::Message() << "scroll " << scroll << ", offset " << doc->m_dSelectedOffset);
    view->ScrollToPosition({0, scroll});
    view->m_bRedrawGraph = 1;
    const QImage screen = Paint();
    ASSERT_EQ(view->m_dScrollY, scroll);
    const int windowHeight = view->m_rcReportGraph.Height();
    // The top row of the curve in the screen column of each step's middle
    // sample, when that step is in the window.
    std::vector<int> expected;
    for (int i : {n / 6, n / 2, 5 * n / 6}) {
      const int column = static_cast<int>(i * view->m_dPixPerSample);
      for (int row = 0; row < screen.height(); ++row) {
        if (PixelAt(screen, column, row) == plat::RGB(255, 0, 0)) {
          expected.push_back(kBottom + (windowHeight - row) * 350 / windowHeight);
          break;
        }
      }
    }
    ASSERT_EQ(expected.size(), 1u) << "one step in the window";

    Draw();
    int inside = 0;
    for (const DrawCall& run : dc->CallsOf(DrawCall::Op::Polyline)) {
      for (const plat::Point& p : run.pts) {
        if (p.y == kTop || p.y == kBottom) continue;  // the other steps, held at the box's edges
        EXPECT_NEAR(p.y, expected[0], 1);
        ++inside;
      }
    }
    EXPECT_GT(inside, n / 6) << "the step in the window is printed";
  };
  for (int scroll : {0, 1, 800}) check(scroll);

  // The trace dragged 40 pixels down: the screen draws its shifted levels,
  // the page the document's levels less the offset.
  view->m_strPickedTrace = rec.m_strPath;
  view->m_dPickedOffset = 0.0;
  view->m_ptPress = {300, 100};
  view->m_ptLast = {300, 140};
  view->ShiftPickedTrace();
  ASSERT_GT(doc->m_dSelectedOffset, 0.0);
  for (int scroll : {0, 1, 800}) check(scroll);
}

class ReportMarkers : public ReportGraph {
protected:
  ReportMarkers() {
    AddTrace("/t/a.sor", 0);
    Paint();  // 1000 samples over 640 pixels: 679 / 1000 units a sample on the page
  }
};

TEST_F(ReportMarkers, CloseMarkersLowerTheInactiveLabel) {
  doc->m_nMarkerA = 300;
  doc->m_nMarkerB = 374;  // 50.2 units apart
  doc->m_nActiveMarker = 1;
  Draw();
  const DrawCall* a = Text("A ");
  const DrawCall* b = Text("B ");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(b->pts[0].y, kBottom + 342 + 5);
  EXPECT_EQ(a->pts[0].y, kBottom + 342 - 15 + 5);
  EXPECT_EQ(a->pts[0].x, 50 + static_cast<int>(300 * 0.679)) << "left half: the label starts at the line";
  EXPECT_EQ(b->bkColor, plat::RGB(0, 64, 128));
  EXPECT_EQ(b->textColor, plat::RGB(255, 255, 255));
  EXPECT_EQ(a->bkColor, plat::RGB(255, 255, 255));
  EXPECT_EQ(a->textColor, plat::RGB(0, 0, 0));
  const double km = doc->m_nMarkerB * view->m_dRange / (doc->m_sorRecord.data.groups[0].pointCount - 1);
  EXPECT_EQ(b->text, plat::Format("B %7.5f ", static_cast<double>(static_cast<float>(km))) + "km");
  // Marker lines: black, 2 wide, from the bottom up to the label row.
  std::vector<DrawCall> markerLines;
  for (const DrawCall& c : Lines(plat::PS_SOLID)) {
    if (c.pen.width == 2 && c.pts[0].y == kBottom) markerLines.push_back(c);
  }
  ASSERT_EQ(markerLines.size(), 2u);
  EXPECT_EQ(markerLines[0].pts[0], (plat::Point{a->pts[0].x, kBottom}));
  EXPECT_EQ(markerLines[0].pts[1], (plat::Point{a->pts[0].x, kBottom + 327 - 12}));
  EXPECT_EQ(dc->GetBkColor(), plat::RGB(255, 255, 255));
  EXPECT_EQ(dc->GetTextColor(), plat::RGB(0, 0, 0)) << "the blocks below print in black";
}

TEST_F(ReportMarkers, LabelsInTheRightHalfEndAtTheLine) {
  doc->m_nMarkerA = 100;
  doc->m_nMarkerB = 800;
  Draw();
  const DrawCall* b = Text("B ");
  ASSERT_NE(b, nullptr);
  const int x = 50 + static_cast<int>(800 * 0.679);
  EXPECT_EQ(b->pts[0].x, x - static_cast<int>(std::lround(0.6 * 12 * b->text.size())));
  EXPECT_EQ(b->pts[0].y, kBottom + 347) << "far apart: no lowering";
}

TEST_F(ReportMarkers, MarkersOutsideTheWindowShowOnlyArrows) {
  // Scrolled: the window shows samples 500 to 1500 of a graph twice as wide.
  view->m_dPixPerSample = 0.64;
  view->m_rcReportGraph = {320, 0, 960, 400};
  doc->m_nMarkerA = 100;
  doc->m_nMarkerB = 1600;
  Draw();
  EXPECT_EQ(Text("A "), nullptr);
  EXPECT_EQ(Text("B "), nullptr);
  ASSERT_NE(Text("A<-"), nullptr);
  EXPECT_EQ(Text("A<-")->pts[0], (plat::Point{50, kBottom + 347}));
  ASSERT_NE(Text("->B"), nullptr);
  EXPECT_EQ(Text("->B")->pts[0], (plat::Point{729 - 19, kBottom + 347}));
  for (const DrawCall& c : Lines(plat::PS_SOLID)) {
    EXPECT_FALSE(c.pen.width == 2 && c.pts[0].y == kBottom) << "no marker line";
  }
}

TEST_F(ReportMarkers, SymbolsStandAtTheFirstSampleBeyondEachEvent) {
  // Non-reflective rows at odd places, one exactly on a sample's distance.
  const float perSample = static_cast<float>(doc->m_dRange / (doc->m_sorRecord.data.groups[0].pointCount - 1));
  const float locations[] = {0.0f, 0.5f, 100 * perSample, 1.3f, 1.999f, 5.0f};
  for (int i = 0; i < 6; ++i) {
    doc->m_events[i] = EventRow{};
    doc->m_events[i].nType = kEventNonReflective;
    doc->m_events[i].fLocation = locations[i];
  }
  doc->m_nEventCount = 6;
  Draw();
  // The fourth glyph opens with a stroke from (x, y - 5).
  std::vector<int> xs;
  const auto thin = dc->CallsOf(DrawCall::Op::LineTo);
  for (const DrawCall& c : thin) {
    if (c.pen.width == 1 && c.pts[0].y == kBottom + 16 - 5 && c.pts[1].y == kBottom + 16 - 5 &&
        c.pts[1].x - c.pts[0].x == 5)
      xs.push_back(c.pts[0].x);
  }
  std::vector<int> expected;
  for (float km : locations) {
    int index = doc->m_nPoints;
    for (int i = 0; i < doc->m_nPoints; ++i) {
      if (view->GetDistance_Position(0, &doc->m_sorRecord, &doc->m_trcRecord, view->m_dRange, i) > km) {
        index = i;
        break;
      }
    }
    const int x = 50 + static_cast<int>(index * 0.679) - 6;
    if (x >= 44 && x <= 729) expected.push_back(x);
  }
  EXPECT_EQ(xs, expected);
  EXPECT_EQ(expected.size(), 6u);
}

}  // namespace
