/*
 * Wraps a QTreeWidget in a handle-style tree interface, with HTREEITEM standing for
 * QTreeWidgetItem pointers. Each item keeps its inserted bytes, its two image indexes and an
 * expanded-once flag in user data roles. Attach configures the widget and connects expand,
 * collapse and current-item signals, which swap item icons, scroll sideways and call the change
 * callback. Detach undoes all of this, and it must run before another widget is attached. A
 * sideways scroll helper keeps the current item's name in view whenever it is shown, scrolled to
 * or changed.
 */
#include "platform/tree_ctrl.h"

#include <algorithm>

#include <QByteArray>
#include <QEvent>
#include <QScrollBar>
#include <QStyle>
#include <QHeaderView>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include "platform/dialog.h"

namespace plat {

namespace {

// The inserted bytes are kept apart from the display text, so GetItemText returns exactly what was
// inserted even when the bytes are not valid UTF-8.
constexpr int kRawTextRole = Qt::UserRole + 1;
// These two roles hold indexes into images_, not icons.
constexpr int kImageRole = Qt::UserRole + 2;
constexpr int kSelectedImageRole = Qt::UserRole + 3;
// Set on the first expansion. A collapse-reset clears it again.
constexpr int kExpandedOnceRole = Qt::UserRole + 4;

// Scrolls the tree sideways so that the current item's icon and name stand
// inside the pane: a deep folder's name lies far to the right of the pane's
// start, and the view's own scrolling keeps only the column's start in view.
void ShowCurrentItemStart(QTreeWidget* tree) {
  QTreeWidgetItem* item = tree == nullptr ? nullptr : tree->currentItem();
  if (item == nullptr || !tree->isVisible()) return;
  // The column is as wide as the widest name shown, so that the scroll bar
  // reaches every name.
  tree->header()->resizeSections(QHeaderView::ResizeToContents);
  // Runs the pending layout now, so visualItemRect reflects the resized column.
  tree->doItemsLayout();
  const QRect rect = tree->visualItemRect(item);
  int icon = tree->iconSize().width();
  if (icon <= 0) icon = tree->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, tree);
  const int need = icon + tree->fontMetrics().horizontalAdvance(item->text(0)) + 12;
  // Nothing is scrolled when the icon and name already fit inside the viewport.
  if (rect.left() >= 0 && rect.left() + need <= tree->viewport()->width()) return;
  // The item's expander stays in view too when there is room for it.
  const int margin = std::clamp(tree->viewport()->width() - need, 0, tree->indentation());
  QScrollBar* bar = tree->horizontalScrollBar();
  bar->setValue(bar->value() + rect.left() - margin);
}

// Shows the current item's name once the tree is shown and laid out.
class ShowWatcher : public QObject {
public:
  // Being a child of the tree, the watcher is deleted along with it.
  explicit ShowWatcher(QTreeWidget* tree) : QObject(tree), tree_(tree) { tree->installEventFilter(this); }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == tree_ && event->type() == QEvent::Show) {
      // Queued, so the scroll runs after the show has finished laying the tree out.
      QMetaObject::invokeMethod(tree_, [tree = tree_] { ShowCurrentItemStart(tree); }, Qt::QueuedConnection);
    }
    // Returns false so the show event still reaches the tree.
    return false;
  }

private:
  QPointer<QTreeWidget> tree_;
};

}  // namespace

void TreeWidget::scrollTo(const QModelIndex& index, ScrollHint hint) {
  QTreeWidget::scrollTo(index, hint);
  // Only the current index gets the sideways correction; other scroll targets keep the view's own
  // behaviour.
  if (index.isValid() && index == currentIndex()) ShowCurrentItemStart(this);
}

TreeCtrl::TreeCtrl() = default;

TreeCtrl::~TreeCtrl() { Detach(); }

bool TreeCtrl::SubclassDlgItem(int id, Dialog* parent) {
  auto* tree = parent == nullptr ? nullptr : qobject_cast<QTreeWidget*>(parent->GetDlgItem(id));
  if (tree == nullptr) return false;
  Attach(tree);
  return true;
}

void TreeCtrl::Attach(QTreeWidget* tree) {
  // Drops the previous widget's connections and watcher first, because the lambdas capture this.
  Detach();
  tree_ = tree;
  if (tree == nullptr) return;
  tree->setColumnCount(1);
  tree->setHeaderHidden(true);
  // A name wider than the pane is reached with the horizontal scroll bar.
  tree->header()->setStretchLastSection(false);
  tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  showWatcher_ = new ShowWatcher(tree);
  // The tree is the context object, so these connections also end when the widget is destroyed.
  connections_.push_back(QObject::connect(tree, &QTreeWidget::itemExpanded, tree,
                                          [this](QTreeWidgetItem* item) { Expanded(item, true); }));
  connections_.push_back(QObject::connect(tree, &QTreeWidget::itemCollapsed, tree,
                                          [this](QTreeWidgetItem* item) { Expanded(item, false); }));
  connections_.push_back(QObject::connect(tree, &QTreeWidget::currentItemChanged, tree,
                                          [this](QTreeWidgetItem* now, QTreeWidgetItem* before) {
                                            // The item losing focus gets its normal image back,
                                            // and the new one gets its selected image.
                                            if (before != nullptr) ShowImage(before, false);
                                            if (now != nullptr) ShowImage(now, true);
                                            ShowCurrentItemStart(tree_);
                                            if (selChanged_) selChanged_(now);
                                          }));
}

void TreeCtrl::Detach() {
  for (const QMetaObject::Connection& c : connections_) QObject::disconnect(c);
  connections_.clear();
  delete showWatcher_;
  // Turns painting back on if SetRedraw(false) was left in force on the widget.
  if (tree_ && noRedraw_ > 0) tree_->setUpdatesEnabled(true);
  noRedraw_ = 0;
  tree_ = nullptr;
}

void TreeCtrl::SetImageList(std::vector<QIcon> images) { images_ = std::move(images); }

void TreeCtrl::ShowImage(QTreeWidgetItem* item, bool selected) const {
  const int index = item->data(0, selected ? kSelectedImageRole : kImageRole).toInt();
  // An index outside images_ shows no icon rather than failing.
  item->setIcon(0, index >= 0 && index < static_cast<int>(images_.size()) ? images_[static_cast<size_t>(index)] : QIcon());
}

HTREEITEM TreeCtrl::InsertItem(std::string_view text, int image, int selectedImage, HTREEITEM parent) {
  if (!tree_) return nullptr;
  const QByteArray raw(text.data(), static_cast<qsizetype>(text.size()));
  auto* item = new QTreeWidgetItem();
  // The shown text reads the bytes as UTF-8; the raw copy is kept under its own role.
  item->setText(0, QString::fromUtf8(raw));
  item->setData(0, kRawTextRole, raw);
  item->setData(0, kImageRole, image);
  item->setData(0, kSelectedImageRole, selectedImage);
  ShowImage(item, false);
  // TVI_ROOT adds a top-level item; any other parent gets the new item as its last child.
  if (parent == TVI_ROOT) tree_->addTopLevelItem(item);
  else parent->addChild(item);
  return item;
}

bool TreeCtrl::DeleteItem(HTREEITEM item) {
  if (!tree_ || item == nullptr) return false;
  // Deleting a QTreeWidgetItem takes it and its children out of the tree.
  delete item;
  return true;
}

bool TreeCtrl::DeleteAllItems() {
  if (!tree_) return false;
  tree_->clear();
  return true;
}

void TreeCtrl::DeleteChildren(HTREEITEM item) {
  if (!tree_) return;
  if (item == TVI_ROOT) {
    tree_->clear();
    return;
  }
  // The children are detached before they are deleted, so the parent's child list is empty first.
  const QList<QTreeWidgetItem*> children = item->takeChildren();
  qDeleteAll(children);
}

HTREEITEM TreeCtrl::GetRootItem() const { return tree_ && tree_->topLevelItemCount() > 0 ? tree_->topLevelItem(0) : nullptr; }

HTREEITEM TreeCtrl::GetChildItem(HTREEITEM item) const {
  // The first top-level item stands for the first child of the root.
  if (item == TVI_ROOT) return GetRootItem();
  return item->childCount() > 0 ? item->child(0) : nullptr;
}

HTREEITEM TreeCtrl::GetNextSiblingItem(HTREEITEM item) const {
  if (!tree_ || item == nullptr) return nullptr;
  if (QTreeWidgetItem* parent = item->parent()) {
    const int i = parent->indexOfChild(item);
    return i + 1 < parent->childCount() ? parent->child(i + 1) : nullptr;
  }
  // An item not found at the top level gives -1, and then no sibling.
  const int i = tree_->indexOfTopLevelItem(item);
  return i >= 0 && i + 1 < tree_->topLevelItemCount() ? tree_->topLevelItem(i + 1) : nullptr;
}

HTREEITEM TreeCtrl::GetParentItem(HTREEITEM item) const { return item == nullptr ? nullptr : item->parent(); }

int TreeCtrl::GetChildCount(HTREEITEM item) const {
  if (item == TVI_ROOT) return tree_ ? tree_->topLevelItemCount() : 0;
  return item->childCount();
}

std::string TreeCtrl::GetItemText(HTREEITEM item) const {
  if (item == nullptr) return {};
  const QByteArray raw = item->data(0, kRawTextRole).toByteArray();
  return std::string(raw.constData(), static_cast<size_t>(raw.size()));
}

bool TreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const {
  if (item == nullptr) return false;
  image = item->data(0, kImageRole).toInt();
  selectedImage = item->data(0, kSelectedImageRole).toInt();
  return true;
}

bool TreeCtrl::Expand(HTREEITEM item, unsigned action) {
  if (!tree_ || item == nullptr) return false;
  // The action's TVE_TOGGLE bits choose the case. A value matching none of the three cases changes
  // nothing and returns false.
  switch (action & TVE_TOGGLE) {
    case TVE_EXPAND:
      item->setExpanded(true);
      break;
    case TVE_COLLAPSE:
      item->setExpanded(false);
      break;
    case TVE_TOGGLE:
      item->setExpanded(!item->isExpanded());
      break;
    default:
      return false;
  }
  // The reset applies only with a collapse. It removes the children and clears the expanded-once
  // flag, so the next expansion looks like the first one.
  if ((action & TVE_COLLAPSERESET) != 0 && (action & TVE_TOGGLE) == TVE_COLLAPSE) {
    DeleteChildren(item);
    item->setData(0, kExpandedOnceRole, false);
  }
  return true;
}

bool TreeCtrl::IsExpanded(HTREEITEM item) const { return item != nullptr && item->isExpanded(); }

bool TreeCtrl::IsExpandedOnce(HTREEITEM item) const {
  return item != nullptr && item->data(0, kExpandedOnceRole).toBool();
}

void TreeCtrl::Expanded(QTreeWidgetItem* item, bool expanded) {
  // The flag is recorded before the hook runs, so the hook already sees IsExpandedOnce as true.
  if (expanded) item->setData(0, kExpandedOnceRole, true);
  OnItemExpanded(item, expanded);
}

// Empty here; it is the hook Expanded calls after every expand or collapse.
void TreeCtrl::OnItemExpanded(HTREEITEM, bool) {}

bool TreeCtrl::SelectItem(HTREEITEM item) {
  if (!tree_) return false;
  // Making the item current fires currentItemChanged, which swaps images, scrolls sideways and
  // calls selChanged_.
  tree_->setCurrentItem(item);
  if (item != nullptr) tree_->scrollToItem(item);
  return true;
}

HTREEITEM TreeCtrl::GetSelectedItem() const { return tree_ ? tree_->currentItem() : nullptr; }

void TreeCtrl::SetRedraw(bool redraw) {
  if (!tree_) return;
  // The count is kept only as 0 or 1, so calls do not nest. The first SetRedraw(true) turns
  // painting back on.
  noRedraw_ = redraw ? 0 : 1;
  tree_->setUpdatesEnabled(redraw);
  // Repaints the viewport once, showing every change made while painting was off.
  if (redraw) tree_->viewport()->update();
}

}  // namespace plat
