/*
 * Builds the Length Unit dialog from a template with a group box of three radio buttons and
 * OK/Cancel, relabels every control from the UI text table when it opens, and checks the button of
 * the unit stored in the registry. DoDataExchange ties the radio group, starting at Meters, to
 * m_nUnit, so after OK m_nUnit is 0, 1 or 2 by the checked button's place in the group.
 */
#include "dialogs/length_unit_dlg.h"

#include "dialogs/stored_unit.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

namespace {

plat::DialogTemplate LengthUnitTemplate() {
  using plat::ControlKind;
  plat::DialogTemplate t;
  t.id = CLengthUnitDlg::IDD;
  t.caption = "Length Unit";
  t.cx = 170;
  t.cy = 78;
  t.controls = {
      {CLengthUnitDlg::kIdFrame, ControlKind::GroupBox, "Length Units", 7, 7, 98, 64, 0},
      {CLengthUnitDlg::kIdMeters, ControlKind::RadioButton, "Meters", 18, 20, 80, 10, plat::kCtlGroup},
      {CLengthUnitDlg::kIdFeet, ControlKind::RadioButton, "Feet", 18, 35, 80, 10, 0},
      {CLengthUnitDlg::kIdMiles, ControlKind::RadioButton, "Miles", 18, 50, 80, 10, 0},
      {plat::IDOK, ControlKind::DefPushButton, "OK", 113, 10, 50, 14, plat::kCtlGroup},
      {plat::IDCANCEL, ControlKind::PushButton, "Cancel", 113, 30, 50, 14, 0},
  };
  return t;
}

}  // namespace

CLengthUnitDlg::CLengthUnitDlg() : plat::Dialog(LengthUnitTemplate()) {}

void CLengthUnitDlg::DoDataExchange(plat::DataExchange* pDX) { plat::DDX_Radio(pDX, kIdMeters, m_nUnit); }

bool CLengthUnitDlg::OnInitDialog() {
  plat::Dialog::OnInitDialog();
  SetWindowText(g_uiText[kTextLengthUnit]);
  SetDlgItemText(kIdMeters, g_uiText[kTextMeters]);
  SetDlgItemText(kIdFeet, g_uiText[kTextFeet]);
  SetDlgItemText(kIdMiles, g_uiText[kTextMiles]);
  SetDlgItemText(kIdFrame, g_uiText[kTextLengthUnits]);
  SetDlgItemText(plat::IDOK, g_uiText[kTextOk]);
  SetDlgItemText(plat::IDCANCEL, g_uiText[kTextCancel]);

  // ReadStoredUnit gives "km" when nothing usable is stored, so Meters is checked then; a stored
  // name other than the three leaves every button unchecked.
  const std::string unit = ReadStoredUnit();
  if (unit == "km") CheckDlgButton(kIdMeters, 1);
  else if (unit == "kft") CheckDlgButton(kIdFeet, 1);
  else if (unit == "mi") CheckDlgButton(kIdMiles, 1);
  return true;
}
