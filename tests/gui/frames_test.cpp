// Main frame and child frames: the menu swap, templates and the initial
// update, placement, the close rules, dropped files, size hooks, the title
// and the status bar.

#include <QAction>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPixmap>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

#include "gui/gui_fixture.h"
#include "platform/command_router.h"
#include "platform/msgbox.h"
#include "platform/window_title.h"
#include "support/scripted_boxes.h"

namespace guitest {
namespace {

// Collects the top-level menu titles in menu-bar order, so a test can check what the bar actually
// shows and not only which menu id is loaded.
std::vector<std::string> MenuBarTitles(plat::MainFrame* f) {
  std::vector<std::string> out;
  for (QAction* a : f->menuBar()->actions()) out.push_back(a->text().toStdString());
  return out;
}

using Frames = GuiTest;

// A new main window takes the middle three quarters of the screen's work
// area, so the windows tiled inside it get the room they are laid out for.
TEST_F(Frames, TheMainWindowTakesTheMiddleThreeQuartersOfTheScreen) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  auto* fresh = new TestMain();
  fresh->LoadFrame({&FrameMenu(), &Accelerators(), &Prompts()});
  // Integer division gives the middle three quarters. For example, a 1920x1040 work area at (0,0)
  // gives x=240, y=130, width 1440 and height 780.
  EXPECT_EQ(fresh->geometry(), QRect(area.x() + area.width() / 8, area.y() + area.height() / 8, area.width() * 3 / 4,
                                     area.height() * 3 / 4));
  delete fresh;
}

// 128 is FrameMenu's id and 249 is ChildMenu's id, both set in the fixture. The menu swaps when
// the first child opens and swaps back only after the last child has closed.
TEST_F(Frames, TheFrameMenuShowsWithoutChildrenAndTheTemplateMenuWhileOneExists) {
  EXPECT_EQ(main->CurrentMenuId(), 128);
  EXPECT_EQ(MenuBarTitles(main), std::vector<std::string>{"&File"});

  TestChild* first = OpenChild(&doc);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(main->CurrentMenuId(), 249);
  EXPECT_EQ(MenuBarTitles(main), (std::vector<std::string>{"&File", "&Edit"}));
  TestChild* second = OpenChild(&doc);
  ASSERT_NE(second, nullptr);

  ASSERT_TRUE(first->Close());
  EXPECT_EQ(main->CurrentMenuId(), 249);  // one child is left
  ASSERT_TRUE(second->Close());
  EXPECT_EQ(main->CurrentMenuId(), 128);
  EXPECT_EQ(MenuBarTitles(main), std::vector<std::string>{"&File"});
  // After deferred deletes and idle processing, the frame menu is still in place, so destroying
  // the closed frames later does not swap the menu again.
  FlushDeletes();
  app->RunIdle();
  EXPECT_EQ(main->CurrentMenuId(), 128);
  EXPECT_TRUE(main->ChildFrames().empty());
}

// CreateNewFrame builds the frame and its view and attaches the view to the document, but leaves
// the frame hidden. InitialUpdateFrame with true then updates the view once, shows and activates
// the frame, and titles it with the file name taken from the document's path.
TEST_F(Frames, InitialUpdateRunsTheViewsUpdateShowsActivatesAndTitlesTheFrame) {
  doc.SetPathName("/data/traces/a.sor");
  TestChild* frame = static_cast<TestChild*>(tmpl->CreateNewFrame(&doc));
  ASSERT_NE(frame, nullptr);
  auto* view = static_cast<TestView*>(frame->GetActiveView());
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(frame->isVisible());  // hidden until the initial update
  EXPECT_EQ(doc.views(), std::vector<plat::View*>{view});
  EXPECT_EQ(view->GetParentFrame(), frame);

  tmpl->InitialUpdateFrame(frame, &doc, true);
  EXPECT_EQ(view->initialUpdates, 1);
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(main->MDIGetActive(), frame);
  EXPECT_EQ(main->GetActiveView(), view);
  EXPECT_EQ(main->GetActiveDocument(), &doc);
  EXPECT_EQ(frame->GetWindowText(), "a.sor");

  // Not visible: no initial update of the view.
  TestChild* quiet = static_cast<TestChild*>(tmpl->CreateNewFrame(&doc));
  // With false the view gets no initial update and the active child stays the earlier frame.
  tmpl->InitialUpdateFrame(quiet, &doc, false);
  EXPECT_EQ(static_cast<TestView*>(quiet->GetActiveView())->initialUpdates, 0);
  EXPECT_EQ(main->MDIGetActive(), frame);

  // The view paints through OnDraw.
  frame->PlaceFrame(QRect(0, 0, 300, 200));
  // grab renders the view off screen, which forces a paint that has to reach OnDraw.
  view->grab();
  EXPECT_GE(view->draws, 1);
}

// Returning -1 from OnCreate makes frame creation fail.
class FailingChild : public TestChild {
public:
  int OnCreate() override { return -1; }
};

// A failed creation leaves no view attached to the document, no child frame, and no menu swap.
TEST_F(Frames, AFrameWhoseCreationFailsIsGoneWithItsView) {
  plat::DocTemplate failing(&ChildMenu(), [] { return new FailingChild(); }, [] { return new TestView(); });
  EXPECT_EQ(failing.CreateNewFrame(&doc), nullptr);
  EXPECT_TRUE(doc.views().empty());
  EXPECT_TRUE(main->ChildFrames().empty());
  EXPECT_EQ(main->CurrentMenuId(), 128);

  app->SetMainFrame(nullptr);  // no main frame: nothing to create in
  EXPECT_EQ(tmpl->CreateNewFrame(&doc), nullptr);
  app->SetMainFrame(main);
}

TEST_F(Frames, PlacementRestoresAMaximisedOrMinimisedFrameAndUsesMdiClientCoordinates) {
  TestChild* frame = OpenChild(&doc);
  // The member pointers run the same checks once for a maximised frame and once for a minimised
  // one. PlaceFrame has to return the frame to the normal state and apply the exact rectangle.
  for (auto show : {&QWidget::showMaximized, &QWidget::showMinimized}) {
    (frame->*show)();
    frame->PlaceFrame(QRect(768, 230, 256, 170));
    EXPECT_FALSE(frame->isMaximized() || frame->isMinimized());
    EXPECT_EQ(frame->geometry(), QRect(768, 230, 256, 170));
    // The child is parented to the MDI area's viewport, so the rectangle is measured in MDI client
    // coordinates.
    EXPECT_EQ(frame->parentWidget(), main->mdiArea()->viewport());
  }
  // The layout base is the main window less its menu bar.
  main->resize(400, 300);
  main->CenterWindow();
  QPoint off = main->frameGeometry().center() - main->screen()->availableGeometry().center();
  // Each axis can be off by one pixel, so the sum of both offsets can be at most 2.
  EXPECT_LE(off.manhattanLength(), 2);  // QRect::center rounds down

  QRect client = main->ClientRect();
  EXPECT_EQ(client.topLeft(), QPoint(0, 0));
  EXPECT_EQ(client.width(), main->width());
  EXPECT_EQ(client.height(), main->height() - main->menuBar()->height());
  // A non-zero menu bar height makes sure the height check above really subtracts something.
  EXPECT_GT(main->menuBar()->height(), 0);
}

// SetNoUserClose removes the close-button and system-menu hints and greys the Ctrl+F4 item.
// QWidget::close, which is the person's path, is refused without counting a request, while Close,
// which is the program's path, still succeeds.
TEST_F(Frames, AFrameThePersonCannotCloseStillClosesForTheProgram) {
  TestChild* frame = OpenChild(&doc);
  frame->SetNoUserClose(true);
  EXPECT_TRUE(frame->isVisible());
  EXPECT_FALSE(frame->windowFlags() & Qt::WindowCloseButtonHint);
  // Without a system menu the title bar shows no close button at all.
  EXPECT_FALSE(frame->windowFlags() & Qt::WindowSystemMenuHint);
  bool closeItemGreyed = false;
  // The close item is found by its Ctrl+F4 shortcut, not by its text.
  for (QAction* a : frame->systemMenu()->actions())
    if (a->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_F4)) closeItemGreyed = !a->isEnabled();
  EXPECT_TRUE(closeItemGreyed);

  EXPECT_FALSE(frame->close());  // the person's close, Ctrl+F4 included
  EXPECT_EQ(frame->closeRequests, 0);
  EXPECT_EQ(main->ChildFrames().size(), 1u);

  EXPECT_TRUE(frame->Close());
  EXPECT_EQ(frame->closeRequests, 1);
  EXPECT_TRUE(main->ChildFrames().empty());
  // The view left the document with the frame, at once.
  EXPECT_TRUE(doc.views().empty());
  // The document is closed exactly once, when its last view leaves.
  EXPECT_EQ(doc.closes, 1);
  // Destroys the closed frame through its pending deferred delete before the fixture tears down.
  FlushDeletes();
}

TEST_F(Frames, ClosingAFrameAsksToSaveAModifiedDocumentAndCancelKeepsIt) {
  TestChild* frame = OpenChild(&doc);
  doc.SetPathName("/data/a.sor");
  doc.SetModifiedFlag(true);
  ScriptedMessageBoxes boxes;
  // Answers are used in order. Cancel makes the first Close fail and keeps the frame; No lets the
  // second Close go ahead without saving. Both prompts use the file name from the path.
  boxes.Answer(plat::IDCANCEL).Answer(plat::IDNO);
  EXPECT_FALSE(frame->Close());
  EXPECT_EQ(main->ChildFrames().size(), 1u);
  EXPECT_TRUE(frame->Close());
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"Save changes to a.sor?", "Save changes to a.sor?"}));
  FlushDeletes();
}

// Two frames show the same modified document, yet each attempt to close the main frame prompts
// only once. Cancel refuses the close; No lets it finish. Once deferred deletes have run, the main
// frame is destroyed and the application no longer points at it.
TEST_F(Frames, ClosingTheMainFrameAsksEachDocumentOnceAndCanBeRefused) {
  OpenChild(&doc);
  OpenChild(&doc);
  doc.SetPathName("/data/a.sor");
  doc.SetModifiedFlag(true);
  QPointer<plat::MainFrame> alive(main);
  {
    ScriptedMessageBoxes boxes;
    boxes.Answer(plat::IDCANCEL);
    EXPECT_FALSE(main->close());
    EXPECT_EQ(boxes.seen().size(), 1u);
  }
  ScriptedMessageBoxes boxes;
  boxes.Answer(plat::IDNO);
  EXPECT_TRUE(main->close());
  EXPECT_EQ(boxes.seen().size(), 1u);
  EXPECT_TRUE(doc.views().empty());
  FlushDeletes();
  EXPECT_TRUE(alive.isNull());
  EXPECT_EQ(app->GetMainFrame(), nullptr);
}

// Drags mime over target and drops it there, as the window system does.
void DragAndDrop(QWidget* target, QMimeData* mime) {
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
}

// Only local file URLs reach the hook, so the http URL is skipped. The order and the case of each
// path are kept, as "/data/b.SOR" shows. SetAcceptFiles turns on drops for both the view and the
// frame, so a drop on either one is delivered.
TEST_F(Frames, FilesDroppedOnTheViewOrTheFrameReachTheHookInOrder) {
  TestChild* frame = OpenChild(&doc);
  QWidget* view = frame->widget();
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile("/data/a.sor"), QUrl("http://example.org/x"), QUrl::fromLocalFile("/data/b.SOR")});

  DragAndDrop(view, &mime);
  EXPECT_TRUE(frame->dropped.empty());  // not accepting files yet

  frame->SetAcceptFiles(true);
  EXPECT_TRUE(view->acceptDrops());
  EXPECT_TRUE(frame->acceptDrops());
  DragAndDrop(view, &mime);
  EXPECT_EQ(frame->dropped, (std::vector<std::string>{"/data/a.sor", "/data/b.SOR"}));

  frame->dropped.clear();
  DragAndDrop(frame, &mime);
  EXPECT_EQ(frame->dropped.size(), 2u);
}

// A plain ChildFrame, which does not override the hook, passes each dropped path to the
// application's open in the order dropped. TestApp records these paths in opened.
TEST_F(Frames, TheDefaultDropOpensEachFileThroughTheApplication) {
  plat::DocTemplate plain(&ChildMenu(), [] { return new plat::ChildFrame(); }, [] { return new TestView(); });
  plat::ChildFrame* frame = plain.CreateNewFrame(&doc);
  plain.InitialUpdateFrame(frame, &doc);
  frame->SetAcceptFiles(true);
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile("/data/a.sor"), QUrl::fromLocalFile("/data/b.sor")});
  DragAndDrop(frame->widget(), &mime);
  EXPECT_EQ(app->opened, (std::vector<std::string>{"/data/a.sor", "/data/b.sor"}));
}

// The main frame's hook records the type with cx and cy, while the child's hook records only the
// type. A resize reports Restored, minimising reports Minimized and showNormal reports Restored
// again; for the child, PlaceFrame reports Restored and maximising reports Maximized.
TEST_F(Frames, SizeHooksReportTheSizeTypeOfMainAndChildFrames) {
  main->sizes.clear();
  main->resize(900, 600);
  ASSERT_FALSE(main->sizes.empty());
  EXPECT_EQ(main->sizes.back().type, plat::SizeType::Restored);
  EXPECT_EQ(main->sizes.back().cx, 900);
  EXPECT_EQ(main->sizes.back().cy, 600);
  main->showMinimized();
  EXPECT_EQ(main->sizes.back().type, plat::SizeType::Minimized);
  main->showNormal();
  EXPECT_EQ(main->sizes.back().type, plat::SizeType::Restored);

  TestChild* frame = OpenChild(&doc);
  frame->sizes.clear();
  frame->PlaceFrame(QRect(0, 0, 300, 200));
  ASSERT_FALSE(frame->sizes.empty());
  EXPECT_EQ(frame->sizes.back(), plat::SizeType::Restored);
  frame->showMaximized();
  EXPECT_EQ(frame->sizes.back(), plat::SizeType::Maximized);
}

TEST_F(Frames, TheMainFrameTakesTheProgramsTitleAndShowsPromptsAndTheIdleText) {
  plat::SetMainWindowTitle("Lumavane - [/data/a.sor]");
  EXPECT_EQ(main->windowTitle().toStdString(), "Lumavane - [/data/a.sor]");

  // An empty message brings back the idle text "Ready".
  EXPECT_EQ(main->MessageText(), "Ready");
  main->SetMessageText("Opening");
  EXPECT_EQ(main->MessageText(), "Opening");
  main->SetMessageText("");
  EXPECT_EQ(main->MessageText(), "Ready");

  QList<QAction*> open;
  // CommandActions can return more than the menu item, so only the action whose parent is a menu
  // is checked.
  for (QAction* a : main->CommandActions(kCmdOpen))
    if (qobject_cast<QMenu*>(a->parent())) open.push_back(a);
  ASSERT_FALSE(open.isEmpty());
  // The fixture's prompt "Open a trace file\nOpen" is split at the newline into the status tip and
  // the tooltip. The menu text keeps the shortcut after the tab.
  EXPECT_EQ(open[0]->statusTip().toStdString(), "Open a trace file");
  EXPECT_EQ(open[0]->toolTip().toStdString(), "Open");
  EXPECT_EQ(open[0]->text().toStdString(), "&Open...\tCtrl+O");

  // The View menu's switches hide and show the bars and check themselves.
  main->LoadToolBar({130, 20, 18, {{kCmdOpen, 0}}}, QPixmap());
  for (int id : {plat::kIdViewToolbar, plat::kIdViewStatusBar}) {
    EXPECT_EQ(plat::CommandRouter::Query(id).checked(), 1) << id;
    EXPECT_TRUE(plat::CommandRouter::Execute(id));
    EXPECT_EQ(plat::CommandRouter::Query(id).checked(), 0) << id;
  }
  EXPECT_TRUE(main->toolBar()->isHidden());
  EXPECT_TRUE(main->statusBar()->isHidden());
}

}  // namespace
}  // namespace guitest
