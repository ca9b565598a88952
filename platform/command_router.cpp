/*
 * Routes numeric commands and their update queries through a chain of targets built from the
 * active window objects. Menus and actions are tagged with command ids through a Qt dynamic
 * property, and that tag links QActions back to commands. PopupMenu keeps its own item tree, which
 * can be edited, refreshed from update handlers and then tracked. Tracking goes either through a
 * replaceable handler or through a real QMenu, and the choice is checked against the item tree
 * before it is executed or returned.
 */
#include "platform/command_router.h"

#include <QAction>
#include <QMenu>

#include "platform/app.h"
#include "platform/document.h"
#include "platform/frames.h"

namespace plat {

namespace {
// The name of the dynamic property that tags a QAction with its command id. CommandId reads it
// back.
const char* const kIdProperty = "lumaCommandId";

// This is a function-local static, so there is one handler per process. It starts empty, which
// means a real QMenu is shown.
PopupMenuHandler& Handler() {
  static PopupMenuHandler handler;
  return handler;
}
}  // namespace

// The walk stops at the first target that takes the command, so an earlier target shadows the same
// id further down the chain.
bool RouteCommand(const std::vector<CmdTarget*>& chain, int id) {
  for (CmdTarget* t : chain)
    if (t && t->OnCmdMsg(id)) return true;
  return false;
}

// A target whose only answer is an automatic enable from having a handler still ends the walk.
bool RouteUpdate(const std::vector<CmdTarget*>& chain, CmdUI& ui) {
  for (CmdTarget* t : chain)
    if (t && t->OnUpdateCmdUI(ui)) return true;
  return false;
}

std::vector<CmdTarget*> CommandRouter::CurrentChain() {
  App* app = App::Instance();
  MainFrame* main = app ? app->GetMainFrame() : nullptr;
  ChildFrame* child = main ? main->MDIGetActive() : nullptr;
  View* view = child ? child->GetActiveView() : nullptr;
  Document* doc = view ? view->GetDocument() : nullptr;
  // The list always has five entries. Links missing from the active window leave nulls, which both
  // routing functions skip.
  return {view, doc, child, main, app};
}

bool CommandRouter::Execute(int id) {
  std::vector<CmdTarget*> chain = CurrentChain();
  // A command its update handler greys is not carried out, whichever way
  // it arrived (an accelerator, a stale menu).
  CmdUI ui(id);
  // The return value is not needed: an update handler that never touched ui leaves the command
  // allowed.
  RouteUpdate(chain, ui);
  if (ui.touched() && !ui.enabled()) return false;
  return RouteCommand(chain, id);
}

CmdUI CommandRouter::Query(int id, bool autoEnable) {
  CmdUI ui(id);
  // Enable(false) also marks ui as touched, so callers can tell a forced disable from silence.
  if (!RouteUpdate(CurrentChain(), ui) && autoEnable) ui.Enable(false);
  return ui;
}

void CommandRouter::SetCommandId(QAction* action, int id) { action->setProperty(kIdProperty, id); }

int CommandRouter::CommandId(const QAction* action) {
  QVariant v = action->property(kIdProperty);
  // An untagged action has an invalid QVariant and gives 0, which callers treat as not a command.
  return v.isValid() ? v.toInt() : 0;
}

void CommandRouter::UpdateActions(const QList<QAction*>& actions, bool autoEnable) {
  std::vector<CmdTarget*> chain = CurrentChain();
  for (QAction* a : actions) {
    int id = CommandId(a);
    if (id == 0) continue;
    CmdUI ui(id);
    // For example, with autoEnable an id that no target answers is disabled. Without autoEnable it
    // stays untouched and is skipped below.
    if (!RouteUpdate(chain, ui) && autoEnable) ui.Enable(false);
    // Untouched actions keep whatever state they already had.
    if (!ui.touched()) continue;
    a->setEnabled(ui.enabled());
    // Actions are only ever made checkable here, never made non-checkable. A checkable action then
    // follows the check state, including being unchecked.
    if (ui.checked() != 0 && !a->isCheckable()) a->setCheckable(true);
    if (a->isCheckable()) a->setChecked(ui.checked() != 0);
  }
}

void CommandRouter::UpdateMenu(QMenu* menu, bool autoEnable) {
  // The recursion into submenus runs after this level's actions have been updated.
  QList<QAction*> actions = menu->actions();
  UpdateActions(actions, autoEnable);
  for (QAction* a : actions)
    if (QMenu* sub = a->menu()) UpdateMenu(sub, autoEnable);
}

PopupMenuHandler SetPopupMenuHandler(PopupMenuHandler handler) {
  // The old handler is moved out of the static and returned, so a caller can restore it later.
  PopupMenuHandler old = std::move(Handler());
  Handler() = std::move(handler);
  return old;
}

namespace {

PopupMenuItem FromTable(const MenuItem& item) {
  PopupMenuItem p;
  // A table item without text becomes an empty string.
  p.text = item.text ? item.text : "";
  // Popups get id 0, so Find, Update and Track never treat them as commands.
  p.id = item.children.empty() ? item.id : 0;
  // Only an item with no id, no children and no text counts as a separator. A text item with id 0
  // stays a label.
  p.separator = item.id == 0 && item.children.empty() && p.text.empty();
  for (const MenuItem& c : item.children) p.children.push_back(FromTable(c));
  return p;
}

PopupMenuItem* Find(std::vector<PopupMenuItem>& items, int id) {
  for (PopupMenuItem& i : items) {
    // The search is depth first: each item is tested before its children, and the first match in
    // that order wins.
    if (!i.separator && i.id == id && i.children.empty()) return &i;
    if (PopupMenuItem* c = Find(i.children, id)) return c;
  }
  return nullptr;
}

void Update(std::vector<PopupMenuItem>& items, const std::vector<CmdTarget*>& chain, bool autoEnable) {
  for (PopupMenuItem& i : items) {
    // Children are updated first. Popups and labels then stop at the id test, because they carry
    // id 0.
    Update(i.children, chain, autoEnable);
    if (i.separator || i.id == 0) continue;
    CmdUI ui(i.id);
    if (!RouteUpdate(chain, ui) && autoEnable) ui.Enable(false);
    // Items that no handler spoke for keep the state set by EnableItem and CheckItem.
    if (!ui.touched()) continue;
    i.enabled = ui.enabled();
    i.checked = ui.checked() != 0;
  }
}

void Fill(QMenu* menu, const std::vector<PopupMenuItem>& items) {
  for (const PopupMenuItem& i : items) {
    if (i.separator) {
      menu->addSeparator();
    } else if (!i.children.empty()) {
      QMenu* sub = menu->addMenu(QString::fromStdString(i.text));
      // A submenu takes the enabled flag of its item.
      sub->setEnabled(i.enabled);
      Fill(sub, i.children);
    } else {
      QAction* a = menu->addAction(QString::fromStdString(i.text));
      // The tag is what Track reads back from the action that QMenu returns.
      CommandRouter::SetCommandId(a, i.id);
      a->setEnabled(i.enabled);
      if (i.checked) {
        a->setCheckable(true);
        a->setChecked(true);
      }
      if (i.isDefault) {
        QFont f = a->font();
        f.setBold(true);
        a->setFont(f);
        // Bold text marks the default visually, and the QMenu is also told which action is its
        // default.
        menu->setDefaultAction(a);
      }
    }
  }
}

}  // namespace

PopupMenu::PopupMenu(const MenuItem& popup) {
  // Only the popup's children become items; the popup entry itself is left out.
  for (const MenuItem& c : popup.children) items_.push_back(FromTable(c));
}

void PopupMenu::InsertItem(int position, const std::string& text, int id, bool enabled) {
  PopupMenuItem p;
  p.text = text;
  p.id = id;
  p.enabled = enabled;
  // A negative position inserts at the front, and a position past the end appends. With 3 items,
  // position 10 inserts at index 3.
  size_t at = position < 0 ? 0 : std::min(static_cast<size_t>(position), items_.size());
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), std::move(p));
}

void PopupMenu::InsertSeparator(int position) {
  PopupMenuItem p;
  p.separator = true;
  size_t at = position < 0 ? 0 : std::min(static_cast<size_t>(position), items_.size());
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), std::move(p));
}

bool PopupMenu::EnableItem(int id, bool enabled) {
  PopupMenuItem* i = Find(items_, id);
  if (i) i->enabled = enabled;
  return i != nullptr;
}

bool PopupMenu::CheckItem(int id, bool checked) {
  PopupMenuItem* i = Find(items_, id);
  if (i) i->checked = checked;
  return i != nullptr;
}

bool PopupMenu::SetDefaultItem(int id) {
  bool found = false;
  for (PopupMenuItem& i : items_) {
    // The !found term makes only the first match the default. Every other top-level item has its
    // default mark cleared.
    bool match = !found && !i.separator && i.children.empty() && i.id == id;
    i.isDefault = match;
    found = found || match;
  }
  return found;
}

void PopupMenu::UpdateFromHandlers(bool autoEnable) { Update(items_, CommandRouter::CurrentChain(), autoEnable); }

int PopupMenu::Track(int x, int y, unsigned flags) {
  // The request holds its own copy of the items, so a handler cannot change this menu.
  PopupMenuRequest req{items_, x, y, flags};
  int chosen = 0;
  if (Handler()) {
    chosen = Handler()(req);
  } else {
    QMenu menu;
    Fill(&menu, items_);
    // Right-aligned: the menu's right edge is at the point.
    QPoint at(x, y);
    // For example, a menu 120 pixels wide opened at x 500 with TPM_RIGHTALIGN is placed at x 380.
    if (flags & TPM_RIGHTALIGN) at.rx() -= menu.sizeHint().width();
    if (QAction* a = menu.exec(at)) chosen = CommandRouter::CommandId(a);
  }
  // The chosen id is accepted only if it names an enabled command item of this menu. Anything else
  // reads as dismissed.
  PopupMenuItem* item = chosen ? Find(items_, chosen) : nullptr;
  if (!item || !item->enabled) return 0;
  if (flags & TPM_RETURNCMD) return chosen;
  // 1 is returned whatever Execute reports.
  CommandRouter::Execute(chosen);
  return 1;
}

}  // namespace plat
