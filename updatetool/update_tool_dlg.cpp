/*
 * Implements the update tool's main dialog and its About and Help boxes, and connects the worker
 * thread to the window. The progress-bar and combo wrappers, SetItemText, ProgramFile,
 * LanguageFile and Box all pass through m_gate, so a worker touches controls and members only
 * inside a gate call. StartUpload disables both Download buttons, clears the port's cancel state
 * and starts the worker. The worker re-enables the buttons through the gate once its procedure
 * returns. StopUpload closes the gate, cancels the port and joins the worker, and it runs on
 * Cancel and in the destructor.
 */
#include "updatetool/update_tool_dlg.h"

#include <QString>

#include "platform/filedialog.h"
#include "platform/msgbox.h"

namespace lumapull {

// The lambdas capture by reference, which holds only because the gate call waits until the lambda
// has run.
void CProgressCtrl::SetRange(uint16_t lower, uint16_t upper) {
  dlg_->UiCall([&] { dlg_->ProgressSetRange(id_, lower, upper); });
}

void CProgressCtrl::SetRange32(int lower, int upper) {
  dlg_->UiCall([&] { dlg_->ProgressSetRange32(id_, lower, upper); });
}

void CProgressCtrl::SetPos(int pos) {
  dlg_->UiCall([&] { dlg_->ProgressSetPos(id_, pos); });
}

int CComboBox::GetCurSel() const {
  // If the gate is closed the call is dropped and -1 is returned, the same value as no selection.
  int sel = -1;
  dlg_->UiCall([&] { sel = dlg_->ComboGetCurSel(id_); });
  return sel;
}

CUpdateToolDlg::CUpdateToolDlg(QWidget* parent)
    : plat::Dialog(UpdateToolTemplate(), parent),
      m_ctlLanguageProgress(this, IDC_LANGUAGE_PROGRESS),
      m_ctlProgramProgress(this, IDC_PROGRAM_PROGRESS),
      m_ctlComPort(this, IDC_COM_PORT),
      m_hIcon(DrawToolIcon(32)) {
  OnCommand(IDC_BROWSE_PROGRAM, [this] { OnBrowseProgram(); });
  OnCommand(IDC_BROWSE_LANGUAGE, [this] { OnBrowseLanguage(); });
  OnCommand(IDC_DOWNLOAD_PROGRAM, [this] { OnDownloadProgram(); });
  OnCommand(IDC_DOWNLOAD_LANGUAGE, [this] { OnDownloadLanguage(); });
}

CUpdateToolDlg::~CUpdateToolDlg() { StopUpload(); }

void CUpdateToolDlg::DoDataExchange(plat::DataExchange* pDX) {
  plat::Dialog::DoDataExchange(pDX);
  plat::DDX_Text(pDX, IDC_PROGRAM_PATH, m_strProgramFile);
  plat::DDX_Text(pDX, IDC_LANGUAGE_PATH, m_strLanguageFile);
}

bool CUpdateToolDlg::OnInitDialog() {
  // Reopens the gate that an earlier StopUpload closed, so window calls from the next worker run
  // again.
  m_gate.Reopen();
  plat::Dialog::OnInitDialog();  // the data exchange
  for (const char* port : {"COM1", "COM2", "COM3", "COM4"}) ComboAddString(IDC_COM_PORT, port);
  // The system menu gets the About item.
  if (std::string_view(kStrAboutBox).size() != 0) {
    AppendSystemMenuSeparator();
    AppendSystemMenu(kStrAboutBox, IDM_ABOUTBOX);
  }
  SetIcon(m_hIcon);
  ComboSetCurSel(IDC_COM_PORT, 0);
  return true;
}

void CUpdateToolDlg::OnSysCommand(unsigned id) {
  // The low four bits are masked off, so for example 0x13 & 0xFFF0 gives 16 and still matches
  // IDM_ABOUTBOX.
  if ((id & 0xFFF0u) == IDM_ABOUTBOX) {
    CAboutDlg about;
    about.DoModal();
  } else {
    plat::Dialog::OnSysCommand(id);
  }
}

void CUpdateToolDlg::OnOK() {
  CHelpDlg help;
  help.DoModal();
}

void CUpdateToolDlg::OnCancel() {
  StopUpload();
  plat::Dialog::OnCancel();
}

void CUpdateToolDlg::StopUpload() {
  // The worker must not reach a window that is going: its calls and boxes
  // become nothing, its blocked port call fails at once, and then it ends.
  m_gate.Close();
  m_hComPort.Cancel();
  // Joining comes last because a worker blocked in a gate call or a port read could otherwise
  // never reach its end.
  m_worker.Join();
  m_bUploading = false;
}

namespace {

void Browse(CUpdateToolDlg& dlg, const char* ext, const char* filter, std::string& member, int editId) {
  // Both edit boxes share this helper; cancelling the chooser leaves the member and the edit box
  // unchanged.
  plat::FileDialog chooser(true, ext, member, plat::OFN_HIDEREADONLY | plat::OFN_OVERWRITEPROMPT, filter);
  // The file need not exist: a missing one is reported by the upload.
  chooser.request().mustExist = false;
  if (chooser.DoModal() != plat::IDOK) return;
  member = chooser.GetPathName();
  dlg.SetDlgItemText(editId, member);
}

}  // namespace

void CUpdateToolDlg::OnBrowseProgram() {
  Browse(*this, "*.bin", "Bin File(*.bin)|*.bin||", m_strProgramFile, IDC_PROGRAM_PATH);
}

void CUpdateToolDlg::OnBrowseLanguage() {
  Browse(*this, "*.lang", "Language File(*.lang)|*.lang||", m_strLanguageFile, IDC_LANGUAGE_PATH);
}

void CUpdateToolDlg::OnDownloadProgram() { StartUpload(&ProgramUploadThreadProc); }

void CUpdateToolDlg::OnDownloadLanguage() { StartUpload(&LanguageUploadThreadProc); }

void CUpdateToolDlg::StartUpload(unsigned (*proc)(CUpdateToolDlg*)) {
  // One port and one set of controls serve both uploads: one at a time.
  if (m_bUploading || IsEnded()) return;
  m_worker.Join();  // a finished one, past its last window call
  m_bUploading = true;
  EnableWindow(IDC_DOWNLOAD_PROGRAM, false);
  EnableWindow(IDC_DOWNLOAD_LANGUAGE, false);
  // Clears the cancel left by an earlier StopUpload, so the new worker's port calls do not fail at
  // once.
  m_hComPort.ResetCancel();
  const bool started = m_worker.Start([this, proc] {
    const unsigned code = proc(this);
    // After the last box: the buttons come back.
    UiCall([this] {
      // If the gate is already closed this call is dropped, and StopUpload clears the flag itself.
      m_bUploading = false;
      EnableWindow(IDC_DOWNLOAD_PROGRAM, true);
      EnableWindow(IDC_DOWNLOAD_LANGUAGE, true);
    });
    return code;
  });
  // No worker exists to restore the buttons, so they are restored here.
  if (!started) {
    m_bUploading = false;
    EnableWindow(IDC_DOWNLOAD_PROGRAM, true);
    EnableWindow(IDC_DOWNLOAD_LANGUAGE, true);
  }
}

void CUpdateToolDlg::UiCall(const std::function<void()>& fn) { m_gate.Call(fn); }

void CUpdateToolDlg::SetItemText(int id, std::string_view text) {
  UiCall([&] { SetDlgItemText(id, text); });
}

std::string CUpdateToolDlg::ProgramFile() {
  std::string path;
  // The member is read inside the gate call, where the GUI thread also writes it, and stays empty
  // once the gate is closed.
  UiCall([&] { path = m_strProgramFile; });
  return path;
}

std::string CUpdateToolDlg::LanguageFile() {
  std::string path;
  UiCall([&] { path = m_strLanguageFile; });
  return path;
}

void CUpdateToolDlg::Box(std::string_view text, std::string_view caption) {
  // The box goes through the gate as well, so nothing is shown once the window is going.
  m_gate.MessageBox(text, plat::MB_OK, caption);
}

CAboutDlg::CAboutDlg() : plat::Dialog(AboutTemplate()) {}

bool CAboutDlg::OnInitDialog() {
  plat::Dialog::OnInitDialog();
  SetDlgItemImage(IDC_ABOUT_ICON, DrawToolIcon(32));
  return true;
}

CHelpDlg::CHelpDlg() : plat::Dialog(HelpTemplate()) {}

}  // namespace lumapull
