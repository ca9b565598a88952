#pragma once
// The tree control service over a QTreeWidget: items with a text and two
// images (normal, selected), inserted last under a parent, walked by
// parent, first child and next sibling, expanded and collapsed by code or
// by the person, and selected.
//
// Item texts are bytes: a name that is not valid UTF-8 is shown as best
// the text allows, but GetItemText gives back exactly the bytes given.
//
// Expanding or collapsing an item, by code or by hand, reflects the
// item-expanded notification to the control (OnItemExpanded). An item
// remembers that it has been expanded once until a collapse-and-reset.
// Selecting an item, by code or by hand, raises the selection-changed
// notification to the owner.
//
// The one column is as wide as the widest name shown, with a horizontal
// scroll bar when that is wider than the pane; the current item is scrolled
// into view sideways as well, when it changes, when the tree is shown and
// whenever the view scrolls to it (as it does a moment after a click), so
// that a deep folder's name stands inside the pane.

#include <QPointer>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QIcon>
#include <QMetaObject>

#include <QTreeWidget>


namespace plat {

class Dialog;

using HTREEITEM = QTreeWidgetItem*;

// The widget a dialog's tree control is. The view's own scrolling to an item
// keeps only the column's start in view when the column is wider than the
// pane, which puts a deep item's indented name out of sight; this one scrolls
// sideways to the current item's name instead.
class TreeWidget : public QTreeWidget {
public:
  using QTreeWidget::QTreeWidget;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
};
inline constexpr HTREEITEM TVI_ROOT = nullptr;

// Expand actions.
enum : unsigned { TVE_COLLAPSE = 0x1, TVE_EXPAND = 0x2, TVE_TOGGLE = 0x3, TVE_COLLAPSERESET = 0x8000 };

class TreeCtrl {
public:
  TreeCtrl();
  virtual ~TreeCtrl();
  TreeCtrl(const TreeCtrl&) = delete;
  TreeCtrl& operator=(const TreeCtrl&) = delete;

  // Takes over the tree control id of a running dialog; false when there
  // is no tree control of that id.
  bool SubclassDlgItem(int id, Dialog* parent);
  void Attach(QTreeWidget* tree);
  void Detach();
  QTreeWidget* widget() const { return tree_; }

  // The images items refer to by index.
  void SetImageList(std::vector<QIcon> images);
  bool HasImageList() const { return !images_.empty(); }

  HTREEITEM InsertItem(std::string_view text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT);
  bool DeleteItem(HTREEITEM item);
  bool DeleteAllItems();
  // Deletes every child of item (the top items for TVI_ROOT).
  void DeleteChildren(HTREEITEM item);

  HTREEITEM GetRootItem() const;  // the first top item
  HTREEITEM GetChildItem(HTREEITEM item) const;  // TVI_ROOT: the first top item
  HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
  HTREEITEM GetParentItem(HTREEITEM item) const;  // TVI_ROOT for a top item
  int GetChildCount(HTREEITEM item) const;
  bool ItemHasChildren(HTREEITEM item) const { return GetChildItem(item) != nullptr; }

  std::string GetItemText(HTREEITEM item) const;
  bool GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;

  // TVE_EXPAND, TVE_COLLAPSE, TVE_TOGGLE; TVE_COLLAPSE | TVE_COLLAPSERESET
  // also deletes the children and forgets the expanded-once state.
  bool Expand(HTREEITEM item, unsigned action);
  bool IsExpanded(HTREEITEM item) const;
  bool IsExpandedOnce(HTREEITEM item) const;

  bool SelectItem(HTREEITEM item);
  HTREEITEM GetSelectedItem() const;

  // Painting off while many items change; back on repaints. Not counted:
  // one "on" undoes any number of "off".
  void SetRedraw(bool redraw);

  // The owner's selection-changed notification.
  void SetSelChangedHandler(std::function<void(HTREEITEM)> handler) { selChanged_ = std::move(handler); }

protected:
  // The reflected item-expanded notification: the item has just been
  // expanded or collapsed.
  virtual void OnItemExpanded(HTREEITEM item, bool expanded);

private:
  void Expanded(QTreeWidgetItem* item, bool expanded);
  void ShowImage(QTreeWidgetItem* item, bool selected) const;

  QPointer<QTreeWidget> tree_;
  QPointer<QObject> showWatcher_;
  std::vector<QIcon> images_;
  std::vector<QMetaObject::Connection> connections_;
  std::function<void(HTREEITEM)> selChanged_;
  int noRedraw_ = 0;
};

}  // namespace plat
