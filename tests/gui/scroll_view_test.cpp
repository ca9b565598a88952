/*
 * Checks plat::ScrollView on a live Qt widget. TestScrollView records the scroll codes, draw
 * count, viewport origin, mouse presses and key codes it receives. The fixture sizes each view to
 * 200 by 100 with a 1000 by 50 scroll size. The tests check bar presence and limits, MM_LOENGLISH
 * mapping, how slider actions become scroll codes, where drawing lands after a scroll, inverting
 * feedback drawn outside a paint, and input forwarding. After SetScrollSizes the tests call
 * processEvents so the layout settles before client sizes are read.
 */
#include "platform/scroll_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <utility>
#include <vector>

#include "platform/document.h"

namespace {

using plat::Point;
using plat::RGB;

class TestScrollView : public plat::ScrollView {
public:
  void OnHScroll(int code, int pos) override {
    codes.emplace_back(code, pos);
    // With swallow set, the base handler is skipped and the position stays put; the last part of
    // BarActionsArriveAsScrollCodes relies on this.
    if (!swallow) plat::ScrollView::OnHScroll(code, pos);
  }
  void OnDraw(plat::Dc& dc) override {
    ++draws;
    // The origin is captured during the paint: after ScrollToPosition({295, 0}) it is (-295, 0).
    origin = dc.GetViewportOrg();
    // The red block sits at logical x 300 to 310, so a scroll to 295 puts its left edge at client
    // x 5.
    dc.FillSolidRect(plat::Rect{300, 0, 310, 20}, RGB(255, 0, 0));
  }
  void OnLButtonDown(unsigned flags, Point p) override { downs.emplace_back(flags, p); }
  void OnKeyDown(int vk, int, unsigned) override { keys.push_back(vk); }

  std::vector<std::pair<int, int>> codes;
  std::vector<std::pair<unsigned, Point>> downs;
  std::vector<int> keys;
  // Set only by BarActionsArriveAsScrollCodes to stand for a view that ignores scrolling.
  bool swallow = false;
  int draws = 0;
  Point origin;
};

class ScrollViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    view.resize(200, 100);
    view.show();
    // A width of 1000 in a 200 wide view needs a horizontal bar. A height of 50 still fits after
    // that bar takes its share, so there is no vertical bar.
    view.SetScrollSizes(plat::MM_TEXT, {1000, 50});
    QApplication::processEvents();
  }
  QScrollBar* hbar() { return view.scrollArea()->horizontalScrollBar(); }
  // grab() paints the viewport, and RGB32 lets pixel() be compared with 0xFFRRGGBB values; some
  // callers use it only to force a paint.
  QImage Shot() { return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

  TestScrollView view;
};

TEST_F(ScrollViewTest, BarsComeWithTheTotalSizeAndSetTheLimits) {
  EXPECT_TRUE(view.HasScrollBar(plat::SB_HORZ));
  EXPECT_FALSE(view.HasScrollBar(plat::SB_VERT));
  const plat::Rect client = view.GetClientRect();
  EXPECT_EQ(client.Width(), 200);
  EXPECT_LT(client.Height(), 100);  // the bar takes its share
  // The limit is total minus client width: 1000 - 200 = 800.
  EXPECT_EQ(view.GetScrollLimit(plat::SB_HORZ), 800);
  EXPECT_EQ(view.GetScrollLimit(plat::SB_VERT), 0);

  // Positions outside 0 to the limit are clamped at either end.
  view.ScrollToPosition({5000, 7});
  EXPECT_EQ(view.GetScrollPosition(), (Point{800, 0}));
  view.ScrollToPosition({-3, 0});
  EXPECT_EQ(view.GetScrollPosition(), (Point{0, 0}));

  // Both bars: each narrows the other's client side.
  view.SetScrollSizes(plat::MM_TEXT, {1000, 1000});
  QApplication::processEvents();
  EXPECT_TRUE(view.HasScrollBar(plat::SB_VERT));
  EXPECT_LT(view.GetClientRect().Width(), 200);
  EXPECT_EQ(view.GetScrollLimit(plat::SB_HORZ), 1000 - view.GetClientRect().Width());
  EXPECT_EQ(view.GetScrollLimit(plat::SB_VERT), 1000 - view.GetClientRect().Height());

  // Fits: no bars, full client.
  view.SetScrollSizes(plat::MM_TEXT, {150, 60});
  QApplication::processEvents();
  EXPECT_FALSE(view.HasScrollBar(plat::SB_HORZ));
  EXPECT_EQ(view.GetClientRect(), (plat::Rect{0, 0, 200, 100}));
}

TEST_F(ScrollViewTest, LoEnglishSizesAndPositionsAreHundredthsOfAnInch) {
  const int dpi = view.logicalDpiY();
  view.SetScrollSizes(plat::MM_LOENGLISH, {1000, 1000});
  QApplication::processEvents();
  // 1000 hundredths of an inch are rounded to pixels: at 96 dpi, (96000 + 50) / 100 = 960, then
  // the client height is taken off.
  EXPECT_EQ(view.GetScrollLimit(plat::SB_VERT), (1000 * dpi + 50) / 100 - view.GetClientRect().Height());
  // Down the page is a negative y.
  view.ScrollToPosition({100, -100});
  // y -100 is one inch down, so the vertical bar stands at dpi pixels.
  EXPECT_EQ(view.GetScrollPos(plat::SB_VERT), dpi);
  EXPECT_EQ(view.GetScrollPosition(), (Point{100, -100}));
  Shot();
  // x 100 is one inch, so the viewport origin is minus one inch of pixels on each axis.
  EXPECT_EQ(view.origin, (Point{-view.logicalDpiX(), -dpi}));
}

TEST_F(ScrollViewTest, BarActionsArriveAsScrollCodes) {
  // Page: a tenth of the total (100); line: a tenth of the page (10).
  struct Case {
    int action;
    int code;
    int position;
  };
  // The actions run in sequence from the previous position: 0+10=10, +100=110, -10=100, -100=0,
  // maximum 800, a page down held at 800, then back to 0.
  const Case cases[] = {
      {QAbstractSlider::SliderSingleStepAdd, plat::SB_LINEDOWN, 10},
      {QAbstractSlider::SliderPageStepAdd, plat::SB_PAGEDOWN, 110},
      {QAbstractSlider::SliderSingleStepSub, plat::SB_LINEUP, 100},
      {QAbstractSlider::SliderPageStepSub, plat::SB_PAGEUP, 0},
      {QAbstractSlider::SliderToMaximum, plat::SB_BOTTOM, 800},
      {QAbstractSlider::SliderPageStepAdd, plat::SB_PAGEDOWN, 800},  // held at the limit
      {QAbstractSlider::SliderToMinimum, plat::SB_TOP, 0},
  };
  for (const Case& c : cases) {
    view.codes.clear();
    hbar()->triggerAction(static_cast<QAbstractSlider::SliderAction>(c.action));
    // Each action yields exactly two codes: its own code, then SB_ENDSCROLL.
    ASSERT_EQ(view.codes.size(), 2u) << c.action;
    EXPECT_EQ(view.codes[0].first, c.code);
    EXPECT_EQ(view.codes[1].first, plat::SB_ENDSCROLL);
    EXPECT_EQ(view.GetScrollPosition().x, c.position) << c.action;
    EXPECT_EQ(hbar()->value(), c.position);
  }

  view.codes.clear();
  // Moving the slider reports SB_THUMBTRACK with the new position.
  hbar()->setSliderPosition(300);
  ASSERT_FALSE(view.codes.empty());
  EXPECT_EQ(view.codes[0], (std::pair<int, int>{plat::SB_THUMBTRACK, 300}));
  EXPECT_EQ(view.GetScrollPosition().x, 300);

  // A view that does not scroll keeps its bar where it was.
  view.swallow = true;
  hbar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(view.codes.back().first, plat::SB_ENDSCROLL);
  EXPECT_EQ(hbar()->value(), 300);
  EXPECT_EQ(view.GetScrollPosition().x, 300);
}

TEST_F(ScrollViewTest, DrawsAtTheScrollOriginAndKeepsFeedbackOnTheSurface) {
  view.ScrollToPosition({295, 0});
  QImage shot = Shot();
  EXPECT_EQ(view.origin, (Point{-295, 0}));
  EXPECT_EQ(shot.pixel(5, 5), 0xFFFF0000);  // logical 300 is client 5
  EXPECT_EQ(shot.pixel(15, 5), 0xFFFFFFFF);
  EXPECT_EQ(shot.pixel(4, 5), 0xFFFFFFFF);

  // Feedback drawn outside a paint shows without a redraw and undoes itself.
  const int draws = view.draws;
  // Draws a hollow rectangle with R2_NOT through a window Dc outside any paint, so a second call
  // inverts the same pixels back.
  auto band = [&] {
    std::unique_ptr<plat::Dc> dc = view.GetWindowDc();
    dc->SetROP2(plat::R2_NOT);
    dc->SelectBrush(plat::Brush::Null());
    dc->Rectangle(300, 2, 340, 30);  // logical, like the view's drawing
  };
  band();
  QImage with = Shot();
  // (5, 2) lies on the rectangle's top edge over the red block, so 0xFF0000 inverts to 0x00FFFF.
  EXPECT_EQ(with.pixel(5, 2), 0xFF00FFFF);   // red inverted
  EXPECT_EQ(with.pixel(20, 2), 0xFF000000);  // white inverted
  band();
  EXPECT_EQ(Shot(), shot);
  // The unchanged count shows that neither the feedback nor the grabs since the first shot ran
  // OnDraw.
  EXPECT_EQ(view.draws, draws);

  // Only an Invalidate makes the next grab repaint, and it does so once.
  view.Invalidate();
  Shot();
  EXPECT_EQ(view.draws, draws + 1);
}

TEST_F(ScrollViewTest, IsADocumentViewAndGetsMouseAndKeys) {
  plat::Document doc;
  // AddView is paired with RemoveView at the end of the test.
  doc.AddView(&view);
  EXPECT_EQ(view.GetDocument(), &doc);

  QMouseEvent press(QEvent::MouseButtonPress, QPointF(12, 7), QPointF(12, 7), Qt::LeftButton, Qt::LeftButton,
                    Qt::ShiftModifier);
  // The press goes to the viewport. Shift plus the left button becomes MK_LBUTTON | MK_SHIFT, and
  // the point passes through unchanged at scroll 0.
  QApplication::sendEvent(view.viewport(), &press);
  ASSERT_EQ(view.downs.size(), 1u);
  EXPECT_EQ(view.downs[0].first, plat::MK_LBUTTON | plat::MK_SHIFT);
  EXPECT_EQ(view.downs[0].second, (Point{12, 7}));

  QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
  // Keys are sent to the scroll area, not the viewport; Qt's Left and A arrive as VK_LEFT and 'A'.
  QApplication::sendEvent(view.scrollArea(), &left);
  QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
  QApplication::sendEvent(view.scrollArea(), &a);
  EXPECT_EQ(view.keys, (std::vector<int>{plat::VK_LEFT, 'A'}));
  EXPECT_EQ(view.GetScrollPosition().x, 0);  // keys do not scroll by themselves

  EXPECT_FALSE(view.HasCapture());
  view.SetCapture();
  EXPECT_TRUE(view.HasCapture());
  view.ReleaseCapture();
  EXPECT_FALSE(view.HasCapture());
  doc.RemoveView(&view);
}

}  // namespace
