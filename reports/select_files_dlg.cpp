/*
 * Builds the Select Files dialog from a template held in code and leaves the list behaviour to
 * CTraceFilePicker, which gets the control ids through kIds. RunSelectFilesDialog either defers to
 * a replaceable runner kept in a function-local static or shows the dialog modally. On IDOK it
 * copies out the folder and the first m_nFileCount names. The template's English texts are
 * replaced from g_uiText at init.
 */
#include "reports/select_files_dlg.h"

#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

namespace {

plat::DialogTemplate SelectFilesTemplate() {
  using plat::ControlKind;
  using D = CSelectFilesDlg;
  plat::DialogTemplate t;
  t.id = D::IDD;
  t.caption = "Select Files";
  t.cx = 351;
  t.cy = 199;
  // Tree, folder files, the buttons that move names, chosen files.
  t.controls = {
      {D::IDC_FOLDER_LABEL, ControlKind::Static, "Folder", 7, 5, 110, 9, 0},
      {D::IDC_FOLDER_TREE, ControlKind::TreeCtrl, "", 7, 15, 110, 156, plat::kCtlGroup},
      {D::IDC_FOLDER_FILES_LABEL, ControlKind::Static, "Files in Folder", 122, 5, 90, 9, 0},
      {D::IDC_FOLDER_FILES, ControlKind::ListBox, "", 122, 15, 90, 156, plat::kCtlGroup},
      {D::IDC_ADD, ControlKind::PushButton, "Add>>", 214, 35, 56, 14, plat::kCtlGroup},
      {D::IDC_INSERT, ControlKind::PushButton, "Insert>>", 214, 55, 56, 14, 0},
      {D::IDC_ADD_ALL, ControlKind::PushButton, "Add All>>", 214, 75, 56, 14, 0},
      {D::IDC_REMOVE, ControlKind::PushButton, "<<Remove", 214, 105, 56, 14, 0},
      {D::IDC_REMOVE_ALL, ControlKind::PushButton, "<<CLear All", 214, 125, 56, 14, 0},
      {D::IDC_CHOSEN_FILES_LABEL, ControlKind::Static, "Files to Edit", 272, 5, 72, 9, 0},
      {D::IDC_CHOSEN_FILES, ControlKind::ListBox, "", 272, 15, 72, 156, plat::kCtlGroup},
      {plat::IDOK, ControlKind::DefPushButton, "OK", 239, 178, 50, 14, plat::kCtlGroup},
      {plat::IDCANCEL, ControlKind::PushButton, "Cancel", 294, 178, 50, 14, 0},
  };
  return t;
}

// Aggregate initialisation is positional, so these ids must follow FilePickerIds' field order;
// swapping two would wire the wrong controls.
constexpr FilePickerIds kIds = {CSelectFilesDlg::IDC_FOLDER_TREE, CSelectFilesDlg::IDC_FOLDER_FILES,
                                CSelectFilesDlg::IDC_CHOSEN_FILES, CSelectFilesDlg::IDC_ADD,
                                CSelectFilesDlg::IDC_INSERT,       CSelectFilesDlg::IDC_ADD_ALL,
                                CSelectFilesDlg::IDC_REMOVE,       CSelectFilesDlg::IDC_REMOVE_ALL,
                                CSelectFilesDlg::IDC_FOLDER_LABEL, CSelectFilesDlg::IDC_FOLDER_FILES_LABEL,
                                CSelectFilesDlg::IDC_CHOSEN_FILES_LABEL};

// Remove reads at most this many chosen items.
constexpr int kRemoveReadCap = 1000;

// Empty until SetSelectFilesRunner installs one; being function-local, it exists on first use from
// any caller.
SelectFilesRunner& Runner() {
  static SelectFilesRunner runner;
  return runner;
}

}  // namespace

CSelectFilesDlg::CSelectFilesDlg() : CTraceFilePicker(SelectFilesTemplate(), kIds, kRemoveReadCap) {}

// The base initialisation runs first so the controls exist; the caption and texts are then set
// before InitPicker runs.
bool CSelectFilesDlg::OnInitDialog() {
  plat::Dialog::OnInitDialog();
  SetWindowText(g_uiText[kTextSelectFiles]);
  SetPickerTexts();
  SetDlgItemText(plat::IDOK, g_uiText[kTextOk]);
  SetDlgItemText(plat::IDCANCEL, g_uiText[kTextCancel]);
  InitPicker();
  return true;
}

// Control values are read into the members before StoreChosenNames keeps the chosen list, and OK
// always ends with IDOK.
void CSelectFilesDlg::OnOK() {
  UpdateData(true);
  StoreChosenNames();
  EndDialog(plat::IDOK);
}

// A set runner replaces the dialog entirely and its result is passed straight back.
bool RunSelectFilesDialog(std::string& folder, std::vector<std::string>& names) {
  if (Runner()) return Runner()(folder, names);
  CSelectFilesDlg dlg;
  if (dlg.DoModal() != plat::IDOK) return false;
  folder = dlg.m_strFolder;
  // On OK names is replaced, not appended to; m_fileNames may hold more slots than the count, and
  // only the first m_nFileCount are copied.
  names.assign(dlg.m_fileNames.begin(), dlg.m_fileNames.begin() + dlg.m_nFileCount);
  return true;
}

// Moves the old runner out before installing the new one, so passing the return value back
// restores it; an empty function brings back the real dialog.
SelectFilesRunner SetSelectFilesRunner(SelectFilesRunner runner) {
  SelectFilesRunner previous = std::move(Runner());
  Runner() = std::move(runner);
  return previous;
}
