// Command routing through the active view, document, child frame, main
// frame and application; the update pass over menus, toolbar and
// accelerators; popup menus answered through the scripted hook.

#include <QAction>
#include <QEventLoop>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QTimer>
#include <QToolBar>

#include "gui/gui_fixture.h"
#include "platform/command_router.h"

namespace guitest {
namespace {

using plat::CmdUI;
using plat::CommandRouter;

// Each test starts with a child frame open on the fixture's document, so the routing chain runs
// view, document, child frame, main frame, app.
class Routing : public GuiTest {
protected:
  void SetUp() override {
    child = OpenChild(&doc);
    ASSERT_NE(child, nullptr);
    view = static_cast<TestView*>(child->GetActiveView());
    ASSERT_NE(view, nullptr);
  }
  // A command can have several actions (menu item, toolbar button, accelerator); this returns the
  // first one that sits in a menu, or null.
  QAction* MenuAction(int id) {
    for (QAction* a : main->CommandActions(id))
      if (qobject_cast<QMenu*>(a->parent())) return a;
    return nullptr;
  }

  TestChild* child = nullptr;
  TestView* view = nullptr;
};

TEST_F(Routing, TheFirstTargetInViewDocChildMainAppOrderTakesTheCommand) {
  const char* names[] = {"view", "doc", "child", "main", "app"};
  std::vector<std::string> log;
  // Every subset of the five targets handles a command of its own; the
  // first target of the subset, in routing order, must take it.
  for (int mask = 1; mask < 32; ++mask) {
    // Each subset gets its own command id, 41000 + mask, so all 31 subsets are registered together
    // without clashing.
    int id = 41000 + mask;
    auto record = [&log, &names](int who) { return [&log, &names, who] { log.push_back(names[who]); }; };
    if (mask & 1) view->OnCommand(id, record(0));
    if (mask & 2) doc.OnCommand(id, record(1));
    if (mask & 4) child->OnCommand(id, record(2));
    if (mask & 8) main->OnCommand(id, record(3));
    if (mask & 16) app->OnCommand(id, record(4));
  }
  for (int mask = 1; mask < 32; ++mask) {
    log.clear();
    EXPECT_TRUE(CommandRouter::Execute(41000 + mask)) << mask;
    // The lowest set bit is the earliest target in routing order; for mask 12 (child and main),
    // ctz gives 2, so "child" must take it.
    int first = __builtin_ctz(static_cast<unsigned>(mask));
    EXPECT_EQ(log, std::vector<std::string>{names[first]}) << "mask " << mask;
  }
  // Mask 0 was never registered, so no handler exists for 41000.
  EXPECT_FALSE(CommandRouter::Execute(41000));  // nobody handles it
}

TEST_F(Routing, UpdateHandlersFollowTheSameOrderAndAGreyedCommandIsNotCarriedOut) {
  int runs = 0;
  main->OnCommand(kCmdOne, [&] { ++runs; });
  // The document's update handler comes before the app's in the chain, so the app's Enable(true)
  // is never reached.
  doc.OnUpdate(kCmdOne, [](CmdUI& ui) { ui.Enable(false); });
  app->OnUpdate(kCmdOne, [](CmdUI& ui) { ui.Enable(true); });  // behind the document
  EXPECT_FALSE(CommandRouter::Query(kCmdOne).enabled());
  EXPECT_FALSE(CommandRouter::Execute(kCmdOne));
  EXPECT_EQ(runs, 0);

  // The view sits before the document, so its Enable(true) wins and the main frame's handler may
  // run.
  view->OnUpdate(kCmdOne, [](CmdUI& ui) { ui.Enable(true); });
  EXPECT_TRUE(CommandRouter::Execute(kCmdOne));
  EXPECT_EQ(runs, 1);
}

TEST_F(Routing, WithoutAChildFrameTheChainIsMainFrameThenApp) {
  ASSERT_TRUE(child->Close());
  // Processes the deferred deletion, so the closed child, and the view that led to the document,
  // are really gone.
  FlushDeletes();
  std::vector<std::string> log;
  doc.OnCommand(kCmdTwo, [&] { log.push_back("doc"); });
  app->OnCommand(kCmdTwo, [&] { log.push_back("app"); });
  EXPECT_TRUE(CommandRouter::Execute(kCmdTwo));
  // With the view gone, the document is no longer reached, and the app takes the command.
  EXPECT_EQ(log, std::vector<std::string>{"app"});
}

TEST_F(Routing, IdlePassEnablesChecksAndGreysMenuToolbarAndAcceleratorActions) {
  QPixmap strip(60, 18);
  strip.fill(Qt::red);
  // Toolbar buttons for kCmdOne, a separator (id 0), kCmdNobody and kCmdCheck, each given its
  // image index in the strip.
  main->LoadToolBar({130, 20, 18, {{kCmdOne, 0}, {0, -1}, {kCmdNobody, 1}, {kCmdCheck, 2}}}, strip);

  bool twoOn = false;
  doc.OnCommand(kCmdOne, [] {});
  doc.OnUpdate(kCmdTwo, [&](CmdUI& ui) { ui.Enable(twoOn); });
  app->OnUpdate(kCmdCheck, [](CmdUI& ui) { ui.SetCheck(1); });
  view->OnCommand(kCmdAccel, [] {});
  app->RunIdle();

  // Builds one token per action for the command: "E" if enabled, plus "C" if checked.
  auto state = [&](int id) {
    QList<QAction*> all = main->CommandActions(id);
    EXPECT_FALSE(all.isEmpty()) << id;
    std::string s;
    for (QAction* a : all) s += std::string(a->isEnabled() ? "E" : "-") + (a->isChecked() ? "C" : "") + " ";
    return s;
  };
  EXPECT_EQ(state(kCmdOne), "E E ");     // menu and toolbar
  EXPECT_EQ(state(kCmdTwo), "- ");
  EXPECT_EQ(state(kCmdCheck), "EC EC ");  // nested menu item and toolbar
  EXPECT_EQ(state(kCmdNobody), "- - ");   // no handler: greyed
  EXPECT_EQ(state(kCmdAccel), "E ");
  // The Ctrl+O accelerator is the action parented directly to the main frame; with no handler, it
  // is greyed too.
  for (QAction* a : main->CommandActions(kCmdOpen)) {  // Ctrl+O, which nobody handles
    if (a->parent() == main) {
      EXPECT_FALSE(a->isEnabled());
    }
  }

  twoOn = true;
  app->RunIdle();
  EXPECT_EQ(state(kCmdTwo), "E ");

  // A frame without automatic greying leaves menu commands nobody speaks
  // for as they are; its toolbar still greys them.
  main->SetAutoMenuEnable(false);
  for (QAction* a : main->CommandActions(kCmdNobody)) a->setEnabled(true);
  app->RunIdle();
  // With automatic greying off, the menu item stays enabled as it was set, but the toolbar button
  // is still greyed.
  EXPECT_EQ(state(kCmdNobody), "E - ");
}

// A child frame that turns automatic greying off keeps commands nobody
// speaks for as they are while it is the active one, and only then.
TEST_F(Routing, TheActiveChildFramesGreyingSettingTakesEffect) {
  plat::Document other;
  TestChild* keeper = OpenChild(&other);
  ASSERT_NE(keeper, nullptr);
  keeper->SetAutoMenuEnable(false);
  auto enabled = [&] {
    std::string s;
    for (QAction* a : main->CommandActions(kCmdNobody)) s += a->isEnabled() ? "E " : "- ";
    return s;
  };
  // Only the active child frame's setting counts, so the keeper is activated first.
  main->MDIActivate(keeper);
  for (QAction* a : main->CommandActions(kCmdNobody)) a->setEnabled(true);
  app->RunIdle();
  EXPECT_EQ(enabled(), "E ");

  main->MDIActivate(child);
  app->RunIdle();
  EXPECT_EQ(enabled(), "- ");

  // A menu brought up while the keeper is active leaves it enabled too.
  main->MDIActivate(keeper);
  for (QAction* a : main->CommandActions(kCmdNobody)) a->setEnabled(true);
  QAction* item = MenuAction(kCmdNobody);
  ASSERT_NE(item, nullptr);
  // Each menu's aboutToShow runs its own update pass (see AMenuIsUpdatedJustBeforeItShows), which
  // must honour the keeper's setting as well.
  for (QMenu* menu : main->findChildren<QMenu*>()) emit menu->aboutToShow();
  EXPECT_TRUE(item->isEnabled());
}

TEST_F(Routing, TriggeringAnActionRoutesItsCommandAndAcceleratorsCarryTheirKeys) {
  int runs = 0;
  view->OnCommand(kCmdAccel, [&] { ++runs; });
  app->RunIdle();
  QList<QAction*> accel = main->CommandActions(kCmdAccel);
  ASSERT_EQ(accel.size(), 1);
  EXPECT_EQ(accel[0]->shortcut(), QKeySequence(Qt::Key_A));
  // A window-wide shortcut fires anywhere within the main window.
  EXPECT_EQ(accel[0]->shortcutContext(), Qt::WindowShortcut);
  accel[0]->trigger();
  EXPECT_EQ(runs, 1);

  bool ctrlO = false;
  for (QAction* a : main->CommandActions(kCmdOpen)) ctrlO = ctrlO || a->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_O);
  EXPECT_TRUE(ctrlO);

  QAction* one = MenuAction(kCmdOne);
  ASSERT_NE(one, nullptr);
  int ones = 0;
  child->OnCommand(kCmdOne, [&] { ++ones; });
  // Updates the action's enabled state first, since triggering a disabled QAction does nothing.
  app->RunIdle();
  one->trigger();
  EXPECT_EQ(ones, 1);
}

TEST_F(Routing, TheIdlePassRunsWhenTheEventLoopRunsOutOfEvents) {
  bool on = false;
  doc.OnUpdate(kCmdTwo, [&](CmdUI& ui) { ui.Enable(on); });
  app->RunIdle();
  QAction* two = MenuAction(kCmdTwo);
  ASSERT_NE(two, nullptr);
  ASSERT_FALSE(two->isEnabled());
  on = true;
  QEventLoop loop;
  // The timer quits the loop once it has run; the idle pass must happen when the queue empties,
  // before the test checks the action.
  QTimer::singleShot(0, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_TRUE(two->isEnabled());
}

TEST_F(Routing, AMenuIsUpdatedJustBeforeItShows) {
  bool on = false;
  doc.OnUpdate(kCmdTwo, [&](CmdUI& ui) { ui.Enable(on); });
  app->RunIdle();
  QAction* two = MenuAction(kCmdTwo);
  ASSERT_NE(two, nullptr);
  on = true;
  auto* menu = qobject_cast<QMenu*>(two->parent());
  // Emitting aboutToShow stands for opening the menu: the update handlers run for that menu alone,
  // without RunIdle.
  emit menu->aboutToShow();
  EXPECT_TRUE(two->isEnabled());
}

// The popup hook: records what the person would see and answers.
class ScriptedPopup {
public:
  // Installs a handler that records each request and always answers with the given id; the
  // destructor puts the previous handler back.
  explicit ScriptedPopup(int answer) {
    old_ = plat::SetPopupMenuHandler([this, answer](const plat::PopupMenuRequest& r) {
      seen.push_back(r);
      return answer;
    });
  }
  ~ScriptedPopup() { plat::SetPopupMenuHandler(std::move(old_)); }
  std::vector<plat::PopupMenuRequest> seen;

private:
  plat::PopupMenuHandler old_;
};

TEST_F(Routing, PopupMenusShowTheCallersItemStatesAndReturnOnlyAnEnabledChoice) {
  const plat::MenuItem& edit = ChildMenu().popups[1];
  auto make = [&] {
    plat::PopupMenu m(edit);
    m.InsertSeparator(0);
    // The separator goes in first and the item is inserted in front of it, so the order is Edit,
    // separator, then the Edit menu's own items.
    m.InsertItem(0, "Edit", 0, false);
    m.SetDefaultItem(0);
    m.EnableItem(kCmdTwo, false);
    m.CheckItem(kCmdCheck, true);
    return m;
  };
  {
    ScriptedPopup popup(kCmdOne);
    plat::PopupMenu m = make();
    EXPECT_EQ(m.Track(10, 20, plat::TPM_RETURNCMD | plat::TPM_RIGHTBUTTON), kCmdOne);
    ASSERT_EQ(popup.seen.size(), 1u);
    const auto& items = popup.seen[0].items;
    // The five items are Edit, the separator, One, Two and the Sub popup, whose first child is
    // Check.
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].text, "Edit");
    EXPECT_TRUE(items[0].isDefault);
    EXPECT_FALSE(items[0].enabled);
    EXPECT_TRUE(items[1].separator);
    EXPECT_FALSE(items[3].enabled);             // Two
    EXPECT_TRUE(items[4].children[0].checked);  // Sub/Check
    EXPECT_EQ(popup.seen[0].x, 10);
  }
  // An answer that is greyed, a dismissal (0), or an id not in the menu all come back as 0.
  for (int answer : std::vector<int>{kCmdTwo, 0, kCmdNobody + 100}) {  // greyed, dismissed, not in the menu
    ScriptedPopup popup(answer);
    EXPECT_EQ(make().Track(0, 0), 0) << answer;
  }
}

TEST_F(Routing, APopupWithoutReturnCommandRoutesTheChoiceAndCanTakeHandlerStates) {
  int runs = 0;
  doc.OnCommand(kCmdOne, [&] { ++runs; });
  ScriptedPopup popup(kCmdOne);
  plat::PopupMenu m(ChildMenu().popups[1]);
  // Sets each item's enabled state from the handlers: One is handled by the document, while Nobody
  // has no handler.
  m.UpdateFromHandlers();
  EXPECT_TRUE(m.items()[0].enabled);               // One: the document handles it
  EXPECT_FALSE(m.items()[2].children[1].enabled);  // Nobody
  // Without TPM_RETURNCMD, the choice is routed to its handler and Track returns 1 rather than the
  // id.
  EXPECT_EQ(m.Track(0, 0, 0), 1);
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace guitest
