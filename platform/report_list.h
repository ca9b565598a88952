#pragma once
// A list view in report mode that is also a View of a Document: columns
// with a heading and a width, rows of texts with one image per cell, grid
// lines, whole-row selection that stays visible without the focus, and a
// tooltip for a cell whose text is cut off.
//
// - Rows live in our own model; SetAllItems replaces them in one reset, so
//   that filling hundreds of rows costs one layout, not one per cell.
// - The selection mark is the row the person last clicked or moved to, -1
//   for none. SelectItem, SetFocusItem, EnsureVisible and
//   SetSelectionMark change what is shown and never run the hooks below:
//   only a person's key, click or menu request does.
// - Hooks: OnListKeyDown runs before the list's own key handling,
//   OnListLButtonDown after the list's own handling of the press (so the
//   clicked row is already the selection mark), OnListContextMenu with the
//   screen position of the request.

#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/widget_view.h"

class QTableView;

namespace plat {

enum : int { LVCFMT_LEFT = 0 };

struct ListCell {
  std::string text;  // UTF-8
  int image = -1;    // index into the image list; -1: none
};
using ListRow = std::vector<ListCell>;

class ReportListModel;
class ReportTable;

class ReportListView : public WidgetView {
public:
  explicit ReportListView(QWidget* parent = nullptr);
  ~ReportListView() override;

  // Columns. InsertColumn returns the position, or -1.
  int InsertColumn(int position, const std::string& heading, int width, int format = LVCFMT_LEFT);
  bool DeleteColumn(int position);
  int GetColumnCount() const;
  std::string GetColumnHeading(int column) const;
  int GetColumnWidth(int column) const;

  // The images cells refer to by index (shown at their own size).
  void SetImageList(std::vector<QImage> images);
  int GetImageCount() const;

  // Rows. InsertItem returns the index, or -1.
  int InsertItem(int index, const std::string& text, int image = -1);
  bool SetItem(int item, int subItem, const std::string& text, int image = -1);
  bool SetItemText(int item, int subItem, const std::string& text);
  std::string GetItemText(int item, int subItem) const;
  int GetItemImage(int item, int subItem) const;
  bool DeleteItem(int item);
  void DeleteAllItems();
  // Replaces every row at once; rows shorter than the columns are padded.
  void SetAllItems(std::vector<ListRow> rows);
  int GetItemCount() const;
  // A value of the caller's kept with each row (0 for a new row); it moves
  // with its row when the rows are sorted.
  intptr_t GetRowData(int item) const;
  bool SetRowData(int item, intptr_t value);
  // Puts the rows in the order of less over their row values; rows that
  // compare equal keep their order.
  void SortRows(const std::function<bool(intptr_t, intptr_t)>& less);
  // The width of a text in the list's font, in pixels.
  int GetStringWidth(const std::string& text) const;

  // Selection, without running any hook.
  int GetSelectionMark() const { return selectionMark_; }
  int SetSelectionMark(int item);
  void SelectItem(int item, bool select);
  // Selects item alone (-1: none), in one change of the selection.
  void SelectOnly(int item);
  bool IsItemSelected(int item) const;
  // The selected rows, ascending.
  std::vector<int> GetSelectedItems() const;
  void SetFocusItem(int item);
  int GetFocusItem() const;
  void EnsureVisible(int item);
  // The row at a client point of the list, or -1.
  int HitTest(Point client) const;
  // The top-left corner of a row's rectangle in client coordinates.
  Rect GetItemRect(int item) const;

  // Whether the text of a cell is wider than its column (its tooltip shows
  // the whole text).
  bool IsCellTextCut(int item, int subItem) const;
  // The tooltip a cell shows, empty when its text fits.
  std::string CellToolTip(int item, int subItem) const;

  // What a person does, through the same events a real key, click or menu
  // request sends to the list.
  void PressKey(int vk);
  void ClickItem(int item);
  void ClickAt(Point client);
  void RequestContextMenu(Point screen);

  QTableView* table() const;

  // Hooks; the defaults do nothing. vk is a virtual-key code.
  virtual void OnListKeyDown(int vk);
  virtual void OnListLButtonDown(Point client);
  virtual void OnListContextMenu(Point screen);

private:
  friend class ReportTable;
  void AfterPress(Point client);
  void AfterKey();

  ReportListModel* model_ = nullptr;
  ReportTable* table_ = nullptr;
  int selectionMark_ = -1;
};

}  // namespace plat
