/*
 * Builds the "Communications Settings" dialog from a template defined in code and fills its lists
 * when it opens. Link type, port, baud rate and data bits move as text through DoDataExchange;
 * parity and stop bits move as list indexes, set in OnInitDialog and read back in OnOK. The caller
 * fills the public members before DoModal and reads them after IDOK. The link-type handler only
 * enables or disables the port controls; every other list stays as the template makes it.
 */
#include "link/comm_settings_dlg.h"

#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

namespace {

// Each entry gives id, kind, text, position, size and style flags; the drop-down flag makes a
// combo editable, while parity and stop bits lack it and take only list picks, which is why they
// are kept as indexes and not as text.
plat::DialogTemplate CommSettingsTemplate() {
  using plat::ControlKind;
  using C = CCommSettingsDlg;
  constexpr unsigned kDisabled = plat::kCtlDisabled;
  constexpr unsigned kEditable = plat::kCtlDropDown;
  plat::DialogTemplate t;
  t.id = C::IDD;
  t.caption = "Communications Settings";
  t.cx = 159;
  t.cy = 111;
  t.controls = {
      {C::kIdLinkType, ControlKind::ComboBox, "", 10, 6, 70, 60, plat::kCtlGroup},
      {C::kIdRs232Label, ControlKind::Static, "RS232", 12, 21, 60, 8, 0},
      {C::kIdPortLabel, ControlKind::Static, "Port", 12, 32, 40, 8, 0},
      {C::kIdPort, ControlKind::ComboBox, "", 60, 30, 85, 60, kEditable},
      {C::kIdBaudLabel, ControlKind::Static, "BaudRate", 12, 44, 40, 8, kDisabled},
      {C::kIdBaudRate, ControlKind::ComboBox, "", 60, 42, 85, 60, kEditable | kDisabled},
      {C::kIdDataLabel, ControlKind::Static, "DataBit", 12, 56, 40, 8, kDisabled},
      {C::kIdDataBits, ControlKind::ComboBox, "", 60, 54, 85, 60, kEditable | kDisabled},
      {C::kIdParityLabel, ControlKind::Static, "Parity", 12, 68, 40, 8, kDisabled},
      {C::kIdParity, ControlKind::ComboBox, "", 60, 66, 85, 60, kDisabled},
      {C::kIdStopLabel, ControlKind::Static, "StopBit", 12, 80, 40, 8, kDisabled},
      {C::kIdStopBits, ControlKind::ComboBox, "", 60, 78, 85, 60, kDisabled},
      {plat::IDOK, ControlKind::DefPushButton, "Start", 25, 94, 45, 14, plat::kCtlGroup},
      {plat::IDCANCEL, ControlKind::PushButton, "Cancel", 89, 94, 45, 14, 0},
  };
  return t;
}

}  // namespace

CCommSettingsDlg::CCommSettingsDlg(QWidget* parent) : plat::Dialog(CommSettingsTemplate(), parent) {
  // Registered in the constructor, so the handler is in place before the dialog is shown.
  OnNotify(kIdLinkType, plat::CBN_SELCHANGE, [this] { OnSelchangeLinkType(); });
}

// Parity and stop bits take no part here; OnInitDialog and OnOK handle their indexes directly.
void CCommSettingsDlg::DoDataExchange(plat::DataExchange* pDX) {
  plat::DDX_Text(pDX, kIdLinkType, m_strLinkType);
  plat::DDX_Text(pDX, kIdPort, m_strPort);
  plat::DDX_Text(pDX, kIdBaudRate, m_strBaudRate);
  plat::DDX_Text(pDX, kIdDataBits, m_strDataBits);
}

bool CCommSettingsDlg::OnInitDialog() {
  // The base loads the stored texts into the still empty lists' edit
  // fields; filling the lists below keeps them.
  plat::Dialog::OnInitDialog();
  // The English texts from the template are replaced with entries from the UI text table.
  SetWindowText(g_uiText[kTextCommunicationsSettings]);
  SetDlgItemText(plat::IDOK, g_uiText[kTextOk]);
  SetDlgItemText(plat::IDCANCEL, g_uiText[kTextCancel]);
  SetDlgItemText(kIdPortLabel, g_uiText[kTextCommPort]);
  SetDlgItemText(kIdRs232Label, g_uiText[kTextCommRs232]);
  SetDlgItemText(kIdBaudLabel, g_uiText[kTextCommBaudRate]);
  SetDlgItemText(kIdDataLabel, g_uiText[kTextCommDataBit]);
  SetDlgItemText(kIdParityLabel, g_uiText[kTextCommParity]);
  SetDlgItemText(kIdStopLabel, g_uiText[kTextCommStopBit]);

  for (const char* s : {"USB", "RS232"}) ComboAddString(kIdLinkType, s);
  for (const char* s : {"COM1", "COM2", "COM3", "COM4"}) ComboAddString(kIdPort, s);
  for (const char* s : {"300", "600", "1200", "2400", "9600", "14400", "19200", "38400", "57600", "115200"})
    ComboAddString(kIdBaudRate, s);
  for (const char* s : {"5", "6", "7", "8"}) ComboAddString(kIdDataBits, s);
  for (const char* s : {"NONE", "EVEN", "ODD"}) ComboAddString(kIdParity, s);
  for (const char* s : {"1", "1.5", "2"}) ComboAddString(kIdStopBits, s);

  // The link is chosen anew at every upload.
  ComboSetCurSel(kIdLinkType, 0);
  // Parity index 0, 1 and 2 mean NONE, EVEN and ODD, and stop-bit index 0, 1 and 2 mean 1, 1.5 and
  // 2, the same order OpenUploadPort's switches use.
  ComboSetCurSel(kIdParity, m_nParity);
  ComboSetCurSel(kIdStopBits, m_nStopBits);
  // Called once here, so the port controls match the preselected USB entry and open disabled.
  OnSelchangeLinkType();
  return true;
}

void CCommSettingsDlg::OnSelchangeLinkType() {
  // Any selection other than index 0 (USB) counts as serial.
  const bool serial = ComboGetCurSel(kIdLinkType) != 0;
  EnableWindow(kIdPort, serial);
  EnableWindow(kIdRs232Label, serial);
}

void CCommSettingsDlg::OnOK() {
  // If the controls cannot be copied into the members, the dialog stays open.
  if (!UpdateData(true)) return;
  UpdateData(false);
  // Read straight from the lists, because DoDataExchange does not exchange these two.
  m_nParity = ComboGetCurSel(kIdParity);
  m_nStopBits = ComboGetCurSel(kIdStopBits);
  plat::Dialog::OnOK();
}
