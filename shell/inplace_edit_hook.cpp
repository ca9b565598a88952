/*
 * Keeps a process-wide map from bound editor widgets to their hook objects, and one application
 * event filter that turns keys, popup shows and hides, clicks, wheel turns and focus changes into
 * posted WM_INPLACE_END_EDIT messages through SendEndEdit. The hook constructor and destructor
 * count living objects, so the filter exists only while at least one hook does. Bind and Unbind
 * keep the map and each hook's fields in step. The editor's destroyed signal clears a binding
 * whose widget dies first. FindBinding walks parents, so an event in an editor's child or popup
 * finds that editor's hook.
 */
#include "shell/inplace_edit_hook.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>

#include <unordered_map>
#include <vector>

namespace {

// A function-local static, so the map exists as soon as any hook or the filter first touches it.
std::unordered_map<QWidget*, CInplaceEditHook*>& Map() {
  static std::unordered_map<QWidget*, CInplaceEditHook*> map;
  return map;
}

// Counts hook objects, not bindings: the filter lives while this is above zero.
int g_livingHooks = 0;
// Only grows, so each Bind gets a serial that no earlier binding had, and 0 stays free to mean
// unbound.
intptr_t g_lastSerial = 0;

// Only null arguments and the window type are checked here; which editor the popup belongs to is
// settled by the caller's lookup of the popup's parent.
bool IsPopupOf(QWidget* popup, QWidget* editor) {
  if (!popup || !editor || !popup->isWindow()) return false;
  return popup->windowType() == Qt::Popup;
}

}  // namespace

class InplaceEditFilter : public QObject {
public:
  // The one filter pointer, set by the first hook's constructor and cleared by the last hook's
  // destructor.
  static InplaceEditFilter*& Instance() {
    static InplaceEditFilter* instance = nullptr;
    return instance;
  }

  InplaceEditFilter() {
    // Without a QApplication nothing is installed or connected.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
      app->installEventFilter(this);
      focusConn_ = QObject::connect(app, &QApplication::focusChanged, this,
                                    [this](QWidget* old, QWidget* now) { OnFocusChanged(old, now); });
    }
  }
  ~InplaceEditFilter() override {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
    QObject::disconnect(focusConn_);
  }

protected:
  bool eventFilter(QObject* obj, QEvent* e) override {
    if (!obj->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(obj);
    switch (e->type()) {
      case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(e);
        const int key = k->key();
        // Return and Enter post keep=1 and Escape posts keep=0 to the hook bound to the widget or
        // an ancestor; in an unbound widget these keys end nothing.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
          if (CInplaceEditHook* h = CInplaceEditHook::FindBinding(w)) h->SendEndEdit(key == Qt::Key_Escape ? 0 : 1);
        } else if (qobject_cast<QMenuBar*>(w) || qobject_cast<QMenu*>(w)) {
          // A menu walked from the keyboard, as a click on it would.
          ClickElsewhere(w);
        }
        break;
      }
      case QEvent::Show:
      case QEvent::Hide:
        // A combo box's list or a date edit's calendar (or the editor's own
        // menu) opening or closing.
        if (w->isWindow() && w->windowType() == Qt::Popup) {
          // The flag lets ClickElsewhere and OnFocusChanged leave an edit running while its list
          // or calendar takes the click or the focus.
          if (CInplaceEditHook* h = CInplaceEditHook::FindBinding(w->parentWidget())) {
            if (IsPopupOf(w, h->editor())) h->m_bDropdownOpen = e->type() == QEvent::Show;
          }
        }
        // Any other menu, whether a click or a key opened it.
        if (e->type() == QEvent::Show && qobject_cast<QMenu*>(w)) ClickElsewhere(w);
        break;
      // Presses, double clicks and wheel turns in any widget go to ClickElsewhere, which ignores
      // those inside a bound editor.
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
        ClickElsewhere(w);
        break;
      default:
        break;
    }
    return false;  // never swallowed
  }

private:
  // A click, wheel turn or scroll in a window that is no part of a bound
  // editor ends every edit whose editor shows no drop-down.
  void ClickElsewhere(QWidget* w) {
    // An event inside a bound editor or one of its children ends nothing.
    if (CInplaceEditHook::FindBinding(w)) return;
    // The hooks are copied out of the map before any edit is ended.
    std::vector<CInplaceEditHook*> hooks;
    for (auto& [editor, hook] : Map()) hooks.push_back(hook);
    for (CInplaceEditHook* h : hooks) {
      // Both the flag kept from Show and Hide events and a direct look at the editor's popup are
      // checked.
      if (!h->editor() || h->m_bDropdownOpen || h->EditorPopupOpen()) continue;
      h->SendEndEdit(1);
    }
  }

  void OnFocusChanged(QWidget* old, QWidget* now) {
    // Focus leaving a bound editor ends its edit with keep=1, unless its drop-down is open or the
    // new focus widget is the editor or one of its children.
    CInplaceEditHook* h = old ? CInplaceEditHook::FindBinding(old) : nullptr;
    if (!h || h->m_bDropdownOpen) return;
    QWidget* editor = h->editor();
    for (QWidget* p = now; p; p = p->parentWidget())
      if (p == editor) return;
    h->SendEndEdit(1);
  }

  QMetaObject::Connection focusConn_;
};

CInplaceEditHook::CInplaceEditHook() {
  // The post-increment tests the count before this object is added, so only the first living hook
  // creates the filter.
  if (g_livingHooks++ == 0) InplaceEditFilter::Instance() = new InplaceEditFilter;
}

CInplaceEditHook::~CInplaceEditHook() {
  Unbind();
  // The last hook to go deletes the filter, so every constructed hook must also be destroyed for
  // the filter to be removed.
  if (--g_livingHooks == 0) {
    delete InplaceEditFilter::Instance();
    InplaceEditFilter::Instance() = nullptr;
  }
}

bool CInplaceEditHook::IsInstalled() { return InplaceEditFilter::Instance() != nullptr; }
int CInplaceEditHook::LivingCount() { return g_livingHooks; }

int CInplaceEditHook::Bind(QWidget* editor, QWidget* owner, QWidget* notify) {
  Unbind();
  if (!editor || !owner) return 0;
  m_hEditor = editor;
  m_hOwner = owner;
  m_hNotify = notify;
  m_bDropdownOpen = false;
  // Pre-increment, so the first serial is 1 and 0 never names a binding.
  m_nSerial = ++g_lastSerial;
  // A second hook that binds the same editor takes this entry over; the first hook keeps its
  // fields but is no longer found through the map.
  Map()[editor] = this;
  // A destroyed editor loses its binding.
  m_destroyConn = QObject::connect(editor, &QObject::destroyed, [editor] {
    auto it = Map().find(editor);
    if (it == Map().end()) return;
    CInplaceEditHook* h = it->second;
    Map().erase(it);
    h->m_hEditor.clear();
    h->m_hOwner.clear();
    h->m_hNotify.clear();
    h->m_bDropdownOpen = false;
    h->m_nSerial = 0;
  });
  return 1;
}

int CInplaceEditHook::Unbind() {
  int removed = 0;
  for (auto it = Map().begin(); it != Map().end();) {
    if (it->second == this) {
      it = Map().erase(it);
      removed = 1;
    } else {
      ++it;
    }
  }
  // Cuts the old editor's destroyed connection, so that editor's later destruction reaches no
  // lambda.
  QObject::disconnect(m_destroyConn);
  m_hEditor.clear();
  m_hOwner.clear();
  m_hNotify.clear();
  m_bDropdownOpen = false;
  m_nSerial = 0;
  return removed;
}

// For example, a combo box's list popup has no entry of its own, but its parent, the combo box,
// does, so the combo box's hook is returned.
CInplaceEditHook* CInplaceEditHook::FindBinding(QWidget* w) {
  for (QWidget* p = w; p; p = p->parentWidget()) {
    auto it = Map().find(p);
    if (it != Map().end()) return it->second;
  }
  return nullptr;
}

void CInplaceEditHook::SendEndEdit(int keep) {
  // The notify widget, when set and still alive, gets the message in place of the owner; the
  // serial travels in lParam.
  QWidget* target = m_hNotify ? m_hNotify.data() : m_hOwner.data();
  plat::PostMessage(target, WM_INPLACE_END_EDIT, keep, m_nSerial);
}

bool CInplaceEditHook::EditorPopupOpen() const {
  QWidget* e = m_hEditor.data();
  if (!e) return false;
  // The popup counts only when it is a window of its own, not the combo box's window, and is
  // visible; the calendar case below works the same way.
  if (auto* combo = qobject_cast<QComboBox*>(e)) {
    QWidget* popup = combo->view() ? combo->view()->window() : nullptr;
    return popup && popup != combo->window() && popup->isVisible();
  }
  if (auto* dt = qobject_cast<QDateTimeEdit*>(e); dt && dt->calendarPopup()) {
    QWidget* cal = dt->calendarWidget() ? dt->calendarWidget()->window() : nullptr;
    return cal && cal != dt->window() && cal->isVisible();
  }
  return false;
}
