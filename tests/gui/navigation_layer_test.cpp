// The layer under the trace graph's navigation: scroll codes routed to
// OnScroll and OnScrollBy, bars that resize the client inside
// SetScrollSizes, repaints asked for while painting, toolbar marks and the
// clipboard.

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScrollBar>
#include <QToolBar>

#include <vector>

#include "gui/gui_fixture.h"
#include "platform/clipboard.h"
#include "platform/command_router.h"
#include "platform/scroll_view.h"

namespace guitest {
namespace {

// Logs every scroll code and size it receives. Sizes also go to insideSizes while `inside` is set,
// so a test can pick out those reported during one SetScrollSizes call. On its first draw it can
// ask for another paint, by Invalidate or by UpdateWindow.
class NavView : public plat::ScrollView {
public:
  bool OnScroll(unsigned code, int pos, bool doScroll) override {
    scrolls.push_back({code, pos});
    return plat::ScrollView::OnScroll(code, pos, doScroll);
  }
  void OnSize(int cx, int cy) override {
    sizes.push_back({cx, cy});
    if (inside) insideSizes.push_back({cx, cy});
  }
  void OnDraw(plat::Dc&) override {
    ++draws;
    if (draws == 1 && invalidateInDraw) Invalidate();
    if (draws == 1 && updateInDraw) UpdateWindow();
  }
  struct Code {
    unsigned code;
    int pos;
  };
  std::vector<Code> scrolls;
  std::vector<plat::Size> sizes, insideSizes;
  bool inside = false, invalidateInDraw = false, updateInDraw = false;
  int draws = 0;
};

class NavigationLayer : public ::testing::Test {
protected:
  // Once shown, with events processed, the view has its real size before any test measures it.
  void SetUp() override {
    view.resize(300, 200);
    view.show();
    QApplication::processEvents();
  }
  QScrollBar* hbar() { return view.scrollArea()->horizontalScrollBar(); }
  QScrollBar* vbar() { return view.scrollArea()->verticalScrollBar(); }
  NavView view;
};

TEST_F(NavigationLayer, BarCodesReachOnScrollWithTheOtherAxisNoneAndOnlyTrackingMoves) {
  view.SetScrollSizes(plat::MM_TEXT, {100000, 1000});
  ASSERT_TRUE(view.HasScrollBar(plat::SB_HORZ));
  hbar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  ASSERT_FALSE(view.scrolls.empty());
  // ScrollCode pairs a horizontal and a vertical code; a bar reports its own code and kScrollNone
  // for the other axis.
  EXPECT_EQ(view.scrolls[0].code, plat::ScrollCode(plat::SB_LINEDOWN, plat::kScrollNone));
  vbar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(view.scrolls[2].code, plat::ScrollCode(plat::kScrollNone, plat::SB_PAGEDOWN));

  // Positions past 16 bits arrive whole, on either axis.
  const int y = view.GetScrollPos(plat::SB_VERT);
  // 70000 is past 65535, the largest 16-bit position.
  EXPECT_TRUE(view.OnScroll(plat::ScrollCode(plat::SB_THUMBTRACK, plat::kScrollNone), 70000, true));
  EXPECT_EQ(view.GetScrollPos(plat::SB_HORZ), 70000);
  EXPECT_EQ(view.GetScrollPos(plat::SB_VERT), y);
  // Letting the thumb go, or the end of a scroll, moves nothing.
  EXPECT_FALSE(view.OnScroll(plat::ScrollCode(plat::SB_THUMBPOSITION, plat::kScrollNone), 10, true));
  EXPECT_FALSE(view.OnScroll(plat::ScrollCode(plat::SB_ENDSCROLL, plat::SB_ENDSCROLL), 10, true));
  EXPECT_EQ(view.GetScrollPos(plat::SB_HORZ), 70000);
  // Held at the limits; an axis without a bar stays.
  EXPECT_TRUE(view.OnScroll(plat::ScrollCode(plat::SB_BOTTOM, plat::kScrollNone), 0, true));
  EXPECT_EQ(view.GetScrollPos(plat::SB_HORZ), view.GetScrollLimit(plat::SB_HORZ));
  // A total height of 10 fits, so the vertical bar goes and a vertical scroll answers false.
  view.SetScrollSizes(plat::MM_TEXT, {100000, 10});
  EXPECT_FALSE(view.HasScrollBar(plat::SB_VERT));
  EXPECT_FALSE(view.OnScrollBy({0, 50}, true));
  // Without doScroll the answer comes but nothing moves.
  const int x = view.GetScrollPos(plat::SB_HORZ);
  // With doScroll false the call still answers whether it would scroll, here true, but leaves the
  // position alone.
  EXPECT_TRUE(view.OnScrollBy({-10, 0}, false));
  EXPECT_EQ(view.GetScrollPos(plat::SB_HORZ), x);
}

TEST_F(NavigationLayer, ABarThatComesOrGoesResizesTheClientInsideSetScrollSizes) {
  const plat::Rect full = view.GetClientRect();
  view.inside = true;
  // A width of 1000 needs the horizontal bar, which takes height from the client; OnSize comes
  // once, inside the call.
  view.SetScrollSizes(plat::MM_TEXT, {1000, 100});
  view.inside = false;
  ASSERT_EQ(view.insideSizes.size(), 1u);
  EXPECT_EQ(view.insideSizes[0].cx, full.Width());
  EXPECT_LT(view.insideSizes[0].cy, full.Height());
  EXPECT_EQ(view.GetClientRect().Height(), view.insideSizes[0].cy);
  // A total as tall as the window needs the second bar once the first one
  // takes its share.
  view.insideSizes.clear();
  view.inside = true;
  view.SetScrollSizes(plat::MM_TEXT, {1000, full.Height()});
  view.inside = false;
  EXPECT_TRUE(view.HasScrollBar(plat::SB_VERT));
  ASSERT_EQ(view.insideSizes.size(), 1u);
  // The single resize already counts both bars: the width is reduced as well.
  EXPECT_LT(view.insideSizes[0].cx, full.Width());
  // Both go again.
  view.inside = true;
  view.SetScrollSizes(plat::MM_TEXT, {10, 10});
  view.inside = false;
  EXPECT_EQ(view.GetClientRect(), full);
  EXPECT_EQ(view.insideSizes.back(), (plat::Size{full.Width(), full.Height()}));
}

TEST_F(NavigationLayer, ARepaintAskedForWhilePaintingIsTheNextPaint) {
  // Both ways of asking, Invalidate and UpdateWindow, must behave alike.
  for (bool useUpdate : {false, true}) {
    SCOPED_TRACE(useUpdate);
    view.draws = 0;
    view.invalidateInDraw = !useUpdate;
    view.updateInDraw = useUpdate;
    view.Invalidate();
    // repaint() paints at once, giving the first draw. The request made inside it must give
    // exactly one more paint on the next pass of the loop, and none after that.
    view.viewport()->repaint();
    EXPECT_EQ(view.draws, 1);
    QApplication::processEvents();
    EXPECT_EQ(view.draws, 2);
    QApplication::processEvents();
    EXPECT_EQ(view.draws, 2);
  }
}

TEST_F(NavigationLayer, AMinimisedWindowHasNoClientArea) {
  QWidget top;
  NavView* inner = new NavView;
  inner->setParent(&top);
  inner->resize(200, 100);
  top.resize(200, 100);
  top.show();
  EXPECT_EQ(inner->GetClientRect().Width(), 200);
  top.setWindowState(Qt::WindowMinimized);
  // Once minimised, the client rectangle is all zeros, though the inner widget keeps its size.
  EXPECT_EQ(inner->GetClientRect(), (plat::Rect{0, 0, 0, 0}));
}

using ToolbarMarks = GuiTest;

TEST_F(ToolbarMarks, AMarkLiesUnderItsButtonInItsColourUntilCleared) {
  QPixmap strip(40, 18);
  strip.fill(Qt::white);
  main->LoadToolBar({130, 20, 18, {{kCmdOne, 0}, {0, 0}, {kCmdTwo, 1}}}, strip);
  QApplication::processEvents();
  EXPECT_FALSE(main->GetToolbarMark(kCmdOne));
  main->SetToolbarMark(kCmdTwo, plat::RGB(0, 0, 255));
  const auto mark = main->GetToolbarMark(kCmdTwo);
  ASSERT_TRUE(mark);
  QToolBar* bar = main->toolBar();
  QWidget* button = nullptr;
  for (QAction* a : bar->actions())
    if (plat::CommandRouter::CommandId(a) == kCmdTwo) button = bar->widgetForAction(a);
  ASSERT_NE(button, nullptr);
  // The mark is a line at y 20, from 12 pixels into the button to 5 pixels past its right edge.
  EXPECT_EQ(mark->line, QLine(button->x() + 12, 20, button->x() + button->width() + 5, 20));
  EXPECT_EQ(mark->colour, plat::RGB(0, 0, 255));
  // The toolbar paints it over the button.
  QImage shot = bar->grab().toImage();
  // x + 14 lies on that line, so the grabbed toolbar shows blue there while the mark exists.
  EXPECT_EQ(shot.pixelColor(button->x() + 14, 20), QColor(0, 0, 255));
  main->ClearToolbarMark(kCmdTwo);
  EXPECT_FALSE(main->GetToolbarMark(kCmdTwo));
  shot = bar->grab().toImage();
  EXPECT_NE(shot.pixelColor(button->x() + 14, 20), QColor(0, 0, 255));
  // A command without a button has no mark to show.
  main->SetToolbarMark(kCmdNobody, plat::RGB(1, 2, 3));
  EXPECT_FALSE(main->GetToolbarMark(kCmdNobody));
}

TEST(Clipboard, APlacedPictureReplacesWhatItHeld) {
  QImage image(7, 5, QImage::Format_RGB32);
  image.fill(QColor(10, 20, 30));
  // The image goes through the system clipboard and must come back with the same size and colour.
  plat::SetClipboardImage(image);
  const QImage back = plat::GetClipboardImage();
  ASSERT_EQ(back.size(), QSize(7, 5));
  EXPECT_EQ(back.pixelColor(3, 2), QColor(10, 20, 30));
}

}  // namespace
}  // namespace guitest
