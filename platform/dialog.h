#pragma once
// Dialogs built from a control table, run modally, with data exchange
// between the dialog's members and its controls, and the standard checks
// and messages when the person's entries do not fit.
//
// The controls exist from OnInitDialog until DoModal returns; member values
// persist, so a dialog object can be shown again (a refused entry shows the
// dialog anew with what the caller put back into the members).
//
// Every dialog goes through one driver hook: with a driver installed,
// DoModal builds and initialises the dialog exactly as for a person, then
// hands it to the driver instead of showing it. The driver plays the person
// (types, checks, chooses, clicks, presses Enter or Escape) through the
// same calls the window uses.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/command.h"
#include "platform/geometry.h"
#include "platform/msgbox.h"  // IDOK, IDCANCEL

class QDialog;
class QImage;
class QWidget;

namespace plat {

// Progress is a bar with a range and a position (no percentage text); Icon
// is a static that shows a picture; ListView is a list in report style (a
// header, one line a row) that allows choosing several rows; ListBox is a
// column of texts driven through plat::ListBox (platform/list_box.h).
enum class ControlKind {
  Static,
  Edit,
  PushButton,
  DefPushButton,
  CheckBox,
  RadioButton,
  GroupBox,
  ComboBox,
  TreeCtrl,
  Progress,
  Icon,
  ListView,
  ListBox
};

// Control styles.
enum : unsigned {
  kCtlGroup = 0x1,      // starts a group: a radio group runs to the next group start
  kCtlDisabled = 0x2,   // starts disabled
  kCtlHidden = 0x4,     // starts hidden
  kCtlReadOnly = 0x8,   // edit
  kCtlMultiline = 0x10, // edit; lines are separated by CR LF in its text
  kCtlPassword = 0x20,  // edit
  kCtlRight = 0x40,     // static text
  kCtlCenter = 0x80,    // static text
  kCtlDropDown = 0x100, // combo box with an edit field; without it a drop-down list
  kCtlSort = 0x200,     // combo box keeps its items sorted
};

inline constexpr int IDC_STATIC = -1;

// Notification codes of OnNotify. EN_SETFOCUS and EN_KILLFOCUS come when
// an edit gains or loses the focus inside the dialog, whether a person
// moved it (Tab, a click) or the code did (GotoDlgCtrl); the dialog window
// losing and regaining activation (a message box over it) sends neither.
enum : int { CBN_SELCHANGE = 1, EN_SETFOCUS = 0x100, EN_KILLFOCUS = 0x200, EN_CHANGE = 0x300, NM_RCLICK = -5 };

struct ControlSpec {
  int id = IDC_STATIC;
  ControlKind kind = ControlKind::Static;
  std::string text;  // UTF-8
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  unsigned style = 0;
};

// Dialog styles.
enum : unsigned {
  kDlgNoSysMenu = 0x1,  // a caption only: no system menu, minimise or close box
};

struct DialogTemplate {
  int id = 0;
  std::string caption;
  int cx = 0, cy = 0;  // dialog units
  std::vector<ControlSpec> controls;
  unsigned style = 0;
};

// System commands (OnSysCommand); the low four bits are the system's own.
inline constexpr unsigned SC_CLOSE = 0xF060;

struct SystemMenuItem {
  std::string text;  // UTF-8; empty for a separator
  unsigned id = 0;
};

class DataExchange;
class Dc;

class Dialog : public CmdTarget {
public:
  explicit Dialog(DialogTemplate tpl, QWidget* parent = nullptr);
  ~Dialog() override;

  // IDOK or IDCANCEL, or what EndDialog was given.
  int DoModal();

  // Loads the members into the controls. Return true to leave the focus
  // on the first control.
  virtual bool OnInitDialog();
  // Takes and checks the entries; ends with IDOK when they pass.
  virtual void OnOK();
  virtual void OnCancel();
  virtual void DoDataExchange(DataExchange* pDX);
  // saveAndValidate: controls -> members, with the checks; false when an
  // entry was refused (its message shown, the control focused).
  bool UpdateData(bool saveAndValidate = true);
  void EndDialog(int result);
  bool IsEnded() const;

  const DialogTemplate& dialogTemplate() const;
  QDialog* window() const;  // null outside DoModal
  QWidget* GetDlgItem(int id) const;

  void SetWindowText(std::string_view caption);
  std::string GetWindowText() const;
  void SetDlgItemText(int id, std::string_view text);
  std::string GetDlgItemText(int id) const;
  void EnableWindow(int id, bool enable = true);
  bool IsWindowEnabled(int id) const;
  void ShowWindow(int id, bool show);

  // 0 unchecked, 1 checked, 2 indeterminate.
  void CheckDlgButton(int id, int check);
  int IsDlgButtonChecked(int id) const;
  // Checks checkId and clears the other buttons with ids from firstId to
  // lastId; a checkId outside the range leaves none checked.
  void CheckRadioButton(int firstId, int lastId, int checkId);
  // The checked one of the ids firstId..lastId, or 0.
  int GetCheckedRadioButton(int firstId, int lastId) const;
  // The radio buttons of the group whose first control is firstId, in order.
  std::vector<int> RadioGroup(int firstId) const;

  // Combo boxes. Indices are 0-based; -1 is "none" and the error answer.
  // In a combo with an edit field, text the person typed leaves no
  // selection (-1) until an item is chosen from the list; Enter in the
  // field selects nothing (it goes to the dialog), and nothing is completed.
  int ComboAddString(int id, std::string_view text);
  void ComboResetContent(int id);
  int ComboGetCount(int id) const;
  int ComboGetCurSel(int id) const;
  int ComboSetCurSel(int id, int index);
  bool ComboSetItemData(int id, int index, intptr_t data);
  intptr_t ComboGetItemData(int id, int index) const;
  std::string ComboGetLBText(int id, int index) const;

  // List views. Rows are 0-based; each has a text per column and a data
  // value. -1 is "none" and the error answer.
  int ListInsertColumn(int id, int column, std::string_view heading, int width);
  int ListInsertItem(int id, int row, std::string_view text);  // past the end appends
  bool ListSetItemText(int id, int row, int column, std::string_view text);
  std::string ListGetItemText(int id, int row, int column = 0) const;
  bool ListSetItemData(int id, int row, intptr_t data);
  intptr_t ListGetItemData(int id, int row) const;
  int ListGetItemCount(int id) const;
  bool ListDeleteItem(int id, int row);
  void ListDeleteAllItems(int id);
  void ListSetSelected(int id, int row, bool selected);
  // The selected rows in ascending order.
  std::vector<int> ListGetSelectedItems(int id) const;

  // Progress bars. The range is 0-100 until set; a position outside the
  // range is clamped into it, and a new range clamps the position.
  // SetRange takes 16-bit bounds, SetRange32 full ints. SetPos returns the
  // previous position.
  void ProgressSetRange(int id, uint16_t lower, uint16_t upper);
  void ProgressSetRange32(int id, int lower, int upper);
  int ProgressSetPos(int id, int pos);
  int ProgressGetPos(int id) const;
  // {lower, upper}
  std::pair<int, int> ProgressGetRange(int id) const;
  // Hears every range and position change of every bar (tests).
  using ProgressObserver = std::function<void(int id, int lower, int upper, int pos)>;
  void SetProgressObserver(ProgressObserver observer);

  // Pictures: an icon static's picture, and the window's icon.
  void SetDlgItemImage(int id, const QImage& image);
  void SetIcon(const QImage& image);

  // The system menu stand-in: the dialog's own small menu, shown by a
  // right-click on its free area; a chosen item calls OnSysCommand. It is
  // empty when the dialog starts.
  void AppendSystemMenu(std::string text, unsigned id);
  void AppendSystemMenuSeparator();
  const std::vector<SystemMenuItem>& SystemMenu() const;
  // Shows it at the screen point through the popup-menu service.
  void ShowSystemMenu(int x, int y);
  // SC_CLOSE acts as Escape's IDCANCEL; every other id does nothing.
  virtual void OnSysCommand(unsigned id);

  // A control's window rectangle in the dialog's client coordinates (empty
  // outside DoModal).
  Rect GetDlgItemRect(int id) const;
  // The size of text in the dialog's font, in pixels.
  Size GetTextExtent(std::string_view text) const;
  // Asks for a repaint of the client area.
  void Invalidate();

  // An edit's number read by the framework's rules without any check or
  // message: false, and value unchanged, when the text is not a number.
  bool GetDlgItemNumber(int id, float& value) const;
  bool GetDlgItemNumber(int id, double& value) const;

  // Moves the focus to control id, with the focus notifications. A
  // handler of EN_KILLFOCUS may move the focus back (after refusing the
  // entry): the control the focus was moving to then gets no EN_SETFOCUS,
  // and the control taking it back gets none either.
  void GotoDlgCtrl(int id);
  // The control that has (or, while hidden, would have) the focus; 0: none.
  int GetFocusId() const;

  // What a person does. Each moves the focus to the control first (with
  // the focus notifications). Click: a check box toggles, a radio button is
  // checked, then its command runs; a disabled control ignores it, and so
  // does one whose focus a kill-focus handler took back.
  void Click(int id);
  void TypeText(int id, std::string_view text);
  void ChooseComboItem(int id, int index);
  // Selects exactly these rows of a list view, as clicks with Ctrl would.
  void SelectListRows(int id, const std::vector<int>& rows);
  // A right click on a row: the row is selected when it was not (the
  // others then cleared), and the list sends NM_RCLICK.
  void RightClickListRow(int id, int row);
  // The default button's command (IDOK when there is none); a focused push
  // button's own command.
  void PressEnter();
  // IDCANCEL, unless the Cancel button is disabled.
  void PressEscape();

protected:
  // Draws in the client area, under the controls; runs on every paint.
  virtual void OnPaint(Dc& dc);
  // The window has been shown, or exposed again after it was hidden or
  // minimised. Under a dialog driver it runs once, before the driver, as
  // the dialog is "shown" to it.
  virtual void OnExposed();

  // Runs fn when control id sends code (EN_CHANGE, CBN_SELCHANGE,
  // NM_RCLICK). Button
  // clicks are commands: register them with OnCommand.
  void OnNotify(int id, int code, std::function<void()> fn);

private:
  friend class DialogWindow;
  void RunCommand(int id);
  void Notify(int id, int code);
  // The focus moves to control id (0: none inside the dialog).
  void FocusMoved(int id);
  struct Impl;
  std::unique_ptr<Impl> d_;
};

// ---- Data exchange and validation ----

class DataExchange {
public:
  DataExchange(Dialog* dlg, bool saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dlg) {}
  const bool m_bSaveAndValidate;
  Dialog* const m_pDlgWnd;

  // The control the following checks are about.
  void PrepareCtrl(int id);
  void PrepareEditCtrl(int id);
  // Focuses the last prepared control (an edit's text selected) and stops
  // the exchange: the later exchanges of this pass do nothing.
  void Fail();
  bool failed() const { return failed_; }
  int lastControl() const { return lastId_; }

private:
  int lastId_ = 0;
  bool lastIsEdit_ = false;
  bool failed_ = false;
};

// Texts are UTF-8.
void DDX_Text(DataExchange* pDX, int id, std::string& value);
// Integers: blanks around, an optional sign, decimal digits ("Enter an
// integer.").
void DDX_Text(DataExchange* pDX, int id, int& value);
// Numbers in the C locale, shown with 6 significant digits for float and
// 15 for double ("Enter a number."); infinities and NaN are refused.
void DDX_Text(DataExchange* pDX, int id, float& value);
void DDX_Text(DataExchange* pDX, int id, double& value);
// Counted in the bytes the text takes in the records (GBK); on load it
// limits the edit's length.
void DDV_MaxChars(DataExchange* pDX, const std::string& value, int maxChars);
void DDV_MinMaxInt(DataExchange* pDX, int value, int minVal, int maxVal);
void DDV_MinMaxFloat(DataExchange* pDX, float value, float minVal, float maxVal);
void DDV_MinMaxDouble(DataExchange* pDX, double value, double minVal, double maxVal);
// 0, 1, 2 (indeterminate).
void DDX_Check(DataExchange* pDX, int id, int& value);
// id is the group's first radio button; the index of the checked one, -1
// when none is checked.
void DDX_Radio(DataExchange* pDX, int id, int& value);
// The selected item's index, -1 for none.
void DDX_CBIndex(DataExchange* pDX, int id, int& index);

// ---- Test hook ----

using DialogDriver = std::function<void(Dialog&)>;
// Installs a driver and returns the one it replaces. While one is installed
// no dialog window is shown: DoModal returns the code the driver made the
// dialog end with, or IDCANCEL when it left the dialog open.
DialogDriver SetDialogDriver(DialogDriver driver);

}  // namespace plat
