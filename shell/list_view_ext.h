#pragma once
// A report list whose columns the person can arrange, sort and edit in
// place: columns hide and show from a menu on the header, move by dragging
// and size to their content; a click on a column head sorts the rows;
// single cells take the focus from the keyboard and are edited in an editor
// window chosen per column, row or cell; the layout and the sort can be
// kept in the program profile. Registered by the class name
// "CCListViewExt"; nothing in the program makes one.
//
// Colours are 0x00BBGGRR; -1 is "not set".

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/report_list.h"
#include "platform/resource_types.h"
#include "shell/inplace_edit_hook.h"

class CCListViewExt;
class CHeaderCtrlExt;
class QStyledItemDelegate;

struct EditorBinding;
// Called when an edit starts; may prepare the editor window.
using BeginEditFn = std::function<void(EditorBinding* binding, int row, int column, const std::string& text,
                                       intptr_t rowData)>;
// Called when an edit ends; fills *text and returns the accept to use.
using EndEditFn = std::function<int(EditorBinding* binding, int row, int column, std::string* text, intptr_t rowData,
                                    CCListViewExt* view, int accept)>;
// A caller's comparison of two rows' data.
using ListCompareFn = int (*)(intptr_t data1, intptr_t data2, intptr_t param);

struct EditorBinding {
  QPointer<QWidget> pEditor;
  int bReadOnly = 0;
  EndEditFn pfnEnd;
  BeginEditFn pfnBegin;
  // A window or a begin callback.
  bool HasEditor() const { return !pEditor.isNull() || static_cast<bool>(pfnBegin); }
};

enum : int {
  kSortAscending = 0x1,
  kSortDescending = 0x2,
  kSortToggle = 0x4,
};

struct ListColumnRecord {
  int nSortFlags = 0;
  int nColumn = 0;
  int32_t clrBk = -1;
  int32_t clrText = -1;
  int nSortType = 0;
  EditorBinding editor;
  ListCompareFn pfnCompare = nullptr;
};

// A search of FindItem: the list's own flags (by the list's value of a
// row, by the text of column 0 whole or at its start, wrapping round), and
// 4, the view's own search by the caller's data of a row.
struct ListFindInfo {
  unsigned flags = 0;
  std::string text;
  intptr_t lParam = 0;
};

struct ListCellRecord {
  int nColumn = 0;
  int32_t clrBk = -1;
  int32_t clrText = -1;
  EditorBinding editor;
  intptr_t data = 0;
};

struct CListItemData {
  EditorBinding editor;
  int32_t clrBk = -1;
  int32_t clrText = -1;
  intptr_t lParam = 0;
  std::vector<ListCellRecord> cells;
  ListCellRecord* FindCell(int column);
};

class CCListViewExt : public plat::ReportListView {
public:
  explicit CCListViewExt(QWidget* parent = nullptr);
  ~CCListViewExt() override;

  // ---- The list's own operations, with the records around them ----
  int InsertColumn(int position, const std::string& heading, int width, int format = plat::LVCFMT_LEFT);
  bool DeleteColumn(int position);
  // A new row's record starts with data.
  int InsertItem(int index, const std::string& text, intptr_t data = 0);
  bool DeleteItem(int item);
  void DeleteAllItems();
  // The first row after start (-1: from the first) that the search finds,
  // or -1. With flag 4 the row whose caller data is lParam; without it, or
  // when that finds none, the list's own search by the other flags: the
  // row whose list value is lParam (kFindParam), or whose column-0 text is
  // the text in any case (kFindString; kFindPartial: begins with it),
  // going on from the first row when kFindWrap is set.
  int FindItem(const ListFindInfo& find, int start = -1) const;
  int FindItem(unsigned flags, intptr_t lParam, int start = -1) const { return FindItem(ListFindInfo{flags, {}, lParam}, start); }
  static constexpr unsigned kFindParam = 0x1;
  static constexpr unsigned kFindString = 0x2;
  static constexpr unsigned kFindByData = 0x4;
  static constexpr unsigned kFindPartial = 0x8;
  static constexpr unsigned kFindWrap = 0x20;

  // ---- Records ----
  bool SetItemData(int row, intptr_t data);
  intptr_t GetItemData(int row) const;
  bool SetCellData(int row, int column, intptr_t data);
  intptr_t GetCellData(int row, int column) const;
  bool SetItemColors(int row, int32_t bk, int32_t text);
  bool SetColumnColors(int column, int32_t bk, int32_t text);
  bool SetCellColors(int row, int column, int32_t bk, int32_t text);
  bool SetItemReadOnly(int row, bool readOnly);
  bool SetColumnReadOnly(int column, bool readOnly);
  bool SetCellReadOnly(int row, int column, bool readOnly);
  bool IsCellReadOnly(int row, int column) const;
  bool SetColumnEditor(int column, QWidget* editor, EndEditFn end = nullptr, BeginEditFn begin = nullptr);
  bool SetItemEditor(int row, QWidget* editor, EndEditFn end = nullptr, BeginEditFn begin = nullptr);
  bool SetCellEditor(int row, int column, QWidget* editor, EndEditFn end = nullptr, BeginEditFn begin = nullptr);
  void SetDefaultEditor(QWidget* editor, EndEditFn end = nullptr, BeginEditFn begin = nullptr);
  bool SetColumnSortType(int column, int flags, int type);
  bool SetColumnSortFunction(int column, int flags, ListCompareFn fn);
  // The colours a cell is drawn with (defaults filled in).
  void GetCellColors(int row, int column, int32_t* bk, int32_t* text) const;

  // ---- Sorting ----
  void SortColumn(int column, int toggle);
  bool SortItems(ListCompareFn fn, intptr_t param);
  int sortColumn() const { return m_nSortColumn; }
  int sortAscending() const { return m_nSortAscending; }
  // The sort arrow of a column: 1 up, -1 down, 0 none.
  int SortArrow(int column) const;

  // ---- Editing ----
  int BeginEdit(int row, int column);
  void EndEdit(int accept);
  bool IsEditing() const { return m_pActiveEditor != nullptr; }
  int editItem() const { return m_nEditItem; }
  int editSubItem() const { return m_nEditSubItem; }

  // ---- Cell focus ----
  // Takes effect while the list selects whole rows.
  void SetCellMode(bool on) { m_bCellMode = on; }
  bool CellModeOn() const;
  // A column out of range changes nothing.
  void SetFocusColumn(int column);
  int GetFocusColumn() const { return m_nFocusColumn; }
  void EnsureColumnVisible(int column, bool partialOk);
  const std::string& searchText() const { return m_strSearch; }

  // ---- Columns ----
  int GetColumnCount() const;
  void DeleteAllColumns();
  // The column menu on the header, at a screen point.
  void OnHeaderRightClick(int screenX, int screenY);
  // Sizes the column to its widest text.
  void AutoSizeColumn(int column);
  void SelectItem(int row, bool select);
  void DeleteSelectedItems();
  CHeaderCtrlExt* header() const { return m_pHeader; }

  // ---- Layout in the program profile ----
  int SaveColumnSettings(const std::string& section);
  int LoadColumnSettings(const std::string& section);

  void OnInitialUpdate() override;

  // The accelerators tried first for the frame while this view is its
  // active view (a view without a frame is its own window and always
  // active); null for none. The table must outlive the view.
  void SetAccelerators(const std::vector<plat::Accelerator>* table) { m_hAccel = table; }

  // What a person does with a key (Qt key code, text for characters);
  // true when the key was used up.
  bool PreTranslateKey(int key, Qt::KeyboardModifiers modifiers, const QString& text);

protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  friend class ListExtDelegate;
  ListColumnRecord* ColumnRecord(int column, bool create);
  const ListColumnRecord* ColumnRecord(int column) const;
  CListItemData* ItemRecord(int row, bool create);
  const CListItemData* ItemRecord(int row) const;
  ListCellRecord* CellRecord(int row, int column, bool create);
  int RowOf(const CListItemData* rec) const;
  int CompareRows(intptr_t a, intptr_t b) const;
  int SortRowOf(const CListItemData* rec) const;
  void SortByRecords();
  // The binding the running edit was chosen from, found again (the records
  // may have moved since it began); null when it has gone.
  EditorBinding* ActiveBindingRecord();
  void TypeAhead(const QString& text, Qt::KeyboardModifiers modifiers);
  void MoveFocusColumn(int direction);
  void ClearRecords();

  const std::vector<plat::Accelerator>* m_hAccel = nullptr;
  std::vector<std::unique_ptr<CListItemData>> m_itemRecords;
  std::vector<std::unique_ptr<ListColumnRecord>> m_columnRecords;
  EditorBinding* m_pActiveEditor = nullptr;
  // The running edit's binding as it began, and the level it came from.
  EditorBinding m_activeBinding;
  enum class EditLevel { Default, Column, Row, Cell };
  EditLevel m_editLevel = EditLevel::Default;
  ListColumnRecord* m_pEditColumn = nullptr;
  EditorBinding m_defaultEditor;
  CHeaderCtrlExt* m_pHeader = nullptr;
  int32_t m_clrDefaultBk = 0xFFFFFF;
  int32_t m_clrDefaultText = 0;
  CInplaceEditHook m_editHook;
  intptr_t m_sortParam = 0;
  ListCompareFn m_pfnSort = nullptr;
  bool m_bInEndEdit = false;
  int m_nEditItem = -1;
  int m_nEditSubItem = -1;
  CListItemData* m_pEditRow = nullptr;
  int m_nSortColumn = -1;
  int m_nSortAscending = 0;
  bool m_bCellMode = false;
  int m_nFocusColumn = -1;
  int m_nSearchRow = -1;
  int m_nSearchColumn = -1;
  uint32_t m_nSearchTime = 0;
  std::string m_strSearch;
  bool m_bInitialised = false;
  std::unordered_map<const CListItemData*, int> m_sortRows;  // during a sort
};
