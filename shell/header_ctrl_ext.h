#pragma once
// The header of the extended list view. It keeps a small record per column
// (width at insertion, visible, hideable), hides a column by giving it
// width 0 and moving it behind the visible ones, does its own divider
// dragging so that a hidden column can never be pulled open, and reports a
// double-click on a hidden column's divider as one on the nearest visible
// column to its left.
//
// The order array is the header's visual order: entry p is the column shown
// at position p. Qt's own interactive resizing is off.
//
// Divider hit zones: within 4 pixels either side of the right edge of a
// column that has a width ("on divider"); where zero-width columns sit at
// an edge, the 4 pixels right of that edge belong to the first of them in
// display order ("on the divider of a zero-width item").

#include <functional>
#include <memory>
#include <vector>

#include <QHeaderView>
#include <QPoint>
#include <QPointer>

class QFrame;

struct HeaderColumnRecord {
  int nInsertWidth = 0;
  int bVisible = 1;
  int bCanHide = 1;
};

// Posted to the header when a column drag ends; it then moves the hidden
// columns behind the visible ones (result 1).
extern const int g_nHeaderCtrlMsg;

class CHeaderCtrlExt : public QHeaderView {
public:
  enum HitKind { kNowhere = 0, kOnItem, kOnDivider, kOnDivOpen };
  static constexpr int kDividerZone = 4;

  explicit CHeaderCtrlExt(QWidget* parent = nullptr);
  ~CHeaderCtrlExt() override;

  // Records follow the model's columns as they are inserted and removed.
  void setModel(QAbstractItemModel* model) override;

  HeaderColumnRecord* GetColumnRecord(int column) const;
  // Gives the column a record (a copy of rec).
  bool SetColumnRecord(int column, const HeaderColumnRecord& rec);
  int IsColumnVisible(int column) const;
  int CanHideColumn(int column) const;
  void SetCanHideColumn(int column, bool canHide);
  void SetColumnVisible(int column, bool visible);
  int GetVisibleColumnCount() const;
  int GetHideableColumnCount() const;
  int GetDisplayPosition(int column) const;
  int GetVisibleColumnLeft(int column) const;
  int GetItemWidth(int column) const;
  bool SetItemWidth(int column, int width);
  bool GetWidths(int count, int* widths) const;
  bool SetWidths(int count, const int* widths);
  bool GetVisibleFlags(int count, int* flags) const;
  bool SetVisibleFlags(int count, const int* flags);
  // The order array: the column at each display position.
  std::vector<int> GetOrderArray() const;
  bool SetOrderArray(const std::vector<int>& order);
  // Visible columns first in the given order, then the hidden ones from
  // the end of the array backwards.
  void ApplyOrder(int count, const int* order);
  int HitTestItem(QPoint pt) const;
  // What lies under a point, and the column it concerns.
  HitKind HitTest(QPoint pt, int* column) const;

  // Tracking state (a person dragging a divider).
  int m_nTrackStartWidth = 0;
  QPoint m_ptTrackEnd, m_ptTrackLast, m_ptTrackDown;
  int m_nTrackItem = -1;
  bool m_bFullDrag = true;
  // Without full drag: where the tracking line is, -1 when none is shown.
  int TrackingLineX() const;

  // Told of a divider double-click, with the column that takes the width.
  std::function<void(int column)> onDividerDoubleClick;

protected:
  bool event(QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  bool viewportEvent(QEvent* e) override;

private:
  void EndTracking(bool commit);
  void DrawTrackingLine(QPoint pt);
  void EraseTrackingLine();
  void UpdateCursor(QPoint pt);
  int CountOf() const { return count(); }

  std::vector<std::unique_ptr<HeaderColumnRecord>> records_;
  QFrame* line_ = nullptr;
  int lineX_ = -1;
};
