// The tabbed view: its tabs, the page view, the layout and the message to
// the active frame.

#include <gtest/gtest.h>

#include <QMdiArea>
#include <QResizeEvent>

#include "platform/app.h"
#include "platform/frames.h"
#include "platform/runtime_class.h"
#include "shell/tab_ctrl_view.h"
#include "uitext/ui_text.h"
#include "support/qt_application.h"

namespace {

// Records the wParam of every WM_TAB_SELECT that reaches this child frame and accepts the event,
// so it goes no further; every other event takes the ChildFrame path.
class RecordingChild : public plat::ChildFrame {
public:
  std::vector<intptr_t> tabs;

protected:
  bool event(QEvent* e) override {
    // The window message number is cast to a QEvent::Type, so the message arrives as a Qt event
    // whose wParam is read through plat::WindowMessageEvent.
    if (e->type() == static_cast<QEvent::Type>(WM_TAB_SELECT)) {
      tabs.push_back(static_cast<plat::WindowMessageEvent*>(e)->wParam);
      return true;
    }
    return plat::ChildFrame::event(e);
  }
};

// Each test starts from a shown 800×600 main frame, one child that the MDI area has activated, a
// host widget inside that child, and the view created in the host with style 0 and id 77. Language
// 0 is selected first, so the tab texts are the ones the tests compare.
class TabViewTest : public ::testing::Test {
protected:
  TabViewTest() {
    InitLanguageStrings();
    SelectLanguage(0);
    main = new plat::MainFrame;
    app.SetMainFrame(main);
    child = new RecordingChild;
    main->mdiArea()->addSubWindow(child);
    main->resize(800, 600);
    main->show();
    child->show();
    // Activation comes after both windows are shown, so MDIGetActive returns the child, as the
    // first test asserts.
    main->MDIActivate(child);
    host = new QWidget(child);
    child->setWidget(host);
    view = new CTabCtrlView;
    EXPECT_TRUE(view->Create(host, 0, 77));
  }
  plat::App app;
  plat::MainFrame* main = nullptr;
  RecordingChild* child = nullptr;
  QWidget* host = nullptr;
  CTabCtrlView* view = nullptr;
};

TEST_F(TabViewTest, TabsAndTheUsersChoiceReachTheActiveFrame) {
  ASSERT_EQ(main->MDIGetActive(), child);
  EXPECT_EQ(view->id(), 77);
  ASSERT_EQ(view->m_tabCtrl.count(), 2);
  EXPECT_EQ(view->m_tabCtrl.tabText(0).toStdString(), "Event Table");
  EXPECT_EQ(view->m_tabCtrl.tabText(1).toStdString(), "RemoteControl");
  EXPECT_EQ(view->m_tabCtrl.m_pOwnerView, view);

  // setCurrentIndex emits the bar's change signal, and the view passes the index plus one to the
  // active frame: index 1 sends wParam 2, and index 0 then sends 1.
  view->m_tabCtrl.setCurrentIndex(1);  // as a person's click does
  EXPECT_EQ(child->tabs, std::vector<intptr_t>{2});
  view->m_tabCtrl.setCurrentIndex(0);
  EXPECT_EQ(child->tabs, (std::vector<intptr_t>{2, 1}));
  // SetActivePage moves the bar's selection but sends no message.
  view->SetActivePage(1);
  EXPECT_EQ(view->m_tabCtrl.currentIndex(), 1);
  EXPECT_EQ(child->tabs.size(), 2u) << "SetActivePage tells nobody";
  // Selecting a third tab, at index 2, sends nothing. NotifyPageSelected(2) returns 0 for it,
  // while index 0 returns 1 and adds a third entry, wParam 1.
  view->m_tabCtrl.addTab("third");
  view->m_tabCtrl.setCurrentIndex(2);
  EXPECT_EQ(child->tabs.size(), 2u);
  EXPECT_EQ(view->NotifyPageSelected(2), 0);
  EXPECT_EQ(view->NotifyPageSelected(0), 1);
  EXPECT_EQ(child->tabs.size(), 3u);
}

// The same recorder as RecordingChild, here on a main frame, so the message can be caught when the
// main window is the target.
class RecordingMain : public plat::MainFrame {
public:
  std::vector<intptr_t> tabs;

protected:
  bool event(QEvent* e) override {
    if (e->type() == static_cast<QEvent::Type>(WM_TAB_SELECT)) {
      tabs.push_back(static_cast<plat::WindowMessageEvent*>(e)->wParam);
      return true;
    }
    return plat::MainFrame::event(e);
  }
};

// Without an active child the main window is its own active frame; with
// no main window nothing is sent.
TEST_F(TabViewTest, WithoutAnActiveChildTheMainWindowIsTheActiveFrame) {
  // bare has no MDI child, so once it is the app's main frame it receives the message itself:
  // index 1 becomes wParam 2. With no main frame the call still returns 1, but nothing records it.
  // The fixture's main frame is set back at the end.
  RecordingMain bare;
  app.SetMainFrame(&bare);
  EXPECT_EQ(view->NotifyPageSelected(1), 1);
  EXPECT_EQ(bare.tabs, std::vector<intptr_t>{2});
  EXPECT_TRUE(child->tabs.empty());
  app.SetMainFrame(nullptr);
  EXPECT_EQ(view->NotifyPageSelected(0), 1);
  EXPECT_EQ(bare.tabs.size(), 1u);
  EXPECT_TRUE(child->tabs.empty());
  app.SetMainFrame(main);
}

// A view made with style 0 stays hidden. kStyleVisible shows the view, and its tab bar is shown in
// either case.
TEST_F(TabViewTest, CreateShowsTheWindowOnlyWithTheVisibleStyle) {
  EXPECT_TRUE(view->isHidden()) << "made with style 0";
  CTabCtrlView shown;
  ASSERT_TRUE(shown.Create(host, CTabCtrlView::kStyleVisible, 5));
  EXPECT_FALSE(shown.isHidden());
  EXPECT_FALSE(shown.m_tabCtrl.isHidden()) << "the tab bar is always made visible";
  shown.setParent(nullptr);
}

TEST_F(TabViewTest, PageViewLayoutAndFailedCreations) {
  // The view's runtime class, whose base is CView, is one that CreatePageView accepts. The page
  // becomes a child of the view at (0, 0) with the asked size.
  const plat::RuntimeClass* rc = plat::FindRuntimeClass("CTabCtrlView");
  ASSERT_NE(rc, nullptr);
  EXPECT_EQ(rc->baseName, "CView");
  QWidget* page = view->CreatePageView(rc, 50, 40);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(view->GetPageView(), page);
  EXPECT_EQ(page->parentWidget(), view);
  EXPECT_EQ(page->geometry(), QRect(0, 0, 50, 40));

  // On a 400×300 resize the page takes AdjustRect of the whole client area. That rectangle starts
  // below the tab bar (top > 0), and the bar spans the full 400 width.
  view->resize(400, 300);
  QResizeEvent grow(QSize(400, 300), QSize(0, 0));
  QCoreApplication::sendEvent(view, &grow);
  const QRect display = view->m_tabCtrl.AdjustRect(QRect(0, 0, 400, 300));
  EXPECT_EQ(page->geometry(), display);
  EXPECT_GT(display.top(), 0);
  EXPECT_EQ(view->m_tabCtrl.geometry().width(), 400);

  // A resize to width 0 leaves the page where the previous layout put it.
  QResizeEvent none(QSize(0, 300), QSize(400, 300));
  QCoreApplication::sendEvent(view, &none);
  EXPECT_EQ(page->geometry(), display) << "a size of 0 leaves the layout";

  // A class that CreatePageView refuses, and a null class, both return null and keep the existing
  // page.
  EXPECT_EQ(view->CreatePageView(plat::FindRuntimeClass("CHeaderCtrlExt"), 10, 10), nullptr);
  EXPECT_EQ(view->CreatePageView(nullptr, 10, 10), nullptr);
  EXPECT_EQ(view->GetPageView(), page);

  // Create with no parent window fails.
  CTabCtrlView orphan;
  EXPECT_FALSE(orphan.Create(nullptr, 0, 1));
}

}  // namespace
