/*
 * Extends the report list view with records of colours, read-only flags, sort rules and in-place
 * editors at column, row and cell level, plus cell focus, type-ahead search, a header menu and
 * storage of the column layout in the profile. Row records are owned by m_itemRecords and reached
 * through each row's row data, so they move with their rows when the list sorts. Column records
 * live in m_columnRecords and cell records inside their row's record, both keyed by a column index
 * that InsertColumn and DeleteColumn renumber. BeginEdit picks the most specific editor binding,
 * places the widget over the cell and binds it to the edit hook, whose posted message comes back
 * through event to EndEdit.
 */
#include "shell/list_view_ext.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QLocale>
#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>

#include <algorithm>
#include <cstring>

#include "platform/app.h"
#include "platform/frames.h"  // app.h holds the main frame by a pointer of the full type
#include "platform/command_router.h"
#include "platform/resource_types.h"
#include "platform/runtime_class.h"
#include "platform/timer.h"
#include "shell/header_ctrl_ext.h"
#include "shell/list_sort.h"

namespace {

// Registers the class by name, with a factory, during static initialisation.
const plat::RuntimeClass* const kListClass =
    plat::RegisterRuntimeClass("CCListViewExt", "CListView", [] { return new CCListViewExt; });

// The type-ahead string is dropped when this many milliseconds pass between keys.
constexpr uint32_t kTypeAheadMs = 2000;
constexpr int kAutoSizePadding = 12;
constexpr int kSmallIconWidth = 16;
constexpr int kMenuTextBytes = 63;

// Colours are stored as ints with red in the low byte, green next and blue above it; -1 in a
// record means no colour is set.
QColor ColorOf(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

int32_t RefOf(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

// A header text of 63 bytes or more, cut at the last whole UTF-8 character.
std::string MenuText(const std::string& text) {
  // Example: for a 70-byte heading the cut starts at byte 62 and steps back over continuation
  // bytes (10xxxxxx), so no character is split; a 62-byte heading comes back whole.
  if (text.size() < kMenuTextBytes) return text;
  size_t n = kMenuTextBytes - 1;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

// The text of an editor window: a line edit's, a combo box's current text,
// a date-time edit's text, or any widget's "text" property.
QString EditorText(QWidget* editor) {
  // Widgets that are none of the three known editor types are read through a "text" property.
  if (auto* line = qobject_cast<QLineEdit*>(editor)) return line->text();
  if (auto* combo = qobject_cast<QComboBox*>(editor)) return combo->currentText();
  if (auto* dt = qobject_cast<QDateTimeEdit*>(editor)) return dt->text();
  return editor->property("text").toString();
}

void SetEditorText(QWidget* editor, const QString& text) {
  // A line edit's text is also selected, so typing replaces it; a date-time edit reads the text in
  // the locale's short format.
  if (auto* line = qobject_cast<QLineEdit*>(editor)) {
    line->setText(text);
    line->selectAll();
  } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    combo->setCurrentText(text);
  } else if (auto* dt = qobject_cast<QDateTimeEdit*>(editor)) {
    dt->setDateTime(QLocale().toDateTime(text, QLocale::ShortFormat));
  } else {
    editor->setProperty("text", text);
  }
}

}  // namespace

// Draws each cell in the colours its records give, the focused cell of
// the focused row without the selection, and the focus rectangle around
// the focused cell in cell mode.
class ListExtDelegate : public QStyledItemDelegate {
public:
  explicit ListExtDelegate(CCListViewExt* view) : QStyledItemDelegate(view), view_(view) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const int row = index.row(), column = index.column();
    const bool focusRow = row == view_->GetFocusItem();
    const bool cellMode = view_->CellModeOn();
    // cellFocus marks the one cell that carries the focus in cell mode, and that cell is drawn
    // unselected so that its dotted rectangle stands out against its own colours.
    const bool cellFocus = cellMode && focusRow && column == view_->m_nFocusColumn;
    // The style's own focus frame is always dropped; the dotted rectangle below takes its place.
    opt.state &= ~QStyle::State_HasFocus;
    if (cellFocus) opt.state &= ~QStyle::State_Selected;
    if (!(opt.state & QStyle::State_Selected)) {
      int32_t bk = -1, text = -1;
      // Unselected cells use the colours resolved through the cell, row and column records, with
      // the view's defaults filling any -1.
      view_->GetCellColors(row, column, &bk, &text);
      opt.backgroundBrush = QBrush(ColorOf(bk));
      opt.palette.setColor(QPalette::Text, ColorOf(text));
    }
    // Drawn through the style directly: the base paint would fill the
    // option in again from the model and lose the colours.
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    // The focus rectangle, while the focused row is drawn in the focus
    // state: round the focus cell, or with no focus column one rectangle
    // round the whole row (narrowed by a border on the right), of which
    // each cell draws the stretch over itself.
    if (!cellMode || !focusRow || !view_->table()->hasFocus()) return;
    // With a focus column set, only that column's cell draws a rectangle; with none, every cell of
    // the row draws its part of one rectangle that spans the whole row.
    if (view_->m_nFocusColumn >= 0 && !cellFocus) return;
    painter->save();
    painter->setPen(QPen(Qt::black, 1, Qt::DotLine));
    if (cellFocus) {
      painter->drawRect(opt.rect.adjusted(0, 0, -1, -1));
    } else {
      const QHeaderView* header = view_->table()->horizontalHeader();
      // The row rectangle starts at the first displayed column and spans the header's length less
      // one pixel; the clip keeps each cell to its own stretch.
      const int left = header->sectionViewportPosition(header->logicalIndex(0));
      const QRect rowRect(left, opt.rect.top(), header->length() - 1, opt.rect.height());
      painter->setClipRect(opt.rect);
      painter->drawRect(rowRect.adjusted(0, 0, -1, -1));
    }
    painter->restore();
  }

private:
  CCListViewExt* view_;
};

// A linear search that returns the first record for the column, or null when the row has none.
ListCellRecord* CListItemData::FindCell(int column) {
  for (auto& c : cells)
    if (c.nColumn == column) return &c;
  return nullptr;
}

CCListViewExt::CCListViewExt(QWidget* parent) : plat::ReportListView(parent) {
  (void)kListClass;
  // The extended header replaces the table's own, and it answers the order, visibility and width
  // queries used throughout this class.
  m_pHeader = new CHeaderCtrlExt(table());
  table()->setHorizontalHeader(m_pHeader);
  m_pHeader->setContextMenuPolicy(Qt::CustomContextMenu);
  m_pHeader->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // A click on a header section sorts by that column, toggling the direction where the column
  // allows it.
  connect(m_pHeader, &QHeaderView::sectionClicked, this, [this](int column) { SortColumn(column, 1); });
  connect(m_pHeader, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    const QPoint g = m_pHeader->mapToGlobal(p);
    OnHeaderRightClick(g.x(), g.y());
  });
  // At the end of a column drag the hidden columns go back behind the
  // visible ones.
  connect(m_pHeader, &QHeaderView::sectionMoved, this,
          [this](int, int, int) { plat::PostMessage(m_pHeader, g_nHeaderCtrlMsg); });
  // Double-clicking a divider fits the column to its widest cell.
  m_pHeader->onDividerDoubleClick = [this](int column) { AutoSizeColumn(column); };
  table()->setItemDelegate(new ListExtDelegate(this));
  // The filter on the table catches keys; the one on the viewport catches the mouse presses and
  // double clicks of cell mode.
  table()->installEventFilter(this);
  table()->viewport()->installEventFilter(this);
  const QPalette pal = table()->palette();
  m_clrDefaultBk = RefOf(pal.color(QPalette::Base));
  m_clrDefaultText = RefOf(pal.color(QPalette::Text));
}

CCListViewExt::~CCListViewExt() {
  // Dropping the hook's binding first means the filter can no longer find this view's editor and
  // post to it.
  m_editHook.Unbind();
  if (table()) {
    table()->removeEventFilter(this);
    if (table()->viewport()) table()->viewport()->removeEventFilter(this);
  }
}

void CCListViewExt::OnInitialUpdate() {
  plat::ReportListView::OnInitialUpdate();
  // The default colours are read again on the first initial update only; later updates keep them.
  if (m_bInitialised) return;
  m_bInitialised = true;
  const QPalette pal = table()->palette();
  m_clrDefaultBk = RefOf(pal.color(QPalette::Base));
  m_clrDefaultText = RefOf(pal.color(QPalette::Text));
}

// ---- Records ----

ListColumnRecord* CCListViewExt::ColumnRecord(int column, bool create) {
  // Records are created on demand, and only for columns that exist; the const overload never
  // creates one and accepts any index.
  if (column < 0 || column >= GetColumnCount()) return nullptr;
  for (auto& r : m_columnRecords)
    if (r->nColumn == column) return r.get();
  if (!create) return nullptr;
  auto rec = std::make_unique<ListColumnRecord>();
  rec->nColumn = column;
  m_columnRecords.push_back(std::move(rec));
  return m_columnRecords.back().get();
}

const ListColumnRecord* CCListViewExt::ColumnRecord(int column) const {
  for (const auto& r : m_columnRecords)
    if (r->nColumn == column) return r.get();
  return nullptr;
}

CListItemData* CCListViewExt::ItemRecord(int row, bool create) {
  if (row < 0 || row >= GetItemCount()) return nullptr;
  // Row data holds the record's address; a row that got no record through InsertItem has 0 here
  // until a record is created.
  auto* rec = reinterpret_cast<CListItemData*>(GetRowData(row));
  if (rec || !create) return rec;
  m_itemRecords.push_back(std::make_unique<CListItemData>());
  rec = m_itemRecords.back().get();
  SetRowData(row, reinterpret_cast<intptr_t>(rec));
  return rec;
}

const CListItemData* CCListViewExt::ItemRecord(int row) const {
  if (row < 0 || row >= GetItemCount()) return nullptr;
  return reinterpret_cast<const CListItemData*>(GetRowData(row));
}

// Appending a cell may move the row's other cell records, so pointers to them are not valid across
// a creating call.
ListCellRecord* CCListViewExt::CellRecord(int row, int column, bool create) {
  if (column < 0 || column >= GetColumnCount()) return nullptr;
  CListItemData* item = ItemRecord(row, create);
  if (!item) return nullptr;
  if (ListCellRecord* c = item->FindCell(column)) return c;
  if (!create) return nullptr;
  item->cells.push_back(ListCellRecord{});
  item->cells.back().nColumn = column;
  return &item->cells.back();
}

// A linear scan of the rows' data that returns -1 for null or for a record no row holds; it is
// used after sorts and deletes to find where a record went.
int CCListViewExt::RowOf(const CListItemData* rec) const {
  if (!rec) return -1;
  for (int r = 0; r < GetItemCount(); ++r)
    if (GetRowData(r) == reinterpret_cast<intptr_t>(rec)) return r;
  return -1;
}

// Rows lose their data before the records are freed, so no row is left pointing at a freed record.
void CCListViewExt::ClearRecords() {
  for (int r = 0; r < GetItemCount(); ++r) SetRowData(r, 0);
  m_itemRecords.clear();
}

// ---- The list's operations ----

int CCListViewExt::InsertColumn(int position, const std::string& heading, int width, int format) {
  // at is the index the base list reports for the new column, and it is used for all renumbering
  // below.
  const int at = plat::ReportListView::InsertColumn(position, heading, width, format);
  if (at < 0) return at;
  // Column records keep their column index.
  for (auto& r : m_columnRecords)
    if (r->nColumn >= at) ++r->nColumn;
  for (auto& item : m_itemRecords)
    for (auto& c : item->cells)
      if (c.nColumn >= at) ++c.nColumn;
  // The header's own record and its width for the new column are both set to the requested width.
  m_pHeader->SetColumnRecord(at, {width, 1, 1});
  m_pHeader->SetItemWidth(at, width);
  return at;
}

bool CCListViewExt::DeleteColumn(int position) {
  if (position < 0 || position >= GetColumnCount()) return false;
  // A running edit ends with its text kept before its column can vanish under it.
  if (IsEditing()) EndEdit(1);
  if (!plat::ReportListView::DeleteColumn(position)) return false;
  // Records of the deleted column go, and those to its right shift down; for example, deleting
  // column 1 of 4 drops the cells at 1 and turns columns 2 and 3 into 1 and 2.
  m_columnRecords.erase(std::remove_if(m_columnRecords.begin(), m_columnRecords.end(),
                                       [position](const auto& r) { return r->nColumn == position; }),
                        m_columnRecords.end());
  for (auto& r : m_columnRecords)
    if (r->nColumn > position) --r->nColumn;
  for (auto& item : m_itemRecords) {
    item->cells.erase(std::remove_if(item->cells.begin(), item->cells.end(),
                                     [position](const ListCellRecord& c) { return c.nColumn == position; }),
                      item->cells.end());
    for (auto& c : item->cells)
      if (c.nColumn > position) --c.nColumn;
  }
  // The sort column is forgotten when it is deleted and otherwise follows its column; a focus
  // column past the new end is cleared.
  if (m_nSortColumn == position) m_nSortColumn = -1;
  if (m_nSortColumn > position) --m_nSortColumn;
  if (m_nFocusColumn >= GetColumnCount()) m_nFocusColumn = -1;
  return true;
}

int CCListViewExt::InsertItem(int index, const std::string& text, intptr_t value) {
  const int at = plat::ReportListView::InsertItem(index, text);
  if (at < 0) return at;
  m_itemRecords.push_back(std::make_unique<CListItemData>());
  m_itemRecords.back()->lParam = value;
  SetRowData(at, reinterpret_cast<intptr_t>(m_itemRecords.back().get()));
  return at;
}

bool CCListViewExt::DeleteItem(int item) {
  // The record is fetched before the delete, because the row's data is the only link from the row
  // to its record.
  CListItemData* rec = ItemRecord(item, false);
  if (item < 0 || item >= GetItemCount()) return false;
  // An edit in this row ends without keeping its text.
  if (IsEditing() && m_nEditItem == item) EndEdit(0);
  if (!plat::ReportListView::DeleteItem(item)) return false;
  if (rec) {
    if (m_pEditRow == rec) m_pEditRow = nullptr;
    m_itemRecords.erase(std::remove_if(m_itemRecords.begin(), m_itemRecords.end(),
                                       [rec](const auto& r) { return r.get() == rec; }),
                        m_itemRecords.end());
  }
  return true;
}

void CCListViewExt::DeleteAllItems() {
  // The edit is dropped before the rows go, and every row record is freed with them.
  if (IsEditing()) EndEdit(0);
  plat::ReportListView::DeleteAllItems();
  m_itemRecords.clear();
  m_pEditRow = nullptr;
}

// Searches the rows after start, so start -1 begins at row 0. Rows are tried first by record value
// when kFindByData is set, then by the flags in matches. Example: with start 3 of 5 rows, row 4 is
// tried, then, with kFindWrap, rows 0 to 3.
int CCListViewExt::FindItem(const ListFindInfo& find, int start) const {
  const int count = GetItemCount();
  const int first = std::clamp(start + 1, 0, count);
  if (find.flags & kFindByData) {
    for (int r = first; r < count; ++r) {
      const CListItemData* rec = ItemRecord(r);
      if (rec && rec->lParam == find.lParam) return r;
    }
  }
  // The list's own search.
  auto matches = [&](int r) {
    // kFindParam compares the raw row data, which holds a record's address, not the caller's item
    // value.
    if (find.flags & kFindParam) return GetRowData(r) == find.lParam;
    if (!(find.flags & (kFindString | kFindPartial))) return false;
    const std::string text = GetItemText(r, 0);
    // A partial match is a case-insensitive prefix of the first column's text.
    if (find.flags & kFindPartial) {
      return text.size() >= find.text.size() && CompareNoCase(text.substr(0, find.text.size()), find.text) == 0;
    }
    return CompareNoCase(text, find.text) == 0;
  };
  for (int r = first; r < count; ++r)
    if (matches(r)) return r;
  if (find.flags & kFindWrap) {
    for (int r = 0; r < first; ++r)
      if (matches(r)) return r;
  }
  return -1;
}

// Creates the row record on first use; false only for a row out of range.
bool CCListViewExt::SetItemData(int row, intptr_t value) {
  CListItemData* rec = ItemRecord(row, true);
  if (!rec) return false;
  rec->lParam = value;
  return true;
}

intptr_t CCListViewExt::GetItemData(int row) const {
  const CListItemData* rec = ItemRecord(row);
  return rec ? rec->lParam : 0;
}

bool CCListViewExt::SetCellData(int row, int column, intptr_t value) {
  ListCellRecord* c = CellRecord(row, column, true);
  if (!c) return false;
  c->data = value;
  return true;
}

intptr_t CCListViewExt::GetCellData(int row, int column) const {
  const CListItemData* rec = ItemRecord(row);
  if (!rec) return 0;
  for (const auto& c : rec->cells)
    if (c.nColumn == column) return c.data;
  return 0;
}

bool CCListViewExt::SetItemColors(int row, int32_t bk, int32_t text) {
  CListItemData* rec = ItemRecord(row, true);
  if (!rec) return false;
  rec->clrBk = bk;
  rec->clrText = text;
  table()->viewport()->update();
  return true;
}

bool CCListViewExt::SetColumnColors(int column, int32_t bk, int32_t text) {
  ListColumnRecord* rec = ColumnRecord(column, true);
  if (!rec) return false;
  rec->clrBk = bk;
  rec->clrText = text;
  return true;
}

bool CCListViewExt::SetCellColors(int row, int column, int32_t bk, int32_t text) {
  ListCellRecord* c = CellRecord(row, column, true);
  if (!c) return false;
  c->clrBk = bk;
  c->clrText = text;
  return true;
}

void CCListViewExt::GetCellColors(int row, int column, int32_t* bk, int32_t* text) const {
  *bk = -1;
  *text = -1;
  // Example: a cell with only a text colour set gives bk -1, which becomes the view's default,
  // even when its row has a background colour.
  const CListItemData* item = ItemRecord(row);
  const ListCellRecord* cell = nullptr;
  if (item)
    for (const auto& c : item->cells)
      if (c.nColumn == column) cell = &c;
  // The first level with either colour gives both.
  if (cell && (cell->clrBk != -1 || cell->clrText != -1)) {
    *bk = cell->clrBk;
    *text = cell->clrText;
  } else if (item && (item->clrBk != -1 || item->clrText != -1)) {
    *bk = item->clrBk;
    *text = item->clrText;
  } else if (const ListColumnRecord* col = ColumnRecord(column); col && (col->clrBk != -1 || col->clrText != -1)) {
    *bk = col->clrBk;
    *text = col->clrText;
  }
  if (*bk == -1) *bk = m_clrDefaultBk;
  if (*text == -1) *text = m_clrDefaultText;
}

bool CCListViewExt::SetItemReadOnly(int row, bool readOnly) {
  CListItemData* rec = ItemRecord(row, true);
  if (!rec) return false;
  rec->editor.bReadOnly = readOnly;
  return true;
}

bool CCListViewExt::SetColumnReadOnly(int column, bool readOnly) {
  ListColumnRecord* rec = ColumnRecord(column, true);
  if (!rec) return false;
  rec->editor.bReadOnly = readOnly;
  return true;
}

bool CCListViewExt::SetCellReadOnly(int row, int column, bool readOnly) {
  ListCellRecord* c = CellRecord(row, column, true);
  if (!c) return false;
  c->editor.bReadOnly = readOnly;
  return true;
}

// A row with a record decides alone: its cell record for the column if it has one, else the row's
// flag. The column's flag is read only for rows without a record.
bool CCListViewExt::IsCellReadOnly(int row, int column) const {
  const CListItemData* item = ItemRecord(row);
  if (item) {
    for (const auto& c : item->cells)
      if (c.nColumn == column) return c.editor.bReadOnly != 0;
    return item->editor.bReadOnly != 0;
  }
  const ListColumnRecord* col = ColumnRecord(column);
  return col && col->editor.bReadOnly != 0;
}

namespace {
// Replaces the editor and both callbacks, and leaves the read-only flag as it was.
void SetBinding(EditorBinding* b, QWidget* editor, EndEditFn end, BeginEditFn begin) {
  b->pEditor = editor;
  b->pfnEnd = std::move(end);
  b->pfnBegin = std::move(begin);
}
}  // namespace

bool CCListViewExt::SetColumnEditor(int column, QWidget* editor, EndEditFn end, BeginEditFn begin) {
  ListColumnRecord* rec = ColumnRecord(column, true);
  if (!rec) return false;
  SetBinding(&rec->editor, editor, std::move(end), std::move(begin));
  return true;
}

bool CCListViewExt::SetItemEditor(int row, QWidget* editor, EndEditFn end, BeginEditFn begin) {
  CListItemData* rec = ItemRecord(row, true);
  if (!rec) return false;
  SetBinding(&rec->editor, editor, std::move(end), std::move(begin));
  return true;
}

bool CCListViewExt::SetCellEditor(int row, int column, QWidget* editor, EndEditFn end, BeginEditFn begin) {
  ListCellRecord* c = CellRecord(row, column, true);
  if (!c) return false;
  SetBinding(&c->editor, editor, std::move(end), std::move(begin));
  return true;
}

void CCListViewExt::SetDefaultEditor(QWidget* editor, EndEditFn end, BeginEditFn begin) {
  SetBinding(&m_defaultEditor, editor, std::move(end), std::move(begin));
}

// Setting a sort type clears any compare function, and setting a compare function sets the type to
// 0, so only one of them is in force.
bool CCListViewExt::SetColumnSortType(int column, int flags, int type) {
  ListColumnRecord* rec = ColumnRecord(column, true);
  if (!rec) return false;
  rec->nSortFlags = flags;
  rec->nSortType = type;
  rec->pfnCompare = nullptr;
  return true;
}

bool CCListViewExt::SetColumnSortFunction(int column, int flags, ListCompareFn fn) {
  ListColumnRecord* rec = ColumnRecord(column, true);
  if (!rec) return false;
  rec->nSortFlags = flags;
  rec->nSortType = 0;
  rec->pfnCompare = fn;
  return true;
}

// ---- Sorting ----

int CCListViewExt::SortArrow(int column) const {
  // Gives 1 for ascending and -1 for descending, or 0 when the column is not the sort column or
  // the header shows no indicator for it.
  if (column != m_nSortColumn || column < 0) return 0;
  return m_pHeader->sortIndicatorSection() == column
             ? (m_pHeader->sortIndicatorOrder() == Qt::AscendingOrder ? 1 : -1)
             : 0;
}

// a and b are row data, that is, record addresses. In turn it compares by the function given to
// SortItems, then the column's compare function, then the column's sort type applied to the two
// cells' texts.
int CCListViewExt::CompareRows(intptr_t a, intptr_t b) const {
  const ListColumnRecord* col = ColumnRecord(m_nSortColumn);
  const int flags = col ? col->nSortFlags : 0;
  // With none of the low three flag bits set, the sign is 0 and every comparison except a
  // SortItems function with a non-zero parameter comes out equal; otherwise kSortAscending gives 1
  // and anything else -1.
  const int sign = (flags & 7) == 0 ? 0 : ((flags & kSortAscending) ? 1 : -1);
  // Only the sign of a comparison counts: a caller's INT_MIN turned round
  // would overflow.
  auto directed = [sign](int r) { return r < 0 ? -sign : (r > 0 ? sign : 0); };
  // A row without a record compares with an item value of 0.
  const auto* ra = reinterpret_cast<const CListItemData*>(a);
  const auto* rb = reinterpret_cast<const CListItemData*>(b);
  const intptr_t da = ra ? ra->lParam : 0, db = rb ? rb->lParam : 0;
  if (m_pfnSort) {
    // A caller's own comparison with a parameter is used as it is.
    if (m_sortParam != 0) return m_pfnSort(da, db, m_sortParam);
    return directed(m_pfnSort(da, db, m_nSortColumn));
  }
  if (col && col->pfnCompare) return directed(col->pfnCompare(da, db, m_nSortColumn));
  if (sign == 0) return 0;
  // Rows are looked up through the map that SortByRecords builds; a record no row holds makes the
  // pair equal.
  const int rowA = SortRowOf(ra), rowB = SortRowOf(rb);
  if (rowA < 0 || rowB < 0) return 0;
  // col is set here, since a non-zero sign can only come from its flags.
  return directed(CompareSortTexts(col->nSortType, GetItemText(rowA, m_nSortColumn), GetItemText(rowB, m_nSortColumn)));
}

int CCListViewExt::SortRowOf(const CListItemData* rec) const {
  // Without a built map, the lookup falls back to a linear RowOf.
  if (m_sortRows.empty()) return RowOf(rec);
  const auto it = m_sortRows.find(rec);
  return it == m_sortRows.end() ? -1 : it->second;
}

void CCListViewExt::SortByRecords() {
  // The rows keep their places until the sort is done, so each record's
  // row is looked up once, not for every comparison.
  m_sortRows.clear();
  for (int r = 0; r < GetItemCount(); ++r)
    if (const auto* rec = reinterpret_cast<const CListItemData*>(GetRowData(r))) m_sortRows[rec] = r;
  // SortRows is given a strict less-than built from the three-way comparison.
  SortRows([this](intptr_t a, intptr_t b) { return CompareRows(a, b) < 0; });
  m_sortRows.clear();
}

void CCListViewExt::SortColumn(int column, int toggle) {
  ListColumnRecord* col = ColumnRecord(column, false);
  // Columns with none of the sort bits set ignore clicks.
  if (!col || (col->nSortFlags & 7) == 0) return;
  if (col->nSortFlags & kSortToggle) {
    // A toggling column with no direction starts as descending, so its first toggled click sorts
    // it ascending.
    if ((col->nSortFlags & (kSortAscending | kSortDescending)) == 0) col->nSortFlags |= kSortDescending;
    if (toggle) {
      const int dir = col->nSortFlags & (kSortAscending | kSortDescending);
      col->nSortFlags &= ~(kSortAscending | kSortDescending);
      // Swaps the two direction bits; when both were set, both stay set.
      if (dir & kSortAscending) col->nSortFlags |= kSortDescending;
      if (dir & kSortDescending) col->nSortFlags |= kSortAscending;
    }
  }
  m_pHeader->setSortIndicatorShown(false);
  m_nSortColumn = column;
  // The rows themselves move, with their records; the edit position
  // follows its row.
  SortByRecords();
  // up decides both the header's arrow and the m_nSortAscending value saved to the profile.
  const bool up = (col->nSortFlags & kSortAscending) != 0;
  m_pHeader->setSortIndicator(column, up ? Qt::AscendingOrder : Qt::DescendingOrder);
  m_pHeader->setSortIndicatorShown(true);
  m_nSortAscending = up ? 1 : 0;
  // m_nEditItem follows the edit row's record to its new index.
  if (m_pEditRow) m_nEditItem = RowOf(m_pEditRow);
}

// The caller's function is set only for this one sort, and CompareRows uses it ahead of any column
// rule.
bool CCListViewExt::SortItems(ListCompareFn fn, intptr_t param) {
  if (!fn) return false;
  // The edit row's record is taken before the sort so that its row can be found afterwards.
  CListItemData* editRow = m_pEditRow;
  m_pfnSort = fn;
  m_sortParam = param;
  SortByRecords();
  m_pfnSort = nullptr;
  m_sortParam = 0;
  if (editRow) m_nEditItem = RowOf(editRow);
  return true;
}

// ---- Editing ----

int CCListViewExt::BeginEdit(int row, int column) {
  // End any running edit; the end may re-sort, so find the row again.
  CListItemData* rowRec = ItemRecord(row, false);
  if (IsEditing()) {
    EndEdit(1);
    // Example: beginning row 5 while row 2's edit ends with a re-sort that moves row 5's record to
    // row 1 begins the edit at row 1.
    if (rowRec) row = RowOf(rowRec);
  }
  if (row < 0 || row >= GetItemCount() || column < 0 || column >= GetColumnCount()) return 0;
  ListColumnRecord* col = ColumnRecord(column, false);
  CListItemData* item = ItemRecord(row, false);
  ListCellRecord* cell = item ? item->FindCell(column) : nullptr;
  // Any read-only flag at column, row or cell level, or a hidden column, refuses the edit with 0
  // before any edit state is set.
  if ((col && col->editor.bReadOnly) || (item && item->editor.bReadOnly) || IsCellReadOnly(row, column) ||
      !m_pHeader->IsColumnVisible(column))
    return 0;

  // Into view.
  EnsureVisible(row);
  EnsureColumnVisible(column, false);
  QTableView* t = table();
  const QModelIndex idx = t->model()->index(row, column);
  QRect r = t->visualRect(idx);
  // The editor's rectangle stops 4 pixels short of the viewport's right edge.
  r.setRight(std::min(r.right(), t->viewport()->width() - 1 - 4));

  // The most specific binding with an editor wins.
  EditorBinding* chosen = &m_defaultEditor;
  EditLevel level = EditLevel::Default;
  if (col && col->editor.HasEditor()) {
    chosen = &col->editor;
    level = EditLevel::Column;
  }
  if (item && item->editor.HasEditor()) {
    chosen = &item->editor;
    level = EditLevel::Row;
  }
  if (cell && cell->editor.HasEditor()) {
    chosen = &cell->editor;
    level = EditLevel::Cell;
  }
  // The chosen binding's own flag is checked again, which also covers the default binding that no
  // record flag reaches.
  if (chosen->bReadOnly || !chosen->HasEditor()) return 0;

  // The position is known to the begin callback, which gets the binding
  // itself: an editor it makes there is kept for the next edit.
  m_nEditItem = row;
  m_nEditSubItem = column;
  m_editLevel = level;
  m_pEditColumn = col;
  // Creates the row record when needed, so the edit can follow its row through sorts by the
  // record.
  m_pEditRow = ItemRecord(row, true);
  std::string text = GetItemText(row, column);
  const intptr_t value = m_pEditRow ? m_pEditRow->lParam : 0;
  if (chosen->pfnBegin) {
    const BeginEditFn begin = chosen->pfnBegin;  // the callback may replace itself
    begin(chosen, row, column, text, value);
    // Fetched again from the saved level, because the callback may have added cells and moved the
    // vector that held chosen.
    chosen = ActiveBindingRecord();  // its records may have moved
  }
  QWidget* editor = chosen ? chosen->pEditor.data() : nullptr;
  // Without a widget even after the callback, all edit state is reset and 0 is returned.
  if (!editor) {
    m_nEditItem = m_nEditSubItem = -1;
    m_editLevel = EditLevel::Default;
    m_pEditColumn = nullptr;
    m_pEditRow = nullptr;
    return 0;
  }
  // The edit keeps a copy of the binding, and EndEdit calls the end callback from that copy.
  m_activeBinding = *chosen;
  // Every row is deselected while the editor is up.
  SelectItem(-1, false);
  // Without a begin callback the editor gets the cell's text; with one, filling the editor is left
  // to the callback.
  if (!m_activeBinding.pfnBegin) SetEditorText(editor, QString::fromStdString(text));
  // Parenting the widget to the viewport makes it scroll and clip with the cells.
  editor->setParent(t->viewport());
  editor->setFont(t->font());
  editor->setGeometry(r);
  editor->show();
  editor->raise();
  editor->setFocus();
  // The view's filter sees the editor's keys, and the hook posts its end message back to this
  // view.
  editor->installEventFilter(this);
  m_editHook.Bind(editor, this, nullptr);
  // Setting m_pActiveEditor last marks the edit as running.
  m_pActiveEditor = &m_activeBinding;
  return 1;
}

// Looks up the running edit's binding record again from the saved level and pointers; the cell
// case searches again because the cell's address may have changed.
EditorBinding* CCListViewExt::ActiveBindingRecord() {
  switch (m_editLevel) {
    case EditLevel::Default:
      return &m_defaultEditor;
    case EditLevel::Column:
      return m_pEditColumn ? &m_pEditColumn->editor : nullptr;
    case EditLevel::Row:
      return m_pEditRow ? &m_pEditRow->editor : nullptr;
    case EditLevel::Cell: {
      ListCellRecord* c = m_pEditRow ? m_pEditRow->FindCell(m_nEditSubItem) : nullptr;
      return c ? &c->editor : nullptr;
    }
  }
  return nullptr;
}

void CCListViewExt::EndEdit(int accept) {
  // Calls made while an edit is already ending, or with no edit running, do nothing.
  if (m_bInEndEdit || !m_pActiveEditor) return;
  m_bInEndEdit = true;
  QWidget* editor = m_activeBinding.pEditor.data();
  // The editor is unfiltered and hidden only when the hook still held its binding; a destroyed
  // editor has already lost it.
  const bool wasBound = m_editHook.Unbind() == 1;
  if (wasBound && editor) {
    editor->removeEventFilter(this);
    editor->hide();
  }
  // The row is found from its record, since a sort may have moved it since the edit began; a
  // vanished row or column forces accept to 0.
  const int row = m_pEditRow ? RowOf(m_pEditRow) : -1;
  const int column = m_nEditSubItem;
  std::string text;
  intptr_t value = 0;
  if (row >= 0 && column < GetColumnCount()) {
    text = GetItemText(row, column);
    value = m_pEditRow->lParam;
  } else {
    accept = 0;
  }
  // An end callback gets the cell's current text to replace and the accept value, and returns the
  // accept value to use. Without one, the editor's text is taken as it stands.
  if (m_activeBinding.pfnEnd) {
    EditorBinding* binding = ActiveBindingRecord();
    if (!binding) binding = &m_activeBinding;
    const EndEditFn end = m_activeBinding.pfnEnd;
    accept = end(binding, row, column, &text, value, this, accept);
  } else if (editor) {
    text = EditorText(editor).toStdString();
  }
  // accept -1 writes the text and re-sorts by the edited column without toggling; any other
  // non-zero value only writes it.
  if (accept && row >= 0) {
    SetItemText(row, column, text);
    if (accept == -1) SortColumn(column, 0);
  }
  m_pActiveEditor = nullptr;
  m_activeBinding = EditorBinding{};
  m_editLevel = EditLevel::Default;
  m_pEditColumn = nullptr;
  m_nEditItem = m_nEditSubItem = -1;
  m_pEditRow = nullptr;
  m_bInEndEdit = false;
  // Focus goes back to the table only when no widget holds it, as happens after the focused editor
  // is hidden.
  if (table() && table()->isVisible() && QApplication::focusWidget() == nullptr) table()->setFocus();
}

// ---- Cell focus and keys ----

void CCListViewExt::SetFocusColumn(int column) {
  if (column < 0 || column >= GetColumnCount()) return;
  m_nFocusColumn = column;
  table()->viewport()->update();
}

// Cell mode needs both the flag and whole-row selection.
bool CCListViewExt::CellModeOn() const {
  return m_bCellMode && table()->selectionBehavior() == QAbstractItemView::SelectRows;
}

void CCListViewExt::EnsureColumnVisible(int column, bool partialOk) {
  if (column < 0 || column >= GetColumnCount()) return;
  QTableView* t = table();
  const int left = m_pHeader->sectionViewportPosition(column);
  const int right = left + m_pHeader->sectionSize(column);
  // Example: with a viewport 300 wide and a column at 250..400, the column fits, so the view
  // scrolls by 100 to bring its right edge in; a column 500 wide at 250 scrolls by 250 to bring
  // its left edge in.
  const int width = t->viewport()->width();
  QScrollBar* bar = t->horizontalScrollBar();
  // partialOk accepts a column with any part in view.
  if (partialOk && right > 0 && left < width) return;
  if (right > width) {
    const int by = (right - left > width) ? left : right - width;
    bar->setValue(bar->value() + by);
  } else if (left < 0) {
    bar->setValue(bar->value() + left);
  }
}

// Moves by display position, not by column index, and stops at either end or at a hidden neighbour
// rather than skipping it. With no focus column, only a move to the right starts, at the first
// displayed column.
void CCListViewExt::MoveFocusColumn(int direction) {
  const std::vector<int> order = m_pHeader->GetOrderArray();
  int next = -1;
  if (m_nFocusColumn < 0) {
    if (direction > 0 && !order.empty() && m_pHeader->IsColumnVisible(order[0])) next = order[0];
  } else {
    const int pos = m_pHeader->GetDisplayPosition(m_nFocusColumn) + direction;
    if (pos >= 0 && pos < static_cast<int>(order.size()) && m_pHeader->IsColumnVisible(order[static_cast<size_t>(pos)]))
      next = order[static_cast<size_t>(pos)];
  }
  if (next < 0) return;
  m_nFocusColumn = next;
  EnsureColumnVisible(next, false);
  table()->viewport()->update();
}

void CCListViewExt::TypeAhead(const QString& text, Qt::KeyboardModifiers modifiers) {
  // A Control combination resets the search.
  if (modifiers & Qt::ControlModifier) {
    m_strSearch.clear();
    return;
  }
  const uint32_t now = plat::GetTickCount();
  const int focus = GetFocusItem();
  // The search starts over after 2 seconds, after a change of focus column, or when the focus row
  // is not the last match.
  if (!m_strSearch.empty() &&
      (now - m_nSearchTime >= kTypeAheadMs || m_nSearchColumn != m_nFocusColumn || focus != m_nSearchRow))
    m_strSearch.clear();
  const std::string ch = text.toStdString();
  // Repeating the whole search string adds nothing: typing 'a' twice keeps "a", so the second
  // press moves on to the next row that starts with 'a'.
  if (m_strSearch != ch) m_strSearch += ch;
  m_nSearchTime = now;
  m_nSearchColumn = m_nFocusColumn;
  const int count = GetItemCount();
  if (count == 0) return;
  // The rows after the focused one (or after the first), then those before
  // it; the focused row itself is where the search stands.
  const int from = focus < 0 ? 0 : focus;
  for (int i = 1; i < count; ++i) {
    const int r = (from + i) % count;
    // The focus column is at least 1 here, since PreTranslateKey calls this only then.
    const std::string cell = GetItemText(r, m_nFocusColumn);
    if (cell.size() >= m_strSearch.size() && CompareNoCase(cell.substr(0, m_strSearch.size()), m_strSearch) == 0) {
      SelectItem(-1, false);
      SelectItem(r, true);
      SetFocusItem(r);
      EnsureVisible(r);
      m_nSearchRow = r;
      return;
    }
  }
  // Nothing matched: the last match stays where it was.
}

bool CCListViewExt::PreTranslateKey(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  if (m_hAccel) {
    plat::ChildFrame* frame = GetParentFrame();
    // Accelerators apply only when this view is its frame's active view or has no frame; a key
    // whose command runs is consumed.
    if (!frame || frame->GetActiveView() == static_cast<plat::View*>(this)) {
      uint8_t mods = 0;
      if (modifiers & Qt::ControlModifier) mods |= plat::kAccelCtrl;
      if (modifiers & Qt::ShiftModifier) mods |= plat::kAccelShift;
      if (modifiers & Qt::AltModifier) mods |= plat::kAccelAlt;
      for (const plat::Accelerator& acc : *m_hAccel)
        if (acc.key == key && acc.modifiers == mods && plat::CommandRouter::Execute(acc.id)) return true;
    }
  }
  if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
    // Both keep the text: the edit ends here, before the hook sees Escape.
    EndEdit(1);
    const int focus = GetFocusItem();
    // The focused row is selected again, because BeginEdit deselected every row; the key itself
    // still goes on.
    if (focus >= 0) SelectItem(focus, true);
    return false;
  }
  if (!CellModeOn()) return false;
  switch (key) {
    case Qt::Key_Left:
      MoveFocusColumn(-1);
      return true;
    case Qt::Key_Right:
      MoveFocusColumn(1);
      return true;
    case Qt::Key_F2: {
      const std::vector<int> sel = GetSelectedItems();
      // F2 edits the first row GetSelectedItems gives, at the focus column; with no focus column
      // BeginEdit refuses.
      if (!sel.empty()) BeginEdit(sel.front(), m_nFocusColumn);
      return true;
    }
    case Qt::Key_A:
      if (modifiers & Qt::ControlModifier) {
        // Ctrl+A selects every row, except in single-selection mode.
        if (table()->selectionMode() != QAbstractItemView::SingleSelection) SelectItem(-1, true);
        return true;
      }
      break;
    default:
      break;
  }
  // Printable keys search from the second column on; in column 0, or with no focus column, the key
  // goes on to the table.
  if (m_nFocusColumn >= 1 && !text.isEmpty() && text.at(0).isPrint()) {
    TypeAhead(text, modifiers);
    return true;
  }
  return false;
}

bool CCListViewExt::event(QEvent* e) {
  if (e->type() == static_cast<QEvent::Type>(WM_INPLACE_END_EDIT)) {
    // A message raised for an edit that has ended since does nothing.
    const auto* m = static_cast<plat::WindowMessageEvent*>(e);
    // Example: a focus-loss message posted for an edit that Enter has since ended, with a new edit
    // begun after it, carries the old serial and is ignored.
    if (m->lParam == 0 || m->lParam == m_editHook.serial()) EndEdit(static_cast<int>(m->wParam));
    return true;
  }
  return plat::ReportListView::event(e);
}

bool CCListViewExt::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    const bool inEditor = m_pActiveEditor && watched == m_activeBinding.pEditor.data();
    if (inEditor) {
      // In the editor, only Return, Enter and Escape are handled, and even they are still passed
      // on to the editor.
      if (k->key() == Qt::Key_Escape || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
        PreTranslateKey(k->key(), k->modifiers(), k->text());
      return false;
    }
    // Keys on the table go through PreTranslateKey, whose result decides whether they are
    // consumed.
    if (watched == table()) return PreTranslateKey(k->key(), k->modifiers(), k->text());
    return false;
  }
  if (watched == table()->viewport() && CellModeOn()) {
    if (e->type() == QEvent::MouseButtonPress) {
      auto* m = static_cast<QMouseEvent*>(e);
      if (m->button() == Qt::LeftButton || m->button() == Qt::RightButton) {
        // In cell mode, a left or right press sets the focus column from its x position before the
        // table handles the click.
        const int column = table()->columnAt(m->position().toPoint().x());
        if (column >= 0) m_nFocusColumn = column;
      }
    } else if (e->type() == QEvent::MouseButtonDblClick) {
      auto* m = static_cast<QMouseEvent*>(e);
      const QModelIndex idx = table()->indexAt(m->position().toPoint());
      if (idx.isValid()) {
        // A double click on a cell begins editing it and is consumed, even when BeginEdit refuses.
        BeginEdit(idx.row(), idx.column());
        return true;
      }
    }
  }
  return plat::ReportListView::eventFilter(watched, e);
}

// ---- Columns ----

int CCListViewExt::GetColumnCount() const { return m_pHeader ? m_pHeader->count() : plat::ReportListView::GetColumnCount(); }

void CCListViewExt::DeleteAllColumns() {
  // The loop stops at a failed delete instead of retrying it forever.
  while (GetColumnCount() > 0)
    if (!DeleteColumn(0)) break;
}

void CCListViewExt::SelectItem(int row, bool select) {
  // -1 applies select to every row.
  if (row == -1) {
    for (int r = 0; r < GetItemCount(); ++r) plat::ReportListView::SelectItem(r, select);
    return;
  }
  if (row < 0 || row >= GetItemCount()) return;
  plat::ReportListView::SelectItem(row, select);
}

void CCListViewExt::DeleteSelectedItems() {
  const std::vector<int> sel = GetSelectedItems();
  // Deleted in the reverse of GetSelectedItems' order, so with rows listed in ascending order each
  // delete leaves the rows still due in place.
  for (auto it = sel.rbegin(); it != sel.rend(); ++it) DeleteItem(*it);
}

void CCListViewExt::AutoSizeColumn(int column) {
  const int count = GetItemCount();
  if (count == 0 || column < 0 || column >= GetColumnCount()) return;
  int widest = 0;
  for (int r = 0; r < count; ++r) {
    // Example: texts 40 and 55 pixels wide give 67, plus 16 in column 0 when the list has images;
    // an empty list keeps its width.
    int w = GetStringWidth(GetItemText(r, column)) + kAutoSizePadding;
    if (column == 0 && GetImageCount() > 0) w += kSmallIconWidth;
    widest = std::max(widest, w);
  }
  m_pHeader->SetItemWidth(column, widest);
}

void CCListViewExt::OnHeaderRightClick(int screenX, int screenY) {
  const int count = GetColumnCount();
  // No menu is shown when the hideable count reaches the column count.
  if (m_pHeader->GetHideableColumnCount() >= count) return;
  plat::MenuItem none;
  plat::PopupMenu menu(none);
  for (int c = 0; c < count; ++c) {
    // Command ids are the column plus one, so 0 can mean no choice; columns that cannot be hidden
    // are always checked.
    menu.InsertItem(c, MenuText(GetColumnHeading(c)), c + 1, m_pHeader->CanHideColumn(c) != 0);
    if (m_pHeader->IsColumnVisible(c) || !m_pHeader->CanHideColumn(c)) menu.CheckItem(c + 1, true);
  }
  const int id = menu.Track(screenX, screenY, plat::TPM_RETURNCMD | plat::TPM_RIGHTBUTTON);
  // A chosen column flips its visibility.
  if (id >= 1 && id <= count) m_pHeader->SetColumnVisible(id - 1, !m_pHeader->IsColumnVisible(id - 1));
}

// ---- Layout in the profile ----

namespace {

std::vector<uint8_t> Pack(const std::vector<int>& values) {
  // Each int becomes four little-endian bytes; for example, 300 becomes 2C 01 00 00 and -1 becomes
  // FF FF FF FF.
  std::vector<uint8_t> out(values.size() * 4);
  for (size_t i = 0; i < values.size(); ++i)
    for (int b = 0; b < 4; ++b) out[i * 4 + static_cast<size_t>(b)] = static_cast<uint8_t>(static_cast<uint32_t>(values[i]) >> (8 * b));
  return out;
}

std::vector<int> Unpack(const std::vector<uint8_t>& bytes) {
  // Trailing bytes short of a whole int are ignored.
  std::vector<int> out(bytes.size() / 4);
  for (size_t i = 0; i < out.size(); ++i) {
    uint32_t v = 0;
    for (int b = 0; b < 4; ++b) v |= static_cast<uint32_t>(bytes[i * 4 + static_cast<size_t>(b)]) << (8 * b);
    out[i] = static_cast<int>(v);
  }
  return out;
}

}  // namespace

// Writes the count, order, widths and visibility of the columns, and the sort column and
// direction, under section; returns 0 only without an application object.
int CCListViewExt::SaveColumnSettings(const std::string& section) {
  plat::App* app = plat::App::Instance();
  if (!app) return 0;
  const int count = GetColumnCount();
  std::vector<int> widths(static_cast<size_t>(count)), visible(static_cast<size_t>(count));
  m_pHeader->GetWidths(count, widths.data());
  m_pHeader->GetVisibleFlags(count, visible.data());
  app->WriteProfileInt(section, "ColumnCount", count);
  app->WriteProfileBinary(section, "ColumnOrder", Pack(m_pHeader->GetOrderArray()));
  app->WriteProfileBinary(section, "ColumnWidth", Pack(widths));
  app->WriteProfileBinary(section, "ColumnVisible", Pack(visible));
  app->WriteProfileInt(section, "ColSortNum", m_nSortColumn);
  app->WriteProfileInt(section, "ColSortDir", m_nSortAscending);
  return 1;
}

int CCListViewExt::LoadColumnSettings(const std::string& section) {
  plat::App* app = plat::App::Instance();
  if (!app) return 0;
  const int count = GetColumnCount();
  // Nothing is applied unless the stored column count matches the current one.
  if (app->GetProfileInt(section, "ColumnCount", 0) != count) return 0;
  std::vector<uint8_t> bytes;
  if (!app->GetProfileBinary(section, "ColumnOrder", &bytes) || bytes.size() != static_cast<size_t>(count) * 4)
    return 0;
  const std::vector<int> order = Unpack(bytes);
  std::vector<bool> seen(static_cast<size_t>(count));
  // The order must be a permutation of 0 to count-1; any duplicate or out-of-range entry rejects
  // the whole load before anything changes.
  for (int c : order) {
    if (c < 0 || c >= count || seen[static_cast<size_t>(c)]) return 0;
    seen[static_cast<size_t>(c)] = true;
  }
  m_pHeader->ApplyOrder(count, order.data());
  // A missing or wrong-sized width block returns 0 after the order has already been applied.
  if (!app->GetProfileBinary(section, "ColumnWidth", &bytes) || bytes.size() != static_cast<size_t>(count) * 4)
    return 0;
  std::vector<int> widths = Unpack(bytes);
  // Stored widths are clamped to 0..32767.
  for (int& w : widths) w = std::clamp(w, 0, 32767);
  m_pHeader->SetWidths(count, widths.data());
  // The result is 1 only when visibility flags were stored and the header accepted them.
  int result = 0;
  if (app->GetProfileBinary(section, "ColumnVisible", &bytes) && bytes.size() == static_cast<size_t>(count) * 4) {
    const std::vector<int> flags = Unpack(bytes);
    result = m_pHeader->SetVisibleFlags(count, flags.data()) ? 1 : 0;
  }
  // A stored width never opens a hidden column: only showing it does.
  for (int c = 0; c < count; ++c)
    if (!m_pHeader->IsColumnVisible(c)) m_pHeader->SetItemWidth(c, 0);
  // The saved direction comes back as it was: a column that toggles takes
  // it, and the sort runs without a toggle.
  const int sortColumn = app->GetProfileInt(section, "ColSortNum", 0);
  if (ListColumnRecord* col = ColumnRecord(sortColumn, false); col && (col->nSortFlags & kSortToggle)) {
    col->nSortFlags &= ~(kSortAscending | kSortDescending);
    col->nSortFlags |= app->GetProfileInt(section, "ColSortDir", 0) != 0 ? kSortAscending : kSortDescending;
  }
  // Runs even when no sort column was stored, with column 0 by default; a column without sort
  // bits, or an index without a record, ignores it.
  SortColumn(sortColumn, 0);
  return result;
}
