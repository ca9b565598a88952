#pragma once
// The list-box control service over a QListWidget: one column of texts
// kept in the order they were put in (never sorted), several of which the
// person may choose at once (click, Shift and Ctrl), a caret item, a top
// item, and a horizontal extent that decides how far the list scrolls
// sideways.
//
// Item texts are bytes: a name that is not valid UTF-8 is shown as best
// the text allows, but GetText gives back exactly the bytes given.
//
// Notifications to the owner come only from what the person does:
// the selection-changed one when a click or key changes the chosen items,
// the double-click one on a double click. Calls from code (SetSel,
// InsertString, DeleteString, ...) never raise them.

#include <QListWidget>
#include <QMetaObject>
#include <QPointer>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace plat {

class Dialog;

inline constexpr int LB_ERR = -1;

class ListBox {
public:
  ListBox() = default;
  virtual ~ListBox();
  ListBox(const ListBox&) = delete;
  ListBox& operator=(const ListBox&) = delete;

  // Takes over the list box id of a running dialog; false when there is no
  // list box of that id.
  bool SubclassDlgItem(int id, Dialog* parent);
  void Attach(QListWidget* list);
  void Detach();
  QListWidget* widget() const { return list_; }

  int GetCount() const;
  // Appends; the new index, or LB_ERR.
  int AddString(std::string_view text);
  // Inserts before index (-1: at the end); the new index, or LB_ERR when
  // index is past the end.
  int InsertString(int index, std::string_view text);
  // The items left, or LB_ERR for an index outside the list.
  int DeleteString(int index);
  void ResetContent();
  // "" for an index outside the list.
  std::string GetText(int index) const;

  // The first item after startAfter (-1: from the top) whose text begins
  // with prefix, letters compared without regard to ASCII case; the search
  // wraps round to the top and stops where it started. LB_ERR when none.
  int FindString(int startAfter, std::string_view prefix) const;

  int GetSelCount() const;
  // The chosen items in ascending order, at most maxItems of them.
  std::vector<int> GetSelItems(int maxItems) const;
  // Chooses or releases one item, or every item with index -1. LB_ERR for
  // an index outside the list.
  int SetSel(int index, bool select = true);
  bool GetSel(int index) const;

  // The first item shown; SetTopIndex scrolls so that index is at the top
  // as far as the list can scroll.
  int GetTopIndex() const;
  int SetTopIndex(int index);
  // The item with the focus mark: the one last clicked or moved to, 0 in a
  // list nobody has touched, LB_ERR in an empty one.
  int GetCaretIndex() const;
  int SetCaretIndex(int index);

  // Width in pixels over which the list scrolls sideways; 0 (the start):
  // it does not.
  void SetHorizontalExtent(int pixels);
  int GetHorizontalExtent() const;
  // The width of text in the list's own font, and the font's average
  // character width, in pixels.
  int GetTextWidth(std::string_view text) const;
  int GetAverageCharWidth() const;

  void SetSelChangeHandler(std::function<void()> handler) { selChange_ = std::move(handler); }
  void SetDblClkHandler(std::function<void()> handler) { dblClk_ = std::move(handler); }

  // What a person does, with the notifications that follows. ClickItem:
  // a plain click chooses the item alone, with ctrl it toggles the item and
  // keeps the others; either moves the caret there.
  void ClickItem(int index, bool ctrl = false);
  void DoubleClickItem(int index);

private:
  // Calls from code change the widget inside this scope, which keeps the
  // person's notifications quiet.
  class Quiet;
  void PersonChangedSelection();

  QPointer<QListWidget> list_;
  std::vector<QMetaObject::Connection> connections_;
  std::function<void()> selChange_;
  std::function<void()> dblClk_;
  int quiet_ = 0;
};

// The widget the dialog layer makes for a list box of a template.
QListWidget* CreateListBoxWidget(QWidget* parent);

}  // namespace plat
