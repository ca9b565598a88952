/*
 * Implements ListBox over a QListWidget. Each item keeps its exact bytes in a private data role
 * beside its UTF-8 display text. The box connects to the widget's selection-changed and
 * double-click signals and forwards them to the owner's handlers only while quiet_ is zero.
 * Changes made from code run inside a Quiet scope, which raises that count. ClickItem and
 * DoubleClickItem change the widget quietly and then call the handlers themselves. The horizontal
 * extent only works on the ListBoxWidget that CreateListBoxWidget makes.
 */
#include "platform/list_box.h"

#include <QByteArray>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QListWidget>

#include <algorithm>

#include "platform/dialog.h"
#include "platform/textcodec.h"

namespace plat {

namespace {

// Holds the bytes given to InsertString, so GetText returns them unchanged even when the UTF-8
// display text had to replace invalid sequences.
constexpr int kRawTextRole = Qt::UserRole + 1;

// The list box window: the list scrolls sideways over the extent its owner
// sets, not over the width of its texts.
class ListBoxWidget : public QListWidget {
public:
  // ExtendedSelection gives click, Shift and Ctrl choosing. Sorting off keeps insertion order.
  // With eliding off, long texts run past the edge, so only the extent decides sideways scrolling.
  explicit ListBoxWidget(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSortingEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTextElideMode(Qt::ElideNone);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
  }

  int extent() const { return extent_; }
  void setExtent(int pixels) {
    // A negative width counts as 0. Recomputing the geometries makes the new range take effect at
    // once.
    extent_ = std::max(0, pixels);
    updateGeometries();
  }

protected:
  void updateGeometries() override {
    // The contents are as wide as the extent before the view works out its
    // scroll bars, so the view's own ranges are the ones wanted and it
    // decides both bars together. Setting the range after it would show or
    // hide the horizontal bar behind its back: the viewport changes, the
    // view lays out again and undoes the range, and so on without end.
    resizeContents(extent_, contentsSize().height());
    QListWidget::updateGeometries();
  }

private:
  int extent_ = 0;
};

// The size is passed explicitly, so embedded zero bytes are kept.
QByteArray Raw(std::string_view text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

QListWidgetItem* NewItem(std::string_view text) {
  auto* item = new QListWidgetItem();
  const QByteArray raw = Raw(text);
  item->setText(QString::fromUtf8(raw));
  item->setData(kRawTextRole, raw);
  return item;
}

}  // namespace

// A count rather than a flag, so nested scopes unwind correctly: notifications resume only when
// the outermost scope ends.
class ListBox::Quiet {
public:
  explicit Quiet(ListBox& box) : box_(box) { ++box_.quiet_; }
  ~Quiet() { --box_.quiet_; }
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;

private:
  ListBox& box_;
};

QListWidget* CreateListBoxWidget(QWidget* parent) { return new ListBoxWidget(parent); }

ListBox::~ListBox() { Detach(); }

bool ListBox::SubclassDlgItem(int id, Dialog* parent) {
  auto* list = parent == nullptr ? nullptr : qobject_cast<QListWidget*>(parent->GetDlgItem(id));
  if (list == nullptr) return false;
  Attach(list);
  return true;
}

void ListBox::Attach(QListWidget* list) {
  Detach();
  list_ = list;
  if (list == nullptr) return;
  // The lambdas capture this, so Detach (also run by the destructor) disconnects them before the
  // ListBox goes away.
  connections_.push_back(QObject::connect(list, &QListWidget::itemSelectionChanged, list, [this] {
    if (quiet_ == 0) PersonChangedSelection();
  }));
  connections_.push_back(QObject::connect(list, &QListWidget::itemDoubleClicked, list, [this] {
    if (quiet_ == 0 && dblClk_) dblClk_();
  }));
}

void ListBox::Detach() {
  // Only our own connections: the list widget wires some of its signals to
  // itself.
  for (const QMetaObject::Connection& c : connections_) QObject::disconnect(c);
  connections_.clear();
  list_ = nullptr;
}

void ListBox::PersonChangedSelection() {
  if (selChange_) selChange_();
}

int ListBox::GetCount() const { return list_ ? list_->count() : 0; }

int ListBox::AddString(std::string_view text) { return InsertString(-1, text); }

// With 3 items, -1 becomes 3 (append), 3 also appends, and 4 or -2 gives LB_ERR.
int ListBox::InsertString(int index, std::string_view text) {
  if (!list_) return LB_ERR;
  const int count = list_->count();
  if (index < -1 || index > count) return LB_ERR;
  if (index == -1) index = count;
  Quiet quiet(*this);
  list_->insertItem(index, NewItem(text));
  return index;
}

int ListBox::DeleteString(int index) {
  if (!list_ || index < 0 || index >= list_->count()) return LB_ERR;
  Quiet quiet(*this);
  // takeItem only unlinks the item, so the ListBox deletes it. The return value is the number of
  // items left.
  delete list_->takeItem(index);
  return list_->count();
}

void ListBox::ResetContent() {
  if (!list_) return;
  Quiet quiet(*this);
  list_->clear();
}

std::string ListBox::GetText(int index) const {
  if (!list_ || index < 0 || index >= list_->count()) return {};
  const QByteArray raw = list_->item(index)->data(kRawTextRole).toByteArray();
  return std::string(raw.constData(), static_cast<size_t>(raw.size()));
}

int ListBox::FindString(int startAfter, std::string_view prefix) const {
  const int count = GetCount();
  if (count == 0) return LB_ERR;
  // An out-of-range start searches from the top. With 4 items and startAfter 2, rows 3, 0, 1 and 2
  // are tried in that order.
  if (startAfter < -1 || startAfter >= count) startAfter = -1;
  for (int k = 0; k < count; ++k) {
    const int i = (startAfter + 1 + k) % count;
    const QByteArray raw = list_->item(i)->data(kRawTextRole).toByteArray();
    const std::string_view text(raw.constData(), static_cast<size_t>(raw.size()));
    if (text.size() >= prefix.size() && EqualsNoCaseAscii(text.substr(0, prefix.size()), prefix)) return i;
  }
  return LB_ERR;
}

int ListBox::GetSelCount() const { return list_ ? static_cast<int>(list_->selectionModel()->selectedRows().size()) : 0; }

std::vector<int> ListBox::GetSelItems(int maxItems) const {
  std::vector<int> rows;
  if (!list_ || maxItems <= 0) return rows;
  for (const QModelIndex& index : list_->selectionModel()->selectedRows()) rows.push_back(index.row());
  // selectedRows gives no promised order, so the rows are sorted before being cut to maxItems.
  std::sort(rows.begin(), rows.end());
  if (rows.size() > static_cast<size_t>(maxItems)) rows.resize(static_cast<size_t>(maxItems));
  return rows;
}

int ListBox::SetSel(int index, bool select) {
  if (!list_ || index < -1 || index >= list_->count()) return LB_ERR;
  Quiet quiet(*this);
  if (index == -1) {
    if (select) list_->selectAll();
    else list_->clearSelection();
    return 0;
  }
  list_->item(index)->setSelected(select);
  return 0;
}

bool ListBox::GetSel(int index) const {
  return list_ && index >= 0 && index < list_->count() && list_->item(index)->isSelected();
}

int ListBox::GetTopIndex() const {
  if (!list_ || list_->count() == 0) return 0;
  // The item under the viewport's pixel (1, 1) is the first one shown. Empty space there gives an
  // invalid index, which is reported as 0.
  const QModelIndex top = list_->indexAt(QPoint(1, 1));
  return top.isValid() ? top.row() : 0;
}

int ListBox::SetTopIndex(int index) {
  if (!list_ || index < 0 || index >= list_->count()) return LB_ERR;
  list_->scrollToItem(list_->item(index), QAbstractItemView::PositionAtTop);
  return 0;
}

int ListBox::GetCaretIndex() const {
  if (!list_ || list_->count() == 0) return LB_ERR;
  const int row = list_->currentRow();
  // A list with no current row yet reports 0, as the header promises for an untouched list.
  return row >= 0 ? row : 0;
}

int ListBox::SetCaretIndex(int index) {
  if (!list_ || index < 0 || index >= list_->count()) return LB_ERR;
  Quiet quiet(*this);
  // NoUpdate moves only the focus mark and leaves the chosen items as they are.
  list_->selectionModel()->setCurrentIndex(list_->model()->index(index, 0), QItemSelectionModel::NoUpdate);
  return 0;
}

void ListBox::SetHorizontalExtent(int pixels) {
  // Any other QListWidget attached here ignores the extent, and GetHorizontalExtent reports 0 for
  // it.
  if (auto* w = dynamic_cast<ListBoxWidget*>(list_.data())) w->setExtent(pixels);
}

int ListBox::GetHorizontalExtent() const {
  auto* w = dynamic_cast<ListBoxWidget*>(list_.data());
  return w ? w->extent() : 0;
}

int ListBox::GetTextWidth(std::string_view text) const {
  if (!list_) return 0;
  return QFontMetrics(list_->font()).horizontalAdvance(QString::fromUtf8(Raw(text)));
}

int ListBox::GetAverageCharWidth() const { return list_ ? QFontMetrics(list_->font()).averageCharWidth() : 0; }

void ListBox::ClickItem(int index, bool ctrl) {
  if (!list_ || !list_->isEnabled() || index < 0 || index >= list_->count()) return;
  const QModelIndex at = list_->model()->index(index, 0);
  {
    // The selection changes silently, so the owner hears exactly one notification below. It comes
    // even when the click left the selection unchanged.
    Quiet quiet(*this);
    if (ctrl) {
      list_->selectionModel()->setCurrentIndex(at, QItemSelectionModel::Toggle);
    } else {
      list_->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
    }
  }
  PersonChangedSelection();
}

void ListBox::DoubleClickItem(int index) {
  if (!list_ || !list_->isEnabled() || index < 0 || index >= list_->count()) return;
  // The selection notification from the click comes before the double-click one.
  ClickItem(index);
  if (dblClk_) dblClk_();
}

}  // namespace plat
