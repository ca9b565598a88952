/*
 * Runs the trace reanalysis dialog: a wavelength choice and five numeric fields (index of
 * refraction, backscatter and three event thresholds), each field with a Default button. The
 * shared per-wavelength tables g_fAnalysisIor and g_fAnalysisBackscatter fill the first two fields
 * when a wavelength is picked and take the accepted values back. While the user types, each
 * field's float member follows its text. When focus leaves or OK is pressed, the field is rounded
 * and range-checked, and a failed check restores the value the field had on entry. The table
 * view's reanalysis command and the installed settings prompt both show this dialog and pass its
 * settings on.
 */
#include "shell/analysis_dlg.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "document/analysis_settings.h"
#include "document/otdr_doc.h"
#include "platform/msgbox.h"
#include "platform/numeric.h"
#include "shell/table_view.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

// The factory values per wavelength. The two g_ tables below start equal to them and are the
// editable copies.
const WavelengthDefaults kAnalysisDefaults[kAnalysisWavelengths] = {
    {"850nm", 1.496f, -36.0f},    {"1300nm", 1.491f, -42.0f},  {"1310nm", 1.4659f, -49.6f},
    {"1383nm", 1.4661f, -50.2f},  {"1490nm", 1.4664f, -51.9f}, {"1550nm", 1.4666f, -52.1f},
    {"1625nm", 1.4671f, -54.5f},  {"1650nm", 1.4671f, -54.5f},
};
float g_fAnalysisIor[kAnalysisWavelengths] = {1.496f, 1.491f, 1.4659f, 1.4661f, 1.4664f, 1.4666f, 1.4671f, 1.4671f};
float g_fAnalysisBackscatter[kAnalysisWavelengths] = {-36.0f, -42.0f, -49.6f, -50.2f, -51.9f, -52.1f, -54.5f, -54.5f};

// Copies every factory value back, undoing any edits held in the two tables.
void ResetAnalysisTables() {
  for (int i = 0; i < kAnalysisWavelengths; ++i) {
    g_fAnalysisIor[i] = kAnalysisDefaults[i].ior;
    g_fAnalysisBackscatter[i] = kAnalysisDefaults[i].backscatter;
  }
}

namespace {

// A field's position here is its slot in m_lastAccepted, found through FieldSlot.
constexpr int kFields[5] = {CAnalysisDlg::kIdIor, CAnalysisDlg::kIdBackscatter, CAnalysisDlg::kIdNonRefl,
                            CAnalysisDlg::kIdRefl, CAnalysisDlg::kIdEnd};

// Returns -1 for any id that is not one of the five numeric fields, which is how OnOK tells a
// field apart from other controls.
int FieldSlot(int id) {
  for (int i = 0; i < 5; ++i)
    if (kFields[i] == id) return i;
  return -1;
}

plat::DialogTemplate AnalysisTemplate() {
  using plat::ControlKind;
  using D = CAnalysisDlg;
  plat::DialogTemplate t;
  t.id = D::IDD;
  t.caption = "Trace Reanalysis ";
  t.cx = 260;
  t.cy = 200;
  t.controls = {
      {260, ControlKind::GroupBox, "Acquisition Fiber Settings", 7, 5, 246, 72, 0},
      {261, ControlKind::Static, "WaveLength", 15, 20, 100, 8, 0},
      {D::kIdWavelength, ControlKind::ComboBox, "", 120, 18, 70, 100, plat::kCtlGroup},
      {262, ControlKind::Static, "IOR", 15, 38, 100, 8, 0},
      {D::kIdIor, ControlKind::Edit, "", 120, 36, 70, 13, plat::kCtlGroup},
      {D::kIdDefaultIor, ControlKind::PushButton, "Default", 196, 36, 50, 14, 0},
      {263, ControlKind::Static, "Scat. Coef(dB)", 15, 56, 100, 8, 0},
      {D::kIdBackscatter, ControlKind::Edit, "", 120, 54, 70, 13, plat::kCtlGroup},
      {D::kIdDefaultBackscatter, ControlKind::PushButton, "Default", 196, 54, 50, 14, 0},
      {264, ControlKind::GroupBox, "Analysis Parameters", 7, 82, 246, 86, 0},
      {265, ControlKind::Static, "Non-Reflection Threshold", 15, 99, 100, 8, 0},
      {D::kIdNonRefl, ControlKind::Edit, "", 120, 97, 70, 13, plat::kCtlGroup},
      {D::kIdDefaultNonRefl, ControlKind::PushButton, "Default", 196, 97, 50, 14, 0},
      {266, ControlKind::Static, "Reflection Threshold", 15, 121, 100, 8, 0},
      {D::kIdRefl, ControlKind::Edit, "", 120, 119, 70, 13, plat::kCtlGroup},
      {D::kIdDefaultRefl, ControlKind::PushButton, "Default", 196, 119, 50, 14, 0},
      {267, ControlKind::Static, "End Threshold", 15, 143, 100, 8, 0},
      {D::kIdEnd, ControlKind::Edit, "", 120, 141, 70, 13, plat::kCtlGroup},
      {D::kIdDefaultEnd, ControlKind::PushButton, "Default", 196, 141, 50, 14, 0},
      {plat::IDOK, ControlKind::DefPushButton, "Apply", 72, 178, 54, 14, plat::kCtlGroup},
      {plat::IDCANCEL, ControlKind::PushButton, "Cancel", 134, 178, 54, 14, 0},
  };
  return t;
}

// A decimal text cut (not rounded) after its first decimal.
std::string CutToOneDecimal(std::string text) {
  const size_t dot = text.find('.');
  // Only ever shortens the text: "-52.19" becomes "-52.1", while "-52.1", "-52" and "-52." stay as
  // they are because none has more than one decimal.
  if (dot != std::string::npos && dot + 2 < text.size()) text.resize(dot + 2);
  return text;
}

}  // namespace

CAnalysisDlg::CAnalysisDlg() : plat::Dialog(AnalysisTemplate()) {
  // A negative or too large selection is ignored. Otherwise the IOR and backscatter fields switch
  // to the table values of the chosen wavelength.
  OnNotify(kIdWavelength, plat::CBN_SELCHANGE, [this] {
    const int sel = ComboGetCurSel(kIdWavelength);
    if (sel < 0 || sel >= kAnalysisWavelengths) return;
    m_nWavelength = sel;
    m_fIor = g_fAnalysisIor[sel];
    m_fBackscatter = g_fAnalysisBackscatter[sel];
    Show(kIdIor);
    Show(kIdBackscatter);
  });
  for (int id : kFields) {
    // Remembers the value on entry so that a failed check can restore it. EN_CHANGE then copies
    // every field's text into its member while the user types, and EN_KILLFOCUS runs the full
    // check when focus leaves.
    OnNotify(id, plat::EN_SETFOCUS, [this, id] { m_lastAccepted[FieldSlot(id)] = *Member(id); });
    OnNotify(id, plat::EN_CHANGE, [this] { ReadAll(); });
    OnNotify(id, plat::EN_KILLFOCUS, [this, id] { CheckField(id); });
  }
  OnCommand(kIdDefaultIor, [this] {
    // Writes the factory value into the shared table as well, so the reset stays in the table even
    // if the dialog is then cancelled.
    m_fIor = g_fAnalysisIor[m_nWavelength] = kAnalysisDefaults[m_nWavelength].ior;
    Show(kIdIor);
  });
  OnCommand(kIdDefaultBackscatter, [this] {
    m_fBackscatter = g_fAnalysisBackscatter[m_nWavelength] = kAnalysisDefaults[m_nWavelength].backscatter;
    Show(kIdBackscatter);
  });
  OnCommand(kIdDefaultNonRefl, [this] {
    // The three threshold defaults are fixed values with no per-wavelength table, unlike IOR and
    // backscatter.
    m_fNonRefl = 0.2f;
    Show(kIdNonRefl);
  });
  OnCommand(kIdDefaultRefl, [this] {
    m_fRefl = -56.0f;
    Show(kIdRefl);
  });
  OnCommand(kIdDefaultEnd, [this] {
    m_fEnd = 3.0f;
    Show(kIdEnd);
  });
}

// Any id other than the first four fields maps to m_fEnd, so callers must pass one of the five
// field ids.
float* CAnalysisDlg::Member(int id) {
  switch (id) {
    case kIdIor:
      return &m_fIor;
    case kIdBackscatter:
      return &m_fBackscatter;
    case kIdNonRefl:
      return &m_fNonRefl;
    case kIdRefl:
      return &m_fRefl;
    default:
      return &m_fEnd;
  }
}

void CAnalysisDlg::Show(int id) {
  // Reading every field back while one is rewritten would take the others'
  // old texts over the new values.
  m_bShowing = true;
  // %.6g keeps six significant digits, so a float holding 1.4659 shows as 1.4659 and -52.1 shows
  // as -52.1, not the float's longer expansion.
  SetDlgItemText(id, plat::Format("%.6g", static_cast<double>(*Member(id))));
  m_bShowing = false;
}

void CAnalysisDlg::ReadAll() {
  if (m_bShowing) return;
  // Reads all five fields, not just the one that changed, because the same handler serves every
  // field's EN_CHANGE.
  for (int id : kFields) GetDlgItemNumber(id, *Member(id));
}

bool CAnalysisDlg::OnInitDialog() {
  // Clamped so that an out-of-range m_nWavelength cannot select past the table rows.
  m_nWavelength = std::clamp(m_nWavelength, 0, kAnalysisWavelengths - 1);
  SetWindowText(g_uiText[kTextTraceReanalysis]);
  // The group and static ids 260 to 267 double as their indices in the UI text table.
  for (int id = 260; id <= 267; ++id) SetDlgItemText(id, g_uiText[id]);
  for (int id = kIdDefaultIor; id <= kIdDefaultEnd; ++id) SetDlgItemText(id, g_uiText[kTextDefault]);
  SetDlgItemText(plat::IDOK, g_uiText[kTextApply]);
  SetDlgItemText(plat::IDCANCEL, g_uiText[kTextCancel]);
  for (const WavelengthDefaults& w : kAnalysisDefaults) ComboAddString(kIdWavelength, w.text);
  ComboSetCurSel(kIdWavelength, m_nWavelength);
  // The fields are written last, after the combo box is filled, so they show the members as the
  // caller set them.
  for (int id : kFields) Show(id);
  return true;
}

bool CAnalysisDlg::CheckField(int id) {
  float v = 0.0f;
  const std::string text = GetDlgItemText(id);
  bool ok = false;
  int message = 0;
  switch (id) {
    case kIdIor:
      message = kTextIorOutOfRange;
      // IOR is rounded to five decimals by printing the value and parsing it back, so 1.466649
      // becomes 1.46665. It must then lie between 1.0 and 1.99999.
      ok = GetDlgItemNumber(id, v) && plat::ParseDouble(plat::Format("%.5f", static_cast<double>(v))).has_value();
      if (ok) v = static_cast<float>(*plat::ParseDouble(plat::Format("%.5f", static_cast<double>(v))));
      ok = ok && v >= 1.0f && v <= 1.99999f;
      break;
    case kIdBackscatter: {
      message = kTextScatCoefOutOfRange;
      // Cut on the decimal text: -52.1 stays -52.1, whatever its float holds.
      const std::optional<double> cut = plat::ParseDouble(CutToOneDecimal(text));
      ok = GetDlgItemNumber(id, v) && cut.has_value();
      if (ok) v = static_cast<float>(*cut);
      ok = ok && v >= -70.0f && v <= -10.0f;
      break;
    }
    case kIdNonRefl:
    case kIdRefl:
    case kIdEnd: {
      const char* fmt = id == kIdRefl ? "%.2f" : "%.3f";
      message = id == kIdNonRefl ? kTextNonReflThresholdOutOfRange
                : id == kIdRefl  ? kTextReflThresholdOutOfRange
                                 : kTextEndThresholdOutOfRange;
      // The reflection threshold rounds to two decimals and the other two to three; if the rounded
      // text fails to parse, the value as read is kept. Ranges: non-reflection above 0 up to 5,
      // reflection -65 to -10, end above 0 up to 30.
      ok = GetDlgItemNumber(id, v);
      if (ok) v = static_cast<float>(plat::ParseDouble(plat::Format(fmt, static_cast<double>(v))).value_or(v));
      if (id == kIdNonRefl) ok = ok && v > 0.0f && v <= 5.0f;
      if (id == kIdRefl) ok = ok && v >= -65.0f && v <= -10.0f;
      if (id == kIdEnd) ok = ok && v > 0.0f && v <= 30.0f;
      break;
    }
    default:
      return true;
  }
  if (ok) {
    *Member(id) = v;
    return true;
  }
  // On failure the user is warned, the member goes back to the value saved when the field gained
  // focus, the text is rewritten from it, and focus returns to the field.
  plat::MessageBox(g_uiText[message], plat::MB_OK | plat::MB_ICONEXCLAMATION);
  *Member(id) = m_lastAccepted[FieldSlot(id)];
  Show(id);
  GotoDlgCtrl(id);
  return false;
}

void CAnalysisDlg::OnOK() {
  // Enter in a field checks it first, as leaving it would.
  const int focus = GetFocusId();
  // A failed check keeps the dialog open. With focus on any other control, the dialog closes at
  // once.
  if (FieldSlot(focus) >= 0 && !CheckField(focus)) return;
  EndDialog(plat::IDOK);
}

// ---- The commands ----

void COtdrTableView::TraceReanalysis() {
  COtdrDoc* doc = GetDocument();
  // Does nothing without a document, or when CanReanalyse turns the document down.
  if (doc == nullptr || !CanReanalyse(*doc)) return;
  CAnalysisDlg dlg;
  // The fields are preloaded only when the document holds valid analysis parameters; otherwise the
  // dialog shows its own starting values.
  if (doc->m_bAnalysisParamsValid) {
    m_nWavelengthIndex = std::clamp(m_nWavelengthIndex, 0, kAnalysisWavelengths - 1);
    dlg.m_nWavelength = m_nWavelengthIndex;
    dlg.m_fIor = g_fAnalysisIor[m_nWavelengthIndex];
    // The stored value is subtracted from 30 to give the shown one, so a stored 82.1 shows as
    // -52.1.
    dlg.m_fBackscatter = 30.0f - g_analysisParams.fBackscatter;
    dlg.m_fRefl = g_analysisParams.fReflThreshold;
    dlg.m_fNonRefl = g_analysisParams.fNonReflThreshold;
    dlg.m_fEnd = g_analysisParams.fEndThreshold;
  }
  if (dlg.DoModal() != plat::IDOK) return;
  // After OK, the wavelength index and the accepted IOR and backscatter go back into the shared
  // tables before the reanalysis runs with the dialog's settings.
  m_nWavelengthIndex = std::clamp(dlg.m_nWavelength, 0, kAnalysisWavelengths - 1);
  g_fAnalysisBackscatter[m_nWavelengthIndex] = dlg.m_fBackscatter;
  g_fAnalysisIor[m_nWavelengthIndex] = dlg.m_fIor;
  RunReanalysis(*doc, dlg.Settings());
}

namespace {

// Answers the document layer's request for analysis settings by showing the dialog. Cancel returns
// false and leaves the document untouched.
class AnalysisSettingsDialogPrompt : public AnalysisSettingsPrompt {
public:
  bool AskAnalysisSettings(COtdrDoc& doc) override {
    CAnalysisDlg dlg;
    if (dlg.DoModal() != plat::IDOK) return false;
    // The settings are stored together with the document's range as a float, and m_bReanalysed is
    // set only after they are stored.
    SetAnalysisParams(doc, dlg.Settings(), static_cast<float>(doc.m_dRange), g_analysisParams);
    doc.m_bReanalysed = 1;
    return true;
  }
};

}  // namespace

void InstallAnalysisSettingsPrompt() {
  // A function-local static, so the prompt object outlives every use of g_pAnalysisSettings.
  // Calling this again points the global at the same object.
  static AnalysisSettingsDialogPrompt prompt;
  g_pAnalysisSettings = &prompt;
}
