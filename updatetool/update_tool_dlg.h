#pragma once
// The update tool's main window: a modal dialog from which the person writes
// a program file or a language file into the instrument over a serial port.
// Each upload runs on a worker thread; the worker reaches the dialog only
// through window calls that run on the GUI thread while it waits.

#include <QImage>

#include <functional>
#include <string>
#include <string_view>

#include "platform/dialog.h"
#include "platform/gui_call.h"
#include "platform/serial_port.h"
#include "platform/worker_thread.h"

namespace lumapull {

// Resource ids.
enum : int {
  IDD_ABOUTBOX = 100,
  IDS_ABOUTBOX = 101,
  IDD_UPDATETOOL_DIALOG = 102,
  IDR_MAINFRAME = 128,
  IDD_HELP = 130,
  IDC_PROGRAM_PATH = 1002,
  IDC_DOWNLOAD_PROGRAM = 1003,
  IDC_BROWSE_PROGRAM = 1004,
  IDC_LANGUAGE_PATH = 1005,
  IDC_COM_PORT = 1006,
  IDC_BROWSE_LANGUAGE = 1007,
  IDC_DOWNLOAD_LANGUAGE = 1008,
  IDC_PROGRAM_PROGRESS = 1009,
  IDC_LANGUAGE_PROGRESS = 1010,
  IDC_PROGRAM_STATUS = 1011,
  IDC_LANGUAGE_STATUS = 1012,
  IDC_HELP_TEXT = 1016,
  IDC_ABOUT_ICON = 1017,
  IDC_ABOUT_VERSION = 1018,
  IDC_ABOUT_LINE2 = 1019,
};

inline constexpr unsigned IDM_ABOUTBOX = 16;

// String 101: the system-menu item.
extern const char* const kStrAboutBox;

plat::DialogTemplate UpdateToolTemplate();  // 102
plat::DialogTemplate AboutTemplate();       // 100
plat::DialogTemplate HelpTemplate();        // 130

// Icon 128, drawn by code.
QImage DrawToolIcon(int pixels);

class CUpdateToolDlg;

// A progress bar of the dialog as the workers use it: every call runs on
// the GUI thread.
class CProgressCtrl {
public:
  CProgressCtrl(CUpdateToolDlg* dlg, int id) : dlg_(dlg), id_(id) {}
  void SetRange(uint16_t lower, uint16_t upper);  // 16-bit range
  void SetRange32(int lower, int upper);
  void SetPos(int pos);

private:
  CUpdateToolDlg* dlg_;
  int id_;
};

// The port chooser as the workers use it.
class CComboBox {
public:
  CComboBox(CUpdateToolDlg* dlg, int id) : dlg_(dlg), id_(id) {}
  // The selected item, -1 for none.
  int GetCurSel() const;

private:
  CUpdateToolDlg* dlg_;
  int id_;
};

class CUpdateToolDlg : public plat::Dialog {
public:
  explicit CUpdateToolDlg(QWidget* parent = nullptr);
  ~CUpdateToolDlg() override;

  // The dialog's members, in the order the dialog declares them.
  plat::SerialPort m_hComPort;
  CProgressCtrl m_ctlLanguageProgress;
  CProgressCtrl m_ctlProgramProgress;
  CComboBox m_ctlComPort;
  std::string m_strProgramFile;
  std::string m_strLanguageFile;
  QImage m_hIcon;

  void DoDataExchange(plat::DataExchange* pDX) override;
  bool OnInitDialog() override;
  void OnSysCommand(unsigned id) override;
  // Enter: the help dialog; the main dialog stays.
  void OnOK() override;
  // Exit, Escape, the window manager's close: ends the dialog; a running
  // upload is cut off (its port cancelled, its later window calls and boxes
  // dropped) and joined.
  void OnCancel() override;

  void OnBrowseProgram();
  void OnBrowseLanguage();
  void OnDownloadProgram();
  void OnDownloadLanguage();

  // The port set-up of each upload (run on the worker). Program variant: 0
  // or -1, silent when the port does not open. Language variant: 1 or -1,
  // every failure reported.
  int InitComPort();
  int InitComPortForLanguage();

  // ---- What the workers use: runs on the GUI thread, nothing once the
  // window is gone.
  void UiCall(const std::function<void()>& fn);
  void SetItemText(int id, std::string_view text);
  std::string ProgramFile();
  std::string LanguageFile();
  // An MB_OK box owned by the dialog; waits until it is closed.
  void Box(std::string_view text, std::string_view caption);

  // True from a Download press until the worker has shown its last box.
  bool IsUploading() const { return m_bUploading; }

private:
  enum class Variant { Program, Language };
  int SetUpPort(Variant variant);
  int PortIndex();
  void StartUpload(unsigned (*proc)(CUpdateToolDlg*));
  void StopUpload();

  plat::GuiCallGate m_gate;
  plat::WorkerThread m_worker;
  bool m_bUploading = false;
};

// The worker procedures; each returns 0.
unsigned ProgramUploadThreadProc(CUpdateToolDlg* dlg);
unsigned LanguageUploadThreadProc(CUpdateToolDlg* dlg);

class CAboutDlg : public plat::Dialog {
public:
  CAboutDlg();
  bool OnInitDialog() override;
};

class CHelpDlg : public plat::Dialog {
public:
  CHelpDlg();
  // m_ctlHelpText is control IDC_HELP_TEXT: a read-only pane left empty.
  static constexpr int m_ctlHelpText = IDC_HELP_TEXT;
};

}  // namespace lumapull
