/*
 * Builds the pass/fail thresholds dialog in code and keeps each row's check box, edit and flag in
 * step. The constructor binds the commands, OnInitDialog sets the captions and checks every box,
 * and each box then enables or disables its row's edit and stores its state in a flag. Default
 * writes the default thresholds into the sections it finds in the thresholds file, saves the file,
 * then loads the same values into the edit members and shows them.
 */
#include "shell/pass_fail_dlg.h"

#include <vector>

#include "platform/profile.h"
#include "platform/registry.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

namespace {

// The section-name buffer and the most sections the dialog handles.
constexpr size_t kSectionBufferBytes = 128;
constexpr int kMaxSections = 10;

// The keys in the order they are written, with their defaults.
struct Threshold {
  const char* key;
  const char* value;
};
// OnDefault copies these values into the edit members by index, so this list and its fields array
// must stay in the same row order.
constexpr Threshold kDefaults[] = {
    {"Splice Loss", "1"}, {"Connector Loss", "1"}, {"Event Relf", "40"},
    {"Event Atte", "0.5"}, {"Link  Loss", "45"},   {"Link ORL", "30"},
};

// The wavelength edit is created disabled, so it only shows its text.
plat::DialogTemplate PassFailTemplate() {
  using plat::ControlKind;
  plat::DialogTemplate t;
  t.id = CPassFailDlg::IDD;
  t.caption = "Pass/Fail...";
  t.cx = 230;
  t.cy = 226;
  t.controls = {
      {CPassFailDlg::kIdWavelengthLabel, ControlKind::Static, "Wavelength", 20, 14, 60, 8, 0},
      {CPassFailDlg::kIdWavelength, ControlKind::Edit, "", 90, 12, 70, 12, plat::kCtlDisabled | plat::kCtlGroup},
      {plat::IDC_STATIC, ControlKind::Static, "nm", 166, 14, 30, 8, 0},
      {CPassFailDlg::kIdAllSelect, ControlKind::CheckBox, "All Select", 20, 36, 80, 10, plat::kCtlGroup},
  };
  struct Row {
    int check, edit, unit;
    const char* text;
    const char* unitText;
  };
  const Row rows[] = {
      {CPassFailDlg::kIdCheckSplice, CPassFailDlg::kIdEditSplice, plat::IDC_STATIC, "Splice Loss", "dB"},
      {CPassFailDlg::kIdCheckConnector, CPassFailDlg::kIdEditConnector, plat::IDC_STATIC, "Connector Loss", "dB"},
      {CPassFailDlg::kIdCheckRelf, CPassFailDlg::kIdEditRelf, plat::IDC_STATIC, "Relf", "dB"},
      {CPassFailDlg::kIdCheckAtte, CPassFailDlg::kIdEditAtte, CPassFailDlg::kIdAttenUnit, "Atte.", "dB/km"},
      {CPassFailDlg::kIdCheckLinkLoss, CPassFailDlg::kIdEditLinkLoss, plat::IDC_STATIC, "Link Loss", "dB"},
      {CPassFailDlg::kIdCheckLinkOrl, CPassFailDlg::kIdEditLinkOrl, plat::IDC_STATIC, "Link ORL", "dB"},
  };
  // Rows start at 56 and are 20 units apart, so they sit at 56, 76, 96, 116, 136 and 156. The box
  // and the unit label drop 1 and 2 units to line up with the 12-high edit, and Default at 180
  // sits below the last row.
  int y = 56;
  for (const Row& r : rows) {
    t.controls.push_back({r.check, ControlKind::CheckBox, r.text, 20, y + 1, 80, 10, 0});
    t.controls.push_back({r.edit, ControlKind::Edit, "", 104, y, 70, 12, 0});
    t.controls.push_back({r.unit, ControlKind::Static, r.unitText, 180, y + 2, 36, 8, 0});
    y += 20;
  }
  t.controls.push_back({CPassFailDlg::kIdDefault, ControlKind::PushButton, "Default", 20, 180, 50, 14, plat::kCtlGroup});
  t.controls.push_back({plat::IDOK, ControlKind::DefPushButton, "OK", 112, 202, 50, 14, plat::kCtlGroup});
  t.controls.push_back({plat::IDCANCEL, ControlKind::PushButton, "Cancel", 170, 202, 50, 14, 0});
  return t;
}

// The row's edit for each box.
int EditOf(int checkId) { return checkId - CPassFailDlg::kIdCheckSplice + CPassFailDlg::kIdEditSplice; }

}  // namespace

CPassFailDlg::CPassFailDlg(QWidget* parent) : plat::Dialog(PassFailTemplate(), parent) {
  OnCommand(kIdAllSelect, [this] { OnAllSelect(); });
  // Each row box gets its own handler with its id captured, which relies on 1307 to 1312 being
  // consecutive.
  for (int id = kIdCheckSplice; id <= kIdCheckLinkOrl; ++id) OnCommand(id, [this, id] { OnCheckItem(id); });
  OnCommand(kIdDefault, [this] { OnDefault(); });
}

std::string CPassFailDlg::DefaultIniFile() { return plat::ConfigDir() + "/PassFail.ini"; }

void CPassFailDlg::DoDataExchange(plat::DataExchange* pDX) {
  plat::Dialog::DoDataExchange(pDX);
  plat::DDX_Text(pDX, kIdEditSplice, m_strSpliceLoss);
  plat::DDX_Text(pDX, kIdEditConnector, m_strConnectorLoss);
  plat::DDX_Text(pDX, kIdEditLinkLoss, m_strLinkLoss);
  plat::DDX_Text(pDX, kIdEditLinkOrl, m_strLinkOrl);
  plat::DDX_Text(pDX, kIdEditRelf, m_strEventRelf);
  plat::DDX_Text(pDX, kIdEditAtte, m_strEventAtte);
  plat::DDX_Text(pDX, kIdWavelength, m_strWavelength);
  plat::DDX_Text(pDX, kIdAttenUnit, m_strAttenUnit);
}

bool CPassFailDlg::OnInitDialog() {
  plat::Dialog::OnInitDialog();
  SetWindowText(g_uiText[kTextPassFail]);
  const std::pair<int, int> texts[] = {
      {kIdWavelengthLabel, kTextPassFailWavelength},
      {kIdAllSelect, kTextAllSelect},
      {kIdCheckSplice, kTextSpliceLoss},
      {kIdCheckConnector, kTextConnectorLoss},
      {kIdCheckRelf, kTextPassFailRefl},
      {kIdCheckAtte, kTextPassFailAtte},
      {kIdCheckLinkLoss, kTextLinkLoss},
      {kIdCheckLinkOrl, kTextLinkOrl},
      {kIdDefault, kTextDefault},
      {plat::IDOK, kTextOk},
      {plat::IDCANCEL, kTextCancel},
  };
  for (const auto& [id, text] : texts) SetDlgItemText(id, g_uiText[text]);
  // The loop starts at 1306, so All Select is checked along with the six row boxes, and the flags
  // are set to match.
  for (int id = kIdAllSelect; id <= kIdCheckLinkOrl; ++id) CheckDlgButton(id, 1);
  m_bSpliceLoss = m_bConnectorLoss = m_bEventRelf = m_bEventAtte = m_bLinkLoss = m_bLinkOrl = 1;
  return true;
}

int* CPassFailDlg::RowFlag(int checkId) {
  switch (checkId) {
    case kIdCheckSplice: return &m_bSpliceLoss;
    case kIdCheckConnector: return &m_bConnectorLoss;
    case kIdCheckRelf: return &m_bEventRelf;
    case kIdCheckAtte: return &m_bEventAtte;
    case kIdCheckLinkLoss: return &m_bLinkLoss;
    case kIdCheckLinkOrl: return &m_bLinkOrl;
    default: return nullptr;
  }
}

void CPassFailDlg::OnAllSelect() {
  const int state = IsDlgButtonChecked(kIdAllSelect);
  // Only a fully checked box (1) counts as on. Any other state turns the edits and flags off,
  // while that same state is still copied to each row box.
  const bool on = state == 1;
  for (int id = kIdCheckSplice; id <= kIdCheckLinkOrl; ++id) {
    CheckDlgButton(id, state);
    EnableWindow(EditOf(id), on);
    *RowFlag(id) = on ? 1 : 0;
  }
}

void CPassFailDlg::OnCheckItem(int checkId) {
  int* flag = RowFlag(checkId);
  if (!flag) return;
  const int state = IsDlgButtonChecked(checkId);
  // EditOf maps a box to its edit by offset: 1309 (Relf) gives 1309 − 1307 + 1313 = 1315. Any
  // state other than 0 or 1 leaves the edit as it is, but that state is still stored in the flag.
  if (state == 0 || state == 1) EnableWindow(EditOf(checkId), state == 1);
  *flag = state;
}

void CPassFailDlg::OnDefault() {
  const std::string path = m_strIniFile.empty() ? DefaultIniFile() : m_strIniFile;
  // Names come back in a 128-byte buffer. Together with the ten-name cap below, any section past
  // either limit gets no defaults.
  const std::string buffer = plat::GetPrivateProfileSectionNames(path, kSectionBufferBytes);
  // Zero-terminated names, ended by an empty one.
  std::vector<std::string> names;
  size_t at = 0;
  // "A\0B\0\0" yields A and B. The walk stops at the empty name, at the buffer's end (a name cut
  // off there is still taken) or after ten names.
  while (at < buffer.size() && buffer[at] != '\0' && static_cast<int>(names.size()) < kMaxSections) {
    size_t end = buffer.find('\0', at);
    if (end == std::string::npos) end = buffer.size();
    names.push_back(buffer.substr(at, end - at));
    at = end + 1;
  }
  // A file with no sections still gets the defaults, under one section with an empty name.
  if (names.empty()) names.push_back("");
  plat::IniFile ini(path);
  for (const std::string& section : names)
    for (const Threshold& t : kDefaults) ini.Set(section, t.key, t.value);
  ini.Save();

  // The fields take the values just written, row for row.
  std::string* const fields[] = {&m_strSpliceLoss, &m_strConnectorLoss, &m_strEventRelf,
                                 &m_strEventAtte,   &m_strLinkLoss,       &m_strLinkOrl};
  static_assert(std::size(fields) == std::size(kDefaults));
  for (size_t i = 0; i < std::size(kDefaults); ++i) *fields[i] = kDefaults[i].value;
  // false pushes the members into the controls.
  UpdateData(false);
}
