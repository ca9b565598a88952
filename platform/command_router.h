#pragma once
// Command routing for the windowing layer. A command travels the active
// view, its document, the active child frame, the main frame and the
// application, and the first object with a handler takes it. Update handlers
// travel the same way; their answers enable and check the QActions of the
// menus, the toolbar and the accelerators. Popup menus return the chosen
// command through a handler that tests script.

#include <functional>
#include <string>
#include <vector>

#include "platform/command.h"
#include "platform/resource_types.h"

#include <QList>

class QAction;
class QMenu;
class QWidget;

namespace plat {

// The framework's own command ids that the layer handles or expands.
inline constexpr int kIdFileMruFirst = 57616;  // first recent-file item
inline constexpr int kIdFileMruLast = 57631;   // sixteen ids are reserved
inline constexpr int kIdAppExit = 57665;
inline constexpr int kIdViewToolbar = 59392;
inline constexpr int kIdViewStatusBar = 59393;

// Runs the handler of id on the first target of chain that has one (null
// targets are skipped); false when none has.
bool RouteCommand(const std::vector<CmdTarget*>& chain, int id);
// Runs the first update handler for ui on chain; a target with a command
// handler but no update handler enables the command. False when no target
// spoke for it.
bool RouteUpdate(const std::vector<CmdTarget*>& chain, CmdUI& ui);

class CommandRouter {
public:
  // The chain now: the active child frame's active view, that view's
  // document, the active child frame, the main frame, the application.
  static std::vector<CmdTarget*> CurrentChain();

  // Carries out id unless its update handler disables it. True when a
  // handler ran.
  static bool Execute(int id);
  // The update state of id. With autoEnable, a command that no target
  // handles comes back disabled (and touched).
  static CmdUI Query(int id, bool autoEnable = true);

  // Tags an action with a command id; untagged actions are left alone.
  static void SetCommandId(QAction* action, int id);
  static int CommandId(const QAction* action);  // 0 when untagged

  // Enables and checks every tagged action of the list from the update
  // handlers; a command nobody speaks for is disabled when autoEnable
  // holds and left as it is otherwise.
  static void UpdateActions(const QList<QAction*>& actions, bool autoEnable);
  // The same for a menu and its submenus.
  static void UpdateMenu(QMenu* menu, bool autoEnable);
};

// Track flags of a popup menu.
enum : unsigned {
  TPM_LEFTALIGN = 0x0,
  TPM_RIGHTBUTTON = 0x2,
  TPM_RIGHTALIGN = 0x8,
  TPM_RETURNCMD = 0x100,
};

// A popup menu item as the person sees it.
struct PopupMenuItem {
  std::string text;  // UTF-8; empty for a separator
  int id = 0;        // 0 for a separator, a popup or a title item
  bool enabled = true;
  bool checked = false;
  bool isDefault = false;
  bool separator = false;
  std::vector<PopupMenuItem> children;
};

struct PopupMenuRequest {
  std::vector<PopupMenuItem> items;
  int x = 0;  // screen position
  int y = 0;
  unsigned flags = 0;
};

// Answers a popup menu with the chosen command id, 0 for dismissed.
using PopupMenuHandler = std::function<int(const PopupMenuRequest&)>;
// Installs a handler and returns the one it replaces. Without a handler a
// real QMenu is shown.
PopupMenuHandler SetPopupMenuHandler(PopupMenuHandler handler);

// A popup menu built from a menu table's popup, changed by its caller
// (items inserted, greyed, checked, a default item) before it is tracked.
class PopupMenu {
public:
  explicit PopupMenu(const MenuItem& popup);

  // Inserts before position (past the end appends); text and id as in the
  // menu tables.
  void InsertItem(int position, const std::string& text, int id, bool enabled = true);
  void InsertSeparator(int position);
  // On the first item with id, at any depth; false when there is none.
  bool EnableItem(int id, bool enabled);
  bool CheckItem(int id, bool checked);
  // Marks the first top-level item with id as the default item (shown bold).
  bool SetDefaultItem(int id);
  // Runs the update handlers of the current chain over the items.
  void UpdateFromHandlers(bool autoEnable = true);

  // Shows the menu at the screen point. With TPM_RETURNCMD the chosen id
  // is returned; otherwise it is carried out through the router and the
  // result is nonzero when something was chosen. A choice that is not an
  // enabled command of the menu counts as dismissed.
  int Track(int x, int y, unsigned flags = TPM_RETURNCMD);

  const std::vector<PopupMenuItem>& items() const { return items_; }

private:
  std::vector<PopupMenuItem> items_;
};

}  // namespace plat
