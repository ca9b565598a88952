/*
 * Builds the Remove Trace dialog: four rows of number, colour box, name and check box above
 * ReSelect, OK and Cancel. The rows start disabled; ShowRows, which also runs on each expose,
 * enables and names them from m_items, and OnPaint fills their colour boxes. Checking a row greys
 * the other check boxes until ReSelect clears every check, and OK returns the one checked path in
 * m_selected.
 */
#include "dialogs/remove_trace_dlg.h"

#include <QString>

#include <algorithm>

#include "document/app_globals.h"
#include "platform/msgbox.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

namespace {

plat::DialogTemplate RemoveTraceTemplate() {
  using plat::ControlKind;
  plat::DialogTemplate t;
  t.id = CRemoveTraceDlg::IDD;
  t.caption = "Remove Trace";
  t.cx = 236;
  t.cy = 104;
  // Rows are 16 units apart from y = 8, so the fourth starts at 56 and ends above the buttons at
  // 82; the number statics read 1 to 4.
  for (int i = 0; i < CRemoveTraceDlg::kRows; ++i) {
    const int y = 8 + i * 16;
    t.controls.push_back({CRemoveTraceDlg::kIdNumber0 + i, ControlKind::Static, std::to_string(i + 1), 7, y + 1, 8, 9, 0});
    t.controls.push_back({CRemoveTraceDlg::kIdColour0 + i, ControlKind::Static, "", 18, y, 22, 10, 0});
    t.controls.push_back({CRemoveTraceDlg::kIdName0 + i, ControlKind::Static, "", 46, y + 1, 160, 9, 0});
    t.controls.push_back({CRemoveTraceDlg::kIdCheck0 + i, ControlKind::CheckBox, "", 214, y, 12, 10, 0});
  }
  t.controls.push_back({CRemoveTraceDlg::kIdReSelect, ControlKind::PushButton, "ReSelect", 7, 82, 50, 14, plat::kCtlGroup});
  t.controls.push_back({plat::IDOK, ControlKind::DefPushButton, "OK", 122, 82, 50, 14, 0});
  t.controls.push_back({plat::IDCANCEL, ControlKind::PushButton, "Cancel", 179, 82, 50, 14, 0});
  return t;
}

}  // namespace

// Example: staticWidth 100 gives n = trunc(14.88) = 14. A 20-character name keeps its characters 9
// to 19, so "..." plus 11 characters is n characters in all; a 10-character name keeps its last 7.
// Any width below 30 gives an n of 3 or less, and so "..." alone.
std::string ShortenTraceName(const std::string& name, int staticWidth, int textWidth) {
  if (staticWidth >= textWidth) return name;
  const int n = static_cast<int>(staticWidth / 6.5 - 0.5);
  if (n <= 3) return "...";
  // The last n characters (the whole name when it is shorter), less their
  // first three.
  const std::u32string chars = QString::fromStdString(name).toStdU32String();
  const size_t last = std::min(chars.size(), static_cast<size_t>(n));
  // A name of three characters or fewer that still does not fit shrinks to "..." alone.
  if (last <= 3) return "...";
  return "..." + QString::fromStdU32String(chars.substr(chars.size() - last + 3)).toStdString();
}

CRemoveTraceDlg::CRemoveTraceDlg() : plat::Dialog(RemoveTraceTemplate()) {
  // Each lambda holds its own copy of the row index, so the four check boxes reach OnCheckRow with
  // rows 0 to 3.
  for (int i = 0; i < kRows; ++i) OnCommand(kIdCheck0 + i, [this, i] { OnCheckRow(i); });
  OnCommand(kIdReSelect, [this] { OnReSelect(); });
}

bool CRemoveTraceDlg::OnInitDialog() {
  plat::Dialog::OnInitDialog();
  SetWindowText(g_uiText[kTextRemoveTrace]);
  SetDlgItemText(kIdReSelect, g_uiText[kTextReSelect]);
  SetDlgItemText(plat::IDOK, g_uiText[kTextOk]);
  SetDlgItemText(plat::IDCANCEL, g_uiText[kTextCancel]);
  for (int i = 0; i < kRows; ++i) EnableRow(i, false);
  return true;
}

void CRemoveTraceDlg::EnableRow(int row, bool enable) {
  EnableWindow(kIdColour0 + row, enable);
  EnableWindow(kIdName0 + row, enable);
  EnableWindow(kIdCheck0 + row, enable);
  EnableWindow(kIdNumber0 + row, enable);
}

void CRemoveTraceDlg::ShowRows() {
  NameRows();
  Invalidate();
}

void CRemoveTraceDlg::NameRows() {
  // All name statics have the same template width, so row 0's rectangle measures every row.
  const int staticWidth = GetDlgItemRect(kIdName0).Width();
  const int rows = std::min(static_cast<int>(m_items.size()), static_cast<int>(kRows));
  for (int i = 0; i < rows; ++i) {
    m_scratch = m_items[static_cast<size_t>(i)];
    if (m_scratch.path.empty()) {
      EnableRow(i, false);
      continue;
    }
    EnableRow(i, true);
    const std::string shown = ShortenTraceName(m_scratch.path, staticWidth, GetTextExtent(m_scratch.path).cx);
    // Setting an unchanged text would only ask for another paint.
    if (GetDlgItemText(kIdName0 + i) != shown) SetDlgItemText(kIdName0 + i, shown);
  }
}

void CRemoveTraceDlg::OnExposed() { ShowRows(); }

void CRemoveTraceDlg::OnPaint(plat::Dc& dc) {
  // The rows are enabled and named when the window is shown or exposed
  // again (OnExposed), not here: greying a check box repaints the dialog
  // under it, which would undo the greying a click just did.
  const int rows = std::min(static_cast<int>(m_items.size()), static_cast<int>(kRows));
  for (int i = 0; i < rows; ++i) {
    const TraceSlotItem& item = m_items[static_cast<size_t>(i)];
    if (item.path.empty()) continue;
    const plat::Rect box = GetDlgItemRect(kIdColour0 + i);
    // An opaque hatch over a background of its own colour: a solid box in
    // the trace's colour.
    dc.SetBkColor(item.colour);
    dc.Rectangle(box.left, box.top, box.right, box.bottom);
    dc.FillRect(box, plat::Brush::Hatch(plat::HS_BDIAGONAL, item.colour));
  }
}

// Forcing the check on keeps a second click from unchecking the row, and greying the others allows
// at most one checked box until ReSelect.
void CRemoveTraceDlg::OnCheckRow(int row) {
  CheckDlgButton(kIdCheck0 + row, 1);
  for (int i = 0; i < kRows; ++i) {
    if (i != row) EnableWindow(kIdCheck0 + i, false);
  }
}

void CRemoveTraceDlg::OnReSelect() {
  for (int i = 0; i < kRows; ++i) CheckDlgButton(kIdCheck0 + i, 0);
  // Only the check boxes of open traces come back: with 6 open, all four; with 0 or fewer, none.
  const int open = std::clamp(g_nOpenTraceCount, 0, static_cast<int>(kRows));
  for (int i = 0; i < open; ++i) EnableWindow(kIdCheck0 + i, true);
}

void CRemoveTraceDlg::OnOK() {
  m_selected.clear();
  const int rows = std::min(static_cast<int>(m_items.size()), static_cast<int>(kRows));
  // Every checked row is collected so that OK can tell none from several; in both cases the dialog
  // stays open, and it closes only with exactly one path.
  for (int i = 0; i < rows; ++i) {
    if (IsDlgButtonChecked(kIdCheck0 + i) != 0) m_selected.push_back(m_items[static_cast<size_t>(i)].path);
  }
  if (m_selected.empty()) {
    plat::MessageBox("Select one trace !", plat::MB_OK);
    return;
  }
  if (m_selected.size() > 1) {
    plat::MessageBox("Select only one trace !", plat::MB_OK);
    return;
  }
  plat::Dialog::OnOK();
}

int CRemoveTraceDlg::OnUserMessage() {
  plat::MessageBox("   处理用户自定义消息   ", plat::MB_OK);
  return 0;
}
