// The trace graph driven as a person drives it: the real main window, a
// trace opened through File Open, and real key and mouse events (QTest)
// for the zoom keys, the scroll bars, a marker drag, the arrow keys, the
// marker switch and the right-click menu.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWindow>

#include "document/app_globals.h"
#include "graphview/otdr_display_view.h"
#include "platform/command_router.h"
#include "platform/numeric.h"
#include "resources/command_ids.h"
#include "shell/app_fixture.h"
#include "shell/child_frame.h"
#include "shell/main_frame.h"

namespace {

using shelltest::AppTest;

class NavigationGui : public AppTest {
protected:
  void SetUp() override {
    ASSERT_TRUE(Start());
    sorfix::FxdParams fx;
    fx.pointsPerPulse = {4000};
    sorfix::Builder b;
    b.Gen().Sup().Fxd(fx).Data(sorfix::Ramp(4000)).Key().User();
    dialogs.Choose(WriteSor("walk.sor", b));
    app->OnFileOpen();
    view = g_pDisplayView;
    ASSERT_NE(view, nullptr);
    main = app->GetMainFrame();
    // The trace window's first place: top left, three quarters wide, two
    // thirds high.
    const QSize client = main->ClientRect().size();
    EXPECT_EQ(app->m_pTraceFrame->geometry(),
              QRect(0, 0, (client.width() - 3) * 3 / 4, (client.height() - 45) * 2 / 3));
    main->resize(1030, 700);
    QApplication::setActiveWindow(main);
    view->scrollArea()->setFocus();
    Settle();
  }
  void TearDown() override { plat::SetPopupMenuHandler(std::move(oldPopup_)); }

  // Events, paints and the idle pass, as the event loop runs them.
  void Settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    main->UpdateCommandUI();
  }
  QWidget* Surface() const { return view->viewport(); }
  int MarkerX(int sample) const { return plat::TruncToInt32(sample * view->m_dPixPerSample - view->m_dScrollX); }
  void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, mods);
    Settle();
  }
  std::string Title() const { return app->m_pTraceFrame->GetWindowText(); }
  QRect Slider(QScrollBar* bar) const {
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.orientation = bar->orientation();
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    opt.subControls = QStyle::SC_All;
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar);
  }
  void ScriptPopup(int answer) {
    oldPopup_ = plat::SetPopupMenuHandler([this, answer](const plat::PopupMenuRequest& r) {
      popups.push_back(r);
      return answer;
    });
  }
  bool PopupEnabled(int id) const {
    for (const auto& i : popups.back().items)
      if (i.id == id) return i.enabled;
    return false;
  }

  COtdrDisplayView* view = nullptr;
  plat::MainFrame* main = nullptr;
  std::vector<plat::PopupMenuRequest> popups;

private:
  plat::PopupMenuHandler oldPopup_;
};

TEST_F(NavigationGui, ZoomKeysScrollBarsMarkersAndTheContextMenu) {
  // The zoom keys go through the accelerators; the title follows the scale.
  const std::string fullTitle = Title();
  ASSERT_NE(fullTitle.find("km/Div"), std::string::npos);
  const plat::Size full = view->GetGraphSize();
  Key(Qt::Key_A);
  EXPECT_GT(view->GetGraphSize().cx, full.cx);
  EXPECT_NE(Title(), fullTitle);
  Key(Qt::Key_D);
  EXPECT_GT(view->GetGraphSize().cy, full.cy);
  const plat::Size zoomed = view->GetGraphSize();
  Key(Qt::Key_F);
  EXPECT_LT(view->GetGraphSize().cy, zoomed.cy);
  Key(Qt::Key_S);
  EXPECT_LT(view->GetGraphSize().cx, zoomed.cx);
  Key(Qt::Key_G);
  EXPECT_EQ(view->GetGraphSize(), full);
  EXPECT_EQ(Title(), fullTitle);

  // The scroll bars: an arrow click and a thumb drag.
  Key(Qt::Key_A);
  Key(Qt::Key_A);
  QScrollBar* h = view->scrollArea()->horizontalScrollBar();
  ASSERT_TRUE(h->isVisible());
  const int x0 = view->GetScrollPos(plat::SB_HORZ);
  QTest::mouseClick(h, Qt::LeftButton, Qt::NoModifier, QPoint(h->width() - 4, h->height() / 2));
  Settle();
  EXPECT_GT(view->GetScrollPos(plat::SB_HORZ), x0);
  const int x1 = view->GetScrollPos(plat::SB_HORZ);
  const QRect thumb = Slider(h);
  QTest::mousePress(h, Qt::LeftButton, Qt::NoModifier, thumb.center());
  QTest::mouseMove(h, thumb.center() + QPoint(60, 0));
  QTest::mouseRelease(h, Qt::LeftButton, Qt::NoModifier, thumb.center() + QPoint(60, 0));
  Settle();
  EXPECT_GT(view->GetScrollPos(plat::SB_HORZ), x1);
  EXPECT_EQ(view->m_dScrollX, view->GetScrollPos(plat::SB_HORZ)) << "the graph was drawn at the new position";
  Key(Qt::Key_G);

  // Marker A dragged by its line: it follows, and Save comes on.
  COtdrDoc& d = doc();
  d.m_nActiveMarker = 0;
  g_bMarkerEdited = 0;
  d.SetModifiedFlag(false);
  Settle();
  EXPECT_FALSE(plat::CommandRouter::Query(ID_FILE_SAVE).enabled());
  const int a0 = d.m_nMarkerA;
  const QPoint from(MarkerX(a0), Surface()->height() / 2);
  QTest::mousePress(Surface(), Qt::LeftButton, Qt::NoModifier, from);
  QTest::mouseMove(Surface(), from + QPoint(80, 0));
  QTest::mouseRelease(Surface(), Qt::LeftButton, Qt::NoModifier, from + QPoint(80, 0));
  Settle();
  EXPECT_GT(d.m_nMarkerA, a0);
  EXPECT_EQ(g_bMarkerEdited, 1);
  EXPECT_TRUE(plat::CommandRouter::Query(ID_FILE_SAVE).enabled());

  // Left and Right: one pixel's worth of samples, at least one.
  const double step = std::max(1.0, 1.0 / view->m_dPixPerSample);
  ASSERT_GT(step, 1.0) << "the whole trace is wider than the window";
  const int a1 = d.m_nMarkerA;
  Key(Qt::Key_Right);
  const int a2 = plat::TruncToInt32(a1 + step);
  EXPECT_EQ(d.m_nMarkerA, a2);
  Key(Qt::Key_Left);
  EXPECT_EQ(d.m_nMarkerA, plat::TruncToInt32(a2 - step));
  // Shift+F switches the active marker (plain F is Zoom Out Vertically).
  Key(Qt::Key_F, Qt::ShiftModifier);
  EXPECT_EQ(d.m_nActiveMarker, 1);

  // A band dragged right and down zooms in; the right-click menu then
  // offers Zoom out, and choosing it zooms out.
  QTest::mousePress(Surface(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 30));
  QTest::mouseMove(Surface(), QPoint(150, 90));
  QTest::mouseMove(Surface(), QPoint(250, 130));
  QTest::mouseRelease(Surface(), Qt::LeftButton, Qt::NoModifier, QPoint(250, 130));
  Settle();
  EXPECT_EQ(view->m_zoomHistory.size(), 4u);
  EXPECT_GT(view->GetGraphSize().cx, full.cx);
  ScriptPopup(ID_VIEW_ZOOM_OUT);
  // Through the window system, which turns the right button into the
  // context-menu request.
  QTest::mouseClick(main->windowHandle(), Qt::RightButton, Qt::NoModifier, Surface()->mapTo(main, QPoint(300, 100)));
  Settle();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].items[0].text, "Trace");
  EXPECT_TRUE(PopupEnabled(ID_VIEW_ZOOM_OUT));
  EXPECT_TRUE(view->m_zoomHistory.empty());
  EXPECT_EQ(view->GetGraphSize(), full);
}

}  // namespace
