// Zoom and scroll of the trace graph: View Full Trace, the single-axis
// steps, Zoom out, scrolling, resizing and the update handlers.

#include <gtest/gtest.h>

#include <cmath>

#include "graph_fixture.h"
#include "platform/command.h"
#include "platform/numeric.h"
#include "resources/command_ids.h"

namespace {

using gvdraw::GraphTest;

class Zoom : public GraphTest {
protected:
  void SetUp() override {
    AddTrace("/t/a.sor", 0);
    Paint();  // the grid pass takes the scales
  }
  plat::Size Client() const {
    const plat::Rect rc = view->GetClientRect();
    return {rc.Width(), rc.Height()};
  }
  bool Bar(int which) const { return view->HasScrollBar(which); }
  // Through the view's own update table.
  bool Enabled(int id) {
    plat::CmdUI ui(id);
    EXPECT_TRUE(view->OnUpdateCmdUI(ui)) << id;
    return ui.enabled();
  }
};

TEST_F(Zoom, ViewFullTraceAfterAZoomWithBothBarsLeavesGraphEqualToClientAndNoBars) {
  view->OnZoomInHorizontally();
  view->OnZoomInVertically();
  ASSERT_TRUE(Bar(plat::SB_HORZ));
  ASSERT_TRUE(Bar(plat::SB_VERT));
  view->m_zoomHistory = {1, 2, 3, 4};
  view->m_bZoomInLimit = 1;
  view->OnViewFullTrace();
  EXPECT_FALSE(Bar(plat::SB_HORZ));
  EXPECT_FALSE(Bar(plat::SB_VERT));
  EXPECT_EQ(Client(), (plat::Size{kWidth, kHeight}));
  EXPECT_EQ(view->GetGraphSize(), Client());
  EXPECT_EQ(view->m_nZoomState, 3);
  EXPECT_TRUE(view->m_zoomHistory.empty());
  EXPECT_EQ(view->m_bZoomedIn + view->m_bZoomed + view->m_bZoomedH + view->m_bZoomedV + view->m_bZoomInLimit, 0);
  EXPECT_EQ(view->m_dPixPerSample, 1.0);
  EXPECT_EQ(view->m_dPixPerDb, 1.0);
  EXPECT_EQ(view->m_nZoomDepth, 0);
  EXPECT_EQ(view->m_bRedrawGraph, 1);
}

TEST_F(Zoom, SingleAxisStepsSizeTheGraphFromTheStepTablesAndRescaleTheOtherAxis) {
  const double range = doc->m_dRange;
  // In H: the next km/div below the current one, width rounded half up.
  int atLimit = 0;
  const float kmStep = view->ZoomInHorizontalStep(kWidth, kWidth, static_cast<float>(range), &atLimit);
  view->OnZoomInHorizontally();
  EXPECT_EQ(view->GetGraphSize().cx, plat::TruncToInt32(kWidth * (range / 10.0) / kmStep + 0.5));
  // The bar that came took the client's height, and the graph followed.
  EXPECT_TRUE(Bar(plat::SB_HORZ));
  EXPECT_FALSE(Bar(plat::SB_VERT));
  EXPECT_LT(Client().cy, kHeight);
  EXPECT_EQ(view->GetGraphSize().cy, Client().cy);
  EXPECT_EQ(view->m_nZoomState & kZoomOutH, kZoomOutH);
  EXPECT_TRUE(view->m_bZoomed && view->m_bZoomedIn && view->m_bZoomedH);

  // In V: height = client height x 6 / the next dB/div, truncated.
  const int ch = Client().cy;
  const float dbStep = view->ZoomInVerticalStep(view->GetGraphSize().cy, ch);
  view->OnZoomInVertically();
  EXPECT_EQ(view->GetGraphSize().cy, plat::TruncToInt32(ch * (6.0 / dbStep)));
  EXPECT_TRUE(Bar(plat::SB_VERT));
  EXPECT_EQ(view->m_nZoomState & kZoomOutV, kZoomOutV);
  EXPECT_TRUE(view->m_bZoomedV);

  // Out V from 4 dB/div: the next step is 5.0, which fills the client.
  const plat::Size c = Client();
  view->SetGraphSize({view->GetGraphSize().cx, plat::TruncToInt32(c.cy * 6.0 / 4.0)});
  view->SetScrollSizes(plat::MM_TEXT, view->GetGraphSize());
  view->OnZoomOutVertically();
  EXPECT_EQ(view->GetGraphSize().cy, Client().cy);
  EXPECT_FALSE(Bar(plat::SB_VERT));
  EXPECT_EQ(view->m_nZoomState & kZoomInV, kZoomInV);

  // Out H all the way: the whole trace fits and the bar goes.
  for (int i = 0; i < 30 && Bar(plat::SB_HORZ); ++i) view->OnZoomOutHorizontally();
  EXPECT_FALSE(Bar(plat::SB_HORZ));
  EXPECT_EQ(view->GetGraphSize(), (plat::Size{kWidth, kHeight}));
}

TEST_F(Zoom, ZoomInHorizontallyCentresTheActiveMarker) {
  doc->m_nMarkerA = 500;
  doc->m_nActiveMarker = 0;
  view->OnZoomInHorizontally();
  const double pps = static_cast<double>(view->GetGraphSize().cx) / doc->m_nPoints;
  EXPECT_EQ(view->GetScrollPosition().x, plat::TruncToInt32(500 * pps - Client().cx / 2));
}

TEST_F(Zoom, ZoomOutUndoesOneBandStepAndTheLastStepShowsTheWholeTrace) {
  // Two recorded steps: the second is undone by the sizes the step recorded.
  view->SetGraphSize({2560, 1600});
  view->SetScrollSizes(plat::MM_TEXT, view->GetGraphSize());
  const plat::Size zoomed = view->GetGraphSize();
  view->m_dScrollX = 800;
  view->m_dScrollY = 400;
  view->m_zoomHistory = {0.64, 6.6, 2.0, 2.0, 1.28, 13.3, 2.0, 2.0};
  view->OnZoomOut();
  EXPECT_EQ(view->m_zoomHistory.size(), 4u);
  EXPECT_EQ(view->m_bKeepScale, 1);
  EXPECT_DOUBLE_EQ(g_traceScale.dPixelsPerSample, 1.28);
  EXPECT_DOUBLE_EQ(g_traceScale.dPixelsPerDb, 13.3);
  EXPECT_EQ(view->GetGraphSize().cx, plat::TruncToInt32(doc->m_nPoints * 1.28));
  EXPECT_EQ(view->GetGraphSize().cy, plat::TruncToInt32(zoomed.cy / 2.0));
  EXPECT_EQ(view->m_dScrollX, plat::TruncToInt32(800.0 / zoomed.cx * 1280));

  // One step left: back to the whole trace.
  view->OnZoomOut();
  EXPECT_TRUE(view->m_zoomHistory.empty());
  EXPECT_EQ(view->GetGraphSize(), Client());
  EXPECT_EQ(Client(), (plat::Size{kWidth, kHeight}));
  EXPECT_EQ(view->m_nZoomState, 3);
  // An empty history is View Full Trace too.
  view->OnZoomOut();
  EXPECT_EQ(view->GetGraphSize(), Client());
}

TEST_F(Zoom, ScrollingStepsAreCappedAndOnlyTheThumbTrackMoves) {
  view->SetGraphSize({40000, 20000});
  view->SetScrollSizes(plat::MM_TEXT, view->GetGraphSize());
  view->m_bRedrawGraph = 0;
  EXPECT_TRUE(view->OnScroll(plat::ScrollCode(plat::SB_LINEDOWN, plat::kScrollNone), 0));
  EXPECT_EQ(view->GetScrollPosition().x, 40);
  EXPECT_EQ(view->m_bRedrawGraph, 1);
  EXPECT_TRUE(view->OnScroll(plat::ScrollCode(plat::kScrollNone, plat::SB_PAGEDOWN), 0));
  EXPECT_EQ(view->GetScrollPosition(), (plat::Point{40, 400}));
  EXPECT_FALSE(view->OnScroll(plat::ScrollCode(plat::SB_THUMBPOSITION, plat::SB_THUMBPOSITION), 9000));
  EXPECT_EQ(view->GetScrollPosition(), (plat::Point{40, 400}));
  EXPECT_TRUE(view->OnScroll(plat::ScrollCode(plat::SB_THUMBTRACK, plat::kScrollNone), 9000));
  EXPECT_EQ(view->GetScrollPosition(), (plat::Point{9000, 400}));
  // The Up and Down keys scroll a line.
  view->OnKeyDown(plat::VK_DOWN, 1, 0);
  EXPECT_EQ(view->GetScrollPosition().y, 440);
  view->OnKeyDown(plat::VK_UP, 1, 0);
  EXPECT_EQ(view->GetScrollPosition().y, 400);
}

TEST_F(Zoom, MinimisedTheGraphIsEmptyAndRestoredItTakesTheClientAgain) {
  view->setWindowState(Qt::WindowMinimized);
  view->UpdateScrollSizes();
  EXPECT_EQ(view->GetGraphSize(), (plat::Size{0, 0}));
  // Nothing to zoom, nothing to divide by.
  EXPECT_FALSE(view->CanZoom(kZoomInH));
  view->OnZoomInVertically();
  view->OnZoomOut();
  view->setWindowState(Qt::WindowNoState);
  view->UpdateScrollSizes();
  EXPECT_EQ(view->GetGraphSize(), Client());
}

TEST_F(Zoom, InitialLayoutWithNoTraceShowsTheWholeTrace) {
  view->OnZoomInHorizontally();
  g_nOpenTraceCount = 0;
  view->InitialLayout();
  EXPECT_EQ(view->GetGraphSize(), Client());
  EXPECT_FALSE(Bar(plat::SB_HORZ));
  EXPECT_EQ(view->m_nZoomState, 3);
}

TEST_F(Zoom, UpdateHandlersAnswerAndClearTheFlagsAtTheLimits) {
  EXPECT_TRUE(Enabled(ID_VIEW_FULL_TRACE));
  EXPECT_TRUE(Enabled(ID_VIEW_ZOOM_IN_H));
  EXPECT_FALSE(Enabled(ID_VIEW_ZOOM_OUT));
  view->m_bZoomed = view->m_bZoomedH = view->m_bZoomedV = 1;
  EXPECT_FALSE(Enabled(ID_VIEW_ZOOM_OUT_H));
  EXPECT_FALSE(Enabled(ID_VIEW_ZOOM_OUT_V));
  EXPECT_EQ(view->m_bZoomed + view->m_bZoomedH + view->m_bZoomedV, 0);
  plat::CmdUI print(ID_FILE_PRINT);
  print.Enable(false);
  view->OnUpdateFilePrint(print);
  EXPECT_TRUE(print.enabled());
  view->m_zoomHistory = {1, 1, 1, 1};
  EXPECT_TRUE(Enabled(ID_VIEW_ZOOM_OUT));

  // At the finest step nothing zooms further in; the horizontal handler
  // notes the limit.
  view->SetGraphSize({g_nMaxExtentX - 10, plat::TruncToInt32(kHeight * 6.0 / 0.05)});
  EXPECT_FALSE(Enabled(ID_VIEW_ZOOM_IN_H));
  EXPECT_EQ(view->m_bZoomInLimit, 1);
  EXPECT_FALSE(Enabled(ID_VIEW_ZOOM_IN_V));

  doc->m_strTraceName = "space";
  EXPECT_FALSE(Enabled(ID_VIEW_FULL_TRACE));
}

TEST_F(Zoom, AfterABandZoomTheNextTraceKeepsTheLeftEdgeOrFitsTheWindow) {
  AddTrace("/t/b.sor", 1);
  view->m_nZoomDepth = 1;
  // Lower than the window: one bar only, which stays.
  view->SetGraphSize({1500, kHeight / 2});
  view->SetScrollSizes(plat::MM_TEXT, view->GetGraphSize());
  const int oldWidth = view->GetGraphSize().cx;
  view->m_dScrollX = 300;
  g_traceScale.dRange = doc->m_dRange;
  g_traceScale.dPixelsPerSample = 2.0;
  view->m_bSelectFit = 1;
  g_bNewFileLoaded = 0;
  view->RecalcExtents();
  EXPECT_EQ(view->m_bSelectFit, 0);
  EXPECT_EQ(view->m_dPixPerSample, 2.0);
  EXPECT_EQ(view->GetGraphSize().cx, 2 * doc->m_nPoints);
  const int left = plat::TruncToInt32(300.0 / oldWidth * 2 * doc->m_nPoints);
  EXPECT_EQ(view->m_dScrollX, left);
  EXPECT_EQ(view->GetScrollPosition().x, left);

  // A new file beside the others, finer than the window allows: the graph
  // takes the window's width (17 pixels more while scrolled) and is drawn
  // at once.
  g_traceScale.dPixelsPerSample = 0.1;
  g_bNewFileLoaded = 1;
  const int cw = view->GetClientRect().Width();
  view->RecalcExtents();
  EXPECT_DOUBLE_EQ(g_traceScale.dPixelsPerSample, (cw + 17.0) / doc->m_nPoints);
  EXPECT_EQ(view->GetGraphSize().cx, cw + 17);
  QApplication::processEvents();
  EXPECT_EQ(g_bNewFileLoaded, 0) << "the repaint it asked for has run";
  EXPECT_EQ(view->m_bInRecalcExtents, 0);
}

}  // namespace
