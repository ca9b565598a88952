// The application object: the recent-file list and its menu items and
// commands, the pre-translate filter chain, the command line.

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>

#include "gui/gui_fixture.h"
#include "platform/command_router.h"
#include "platform/recent_files.h"

namespace guitest {
namespace {

// Each case adds paths to a four-slot list and compares the whole order, newest first. Five adds
// keep only the last four. A re-added path moves to the top instead of taking a second slot. A
// path differing only in case replaces the old spelling. An empty path is skipped. Re-adding into
// a full list drops nothing.
TEST(RecentFileList, AddingMovesToTheTopKeepsFourAndMergesTheSameFileInAnyCase) {
  struct Case {
    std::vector<std::string> adds;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {{"/a", "/b", "/c"}, {"/c", "/b", "/a"}},
      {{"/a", "/b", "/c", "/d", "/e"}, {"/e", "/d", "/c", "/b"}},     // the oldest falls off
      {{"/a", "/b", "/c", "/a"}, {"/a", "/c", "/b"}},                 // re-added: moved up
      {{"/t/x.sor", "/b", "/T/X.SOR"}, {"/T/X.SOR", "/b"}},           // same file, new spelling
      {{"/a", "", "/b"}, {"/b", "/a"}},                                // empty ignored
      {{"/a", "/b", "/c", "/d", "/b"}, {"/b", "/d", "/c", "/a"}},     // full list, no loss
  };
  for (const Case& c : cases) {
    plat::RecentFileList list(4);
    for (const std::string& p : c.adds) list.Add(p);
    EXPECT_EQ(list.entries(), c.want) << c.adds.size();
  }
  plat::RecentFileList list(4);
  for (const char* p : {"/a", "/b", "/c"}) list.Add(p);
  list.Remove(1);
  list.Remove(7);
  list.Remove(-1);
  EXPECT_EQ(list.entries(), (std::vector<std::string>{"/c", "/a"}));
  list.Add("/x & y.sor");
  // The menu text puts the 1-based position after an '&' as a mnemonic. It doubles each '&' in the
  // path so Qt shows that character instead of treating it as a shortcut marker.
  EXPECT_EQ(list.MenuText(0), "&1 /x && y.sor");
}

using AppTest = GuiTest;

TEST_F(AppTest, TheRecentFileListIsLoadedFromAndSavedToTheProfile) {
  // The profile lives in the fixture's config directory, and ExitInstance writes the recent list
  // there.
  EXPECT_EQ(app->ProfilePath(), configDir + "/gui_tests.ini");
  app->LoadStdProfileSettings(4);
  ASSERT_NE(app->GetRecentFileList(), nullptr);
  EXPECT_EQ(app->GetRecentFileList()->GetSize(), 0);
  // Five adds into four slots, so "/d/1.sor" is never saved.
  for (const char* p : {"/d/1.sor", "/d/2.sor", "/d/3.sor", "/d/4.sor", "/d/5.sor"}) app->AddToRecentFileList(p);
  EXPECT_EQ(app->ExitInstance(), 0);

  // A separate list reads the file, so the check does not depend on the app's in-memory copy.
  plat::RecentFileList back(4);
  back.ReadList(app->ProfilePath());
  EXPECT_EQ(back.entries(), (std::vector<std::string>{"/d/5.sor", "/d/4.sor", "/d/3.sor", "/d/2.sor"}));

  // A shorter list leaves no stale keys behind.
  back.Remove(0);
  back.Remove(0);
  ASSERT_TRUE(back.WriteList(app->ProfilePath()));
  app->LoadStdProfileSettings(4);
  EXPECT_EQ(app->GetRecentFileList()->entries(), (std::vector<std::string>{"/d/3.sor", "/d/2.sor"}));
}

TEST_F(AppTest, RecentFilesShowInTheMenuAndAFailedOpenDropsTheEntry) {
  app->LoadStdProfileSettings(4);
  // The first action of the menu bar is taken to be the File menu.
  QMenu* file = main->menuBar()->actions()[0]->menu();
  ASSERT_NE(file, nullptr);
  // Collects the visible actions whose command id falls in the recent-file id range. Disabled ones
  // get " (grey)" appended, so text and enabled state are compared together.
  auto mruTexts = [&] {
    std::vector<std::string> out;
    for (QAction* a : file->actions()) {
      int id = plat::CommandRouter::CommandId(a);
      if (id >= plat::kIdFileMruFirst && id <= plat::kIdFileMruLast && a->isVisible())
        out.push_back(a->text().toStdString() + (a->isEnabled() ? "" : " (grey)"));
    }
    return out;
  };
  // The menu is read only after RunIdle, which is when the items are checked against the list.
  app->RunIdle();
  // With an empty list, one disabled placeholder item is all that shows.
  EXPECT_EQ(mruTexts(), std::vector<std::string>{"Recent File (grey)"});  // the placeholder

  app->AddToRecentFileList("/d/a.sor");
  app->AddToRecentFileList("/d/b.sor");
  app->RunIdle();
  EXPECT_EQ(mruTexts(), (std::vector<std::string>{"&1 /d/b.sor", "&2 /d/a.sor"}));

  // Choosing entry 2: the open fails, so the entry goes.
  app->openResult = nullptr;
  // The id one past the first is the second entry, "/d/a.sor". A null openResult makes the open
  // fail, and app->opened records the path that was tried.
  EXPECT_TRUE(plat::CommandRouter::Execute(plat::kIdFileMruFirst + 1));
  EXPECT_EQ(app->opened, std::vector<std::string>{"/d/a.sor"});
  EXPECT_EQ(app->GetRecentFileList()->entries(), std::vector<std::string>{"/d/b.sor"});
  // A successful open keeps it.
  app->openResult = &doc;
  // A non-null openResult makes the open succeed, so "/d/b.sor" stays in the list.
  EXPECT_TRUE(plat::CommandRouter::Execute(plat::kIdFileMruFirst));
  EXPECT_EQ(app->GetRecentFileList()->entries(), std::vector<std::string>{"/d/b.sor"});
  // An entry past the end is greyed and does nothing.
  EXPECT_FALSE(plat::CommandRouter::Execute(plat::kIdFileMruFirst + 3));
  app->RunIdle();
  EXPECT_EQ(mruTexts(), std::vector<std::string>{"&1 /d/b.sor"});
}

// A widget that counts the presses that reach it.
class PressCounter : public QWidget {
public:
  using QWidget::QWidget;
  // Counters for each kind of event that reaches the widget.
  int keys = 0, mice = 0, releases = 0;

protected:
  void keyPressEvent(QKeyEvent*) override { ++keys; }
  void keyReleaseEvent(QKeyEvent*) override { ++releases; }
  void mousePressEvent(QMouseEvent*) override { ++mice; }
};

TEST_F(AppTest, PreTranslateFiltersSeeEveryEventFirstAndCanSwallowPresses) {
  auto* target = new PressCounter(main);
  std::vector<std::string> seen;
  // This filter claims key and mouse presses by returning true, which stops them before the target
  // and before the second filter. Releases get false and pass on.
  int swallow = app->AddPreTranslateFilter([&](QObject*, QEvent* e) {
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::MouseButtonPress) return false;
    seen.push_back("first");
    return true;
  });
  app->AddPreTranslateFilter([&](QObject*, QEvent* e) {
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::MouseButtonPress) seen.push_back("second");
    return false;
  });
  auto press = [&] {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(target, &key);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(target, &release);
    QMouseEvent mouse(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &mouse);
  };
  press();
  EXPECT_EQ(target->keys, 0);
  EXPECT_EQ(target->mice, 0);
  EXPECT_EQ(target->releases, 1);  // what the filter lets through arrives
  // Two entries, one for the key press and one for the mouse press. There is no "second" because a
  // swallowed event ends the chain.
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "first"}));

  // Filters are removed by the handle that AddPreTranslateFilter returned.
  app->RemovePreTranslateFilter(swallow);
  seen.clear();
  press();
  EXPECT_EQ(target->keys, 1);
  EXPECT_EQ(target->mice, 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"second", "second"}));
}

TEST_F(AppTest, TheCommandLineJoinsTheArgumentsAndSwitchesMatchWholeArgumentsOnly) {
  struct Case {
    std::vector<std::string> args;
    std::string line;
    bool reg;
  };
  const Case cases[] = {
      {{"/RegServer"}, "/RegServer", true},
      {{"-regserver"}, "-regserver", true},
      {{"/REGSERVER", "x"}, "/REGSERVER x", true},
      {{"/UnregServer"}, "/UnregServer", false},
      {{"/data/regserver"}, "/data/regserver", false},  // a path, not a switch
      {{"/RegServerX"}, "/RegServerX", false},
      {{"trace.sor"}, "trace.sor", false},
      {{"/my", "traces/a b.sor"}, "/my traces/a b.sor", false},
      {{}, "", false},
  };
  for (const Case& c : cases) {
    // SetArguments replaces the whole argument list. CommandLine joins the arguments with single
    // spaces and adds no quoting, so "a b.sor" keeps its bare space.
    app->SetArguments(c.args);
    EXPECT_EQ(app->CommandLine(), c.line);
    // A switch matches a whole argument with a '/' or '-' prefix in any case. "/data/regserver"
    // and "/RegServerX" therefore fail, while "/REGSERVER" followed by "x" still matches.
    EXPECT_EQ(app->HasSwitch("RegServer"), c.reg) << c.line;
  }
  app->SetArguments({"/UnregServer"});
  // The name asked for is matched without regard to case as well.
  EXPECT_TRUE(app->HasSwitch("unregserver"));
}

}  // namespace
}  // namespace guitest
