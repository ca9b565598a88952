/*
 * Defines the Modify Event and Add Event dialog and builds its layout in code. The constructor
 * wires the type combo's selection change and each numeric field's focus so that m_values stays
 * current while the dialog is open. OnInitDialog sets the labels and fills the combo with only the
 * types the event may take. It then enables the fields by type and file kind. DoDataExchange moves
 * the values in and out and checks their ranges on save, and the location keeps its exact float
 * while its shown text is left untouched.
 */
#include "shell/modify_event_dlg.h"

#include <charconv>
#include <system_error>

#include "document/app_globals.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

namespace {

// The shortest decimal text that reads back as exactly v.
std::string LocationText(float v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  // A conversion error shows "0" rather than a partial text.
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0");
}

// Layout in dialog units: labels at x 7, fields at x 72, unit texts at x 158, rows 18 units apart,
// with OK and Cancel sharing the bottom row.
plat::DialogTemplate ModifyTemplate() {
  using plat::ControlKind;
  using D = CModifyEventDlg;
  plat::DialogTemplate t;
  t.id = D::IDD;
  t.caption = "Modify Event";
  t.cx = 206;
  t.cy = 136;
  t.controls = {
      {D::kIdTypeLabel, ControlKind::Static, "Event Type", 7, 9, 62, 8, 0},
      {D::kIdType, ControlKind::ComboBox, "", 72, 7, 82, 80, plat::kCtlGroup},
      {D::kIdLocationLabel, ControlKind::Static, "Location", 7, 27, 62, 8, 0},
      {D::kIdLocation, ControlKind::Edit, "", 72, 25, 82, 13, plat::kCtlGroup},
      {D::kIdUnit, ControlKind::Static, "km", 158, 27, 40, 8, 0},
      {D::kIdReflectanceLabel, ControlKind::Static, "Reflectance", 7, 45, 62, 8, 0},
      {D::kIdReflectance, ControlKind::Edit, "", 72, 43, 82, 13, plat::kCtlGroup},
      {plat::IDC_STATIC, ControlKind::Static, "dB", 158, 45, 40, 8, 0},
      {D::kIdAttenuationLabel, ControlKind::Static, "Attenuation", 7, 63, 62, 8, 0},
      {D::kIdAttenuation, ControlKind::Edit, "", 72, 61, 82, 13, plat::kCtlGroup},
      {D::kIdAttnUnit, ControlKind::Static, "db/km", 158, 63, 40, 8, 0},
      {D::kIdLossLabel, ControlKind::Static, "Ins. Loss", 7, 81, 62, 8, 0},
      {D::kIdLoss, ControlKind::Edit, "", 72, 79, 82, 13, plat::kCtlGroup},
      {plat::IDC_STATIC, ControlKind::Static, "dB", 158, 81, 40, 8, 0},
      {D::kIdCumLossLabel, ControlKind::Static, "Cum. Loss", 7, 99, 62, 8, 0},
      {D::kIdCumLoss, ControlKind::Edit, "", 72, 97, 82, 13, plat::kCtlGroup},
      {plat::IDC_STATIC, ControlKind::Static, "dB", 158, 99, 40, 8, 0},
      {plat::IDOK, ControlKind::DefPushButton, "OK", 44, 116, 54, 14, plat::kCtlGroup},
      {plat::IDCANCEL, ControlKind::PushButton, "Cancel", 108, 116, 54, 14, 0},
  };
  return t;
}

}  // namespace

CModifyEventDlg::CModifyEventDlg() : plat::Dialog(ModifyTemplate()) {
  // The new type goes into m_values at once, so EnableByType sees it before OK is pressed.
  OnNotify(kIdType, plat::CBN_SELCHANGE, [this] {
    const int sel = ComboGetCurSel(kIdType);
    // A selection of -1 (nothing chosen) leaves the type unchanged.
    if (sel >= 0) m_values.type = static_cast<int>(ComboGetItemData(kIdType, sel));
    // In add mode, choosing Start pins the location to 0 in both the value and the field.
    if (m_nMode == 1 && m_values.type == kEventStart) {
      m_values.location = 0.0f;
      SetDlgItemText(kIdLocation, "0");
    }
    EnableByType();
  });
  // Each field reads every value back when it gains the focus; a text that
  // is not a number yet keeps the value (the checks run on OK).
  for (int id : {kIdLocation, kIdReflectance, kIdAttenuation, kIdLoss, kIdCumLoss}) {
    OnNotify(id, plat::EN_SETFOCUS, [this] { ReadBack(); });
  }
}

bool CModifyEventDlg::OnInitDialog() {
  SetWindowText(m_strCaption);
  SetDlgItemText(kIdTypeLabel, g_uiText[kTextEditEventType]);
  SetDlgItemText(kIdLocationLabel, g_uiText[kTextEditLocation]);
  SetDlgItemText(kIdReflectanceLabel, g_uiText[kTextEditReflectance]);
  SetDlgItemText(kIdAttenuationLabel, g_uiText[kTextEditAttenuation]);
  SetDlgItemText(kIdLossLabel, g_uiText[kTextEditInsLoss]);
  SetDlgItemText(kIdCumLossLabel, g_uiText[kTextEditCumLoss]);
  SetDlgItemText(plat::IDOK, g_uiText[kTextOk]);
  SetDlgItemText(plat::IDCANCEL, g_uiText[kTextCancel]);
  SetDlgItemText(kIdUnit, g_strUnitName);
  SetDlgItemText(kIdAttnUnit, "db/" + g_strUnitName);
  // Start and end keep their type; reflective and non-reflective events can
  // only change into each other.
  auto add = [this](int text, int type) {
    const int i = ComboAddString(kIdType, g_uiText[text]);
    ComboSetItemData(kIdType, i, type);
    return i;
  };
  switch (m_values.type) {
    case kEventStart:
      ComboSetCurSel(kIdType, add(kTextEventChoiceStart, kEventStart));
      break;
    case kEventEnd:
      ComboSetCurSel(kIdType, add(kTextEventChoiceEnd, kEventEnd));
      break;
    default: {
      const int refl = add(kTextEventChoiceRefl, kEventReflective);
      const int nonRefl = add(kTextEventChoiceNonRefl, kEventNonReflective);
      // Any type other than the four named is shown, and later saved, as non-reflective; a
      // reflective event gets two entries with the reflective one selected.
      if (m_values.type != kEventReflective) m_values.type = kEventNonReflective;
      ComboSetCurSel(kIdType, m_values.type == kEventReflective ? refl : nonRefl);
      break;
    }
  }
  // In add mode a Start event sits at 0 whatever location was passed in.
  if (m_nMode == 1 && m_values.type == kEventStart) m_values.location = 0.0f;
  EnableByType();
  return plat::Dialog::OnInitDialog();
}

void CModifyEventDlg::EnableByType() {
  const int type = m_values.type;
  // For example, with a .trc file (kind 1) a reflective event gets location and cumulative loss
  // only. With a .sor file it gets location, loss, attenuation and reflectance, while a
  // non-reflective one loses reflectance.
  EnableWindow(kIdCumLoss, g_nEditFileKind == 1 && type != kEventStart);
  EnableWindow(kIdLocation, type != kEventStart);
  // A .trc event stores no loss, reflectance or attenuation.
  const bool sor = g_nEditFileKind != 1;
  EnableWindow(kIdLoss, sor && type != kEventStart && type != kEventEnd);
  EnableWindow(kIdAttenuation, sor && type != kEventStart);
  EnableWindow(kIdReflectance, sor && type != kEventNonReflective);
}

void CModifyEventDlg::ReadBack() {
  GetDlgItemNumber(kIdLocation, m_values.location);
  GetDlgItemNumber(kIdReflectance, m_values.reflectance);
  GetDlgItemNumber(kIdAttenuation, m_values.attenuation);
  GetDlgItemNumber(kIdLoss, m_values.loss);
  GetDlgItemNumber(kIdCumLoss, m_values.cumLoss);
}

void CModifyEventDlg::DoDataExchange(plat::DataExchange* pDX) {
  if (pDX->m_bSaveAndValidate) {
    // On save the combo's choice is read first, so the type is current even if no selection change
    // fired.
    const int sel = ComboGetCurSel(kIdType);
    if (sel >= 0) m_values.type = static_cast<int>(ComboGetItemData(kIdType, sel));
  }
  plat::DDX_Text(pDX, kIdLocation, m_values.location);
  // Skipped when the location exchange failed.
  if (!pDX->failed()) {
    if (!pDX->m_bSaveAndValidate) {
      // Every digit the value needs: a location read back from a shorter
      // text would move an event that nobody moved.
      m_strShownLocation = LocationText(m_values.location);
      m_fShownLocation = m_values.location;
      SetDlgItemText(kIdLocation, m_strShownLocation);
    } else if (GetDlgItemText(kIdLocation) == m_strShownLocation) {
      m_values.location = m_fShownLocation;
    }
  }
  // m_fMaxLocation defaults to 0, so unless the caller raises it only a location of 0 passes.
  plat::DDV_MinMaxFloat(pDX, m_values.location, 0.0f, m_fMaxLocation);
  plat::DDX_Text(pDX, kIdReflectance, m_values.reflectance);
  // Every check runs even for a disabled field, so the value it holds must already lie in range:
  // reflectance -65 to 0, loss ±32 and cumulative loss 0 to 100.
  plat::DDV_MinMaxFloat(pDX, m_values.reflectance, -65.0f, 0.0f);
  plat::DDX_Text(pDX, kIdAttenuation, m_values.attenuation);
  plat::DDV_MinMaxFloat(pDX, m_values.attenuation, m_fMinAttenuation, m_fMaxAttenuation);
  plat::DDX_Text(pDX, kIdLoss, m_values.loss);
  plat::DDV_MinMaxFloat(pDX, m_values.loss, -32.0f, 32.0f);
  plat::DDX_Text(pDX, kIdCumLoss, m_values.cumLoss);
  plat::DDV_MinMaxFloat(pDX, m_values.cumLoss, 0.0f, 100.0f);
}
