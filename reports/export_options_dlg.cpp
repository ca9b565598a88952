/*
 * Builds the Export Options dialog from a template defined in code, relabels it from the UI text
 * table when it opens, and exchanges the four section check boxes and the separator radio group
 * with the dialog's public members. The constructor hands the template to the base dialog.
 * OnInitDialog then overwrites the template's English labels by control id, and DoDataExchange
 * moves the choices in or out.
 */
#include "reports/export_options_dlg.h"

#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

namespace {

plat::DialogTemplate ExportOptionsTemplate() {
  using plat::ControlKind;
  using C = CExportOptionsDlg;
  plat::DialogTemplate t;
  t.id = C::IDD;
  t.caption = "Export Options";
  t.cx = 169;
  t.cy = 106;
  // The separator radios are not in ascending id order: the group's order
  // is what the value counts.
  t.controls = {
      {C::kIdTraceInfo, ControlKind::CheckBox, "Trace Info", 14, 12, 70, 10, plat::kCtlGroup},
      {C::kIdPara, ControlKind::CheckBox, "Meas.Info", 14, 28, 70, 10, 0},
      {C::kIdEvent, ControlKind::CheckBox, "Event Table", 14, 44, 70, 10, 0},
      {C::kIdTraceData, ControlKind::CheckBox, "Trace Data", 14, 60, 70, 10, 0},
      {C::kIdSeparatorGroup, ControlKind::GroupBox, "Separator", 92, 6, 68, 64, 0},
      {C::kIdSpace, ControlKind::RadioButton, "Space", 100, 20, 52, 10, plat::kCtlGroup},
      {C::kIdComma, ControlKind::RadioButton, "Comma", 100, 36, 52, 10, 0},
      {C::kIdTab, ControlKind::RadioButton, "TAB", 100, 52, 52, 10, 0},
      {plat::IDOK, ControlKind::DefPushButton, "OK", 26, 82, 50, 14, plat::kCtlGroup},
      {plat::IDCANCEL, ControlKind::PushButton, "Cancel", 94, 82, 50, 14, 0},
  };
  return t;
}

struct ControlText {
  int id;
  int text;
};
// Pairs each control id with its UI text id. A control left out of this table keeps the label from
// the template.
constexpr ControlText kControlTexts[] = {
    {CExportOptionsDlg::kIdTraceInfo, kTextExportTraceInfo},
    {CExportOptionsDlg::kIdPara, kTextExportMeasInfo},
    {CExportOptionsDlg::kIdEvent, kTextExportEventTable},
    {CExportOptionsDlg::kIdTraceData, kTextExportTraceData},
    {CExportOptionsDlg::kIdSpace, kTextExportSpace},
    {CExportOptionsDlg::kIdComma, kTextExportComma},
    {CExportOptionsDlg::kIdTab, kTextExportTab},
    {CExportOptionsDlg::kIdSeparatorGroup, kTextExportSeparator},
    {plat::IDOK, kTextOk},
    {plat::IDCANCEL, kTextCancel},
};

}  // namespace

CExportOptionsDlg::CExportOptionsDlg() : plat::Dialog(ExportOptionsTemplate()) {}

bool CExportOptionsDlg::OnInitDialog() {
  plat::Dialog::OnInitDialog();
  SetWindowText(g_uiText[kTextExportOptions]);
  for (const ControlText& c : kControlTexts) SetDlgItemText(c.id, g_uiText[c.text]);
  return true;
}

void CExportOptionsDlg::DoDataExchange(plat::DataExchange* pDX) {
  plat::DDX_Check(pDX, kIdTraceInfo, m_bTraceInfo);
  plat::DDX_Check(pDX, kIdPara, m_bPara);
  plat::DDX_Check(pDX, kIdEvent, m_bEvent);
  plat::DDX_Check(pDX, kIdTraceData, m_bTraceData);
  // The index counts the radios in the template's group order starting at kIdSpace. So Comma reads
  // as 1 even though its id (1033) is below kIdSpace (1044).
  plat::DDX_Radio(pDX, kIdSpace, m_nSeparator);
}
