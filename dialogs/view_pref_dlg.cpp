/*
 * Builds the View Preferences dialog from a template of three check boxes and OK/Cancel.
 * DoDataExchange ties each box to one int member. OnInitDialog relabels the controls from the UI
 * text table and then pushes the members into the boxes. OnOK reads the boxes back before the
 * dialog closes.
 */
#include "dialogs/view_pref_dlg.h"

#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

namespace {

plat::DialogTemplate ViewPrefTemplate() {
  using plat::ControlKind;
  plat::DialogTemplate t;
  t.id = CViewPrefDlg::IDD;
  t.caption = "View Preferences";
  t.cx = 170;
  t.cy = 62;
  t.controls = {
      {CViewPrefDlg::kIdShowGrid, ControlKind::CheckBox, "Show Grid", 10, 10, 95, 10, plat::kCtlGroup},
      {CViewPrefDlg::kIdDottedTrace, ControlKind::CheckBox, "Dotted Trace", 10, 25, 95, 10, 0},
      {CViewPrefDlg::kIdShowEventBar, ControlKind::CheckBox, "Show Event Bar", 10, 40, 95, 10, 0},
      {plat::IDOK, ControlKind::DefPushButton, "OK", 113, 10, 50, 14, plat::kCtlGroup},
      {plat::IDCANCEL, ControlKind::PushButton, "Cancel", 113, 30, 50, 14, 0},
  };
  return t;
}

}  // namespace

CViewPrefDlg::CViewPrefDlg() : plat::Dialog(ViewPrefTemplate()) {}

void CViewPrefDlg::DoDataExchange(plat::DataExchange* pDX) {
  plat::DDX_Check(pDX, kIdDottedTrace, m_bDottedTrace);
  plat::DDX_Check(pDX, kIdShowEventBar, m_bShowEventBar);
  plat::DDX_Check(pDX, kIdShowGrid, m_bShowGrid);
}

bool CViewPrefDlg::OnInitDialog() {
  plat::Dialog::OnInitDialog();
  SetWindowText(g_uiText[kTextViewPreferences]);
  SetDlgItemText(kIdShowGrid, g_uiText[kTextViewShowGrid]);
  SetDlgItemText(kIdDottedTrace, g_uiText[kTextViewDottedTrace]);
  SetDlgItemText(kIdShowEventBar, g_uiText[kTextViewShowEventBar]);
  SetDlgItemText(plat::IDOK, g_uiText[kTextOk]);
  SetDlgItemText(plat::IDCANCEL, g_uiText[kTextCancel]);
  // Pushes the values the caller placed in the members onto the boxes, so the dialog opens showing
  // the current options.
  UpdateData(false);
  return true;
}

void CViewPrefDlg::OnOK() {
  // The boxes are read before the base closes the dialog, so after IDOK the members hold the
  // user's choice.
  UpdateData(true);
  plat::Dialog::OnOK();
}
