/*
 * Extends a horizontal header with per-column records that say whether a column is shown and
 * whether it may be hidden, and adds its own divider dragging. A hidden column keeps its section
 * at zero width rather than being hidden by the view. Order changes from showing, hiding, flag
 * setting and the registered message go through ApplyOrder, which packs shown columns to the front
 * and zero-width ones to the back. Records follow the model's column inserts, removals and resets;
 * they start empty, and a column without one counts as neither visible nor hideable. A press on a
 * divider starts tracking, moves either resize live or move a one-pixel line, and a release or a
 * lost capture ends it through EndTracking.
 */
#include "shell/header_ctrl_ext.h"

#include <QAbstractItemModel>
#include <QFrame>
#include <QMouseEvent>

#include <algorithm>

#include "platform/runtime_class.h"
#include "platform/window_message.h"

// A process-wide event number; event() treats an event of this type as a request to re-pack the
// current column order.
const int g_nHeaderCtrlMsg = plat::RegisterWindowMessage("{8548F4AE-4A04-4c1e-9D0C-51CAEBEEA587}");

namespace {
// Known by name, but made only by its list.
const plat::RuntimeClass* const kHeaderClass = plat::RegisterRuntimeClass("CHeaderCtrlExt", "CHeaderCtrl");
}  // namespace

CHeaderCtrlExt::CHeaderCtrlExt(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  (void)kHeaderClass;
  // Zero minimum width is what lets a hidden column keep its section; Fixed mode keeps
  // QHeaderView's own divider dragging off, so widths change only through the tracking below and
  // SetItemWidth.
  setMinimumSectionSize(0);
  setSectionResizeMode(QHeaderView::Fixed);
  setSectionsMovable(true);
  setSectionsClickable(true);
  setHighlightSections(false);
  setStretchLastSection(false);
  // Tracking on both widget and viewport delivers moves without a button, so UpdateCursor can show
  // the sizing cursor over dividers.
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
}

CHeaderCtrlExt::~CHeaderCtrlExt() = default;

void CHeaderCtrlExt::setModel(QAbstractItemModel* m) {
  // The old model's connections to this header are dropped first, so its signals no longer edit
  // the records kept for the new one.
  if (model()) disconnect(model(), nullptr, this, nullptr);
  QHeaderView::setModel(m);
  records_.clear();
  if (!m) return;
  // One empty record per column; until SetColumnRecord fills it, the column reads as hidden and
  // not hideable.
  records_.resize(static_cast<size_t>(m->columnCount()));
  connect(m, &QAbstractItemModel::columnsInserted, this, [this](const QModelIndex& parent, int first, int last) {
    if (parent.isValid()) return;
    first = std::clamp(first, 0, static_cast<int>(records_.size()));
    // Each new column gets an empty record at first, so three columns inserted at 2 add three
    // nulls at 2, 3 and 4 and shift the later records right.
    for (int i = first; i <= last; ++i) records_.insert(records_.begin() + first, nullptr);
  });
  connect(m, &QAbstractItemModel::columnsRemoved, this, [this](const QModelIndex& parent, int first, int last) {
    // A range outside the records leaves them untouched; otherwise first through last are erased
    // together.
    if (parent.isValid() || first < 0 || first > last || last >= static_cast<int>(records_.size())) return;
    records_.erase(records_.begin() + first, records_.begin() + last + 1);
  });
  connect(m, &QAbstractItemModel::modelReset, this, [this] {
    records_.clear();
    if (model()) records_.resize(static_cast<size_t>(model()->columnCount()));
  });
}

HeaderColumnRecord* CHeaderCtrlExt::GetColumnRecord(int column) const {
  if (column < 0 || column >= static_cast<int>(records_.size())) return nullptr;
  return records_[static_cast<size_t>(column)].get();
}

bool CHeaderCtrlExt::SetColumnRecord(int column, const HeaderColumnRecord& rec) {
  if (column < 0 || column >= static_cast<int>(records_.size())) return false;
  // The record is copied into a fresh one, replacing any earlier record of that column; false for
  // an index outside the records.
  records_[static_cast<size_t>(column)] = std::make_unique<HeaderColumnRecord>(rec);
  return true;
}

int CHeaderCtrlExt::IsColumnVisible(int column) const {
  const HeaderColumnRecord* r = GetColumnRecord(column);
  return r ? r->bVisible : 0;
}

int CHeaderCtrlExt::CanHideColumn(int column) const {
  const HeaderColumnRecord* r = GetColumnRecord(column);
  return r ? r->bCanHide : 0;
}

void CHeaderCtrlExt::SetCanHideColumn(int column, bool canHide) {
  if (HeaderColumnRecord* r = GetColumnRecord(column)) r->bCanHide = canHide ? 1 : 0;
}

void CHeaderCtrlExt::SetColumnVisible(int column, bool visible) {
  HeaderColumnRecord* r = GetColumnRecord(column);
  if (!r || (r->bVisible != 0) == visible) return;
  // The order is taken before the change and re-packed by ApplyOrder afterwards, so a hidden
  // column ends at the back and a shown one lands among the visible ones.
  std::vector<int> order = GetOrderArray();
  if (!visible) {
    r->bVisible = 0;
    // Hiding is only a zero width; the width shown again later is the record's nInsertWidth, not
    // the width before hiding.
    SetItemWidth(column, 0);
  } else {
    // The visible count includes the column being shown.
    r->bVisible = 1;
    SetItemWidth(column, r->nInsertWidth);
    // Example: order 0,2,3,1 with 1 and 3 hidden; showing 1 gives a visible count of 3, target
    // min(2, 1) = 1, so 1 moves to position 1 and ApplyOrder gives 0,1,2,3.
    const int target = std::min(GetVisibleColumnCount() - 1, column);
    auto it = std::find(order.begin(), order.end(), column);
    if (it != order.end() && target >= 0) {
      order.erase(it);
      order.insert(order.begin() + std::min<int>(target, static_cast<int>(order.size())), column);
    }
  }
  ApplyOrder(static_cast<int>(order.size()), order.data());
}

int CHeaderCtrlExt::GetVisibleColumnCount() const {
  int n = 0;
  for (int c = 0; c < count(); ++c) n += IsColumnVisible(c) ? 1 : 0;
  return n;
}

int CHeaderCtrlExt::GetHideableColumnCount() const {
  int n = 0;
  for (int c = 0; c < count(); ++c) n += CanHideColumn(c) ? 1 : 0;
  return n;
}

int CHeaderCtrlExt::GetDisplayPosition(int column) const {
  if (column < 0 || column >= count()) return -1;
  return visualIndex(column);
}

// The column itself when shown, else the nearest shown column before it in display order, or -1
// when there is none; the presses and double clicks on a zero-width column's divider go to this
// neighbour.
int CHeaderCtrlExt::GetVisibleColumnLeft(int column) const {
  if (column < 0 || column >= count()) return -1;
  if (IsColumnVisible(column)) return column;
  for (int p = visualIndex(column) - 1; p >= 0; --p) {
    const int c = logicalIndex(p);
    if (IsColumnVisible(c)) return c;
  }
  return -1;
}

int CHeaderCtrlExt::GetItemWidth(int column) const {
  if (column < 0 || column >= count()) return 0;
  return sectionSize(column);
}

bool CHeaderCtrlExt::SetItemWidth(int column, int width) {
  if (column < 0 || column >= count()) return false;
  // Negative widths become zero, which the drags rely on when the pointer goes past the column's
  // left edge.
  resizeSection(column, std::max(0, width));
  return true;
}

bool CHeaderCtrlExt::GetWidths(int n, int* widths) const {
  // A count larger than the header fails before writing anything; the array must hold n entries.
  if (n > count()) return false;
  for (int c = 0; c < n; ++c) widths[c] = GetItemWidth(c);
  return true;
}

bool CHeaderCtrlExt::SetWidths(int n, const int* widths) {
  // Stops at the first column outside the header and returns false, leaving the widths already set
  // in place.
  for (int c = 0; c < n; ++c)
    if (!SetItemWidth(c, widths[c])) return false;
  return true;
}

bool CHeaderCtrlExt::GetVisibleFlags(int n, int* flags) const {
  if (n > count()) return false;
  for (int c = 0; c < n; ++c) flags[c] = IsColumnVisible(c);
  return true;
}

bool CHeaderCtrlExt::SetVisibleFlags(int n, const int* flags) {
  if (n > count()) return false;
  // Each flag goes through SetColumnVisible, so every change re-packs the order.
  for (int c = 0; c < n; ++c) SetColumnVisible(c, flags[c] != 0);
  return true;
}

std::vector<int> CHeaderCtrlExt::GetOrderArray() const {
  std::vector<int> order(static_cast<size_t>(count()));
  for (int p = 0; p < count(); ++p) order[static_cast<size_t>(p)] = logicalIndex(p);
  return order;
}

bool CHeaderCtrlExt::SetOrderArray(const std::vector<int>& order) {
  // Only a full permutation of the logical columns is accepted; a short array, an index out of
  // range or a repeat fails without moving anything.
  if (static_cast<int>(order.size()) != count()) return false;
  std::vector<bool> seen(order.size());
  for (int c : order) {
    if (c < 0 || c >= count() || seen[static_cast<size_t>(c)]) return false;
    seen[static_cast<size_t>(c)] = true;
  }
  // Moves are made with signals blocked; position by position, the wanted column is brought
  // forward from where it is, and positions already filled are not moved again.
  const bool blocked = blockSignals(true);
  for (int p = 0; p < count(); ++p) {
    const int from = visualIndex(order[static_cast<size_t>(p)]);
    if (from != p) moveSection(from, p);
  }
  blockSignals(blocked);
  return true;
}

void CHeaderCtrlExt::ApplyOrder(int n, const int* order) {
  if (n <= 0 || !order) return;
  std::vector<int> result(static_cast<size_t>(n));
  int front = 0, back = n - 1;
  // Shown columns fill from the front in their order and hidden ones from the back, so the hidden
  // ones end reversed: 0,1,2,3 with 1 and 3 hidden gives 0,2,3,1.
  for (int i = 0; i < n; ++i) {
    if (IsColumnVisible(order[i]))
      result[static_cast<size_t>(front++)] = order[i];
    else
      result[static_cast<size_t>(back--)] = order[i];
  }
  // A result that is not a permutation of all columns is refused by SetOrderArray; the repaint
  // below is still requested.
  SetOrderArray(result);
  if (parentWidget()) parentWidget()->update();
  viewport()->update();
}

int CHeaderCtrlExt::HitTestItem(QPoint pt) const {
  if (pt.y() < 0 || pt.y() >= height()) return -1;
  const int c = logicalIndexAt(pt.x());
  // A zero-width column is never hit as an item.
  return c >= 0 && sectionSize(c) > 0 ? c : -1;
}

CHeaderCtrlExt::HitKind CHeaderCtrlExt::HitTest(QPoint pt, int* column) const {
  *column = -1;
  if (pt.y() < 0 || pt.y() >= height() || count() == 0) return kNowhere;
  const int x = pt.x();
  // Zero-width columns first: the pixels right of their edge are theirs.
  for (int p = 0; p < count(); ++p) {
    const int c = logicalIndex(p);
    if (isSectionHidden(c) || sectionSize(c) != 0) continue;
    const int edge = sectionViewportPosition(c);
    // The zone runs from the zero-width column's position kDividerZone pixels to the right, and it
    // is tested before the divider zones of shown columns.
    if (x >= edge && x < edge + kDividerZone) {
      *column = c;
      return kOnDivOpen;
    }
  }
  for (int p = 0; p < count(); ++p) {
    const int c = logicalIndex(p);
    if (isSectionHidden(c) || sectionSize(c) == 0) continue;
    const int right = sectionViewportPosition(c) + sectionSize(c);
    // A shown column's divider zone reaches kDividerZone pixels on either side of its right edge.
    if (x >= right - kDividerZone && x < right + kDividerZone) {
      *column = c;
      return kOnDivider;
    }
  }
  const int c = HitTestItem(pt);
  if (c >= 0) {
    *column = c;
    return kOnItem;
  }
  return kNowhere;
}

bool CHeaderCtrlExt::event(QEvent* e) {
  if (e->type() == static_cast<QEvent::Type>(g_nHeaderCtrlMsg)) {
    // The current order is re-packed, shown columns first; a platform message event gets 1 as its
    // result, and the event is consumed.
    std::vector<int> order = GetOrderArray();
    ApplyOrder(static_cast<int>(order.size()), order.data());
    if (e->type() >= QEvent::User && dynamic_cast<plat::WindowMessageEvent*>(e))
      static_cast<plat::WindowMessageEvent*>(e)->result = 1;
    return true;
  }
  // The capture goes elsewhere.
  if (m_nTrackItem >= 0 && (e->type() == QEvent::WindowDeactivate || e->type() == QEvent::UngrabMouse ||
                            e->type() == QEvent::Hide)) {
    // Cancelling restores a width a live drag had changed; the event still goes on to the base
    // class.
    EndTracking(false);
  }
  return QHeaderView::event(e);
}

bool CHeaderCtrlExt::viewportEvent(QEvent* e) {
  // Unlike event(), the viewport consumes the event once tracking is cancelled.
  if (m_nTrackItem >= 0 && (e->type() == QEvent::UngrabMouse || e->type() == QEvent::WindowDeactivate)) {
    EndTracking(false);
    return true;
  }
  return QHeaderView::viewportEvent(e);
}

void CHeaderCtrlExt::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    int item = -1;
    const HitKind kind = HitTest(e->position().toPoint(), &item);
    if (kind == kOnDivider || kind == kOnDivOpen) {
      // A zero-width column's divider sizes the nearest shown column to its left; with none, the
      // press is swallowed and nothing is tracked.
      if (kind == kOnDivOpen) item = GetVisibleColumnLeft(item);
      if (item >= 0) {
        m_ptTrackDown = m_ptTrackLast = e->position().toPoint();
        m_nTrackItem = item;
        m_nTrackStartWidth = GetItemWidth(item);
        // Whether moves resize live or only move a line is fixed at the press by the platform's
        // drag setting.
        m_bFullDrag = plat::DragFullWindows();
        // The grab keeps moves and the release coming to the viewport while the pointer is outside
        // the header.
        viewport()->grabMouse();
        if (!m_bFullDrag) DrawTrackingLine(m_ptTrackDown);
      }
      e->accept();
      return;
    }
  }
  QHeaderView::mousePressEvent(e);
}

void CHeaderCtrlExt::mouseMoveEvent(QMouseEvent* e) {
  if (m_nTrackItem < 0) {
    UpdateCursor(e->position().toPoint());
    QHeaderView::mouseMoveEvent(e);
    return;
  }
  const QPoint pt = e->position().toPoint();
  if (m_bFullDrag) {
    // Width follows the distance from the press: start 80, pressed at x 200, pointer at 150 gives
    // 30; at 100 it gives -20, set as 0.
    SetItemWidth(m_nTrackItem, m_nTrackStartWidth + pt.x() - m_ptTrackDown.x());
  } else {
    EraseTrackingLine();
    DrawTrackingLine(pt);
  }
  m_ptTrackLast = pt;
  e->accept();
}

void CHeaderCtrlExt::mouseReleaseEvent(QMouseEvent* e) {
  // Only a left release commits; other buttons go to the base class while tracking goes on.
  if (m_nTrackItem >= 0 && e->button() == Qt::LeftButton) {
    m_ptTrackEnd = e->position().toPoint();
    EndTracking(true);
    e->accept();
    return;
  }
  QHeaderView::mouseReleaseEvent(e);
}

void CHeaderCtrlExt::mouseDoubleClickEvent(QMouseEvent* e) {
  int item = -1;
  const HitKind kind = HitTest(e->position().toPoint(), &item);
  if (kind == kOnDivider || kind == kOnDivOpen) {
    // One notification, naming the column that takes the width.
    if (kind == kOnDivOpen) {
      item = GetVisibleColumnLeft(item);
      // A shown neighbour at zero width gets no notification.
      if (item < 0 || GetItemWidth(item) <= 0) item = -1;
    }
    if (item >= 0 && onDividerDoubleClick) onDividerDoubleClick(item);
    e->accept();
    return;
  }
  QHeaderView::mouseDoubleClickEvent(e);
}

void CHeaderCtrlExt::EndTracking(bool commit) {
  if (m_nTrackItem < 0) return;
  if (!m_bFullDrag) EraseTrackingLine();
  // A cancelled live drag returns to the starting width, a cancelled line drag never changed it, a
  // committed line drag applies its distance now, and a committed live drag already has its width.
  if (!commit && m_bFullDrag) SetItemWidth(m_nTrackItem, m_nTrackStartWidth);
  if (commit && !m_bFullDrag) SetItemWidth(m_nTrackItem, m_nTrackStartWidth + m_ptTrackEnd.x() - m_ptTrackDown.x());
  // Tracking is marked ended before the grab is released, so the handlers' checks find no tracking
  // if the release leads back into them.
  m_nTrackItem = -1;
  if (QWidget::mouseGrabber() == viewport()) viewport()->releaseMouse();
}

int CHeaderCtrlExt::TrackingLineX() const { return lineX_; }

void CHeaderCtrlExt::DrawTrackingLine(QPoint pt) {
  // The line is a child of the parent list, so it runs through the list's full height and not just
  // the header's.
  QWidget* list = parentWidget() ? parentWidget() : this;
  const int left = sectionViewportPosition(m_nTrackItem);
  const int right = left + m_nTrackStartWidth;
  // The line stays at or right of the column's left edge: left 100 and start width 60 put the
  // right edge at 160; a press at 160 dragged to 90 gives max(100, 90) = 100.
  lineX_ = std::max(left, right + pt.x() - m_ptTrackDown.x());
  // Made once, then moved and shown again on each draw; it lets mouse events through.
  if (!line_) {
    line_ = new QFrame(list);
    line_->setFrameShape(QFrame::NoFrame);
    line_->setAutoFillBackground(true);
    QPalette pal = line_->palette();
    pal.setColor(QPalette::Window, Qt::black);
    line_->setPalette(pal);
    line_->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  // lineX_ is in header coordinates and is mapped into the list's for the geometry.
  const QPoint origin = mapTo(list, QPoint(lineX_, 0));
  line_->setGeometry(origin.x(), 0, 1, list->height());
  line_->raise();
  line_->show();
}

void CHeaderCtrlExt::EraseTrackingLine() {
  if (line_) line_->hide();
  // -1 is what TrackingLineX reports while no line shows.
  lineX_ = -1;
}

void CHeaderCtrlExt::UpdateCursor(QPoint pt) {
  int item = -1;
  const HitKind kind = HitTest(pt, &item);
  // The sizing cursor over a zero-width column's zone appears only when a press there would find a
  // shown column to size.
  const bool sizing = kind == kOnDivider || (kind == kOnDivOpen && GetVisibleColumnLeft(item) >= 0);
  viewport()->setCursor(sizing ? Qt::SizeHorCursor : Qt::ArrowCursor);
}
