// Markers by mouse and keyboard: grabs, drags, the lock, the edge arrows,
// the rubber band, the arrow keys, the trace pick and the trace shift.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/measure.h"
#include "dialogs/remove_trace_dlg.h"
#include "graph_fixture.h"
#include "platform/numeric.h"
#include "support/scripted_dialogs.h"
#include "support/trc_builder.h"

namespace {

using gvdraw::GraphTest;

// Records who sent each update.
class SpyView : public plat::View {
public:
  void OnUpdate(plat::View* sender, long hint) override { updates.push_back({sender, hint}); }
  struct Update {
    plat::View* sender;
    long hint;
  };
  std::vector<Update> updates;
};

class Mouse : public GraphTest {
protected:
  void SetUp() override {
    AddTrace("/t/a.sor", 0);
    doc->AddView(&spy);
    Paint();
  }
  void TearDown() override { doc->RemoveView(&spy); }

  // Press, moves and release through the handlers, in client coordinates.
  void Drag(plat::Point from, std::vector<plat::Point> moves, plat::Point to) {
    view->OnLButtonDown(plat::MK_LBUTTON, from);
    for (plat::Point p : moves) view->OnMouseMove(plat::MK_LBUTTON, p);
    view->OnLButtonUp(0, to);
  }
  int XOf(int sample) const { return plat::TruncToInt32(sample * view->m_dPixPerSample - view->m_dScrollX); }
  // A graph of pps pixels a sample with its marker labels drawn.
  void Scale(double pps) {
    view->SetGraphSize({plat::TruncToInt32(pps * doc->m_nPoints), view->GetGraphSize().cy});
    view->SetScrollSizes(plat::MM_TEXT, view->GetGraphSize());
    view->m_bRedrawGraph = 1;
    Paint();
  }
  SpyView spy;
};

TEST_F(Mouse, AMarkerIsGrabbedWithinTenPixelsOfItsLineOrInsideItsLabel) {
  doc->m_nMarkerA = 300;
  doc->m_nMarkerB = 700;
  g_dMarkerADist = 300 * doc->m_dRange / (doc->m_nPoints - 1);
  g_dMarkerBDist = 700 * doc->m_dRange / (doc->m_nPoints - 1);
  doc->m_nActiveMarker = 0;
  Paint();
  const int xb = XOf(view->DistanceToSample(g_dMarkerBDist));
  struct Case {
    int dx;
    bool grabbed;
  };
  for (Case c : {Case{9, true}, Case{-9, true}, Case{10, false}, Case{-10, false}}) {
    SCOPED_TRACE(c.dx);
    doc->m_nActiveMarker = 0;
    view->OnLButtonDown(plat::MK_LBUTTON, {xb + c.dx, 50});
    EXPECT_EQ(view->m_bMarkerGrabbed, c.grabbed ? 1 : 0);
    EXPECT_EQ(doc->m_nActiveMarker, c.grabbed ? 1 : 0);  // B became active
    view->OnLButtonUp(0, {xb + c.dx, 50});
  }
  // Strictly inside A's label, far from its line.
  const Rect label = doc->m_rcLabelA;
  const plat::Point inLabel{label.right - 2, label.top + 2};
  ASSERT_GE(std::abs(inLabel.x - XOf(300)), 10);
  view->OnLButtonDown(plat::MK_LBUTTON, inLabel);
  EXPECT_EQ(view->m_bMarkerGrabbed, 1);
  EXPECT_EQ(doc->m_nActiveMarker, 0);
  view->OnLButtonUp(0, inLabel);
  // On its edge it is not.
  view->OnLButtonDown(plat::MK_LBUTTON, {label.right, label.top + 2});
  EXPECT_EQ(view->m_bMarkerGrabbed, 0);
  view->OnLButtonUp(0, {label.right, label.top + 2});
}

TEST_F(Mouse, DraggingAMarkerMovesItAndItsDistanceAndEnablesSave) {
  doc->m_nMarkerA = 100;
  g_dMarkerADist = 100 * doc->m_dRange / (doc->m_nPoints - 1);
  doc->m_nActiveMarker = 0;
  g_bMarkerEdited = 0;
  const int x = XOf(100);
  view->OnLButtonDown(plat::MK_LBUTTON, {x, 60});
  spy.updates.clear();
  view->m_bRedrawGraph = 1;
  view->OnMouseMove(plat::MK_LBUTTON, {x + 64, 60});
  const int expected = plat::TruncToInt32((x + 64 + view->m_dScrollX) / view->m_dPixPerSample);
  EXPECT_EQ(doc->m_nMarkerA, expected);
  EXPECT_EQ(g_bMarkerEdited, 1);
  EXPECT_EQ(view->m_bRedrawGraph, 0) << "a drag step repaints the markers only";
  ASSERT_EQ(spy.updates.size(), 1u);
  EXPECT_EQ(spy.updates[0].sender, view);
  EXPECT_EQ(doc->m_sorRecord.user.markerA, expected);
  spy.updates.clear();
  view->OnLButtonUp(0, {x + 64, 60});
  // The release tells the other views, not the graph itself.
  ASSERT_EQ(spy.updates.size(), 1u);
  EXPECT_EQ(spy.updates[0].sender, view);
  EXPECT_EQ(view->m_bRedrawGraph, 1);
  EXPECT_DOUBLE_EQ(g_dMarkerADist, expected * doc->m_dRange / (doc->m_nPoints - 1));
  EXPECT_DOUBLE_EQ(g_dMarkerADistPrev, g_dMarkerADist);
  EXPECT_FALSE(view->HasCapture());

  // Past the right edge of the window and the trace: held on the last
  // sample, never beyond.
  view->OnLButtonDown(plat::MK_LBUTTON, {XOf(doc->m_nMarkerA), 60});
  view->OnMouseMove(plat::MK_LBUTTON, {kWidth + 300, 60});
  EXPECT_LE(doc->m_nMarkerA, doc->m_nPoints - 1);
  EXPECT_GE(doc->m_nMarkerA, doc->m_nPoints - 2);
  view->OnLButtonUp(0, {kWidth + 300, 60});

  // A click on a marker (release where it was pressed) as well.
  view->OnLButtonDown(plat::MK_LBUTTON, {XOf(doc->m_nMarkerA), 60});
  spy.updates.clear();
  view->OnLButtonUp(0, {XOf(doc->m_nMarkerA), 60});
  ASSERT_EQ(spy.updates.size(), 1u);
  EXPECT_EQ(spy.updates[0].sender, view);

  // Without the capture a move does nothing.
  const int before = doc->m_nMarkerA;
  view->OnMouseMove(plat::MK_LBUTTON, {10, 60});
  EXPECT_EQ(doc->m_nMarkerA, before);
}

TEST_F(Mouse, TheLockRefusesAMoveOrAnArrowJumpThatWouldPushAMarkerOut) {
  doc->m_bLockAB = 1;
  doc->m_nMarkerA = 100;
  doc->m_nMarkerB = 990;
  g_dMarkerADist = 100 * doc->m_dRange / (doc->m_nPoints - 1);
  g_dMarkerBDist = 990 * doc->m_dRange / (doc->m_nPoints - 1);
  doc->m_nActiveMarker = 0;
  Paint();
  const int x = XOf(100);
  view->OnLButtonDown(plat::MK_LBUTTON, {x, 60});
  view->OnMouseMove(plat::MK_LBUTTON, {x + 20 * static_cast<int>(std::ceil(view->m_dPixPerSample)), 60});
  EXPECT_EQ(doc->m_nMarkerA, 100);
  EXPECT_EQ(doc->m_nMarkerB, 990);
  view->OnLButtonUp(0, {x, 60});
  // A small move that keeps both inside goes through, both markers together.
  view->OnLButtonDown(plat::MK_LBUTTON, {x, 60});
  view->OnMouseMove(plat::MK_LBUTTON, {x - 10, 60});
  const int step = doc->m_nMarkerA - 100;
  EXPECT_LT(step, 0);
  EXPECT_EQ(doc->m_nMarkerB, 990 + step);
  view->OnLButtonUp(0, {x - 10, 60});

  // Zoomed in and scrolled so that A lies left of the window: a press on
  // its arrow would move B out of the trace with it, and is refused whole.
  doc->m_nMarkerA = 10;
  doc->m_nMarkerB = 900;
  g_dMarkerADist = 10 * doc->m_dRange / (doc->m_nPoints - 1);
  g_dMarkerBDist = 900 * doc->m_dRange / (doc->m_nPoints - 1);
  view->SetGraphSize({4 * doc->m_nPoints, view->GetGraphSize().cy});
  view->SetScrollSizes(plat::MM_TEXT, view->GetGraphSize());
  view->ScrollToPosition({1000, 0});
  view->m_bRedrawGraph = 1;
  Paint();
  ASSERT_TRUE(doc->m_bMarkerAOffScreen);
  doc->m_rcLabelA = {};
  doc->m_rcLabelB = {};
  const plat::Point arrow{5, doc->m_ptArrowA.y - view->m_rcPlot.top + 3};
  const std::vector<double> history = view->m_zoomHistory;
  const plat::Size graph = view->GetGraphSize();
  const double scrollX = view->m_dScrollX;
  view->OnLButtonDown(plat::MK_LBUTTON, arrow);
  EXPECT_EQ(doc->m_nMarkerA, 10);
  EXPECT_EQ(doc->m_nMarkerB, 900);
  // The refusal ends the gesture: a drag after it is no rubber band and
  // its release zooms nothing.
  view->OnMouseMove(plat::MK_LBUTTON, {200, 200});
  EXPECT_EQ(view->m_ptLast, arrow) << "no band was drawn to the pointer";
  view->OnLButtonUp(0, {200, 200});
  EXPECT_EQ(view->m_zoomHistory, history);
  EXPECT_EQ(view->GetGraphSize(), graph);
  EXPECT_EQ(view->m_dScrollX, scrollX);
  EXPECT_EQ(doc->m_nMarkerA, 10);
  EXPECT_FALSE(view->HasCapture());
  // Unlocked, the arrow moves A to the sample under the press.
  doc->m_bLockAB = 0;
  doc->m_nActiveMarker = 1;
  view->OnLButtonDown(plat::MK_LBUTTON, arrow);
  EXPECT_EQ(doc->m_nMarkerA, plat::TruncToInt32((arrow.x + view->m_dScrollX) / view->m_dPixPerSample));
  EXPECT_EQ(doc->m_nActiveMarker, 0);
  EXPECT_EQ(view->m_bMarkerGrabbed, 1);
  view->OnLButtonUp(0, arrow);
}

// With the lock on and the analysis aids off, a drag moves both markers'
// windows along with them; the windows are not placed anew.
TEST_F(Mouse, ALockedDragWithTheAidsOffMovesTheWindowsAlong) {
  doc->m_bLockAB = 1;
  doc->m_nAuxMarkerMode = 0;
  doc->m_nMarkerA = 300;
  doc->m_nMarkerB = 600;
  g_dMarkerADist = 300 * doc->m_dRange / (doc->m_nPoints - 1);
  g_dMarkerBDist = 600 * doc->m_dRange / (doc->m_nPoints - 1);
  doc->m_nActiveMarker = 0;
  Paint();
  // Single-sample pairs far in: placing them anew would widen them.
  for (int k = 0; k < 8; ++k) doc->m_insLossMarkers[k].nIndex = k < 4 ? 700 : 800;
  const int x = XOf(300);
  view->OnLButtonDown(plat::MK_LBUTTON, {x, 60});
  view->OnMouseMove(plat::MK_LBUTTON, {x + 32, 60});
  const int step = doc->m_nMarkerA - 300;
  ASSERT_GT(step, 0);
  EXPECT_EQ(doc->m_nMarkerB, 600 + step);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(doc->m_insLossMarkers[k].nIndex, (k < 4 ? 700 : 800) + step) << k;
  view->OnLButtonUp(0, {x + 32, 60});
}

// Zoomed in and scrolled, both markers off the left edge: their arrows
// sit on one spot, and a press there moves A, then B, and leaves B active.
TEST_F(Mouse, BothEdgeArrowsOnOneSpotAreTakenAOnThenB) {
  doc->m_nMarkerA = 10;
  doc->m_nMarkerB = 100;  // far enough apart that neither label moves aside
  g_dMarkerADist = 10 * doc->m_dRange / (doc->m_nPoints - 1);
  g_dMarkerBDist = 100 * doc->m_dRange / (doc->m_nPoints - 1);
  doc->m_nActiveMarker = 0;
  view->SetGraphSize({4 * doc->m_nPoints, view->GetGraphSize().cy});
  view->SetScrollSizes(plat::MM_TEXT, view->GetGraphSize());
  view->ScrollToPosition({1000, 0});
  view->m_bRedrawGraph = 1;
  Paint();
  ASSERT_TRUE(doc->m_bMarkerAOffScreen && doc->m_bMarkerBOffScreen);
  ASSERT_EQ(doc->m_ptArrowA.x, doc->m_ptArrowB.x);
  ASSERT_EQ(doc->m_ptArrowA.y, doc->m_ptArrowB.y);
  const plat::Point arrow{5, doc->m_ptArrowA.y - view->m_rcPlot.top + 3};
  view->OnLButtonDown(plat::MK_LBUTTON, arrow);
  const int target = plat::TruncToInt32((arrow.x + view->m_dScrollX) / view->m_dPixPerSample);
  EXPECT_EQ(doc->m_nMarkerA, target);
  EXPECT_EQ(doc->m_nMarkerB, target);
  EXPECT_EQ(doc->m_nActiveMarker, 1);
  view->OnLButtonUp(0, arrow);
}

// A marker scrolled off the left edge shows as an arrow there; the box of
// the label it had inside the window must not grab it any more.
TEST_F(Mouse, TheOldLabelOfAMarkerNowALeftArrowGrabsNothing) {
  view->SetGraphSize({4 * doc->m_nPoints, view->GetGraphSize().cy});
  view->SetScrollSizes(plat::MM_TEXT, view->GetGraphSize());
  view->ScrollToPosition({1000, 0});
  doc->m_nMarkerA = 300;  // inside the window, its label drawn
  doc->m_nMarkerB = 900;
  g_dMarkerADist = 300 * doc->m_dRange / (doc->m_nPoints - 1);
  g_dMarkerBDist = 900 * doc->m_dRange / (doc->m_nPoints - 1);
  doc->m_nActiveMarker = 1;
  view->m_bRedrawGraph = 1;
  Paint();
  ASSERT_FALSE(doc->m_bMarkerAOffScreen);
  const Rect old = doc->m_rcLabelA;
  const plat::Point spot{old.left + 4 - plat::TruncToInt32(view->m_dScrollX),
                         old.top + 4 - plat::TruncToInt32(view->m_dScrollY)};

  doc->m_nMarkerA = 10;  // moved away, say from the event table
  g_dMarkerADist = 10 * doc->m_dRange / (doc->m_nPoints - 1);
  view->m_bRedrawGraph = 1;
  Paint();
  ASSERT_TRUE(doc->m_bMarkerAOffScreen);
  view->OnLButtonDown(plat::MK_LBUTTON, spot);
  EXPECT_EQ(view->m_bMarkerGrabbed, 0);
  EXPECT_EQ(doc->m_nActiveMarker, 1);
  view->OnMouseMove(plat::MK_LBUTTON, {spot.x + 40, spot.y});
  EXPECT_EQ(doc->m_nMarkerA, 10);
  view->OnLButtonUp(0, {spot.x + 40, spot.y});
}

TEST_F(Mouse, ArrowKeysMoveAWholeSampleOrOnePixelsWorthAndShiftFSwitches) {
  struct Case {
    double pps;
    int step;
  };
  for (Case c : {Case{4.0, 1}, Case{0.25, 4}}) {
    SCOPED_TRACE(c.pps);
    doc->m_nMarkerA = 500;
    doc->m_nActiveMarker = 0;
    view->m_dPixPerSample = c.pps;
    spy.updates.clear();
    view->OnKeyDown(plat::VK_RIGHT, 1, 0);
    EXPECT_EQ(doc->m_nMarkerA, 500 + c.step);
    view->OnKeyDown(plat::VK_LEFT, 1, 0);
    view->OnKeyDown(plat::VK_LEFT, 1, 0);
    EXPECT_EQ(doc->m_nMarkerA, 500 - c.step);
    EXPECT_DOUBLE_EQ(g_dMarkerADist, doc->m_nMarkerA * doc->m_dRange / (doc->m_nPoints - 1));
    // A move from the view, then every key again to all.
    ASSERT_GE(spy.updates.size(), 2u);
    EXPECT_EQ(spy.updates[0].sender, view);
    EXPECT_EQ(spy.updates[1].sender, nullptr);
  }
  // Not past the ends.
  doc->m_nMarkerA = doc->m_nPoints - 1;
  view->m_dPixPerSample = 1.0;
  view->OnKeyDown(plat::VK_RIGHT, 1, 0);
  EXPECT_EQ(doc->m_nMarkerA, doc->m_nPoints - 1);
  view->OnKeyDown('F', 1, 0);
  EXPECT_EQ(doc->m_nActiveMarker, 1);
  // Keys act under "space", not with no name at all.
  doc->m_strTraceName = "";
  view->OnKeyDown('F', 1, 0);
  EXPECT_EQ(doc->m_nActiveMarker, 1);
}

TEST_F(Mouse, ARightDownBandZoomsIntoItsRectangle) {
  const plat::Size before = view->GetGraphSize();
  const double pps = view->m_dPixPerSample, ppdb = view->m_dPixPerDb;
  // Two pixels either way is no band.
  for (plat::Point to : {plat::Point{102, 300}, plat::Point{300, 102}}) {
    Drag({100, 100}, {to}, to);
    EXPECT_EQ(view->GetGraphSize(), before);
    EXPECT_TRUE(view->m_zoomHistory.empty());
  }
  Drag({100, 50}, {{420, 250}}, {420, 250});
  const double fx = 640.0 / 320, fy = 400.0 / 200;
  ASSERT_EQ(view->m_zoomHistory.size(), 4u);
  EXPECT_EQ(view->m_zoomHistory, (std::vector<double>{pps, ppdb, fx, fy}));
  EXPECT_EQ(view->m_nZoomDepth, 1);
  EXPECT_TRUE(view->m_bZoomedIn && view->m_bZoomed && view->m_bZoomedH && view->m_bZoomedV);
  EXPECT_EQ(view->m_nZoomState & (kZoomOutH | kZoomOutV), kZoomOutH | kZoomOutV);
  // The band's corner is the window's corner (the bars took their share of
  // the graph as they came).
  EXPECT_EQ(view->GetScrollPosition(), (plat::Point{200, 100}));
  EXPECT_NEAR(view->GetGraphSize().cx, 1280, 20);
  EXPECT_NEAR(view->GetGraphSize().cy, 800, 20);

  // Dragged up or left: one step back, then the whole trace.
  Paint();
  Drag({450, 300}, {{350, 200}}, {350, 200});
  EXPECT_TRUE(view->m_zoomHistory.empty());
  EXPECT_EQ(view->GetGraphSize(), (plat::Size{kWidth, kHeight}));
  // A plain click does nothing.
  view->m_zoomHistory = {1, 1, 1, 1};
  Drag({450, 300}, {}, {450, 300});
  EXPECT_EQ(view->m_zoomHistory.size(), 4u);
  // A double click shows the whole trace.
  view->OnLButtonDblClk(plat::MK_LBUTTON, {5, 5});
  EXPECT_TRUE(view->m_zoomHistory.empty());
}

TEST_F(Mouse, AuxHandlesAreGrabbedByTheirDrawnPointExceptAHiddenStart) {
  doc->m_nAuxMarkerMode = 1;
  doc->m_nMarkerA = 400;
  doc->m_nActiveMarker = 0;
  AuxMarker* il = doc->m_insLossMarkers;
  il[0] = {100, 0, 0};
  il[1] = {300, 0, 0};
  il[2] = {400, 0, 0};
  il[3] = {400, 0, 0};
  view->CalcInsertionLossWindow(0);
  il[2].nIndex = il[3].nIndex = 400;
  auto at = [&](int k) {
    const plat::Point p = view->AuxHandlePoint(il[k].nIndex, il[k].dValue);
    return plat::Point{p.x - plat::TruncToInt32(view->m_dScrollX) + 4, p.y - plat::TruncToInt32(view->m_dScrollY) - 4};
  };
  view->OnLButtonDown(plat::MK_LBUTTON, at(1));
  EXPECT_EQ(view->m_nPickedAuxHandle, 1);
  view->OnLButtonUp(0, at(1));
  // Handle 2 sits on the marker with handle 3: the press takes 3.
  view->OnLButtonDown(plat::MK_LBUTTON, at(2));
  EXPECT_EQ(view->m_nPickedAuxHandle, 3);
  // Dragging handle 3 left of handle 2 stops it there.
  view->OnMouseMove(plat::MK_LBUTTON, {XOf(200), at(2).y});
  EXPECT_EQ(il[3].nIndex, 400);
  view->OnLButtonUp(0, {XOf(200), at(2).y});

  // Dragged past the trace's end, handle 3 waits where the window still
  // fits: its level stays on the curve and the splice loss is measured.
  view->OnLButtonDown(plat::MK_LBUTTON, at(3));
  ASSERT_EQ(view->m_nPickedAuxHandle, 3);
  view->OnMouseMove(plat::MK_LBUTTON, {kWidth + 40, at(3).y});
  EXPECT_EQ(il[3].nIndex, doc->m_nPoints - 2);
  EXPECT_NE(il[3].dValue, kNoValueD);
  EXPECT_NE(doc->CalcSpliceLoss(0), kNoValue);
  view->OnLButtonUp(0, {kWidth + 40, at(3).y});
}

// A drag that ended at or left of the window's edge leaves the drag x at 0
// or below, which keeps later traces from taking their stored markers
// until a trace is closed or removed.
TEST_F(Mouse, ClosingOrRemovingATraceForgetsWhereTheLastDragEnded) {
  view->m_nLastDragX = -12;
  view->CloseCurrentTrace();
  EXPECT_EQ(app->m_traceList.GetCount(), 0);
  EXPECT_EQ(view->m_nLastDragX, 1);

  AddTrace("/t/b.sor", 0);
  view->m_bRedrawGraph = 1;
  Paint();  // the drawing lists the traces the dialog offers
  view->m_nLastDragX = 0;
  ScriptedDialogs dlgs;
  dlgs.Next().Check(CRemoveTraceDlg::kIdCheck0, 1).Ok();
  view->OnRemoveTrace();
  EXPECT_EQ(app->m_traceList.GetCount(), 0);
  EXPECT_EQ(view->m_nLastDragX, 1);
}

TEST_F(Mouse, ATraceIsPickedWhereItIsDrawnAndShiftsByTheDragDistance) {
  // A .trc trace beside the .sor one: no data spacing, drawn on the
  // document's.
  auto trc = TraceRecord::Create("/t/b.trc");
  trc->m_nPoints = 1000;
  for (int i = 0; i < 1000; ++i) trc->m_dLevel[i] = 40.0;
  trc->m_dMaxLevel = 50.0;
  trc->TakeSlot(3, doc->m_crTrace);
  TraceRecord& t = *trc;
  app->m_traceList.InsertAt(0, std::move(trc));
  g_nOpenTraceCount = 2;
  view->m_bRedrawGraph = 1;
  Paint();
  const int gy = view->GetGraphSize().cy;
  const int y = gy - plat::TruncToInt32((50.0 - 40.0) * view->m_dPixPerDb);
  view->OnLButtonDown(plat::MK_LBUTTON, {300, y});
  ASSERT_EQ(view->m_bTracePicked, 1);
  EXPECT_EQ(view->m_strPickedTrace, "/t/b.trc");
  view->OnMouseMove(plat::MK_LBUTTON, {300, y + 30});
  view->OnLButtonUp(0, {300, y + 30});
  EXPECT_NEAR(t.m_dLevel[0], 40.0 + 30 / view->m_dPixPerDb, 1e-9);
  EXPECT_NEAR(t.m_dLevelOffset, 30 / view->m_dPixPerDb, 1e-9);
  // Drawn again, the curve lies 30 pixels lower, not 60.
  view->m_bRedrawGraph = 1;
  plat::RecordingDc dc;
  view->DrawGridAndScales(doc.get(), &dc);
  view->DrawTraces(doc.get(), &dc);
  const auto lines = dc.CallsOf(plat::DrawCall::Op::Polyline);
  bool found = false;
  for (const auto& l : lines)
    if (l.pen.color == plat::RGB(t.m_crSlot[3].r, t.m_crSlot[3].g, t.m_crSlot[3].b) && l.pts.size() > 10) {
      EXPECT_EQ(l.pts[5].y, y + 30);
      found = true;
    }
  EXPECT_TRUE(found);
}

}  // namespace
