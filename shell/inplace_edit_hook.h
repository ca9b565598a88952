#pragma once
// Watches the in-place editor windows of list views and tells an editor's
// owner when its edit should end: Enter (keep the text), Escape (drop it),
// loss of focus, or a click, wheel turn, scroll or menu choice elsewhere.
// The message is posted, so the editor has handled the input first; the
// input itself is never swallowed. A posted message names the binding it
// was raised for (its lParam), so that one that arrives after its edit has
// ended, and perhaps a new one has begun, can be told apart and dropped.
//
// One application event filter serves every hook object: the first living
// object installs it, the last one removes it. A binding is found for a
// widget by walking its parents across window boundaries (a combo box's
// list is a popup window whose parent is the combo box).

#include <QPointer>
#include <QWidget>

#include "platform/window_message.h"

// wParam 1: end the edit keeping the text; 0: dropping it. lParam: the
// serial of the binding it was raised for (see CInplaceEditHook::serial),
// or 0 from a sender that means whatever edit runs.
inline constexpr int WM_INPLACE_END_EDIT = plat::WM_USER + 10;

class CInplaceEditHook {
public:
  CInplaceEditHook();
  virtual ~CInplaceEditHook();
  CInplaceEditHook(const CInplaceEditHook&) = delete;
  CInplaceEditHook& operator=(const CInplaceEditHook&) = delete;

  // 1 when editor and owner are both windows (any earlier binding of this
  // object is dropped first), else 0.
  int Bind(QWidget* editor, QWidget* owner, QWidget* notify = nullptr);
  // 1 when a binding was removed.
  int Unbind();

  QWidget* editor() const { return m_hEditor.data(); }
  // A number that no other binding of the process had; 0 while unbound.
  intptr_t serial() const { return m_nSerial; }
  bool dropdownOpen() const { return m_bDropdownOpen; }

  // Whether the filter is installed, and how many hook objects live.
  static bool IsInstalled();
  static int LivingCount();
  // The hook object bound to w or one of its parents, or null.
  static CInplaceEditHook* FindBinding(QWidget* w);

private:
  friend class InplaceEditFilter;
  void SendEndEdit(int keep);
  // Whether the editor shows a drop-down list or a calendar right now.
  bool EditorPopupOpen() const;

  QPointer<QWidget> m_hEditor;
  QPointer<QWidget> m_hOwner;
  QPointer<QWidget> m_hNotify;
  bool m_bDropdownOpen = false;
  intptr_t m_nSerial = 0;
  QMetaObject::Connection m_destroyConn;
};
