/*
 * Collects a workbook path, a trace folder and the names of the two fibre ends. Its folder browser
 * also gathers up to kReportFiles .sor paths from the chosen folder. Each of the four edits copies
 * every control into the members whenever one of them changes, except while LoadControls is
 * writing the members into the controls. OnOK accepts only when all four texts are non-empty. The
 * files-export radio, the list and the list's browse button are disabled in OnInitDialog, and no
 * handler here enables them again.
 */
#include "reports/batch_process_dlg.h"

#include "platform/filedialog.h"
#include "platform/fileio.h"
#include "platform/msgbox.h"
#include "platform/qt_filedialog.h"

const char kTenFilesMessage[] = "Only 10 trace files can be exported at a time; the first 10 are listed.";

namespace {

constexpr char kWorkbookFilter[] = "Excel Files(*.xls)|*.*|";
constexpr char kFolderTitle[] = "请选择迹线文件夹";

// All the static labels share IDC_STATIC, so code cannot address them individually. The two radios
// form one group that starts at Folder Export.
plat::DialogTemplate BatchProcessTemplate() {
  using plat::ControlKind;
  using C = CBatchProcessDlg;
  plat::DialogTemplate t;
  t.id = C::IDD;
  t.caption = "Batch Process";
  t.cx = 302;
  t.cy = 200;
  t.controls = {
      {plat::IDC_STATIC, ControlKind::GroupBox, "WorkBook Info", 7, 4, 288, 32, 0},
      {C::kIdWorkbook, ControlKind::Edit, "", 14, 16, 246, 13, plat::kCtlGroup},
      {C::kIdWorkbookBrowse, ControlKind::PushButton, "...", 265, 16, 22, 13, 0},
      {plat::IDC_STATIC, ControlKind::GroupBox, "Trace Info", 7, 40, 288, 66, 0},
      {plat::IDC_STATIC, ControlKind::Static, "Trace Folder:", 14, 54, 50, 8, 0},
      {C::kIdFolder, ControlKind::Edit, "", 66, 52, 194, 13, 0},
      {C::kIdFolderBrowse, ControlKind::PushButton, "...", 265, 52, 22, 13, 0},
      {plat::IDC_STATIC, ControlKind::Static, "End A:", 14, 74, 30, 8, 0},
      {C::kIdEndA, ControlKind::Edit, "", 46, 72, 80, 13, 0},
      {plat::IDC_STATIC, ControlKind::Static, "End B:", 140, 74, 30, 8, 0},
      {C::kIdEndB, ControlKind::Edit, "", 172, 72, 80, 13, 0},
      {C::kIdFolderExport, ControlKind::RadioButton, "Folder Export", 14, 90, 70, 10, plat::kCtlGroup},
      {C::kIdFilesExport, ControlKind::RadioButton, "Files Export", 100, 90, 70, 10, 0},
      {plat::IDC_STATIC, ControlKind::GroupBox, "Files List", 7, 110, 288, 64, plat::kCtlGroup},
      {C::kIdFilesBrowse, ControlKind::PushButton, "...", 265, 122, 22, 13, 0},
      {C::kIdFileList, ControlKind::ListView, "", 14, 122, 246, 46, 0},
      {plat::IDOK, ControlKind::DefPushButton, "OK", 176, 180, 50, 14, plat::kCtlGroup},
      {plat::IDCANCEL, ControlKind::PushButton, "Cancel", 238, 180, 50, 14, 0},
  };
  return t;
}

}  // namespace

// Only the workbook browse button, the folder browse button and the Folder Export radio get
// command handlers. The four edits get change handlers, so the members follow what is typed.
CBatchProcessDlg::CBatchProcessDlg() : plat::Dialog(BatchProcessTemplate()) {
  OnCommand(kIdWorkbookBrowse, [this] { OnBrowseWorkbook(); });
  OnCommand(kIdFolderBrowse, [this] { OnBrowseFolder(); });
  OnCommand(kIdFolderExport, [this] { OnFolderExport(); });
  for (int id : {kIdWorkbook, kIdFolder, kIdEndA, kIdEndB})
    OnNotify(id, plat::EN_CHANGE, [this] {
      // Without this guard, UpdateData(false) filling one edit would fire its change notification
      // and read the edits not yet filled back over their members.
      if (!loading_) UpdateData(true);
    });
}

void CBatchProcessDlg::LoadControls() {
  loading_ = true;
  UpdateData(false);
  loading_ = false;
}

bool CBatchProcessDlg::OnInitDialog() {
  LoadControls();
  // Starts in folder mode, with files mode off and its controls disabled. The file arrays are then
  // emptied and every index slot is set to -1.
  CheckDlgButton(kIdFolderExport, 1);
  m_bFolderMode = 1;
  CheckDlgButton(kIdFilesExport, 0);
  EnableWindow(kIdFilesExport, false);
  m_bFilesMode = 0;
  EnableWindow(kIdFileList, false);
  EnableWindow(kIdFilesBrowse, false);
  for (int i = 0; i < kReportFiles; ++i) {
    m_strFiles[i].clear();
    m_strFiles2[i].clear();
    m_nFileIndex[i] = -1;
  }
  return true;
}

void CBatchProcessDlg::DoDataExchange(plat::DataExchange* pDX) {
  plat::DDX_Text(pDX, kIdWorkbook, m_strWorkbook);
  plat::DDX_Text(pDX, kIdEndA, m_strEndA);
  plat::DDX_Text(pDX, kIdEndB, m_strEndB);
  plat::DDX_Text(pDX, kIdFolder, m_strFolder);
}

void CBatchProcessDlg::OnBrowseWorkbook() {
  // Several files may be chosen; the first one chosen is the workbook.
  plat::FileDialog dlg(true, "", "", plat::OFN_HIDEREADONLY | plat::OFN_OVERWRITEPROMPT | plat::OFN_ALLOWMULTISELECT,
                       kWorkbookFilter);
  if (dlg.DoModal() != plat::IDOK) return;
  m_strWorkbook = dlg.GetPathName();
  // Writes every member back into the controls. The other edits are not affected, because their
  // typed text already reached the members through the change handlers.
  LoadControls();
}

void CBatchProcessDlg::OnBrowseFolder() {
  plat::FolderDialog dlg;
  dlg.SetTitle(kFolderTitle);
  if (!dlg.DoModal()) return;
  m_strFolder = dlg.GetPath();
  LoadControls();
  bool dropped = false;
  // New paths are appended after any collected by an earlier folder choice, because m_nFileCount
  // keeps counting. The message shows only when one more match arrives after the list is full. For
  // example, 12 files fill 10 slots and warn, while exactly 10 files fill the list without a
  // message.
  for (const std::string& path : plat::ListMatchingFiles(m_strFolder, "*.sor")) {
    if (m_nFileCount >= kReportFiles) {
      dropped = true;
      break;
    }
    m_strFiles[m_nFileCount++] = path;
  }
  if (dropped) plat::MessageBox(kTenFilesMessage, plat::MB_OK | plat::MB_ICONEXCLAMATION);
}

void CBatchProcessDlg::OnFolderExport() {
  // Runs when the radio is clicked and does nothing unless the radio ended up checked.
  if (!IsDlgButtonChecked(kIdFolderExport)) return;
  EnableWindow(kIdFolder, true);
  EnableWindow(kIdFolderBrowse, true);
  m_bFolderMode = 1;
  CheckDlgButton(kIdFilesExport, 0);
  m_bFilesMode = 0;
  EnableWindow(kIdFileList, false);
}

void CBatchProcessDlg::OnOK() {
  // The exchange runs first, so the emptiness check sees what is currently in the edits.
  if (!UpdateData(true)) return;
  if (m_strEndA.empty() || m_strEndB.empty() || m_strWorkbook.empty() || m_strFolder.empty()) {
    plat::MessageBox("Please");
    return;
  }
  EndDialog(plat::IDOK);
}
