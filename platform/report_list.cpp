/*
 * Provides a report-style list: a QTableView over an in-memory table model whose rows hold cells
 * of text and image index, plus one integer of row data per row. ReportListView owns both. It
 * turns index-based calls into model edits wrapped in Qt's begin/end notifications, and keeps a
 * selection mark apart from Qt's selection, shifting it on inserts, deletes and sorts. ReportTable
 * sends keys, left presses, context menus and tooltip requests back to the view's hooks. PressKey,
 * ClickItem, ClickAt and RequestContextMenu create those events so code can drive the list like a
 * user.
 */
#include "platform/report_list.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "platform/dc.h"
#include "platform/scroll_view.h"  // VirtualKey and the VK_* codes

namespace plat {

namespace {

// The explicit length keeps embedded NULs and needs no terminator.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Letters and digits pass through because Qt's Key_A..Key_Z and Key_0..Key_9 have the same ASCII
// values. Any code not listed becomes 0.
int QtKeyOf(int vk) {
  switch (vk) {
    case VK_LEFT:
      return Qt::Key_Left;
    case VK_RIGHT:
      return Qt::Key_Right;
    case VK_UP:
      return Qt::Key_Up;
    case VK_DOWN:
      return Qt::Key_Down;
    case VK_HOME:
      return Qt::Key_Home;
    case VK_END:
      return Qt::Key_End;
    case VK_PRIOR:
      return Qt::Key_PageUp;
    case VK_NEXT:
      return Qt::Key_PageDown;
    case VK_RETURN:
      return Qt::Key_Return;
    case VK_ESCAPE:
      return Qt::Key_Escape;
    case VK_SPACE:
      return Qt::Key_Space;
    case VK_DELETE:
      return Qt::Key_Delete;
    case VK_TAB:
      return Qt::Key_Tab;
    default:
      if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return vk;
      return 0;
  }
}

// Pixels between a cell's edge and its text, and between an image and the
// text, as the list draws them.
constexpr int kCellMargin = 6;

}  // namespace

// A row may hold fewer cells than there are columns; the missing cells read as blank. rowData runs
// parallel to rows.
class ReportListModel : public QAbstractTableModel {
public:
  struct Column {
    std::string heading;
  };

  int rowCount(const QModelIndex& parent = {}) const override {
    // A flat table: a valid parent means a child index, which has no rows or columns.
    return parent.isValid() ? 0 : static_cast<int>(rows.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(columns.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    const ListCell* c = Cell(index.row(), index.column());
    if (c == nullptr) return {};
    switch (role) {
      case Qt::DisplayRole:
        return Q(c->text);
      case Qt::DecorationRole:
        // An image index outside the icon list shows no icon, so -1 means none.
        if (c->image >= 0 && c->image < static_cast<int>(icons.size())) return icons[static_cast<size_t>(c->image)];
        return {};
      case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
      default:
        return {};
    }
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(columns.size())) return {};
    if (role == Qt::DisplayRole) return Q(columns[static_cast<size_t>(section)].heading);
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
  }

  // A column beyond the row's stored cells yields the shared empty cell, so short rows read as
  // blank without growing. Out-of-range row or column gives nullptr.
  const ListCell* Cell(int row, int column) const {
    static const ListCell kEmpty;
    if (row < 0 || row >= static_cast<int>(rows.size()) || column < 0 || column >= static_cast<int>(columns.size()))
      return nullptr;
    const ListRow& r = rows[static_cast<size_t>(row)];
    return column < static_cast<int>(r.size()) ? &r[static_cast<size_t>(column)] : &kEmpty;
  }
  ListCell* MutableCell(int row, int column) {
    if (row < 0 || row >= static_cast<int>(rows.size()) || column < 0 || column >= static_cast<int>(columns.size()))
      return nullptr;
    ListRow& r = rows[static_cast<size_t>(row)];
    // Writing grows the row up to the column: a one-cell row written at column 3 gets four cells.
    if (static_cast<int>(r.size()) <= column) r.resize(static_cast<size_t>(column) + 1);
    return &r[static_cast<size_t>(column)];
  }
  using QAbstractTableModel::beginInsertColumns;
  using QAbstractTableModel::changePersistentIndexList;
  using QAbstractTableModel::persistentIndexList;
  using QAbstractTableModel::beginInsertRows;
  using QAbstractTableModel::beginRemoveColumns;
  using QAbstractTableModel::beginRemoveRows;
  using QAbstractTableModel::beginResetModel;
  using QAbstractTableModel::endInsertColumns;
  using QAbstractTableModel::endInsertRows;
  using QAbstractTableModel::endRemoveColumns;
  using QAbstractTableModel::endRemoveRows;
  using QAbstractTableModel::endResetModel;

  // Only this one cell is reported as changed.
  void CellChanged(int row, int column) {
    const QModelIndex i = index(row, column);
    emit dataChanged(i, i);
  }

  std::vector<Column> columns;
  std::vector<ListRow> rows;
  // Must stay as long as rows; every insert, removal, reset and sort below keeps the two in step.
  std::vector<intptr_t> rowData;  // one per row
  std::vector<QIcon> icons;
  std::vector<QImage> images;
};

class ReportTable : public QTableView {
public:
  explicit ReportTable(ReportListView* owner) : QTableView(owner), owner_(owner) {}

protected:
  void keyPressEvent(QKeyEvent* e) override {
    // The hook runs before Qt moves the focus, so it sees the old focus row. AfterKey runs
    // afterwards and moves the selection mark to the new one.
    owner_->OnListKeyDown(VirtualKey(e->key()));
    QTableView::keyPressEvent(e);
    owner_->AfterKey();
  }
  void mousePressEvent(QMouseEvent* e) override {
    // Qt handles the press first, so the selection has already changed when AfterPress runs. The
    // point is mapped into the view's coordinates, which HitTest expects.
    QTableView::mousePressEvent(e);
    if (e->button() == Qt::LeftButton) {
      const QPoint p = viewport()->mapTo(owner_, e->position().toPoint());
      owner_->AfterPress(Point{p.x(), p.y()});
    }
  }
  void contextMenuEvent(QContextMenuEvent* e) override {
    // Qt's own handling is not called; the hook gets the screen position.
    owner_->OnListContextMenu(Point{e->globalPos().x(), e->globalPos().y()});
  }
  bool viewportEvent(QEvent* e) override {
    // Tooltip events stop here. A cell shows its full text only when CellToolTip returns text;
    // otherwise any tooltip already shown is hidden.
    if (e->type() == QEvent::ToolTip) {
      auto* he = static_cast<QHelpEvent*>(e);
      const QModelIndex i = indexAt(he->pos());
      const std::string tip = i.isValid() ? owner_->CellToolTip(i.row(), i.column()) : std::string();
      if (tip.empty()) {
        QToolTip::hideText();
      } else {
        QToolTip::showText(he->globalPos(), Q(tip), viewport());
      }
      return true;
    }
    return QTableView::viewportEvent(e);
  }

private:
  ReportListView* owner_;
};

ReportListView::ReportListView(QWidget* parent) : WidgetView(parent) {
  model_ = new ReportListModel();
  // Parented to the view, so Qt deletes the model along with the view.
  model_->setParent(this);
  table_ = new ReportTable(this);
  table_->setModel(model_);
  // Whole rows, one at a time, with no in-place editing.
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setShowGrid(true);
  table_->setWordWrap(false);
  table_->setTextElideMode(Qt::ElideRight);
  table_->setIconSize(QSize(16, 16));
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setDefaultSectionSize(18);
  table_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  table_->horizontalHeader()->setStretchLastSection(false);
  table_->horizontalHeader()->setHighlightSections(false);
  table_->setFont(QtFont(DefaultGuiFont()));
  // The selection stays as visible without the focus as with it.
  QPalette pal = table_->palette();
  pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
  pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
  table_->setPalette(pal);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(table_);
  // Focus given to the view goes on to the table, so keys reach ReportTable.
  setFocusProxy(table_);
}

ReportListView::~ReportListView() = default;

QTableView* ReportListView::table() const { return table_; }

// The last argument is unused. A negative position returns -1, and a larger one is clamped:
// position 10 with 3 columns inserts at 3 and returns 3.
int ReportListView::InsertColumn(int position, const std::string& heading, int width, int) {
  const int n = GetColumnCount();
  if (position < 0) return -1;
  position = std::min(position, n);
  model_->beginInsertColumns({}, position, position);
  model_->columns.insert(model_->columns.begin() + position, ReportListModel::Column{heading});
  for (ListRow& r : model_->rows) {
    // Only rows long enough get a blank cell inserted. Shorter rows already read blank there, so
    // every stored cell keeps its column.
    if (static_cast<int>(r.size()) > position) r.insert(r.begin() + position, ListCell{});
  }
  model_->endInsertColumns();
  // Set after endInsertColumns so the header section exists; a negative width becomes 0.
  table_->setColumnWidth(position, std::max(0, width));
  return position;
}

bool ReportListView::DeleteColumn(int position) {
  if (position < 0 || position >= GetColumnCount()) return false;
  model_->beginRemoveColumns({}, position, position);
  model_->columns.erase(model_->columns.begin() + position);
  for (ListRow& r : model_->rows) {
    // As on insert, only rows that store a cell at position lose one.
    if (static_cast<int>(r.size()) > position) r.erase(r.begin() + position);
  }
  model_->endRemoveColumns();
  return true;
}

int ReportListView::GetColumnCount() const { return static_cast<int>(model_->columns.size()); }

std::string ReportListView::GetColumnHeading(int column) const {
  if (column < 0 || column >= GetColumnCount()) return {};
  return model_->columns[static_cast<size_t>(column)].heading;
}

int ReportListView::GetColumnWidth(int column) const {
  if (column < 0 || column >= GetColumnCount()) return 0;
  return table_->columnWidth(column);
}

void ReportListView::SetImageList(std::vector<QImage> images) {
  // A reset, because every decoration may change; the icons are rebuilt from the new images.
  model_->beginResetModel();
  model_->icons.clear();
  for (const QImage& img : images) model_->icons.emplace_back(QPixmap::fromImage(img));
  model_->images = std::move(images);
  model_->endResetModel();
}

int ReportListView::GetImageCount() const { return static_cast<int>(model_->images.size()); }

int ReportListView::InsertItem(int index, const std::string& text, int image) {
  const int n = GetItemCount();
  if (index < 0) return -1;
  index = std::min(index, n);
  model_->beginInsertRows({}, index, index);
  // The new row stores only its first cell, so the other columns read blank until set. Its row
  // data starts at 0.
  model_->rows.insert(model_->rows.begin() + index, ListRow{ListCell{text, image}});
  model_->rowData.insert(model_->rowData.begin() + index, 0);
  model_->endInsertRows();
  // An insertion at or above the mark pushes it down one, so it keeps pointing at the same row.
  if (selectionMark_ >= index) ++selectionMark_;
  return index;
}

bool ReportListView::SetItem(int item, int subItem, const std::string& text, int image) {
  // MutableCell refuses out-of-range rows and columns, so SetItem and SetItemText never add rows
  // or columns.
  ListCell* c = model_->MutableCell(item, subItem);
  if (c == nullptr) return false;
  c->text = text;
  c->image = image;
  model_->CellChanged(item, subItem);
  return true;
}

bool ReportListView::SetItemText(int item, int subItem, const std::string& text) {
  ListCell* c = model_->MutableCell(item, subItem);
  if (c == nullptr) return false;
  c->text = text;
  model_->CellChanged(item, subItem);
  return true;
}

std::string ReportListView::GetItemText(int item, int subItem) const {
  const ListCell* c = model_->Cell(item, subItem);
  return c == nullptr ? std::string() : c->text;
}

int ReportListView::GetItemImage(int item, int subItem) const {
  const ListCell* c = model_->Cell(item, subItem);
  return c == nullptr ? -1 : c->image;
}

bool ReportListView::DeleteItem(int item) {
  if (item < 0 || item >= GetItemCount()) return false;
  model_->beginRemoveRows({}, item, item);
  model_->rows.erase(model_->rows.begin() + item);
  model_->rowData.erase(model_->rowData.begin() + item);
  model_->endRemoveRows();
  // Deleting the marked row clears the mark; deleting a row above it moves it up one.
  if (selectionMark_ == item) {
    selectionMark_ = -1;
  } else if (selectionMark_ > item) {
    --selectionMark_;
  }
  return true;
}

void ReportListView::DeleteAllItems() { SetAllItems({}); }

void ReportListView::SetAllItems(std::vector<ListRow> rows) {
  model_->beginResetModel();
  model_->rows = std::move(rows);
  // Every row's data goes back to 0, and the mark is cleared, since old row numbers no longer
  // apply.
  model_->rowData.assign(model_->rows.size(), 0);
  model_->endResetModel();
  selectionMark_ = -1;
}

int ReportListView::GetItemCount() const { return static_cast<int>(model_->rows.size()); }

intptr_t ReportListView::GetRowData(int item) const {
  // Out of range gives 0, the same as a row whose stored data is 0.
  if (item < 0 || item >= GetItemCount()) return 0;
  return model_->rowData[static_cast<size_t>(item)];
}

bool ReportListView::SetRowData(int item, intptr_t value) {
  if (item < 0 || item >= GetItemCount()) return false;
  model_->rowData[static_cast<size_t>(item)] = value;
  return true;
}

// less compares row data, not cell text. The stable sort keeps rows that compare equal in their
// old order.
void ReportListView::SortRows(const std::function<bool(intptr_t, intptr_t)>& less) {
  const size_t n = model_->rows.size();
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return less(model_->rowData[a], model_->rowData[b]); });
  // A layout change, not a reset: the header keeps its sections, and the
  // selection, the focus and the selection mark move with their rows.
  std::vector<int> newRowOf(n);
  // newRowOf inverts order. For order {2,0,1}, new row 0 was old row 2, so newRowOf becomes
  // {1,2,0}.
  for (size_t i = 0; i < n; ++i) newRowOf[order[i]] = static_cast<int>(i);
  emit model_->layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  std::vector<ListRow> rows(n);
  std::vector<intptr_t> values(n);
  for (size_t i = 0; i < n; ++i) {
    rows[i] = std::move(model_->rows[order[i]]);
    values[i] = model_->rowData[order[i]];
  }
  model_->rows = std::move(rows);
  model_->rowData = std::move(values);
  // Persistent indexes, which include the selection and the current index, are moved to their
  // rows' new positions before layoutChanged. Any index out of range becomes invalid.
  const QModelIndexList from = model_->persistentIndexList();
  QModelIndexList to;
  to.reserve(from.size());
  for (const QModelIndex& i : from) {
    const bool inside = i.isValid() && i.row() >= 0 && static_cast<size_t>(i.row()) < n;
    to.append(inside ? model_->index(newRowOf[static_cast<size_t>(i.row())], i.column()) : QModelIndex());
  }
  model_->changePersistentIndexList(from, to);
  emit model_->layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  if (selectionMark_ >= 0 && static_cast<size_t>(selectionMark_) < n)
    selectionMark_ = newRowOf[static_cast<size_t>(selectionMark_)];
}

int ReportListView::GetStringWidth(const std::string& text) const {
  // The plain pixel width in the table's font, without cell margins.
  return table_->fontMetrics().horizontalAdvance(Q(text));
}

int ReportListView::SetSelectionMark(int item) {
  const int old = selectionMark_;
  // An out-of-range item clears the mark; the previous mark is returned either way.
  selectionMark_ = (item >= 0 && item < GetItemCount()) ? item : -1;
  return old;
}

void ReportListView::SelectItem(int item, bool select) {
  // Selecting the column-0 index with the Rows flag selects the whole row. With no columns there
  // is no index, so the call does nothing.
  if (item < 0 || item >= GetItemCount() || GetColumnCount() == 0) return;
  const QModelIndex i = model_->index(item, 0);
  table_->selectionModel()->select(
      i, (select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
}

void ReportListView::SelectOnly(int item) {
  if (item < 0 || item >= GetItemCount() || GetColumnCount() == 0) {
    table_->selectionModel()->clearSelection();
    return;
  }
  table_->selectionModel()->select(model_->index(item, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool ReportListView::IsItemSelected(int item) const {
  if (item < 0 || item >= GetItemCount() || GetColumnCount() == 0) return false;
  // Asks Qt whether the row counts as selected; the root index is the parent, as the table is
  // flat.
  return table_->selectionModel()->isRowSelected(item, {});
}

std::vector<int> ReportListView::GetSelectedItems() const {
  std::vector<int> rows;
  for (int i = 0; i < GetItemCount(); ++i) {
    if (IsItemSelected(i)) rows.push_back(i);
  }
  return rows;
}

void ReportListView::SetFocusItem(int item) {
  if (item < 0 || item >= GetItemCount() || GetColumnCount() == 0) return;
  // NoUpdate moves the current index without touching the selection; the mark follows the focus.
  table_->selectionModel()->setCurrentIndex(model_->index(item, 0), QItemSelectionModel::NoUpdate);
  selectionMark_ = item;
}

int ReportListView::GetFocusItem() const {
  const QModelIndex i = table_->selectionModel()->currentIndex();
  return i.isValid() ? i.row() : -1;
}

void ReportListView::EnsureVisible(int item) {
  if (item < 0 || item >= GetItemCount() || GetColumnCount() == 0) return;
  table_->scrollTo(model_->index(item, 0));
}

int ReportListView::HitTest(Point client) const {
  // client is in the view's coordinates and is mapped into the viewport. rowAt and columnAt give
  // -1 outside the cells, so points below the last row or right of the last column give -1.
  const QPoint vp = table_->viewport()->mapFrom(this, QPoint(client.x, client.y));
  const int row = table_->rowAt(vp.y());
  return (row >= 0 && table_->columnAt(vp.x()) >= 0) ? row : -1;
}

Rect ReportListView::GetItemRect(int item) const {
  if (item < 0 || item >= GetItemCount() || GetColumnCount() == 0) return {};
  // The rectangle starts at column 0's top-left and spans the sum of all column widths, in view
  // coordinates, with the height of column 0's cell.
  QRect r = table_->visualRect(model_->index(item, 0));
  const QPoint tl = table_->viewport()->mapTo(this, r.topLeft());
  int width = 0;
  for (int c = 0; c < GetColumnCount(); ++c) width += table_->columnWidth(c);
  return Rect{tl.x(), tl.y(), tl.x() + width, tl.y() + r.height()};
}

bool ReportListView::IsCellTextCut(int item, int subItem) const {
  const ListCell* c = model_->Cell(item, subItem);
  if (c == nullptr || c->text.empty()) return false;
  // Example: 80 px of text plus a margin is 86; a valid image adds 16 + 6, giving 108, so in a 100
  // px column the text counts as cut.
  int need = table_->fontMetrics().horizontalAdvance(Q(c->text)) + kCellMargin;
  if (c->image >= 0 && c->image < GetImageCount()) need += table_->iconSize().width() + kCellMargin;
  return need > table_->columnWidth(subItem);
}

std::string ReportListView::CellToolTip(int item, int subItem) const {
  return IsCellTextCut(item, subItem) ? GetItemText(item, subItem) : std::string();
}

void ReportListView::PressKey(int vk) {
  const int key = QtKeyOf(vk);
  // Unmapped codes are sent as key 0. Press and release go to the table synchronously, so
  // keyPressEvent and the hooks run before PressKey returns.
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(table_, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(table_, &release);
}

void ReportListView::ClickItem(int item) {
  if (item < 0 || item >= GetItemCount() || GetColumnCount() == 0) return;
  // Scrolling first puts the row inside the viewport, so the click lands on its first cell's
  // centre.
  EnsureVisible(item);
  const QRect r = table_->visualRect(model_->index(item, 0));
  const QPoint p = table_->viewport()->mapTo(this, r.center());
  ClickAt(Point{p.x(), p.y()});
}

void ReportListView::ClickAt(Point client) {
  const QPointF local = table_->viewport()->mapFrom(this, QPoint(client.x, client.y));
  const QPointF global = mapToGlobal(QPoint(client.x, client.y));
  // The press has the left button held and the release has none held, as in a real click, so the
  // table and AfterPress react as to a user.
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(table_->viewport(), &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(table_->viewport(), &release);
}

void ReportListView::RequestContextMenu(Point screen) {
  const QPoint global(screen.x, screen.y);
  // The event carries both the viewport-relative and the screen position; the hook receives the
  // screen one.
  QContextMenuEvent e(QContextMenuEvent::Mouse, table_->viewport()->mapFromGlobal(global), global);
  QApplication::sendEvent(table_->viewport(), &e);
}

void ReportListView::AfterPress(Point client) {
  const int row = HitTest(client);
  // A press off every row leaves the mark alone, but the hook is still called.
  if (row >= 0) selectionMark_ = row;
  OnListLButtonDown(client);
}

void ReportListView::AfterKey() {
  const int row = GetFocusItem();
  if (row >= 0) selectionMark_ = row;
}

// Default hooks do nothing.
void ReportListView::OnListKeyDown(int) {}
void ReportListView::OnListLButtonDown(Point) {}
void ReportListView::OnListContextMenu(Point) {}

}  // namespace plat
