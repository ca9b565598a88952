/*
 * Tests the main frame and the child frames made by the shell window fixture, whose members main,
 * app and clock the tests use. The main frame is checked at creation: its titles, menu, icon,
 * status bar, toolbar, the splash wait on the fixture's clock, and the lines it accepts through
 * OnCopyData. A second fixture then shows one document in five child frames. It checks their
 * titles, that a person cannot close any of them, and that the program's close nulls a registered
 * pointer. It also checks which active frame leaves handlerless commands enabled, and that files
 * dropped on the trace view are opened.
 */
#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

#include <optional>

#include "document/otdr_doc.h"
#include "platform/command_router.h"
#include "platform/window_title.h"
#include "resources/command_ids.h"
#include "resources/toolbars.h"
#include "shell/child_frame.h"
#include "shell/info_frames.h"
#include "shell/main_frame.h"
#include "shell/shell_env.h"

namespace {

using shelltest::FiveFrames;

// Adds nothing to the shared window fixture, so each test makes its own main frame and can set
// state, such as the stored title, before creation.
class MainFrameTest : public shelltest::ShellWindowTest {};

TEST_F(MainFrameTest, CreationGivesTitleBarsMarkAndTheFrameMenu) {
  // A stale title is stored first, so the checks below show that creation replaces it rather than
  // keeping it.
  plat::SetMainWindowTitle("Lumavane - [/data/old.sor]");  // left by an earlier window
  MakeMainFrame();
  // The widget title and the platform-level title must agree, both ending in a space with nothing
  // after it while no document is open.
  EXPECT_EQ(main->windowTitle().toStdString(), "Lumavane ");
  EXPECT_EQ(plat::MainWindowTitle(), "Lumavane ");
  EXPECT_EQ(main->CurrentMenuId(), 128);
  EXPECT_TRUE(main->property("Dravolintech Quintaro").toInt() == 1);
  EXPECT_FALSE(main->windowIcon().isNull());  // our own icon 128, not the toolkit's
  ASSERT_NE(main->statusBar(), nullptr);
  EXPECT_TRUE(main->statusBar()->isVisible());

  // The toolbar holds toolbar 130's buttons in order, separators included.
  ASSERT_NE(main->toolBar(), nullptr);
  // The resource list is the reference: an id of 0 marks a separator, and every other entry must
  // map back to its command id through the router.
  const auto& buttons = res::MainToolbar().buttons;
  const QList<QAction*> actions = main->toolBar()->actions();
  // The counts must match exactly, so an extra or missing action stops the test here, before the
  // loop indexes past the shorter list.
  ASSERT_EQ(actions.size(), static_cast<qsizetype>(buttons.size()));
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i].id == 0)
      EXPECT_TRUE(actions[i]->isSeparator()) << i;
    else
      EXPECT_EQ(plat::CommandRouter::CommandId(actions[i]), buttons[i].id) << i;
  }
}

TEST_F(MainFrameTest, CreationHoldsTheSplashForOneSecondOfTheClock) {
  // The harness clock is read instead of wall time, so the hold is exact: 1000 ms between the
  // reading before creation and the one after.
  const int64_t before = clock.Now();
  MakeMainFrame();
  EXPECT_EQ(clock.Now() - before, 1000);
}

TEST_F(MainFrameTest, HandedOverLineIsOpenedUnlessEmpty) {
  MakeMainFrame();
  // The empty line is the only one that opens nothing, yet OnCopyData returns true for it too; the
  // others carry a space, surrounding quotes and a relative name.
  const char* lines[] = {"", "/data/a b.sor", "\"/data/quoted.sor\"", "relative.sor"};
  for (const char* line : lines) EXPECT_TRUE(main->OnCopyData(line));
  // Quotes are the open's business: the frame passes the bytes on as they came.
  EXPECT_EQ(app->opened, (std::vector<std::string>{"/data/a b.sor", "\"/data/quoted.sor\"", "relative.sor"}));
}

class FramesTest : public shelltest::ShellWindowTest {
protected:
  // Every test here starts with a main frame and one document shown in five frames; the ASSERT
  // stops a test if any frame failed to appear.
  void SetUp() override {
    MakeMainFrame();
    doc = std::make_unique<COtdrDoc>();
    frames = OpenFiveFrames(doc.get());
    ASSERT_TRUE(frames.trace && frames.table && frames.para && frames.gxd && frames.gxl);
  }

  // Whether the frame's system menu offers Close.
  static bool CloseOffered(plat::ChildFrame* f) {
    // Close is recognised by its Ctrl+F4 shortcut rather than by its text.
    for (QAction* a : f->systemMenu()->actions())
      if (a->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_F4)) return a->isEnabled();
    // Returning true after the failure also makes the caller's EXPECT_FALSE fail, so a missing
    // Close cannot pass as a disabled one.
    ADD_FAILURE() << "no Close in the system menu";
    return true;
  }

  FiveFrames frames;
};

TEST_F(FramesTest, TraceWindowTitleIsTraceWithoutATraceElseTheGraphCaption) {
  // The caption stays fixed while the trace name varies, so any title change comes only from the
  // name; both names in the loop give the plain title.
  doc->m_strGraphCaption = "Trace   1.0 km/Div";
  for (const char* name : {"space", ""}) {
    doc->m_strTraceName = name;
    frames.trace->OnUpdateFrameTitle(true);
    EXPECT_EQ(frames.trace->GetWindowText(), "Trace") << name;
  }
  doc->m_strTraceName = "/data/a.sor";
  frames.trace->OnUpdateFrameTitle(true);
  EXPECT_EQ(frames.trace->GetWindowText(), "Trace   1.0 km/Div");
}

TEST_F(FramesTest, InformationTitlesStayFixedWhateverFileIsOpen) {
  doc->m_strTraceName = "/data/a.sor";
  // Both the trace name and the document path are set, so a title that picked up the file would
  // differ from these fixed strings.
  doc->SetPathName("/data/a.sor");
  const std::pair<plat::ChildFrame*, const char*> titles[] = {{frames.table, "Event Table"},
                                                              {frames.para, "Parameters"},
                                                              {frames.gxd, "Marker Information"},
                                                              {frames.gxl, "Total Fiber Information"}};
  for (auto [frame, title] : titles) {
    frame->OnUpdateFrameTitle(true);
    EXPECT_EQ(frame->GetWindowText(), title);
  }
}

TEST_F(FramesTest, NoFrameCanBeClosedByThePerson) {
  for (plat::ChildFrame* f : {frames.trace, frames.table, frames.para, frames.gxd, frames.gxl}) {
    SCOPED_TRACE(f->GetWindowText());
    // Three routes are checked for each frame: no close-button hint, no enabled Close in the
    // system menu, and close() refused with the frame still visible.
    EXPECT_FALSE(f->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(CloseOffered(f));
    EXPECT_FALSE(f->close());  // the person's close
    EXPECT_TRUE(f->isVisible());
  }
}

TEST_F(FramesTest, ClosingAnInformationFrameClearsTheApplicationPointer) {
  auto* table = dynamic_cast<COtdrTableFrame*>(frames.table);
  ASSERT_NE(table, nullptr);
  // This local stands for a pointer the application keeps; ClearOnClose registers its address so
  // that the frame can null it.
  COtdrTableFrame* appPointer = table;
  table->ClearOnClose(appPointer);

  // close() is the person's route, which is refused and leaves the pointer set; Close() is the
  // program's route, which succeeds and nulls it.
  EXPECT_FALSE(table->close());
  EXPECT_EQ(appPointer, table);
  EXPECT_TRUE(table->Close());  // the program's close
  EXPECT_EQ(appPointer, nullptr);
  // Deletion is deferred, so pending deletes are flushed before counting: four of the five frames
  // remain.
  FlushDeletes();
  EXPECT_EQ(main->ChildFrames().size(), 4u);
}

// The update pass takes the greying setting of the active child frame.
TEST_F(FramesTest, OnlyTheEventTableFrameKeepsHandlerlessCommandsEnabled) {
  // The harness's application has no About handler, and no window has one.
  auto aboutEnabled = [&] {
    // The update pass runs before the scan, so the state read is the one it just set for the
    // active frame.
    main->UpdateCommandUI();
    std::optional<bool> enabled;
    for (QAction* a : main->findChildren<QAction*>())
      if (plat::CommandRouter::CommandId(a) == ID_APP_ABOUT) enabled = a->isEnabled();
    EXPECT_TRUE(enabled.has_value()) << "no About item";
    return enabled.value_or(false);
  };
  // With the Event Table active the pass leaves the command as it stands
  // (enabled, as made); any other window's pass greys it.
  main->MDIActivate(frames.table);
  EXPECT_TRUE(aboutEnabled());
  for (plat::ChildFrame* f : {frames.trace, frames.para, frames.gxd, frames.gxl}) {
    main->MDIActivate(f);
    EXPECT_FALSE(aboutEnabled()) << f->GetWindowText();
  }
}

TEST_F(FramesTest, FilesDroppedOnTheTraceGraphAreOpenedInOrder) {
  QWidget* view = frames.trace->widget();
  ASSERT_NE(view, nullptr);
  // Both the frame and its view widget must accept drops, because the events are delivered to the
  // view.
  EXPECT_TRUE(frames.trace->acceptDrops());
  EXPECT_TRUE(view->acceptDrops());
  // The information windows take no files.
  EXPECT_FALSE(frames.table->acceptDrops());

  QMimeData data;
  data.setUrls({QUrl::fromLocalFile("/data/one.sor"), QUrl::fromLocalFile("/data/two.sor")});
  // A drag enter goes before the drop, in the order a real drag delivers them.
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view, &enter);
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view, &drop);
  // The files open in the order of the URLs in the mime data.
  EXPECT_EQ(app->opened, (std::vector<std::string>{"/data/one.sor", "/data/two.sor"}));
}

}  // namespace
