/*
 * Runs the trace-upload command: it shows the settings dialog filled from the document's upload
 * settings, stores the accepted choices back, and starts the upload. The document then asks for a
 * parent folder, creates a subfolder named by the local time, starts the serial or USB worker and
 * shows the progress dialog modally. LeadingInt turns the dialog's baud-rate and data-bit text
 * into numbers. InstallUploadCommand publishes the command through a global function pointer.
 */
#include "link/upload_command.h"

#include <climits>

#include "document/app_globals.h"
#include "document/otdr_doc.h"
#include "document/upload_link.h"
#include "link/comm_settings_dlg.h"
#include "link/serial_upload.h"
#include "link/upload_dlg.h"
#include "link/usb_upload.h"
#include "platform/fileio.h"
#include "platform/local_time.h"
#include "platform/numeric.h"
#include "dialogs/folder_dialog.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

// Works like atoi but saturates: it skips leading whitespace, reads an optional sign and digits,
// and stops at the first non-digit; no digits gives 0. "9600 baud" gives 9600. The running value
// is capped at INT_MAX+1, so "-2147483648" negates to exactly INT_MIN, while a larger positive
// value clamps to INT_MAX.
int LeadingInt(std::string_view text) {
  size_t p = 0;
  while (p < text.size() && (text[p] == ' ' || (text[p] >= '\t' && text[p] <= '\r'))) ++p;
  bool negative = false;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
  long long v = 0;
  for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p) {
    v = v * 10 + (text[p] - '0');
    if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) v = -v;
  return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

void UploadTraceFileCommand(COtdrDoc& doc) {
  UploadSettings& u = doc.m_uploadSettings;
  CCommSettingsDlg dlg(nullptr);
  dlg.m_strLinkType = u.m_strLinkType;
  dlg.m_strPort = u.m_strPort;
  // Numbers go to the dialog as text, because it exchanges these two fields as text.
  dlg.m_strBaudRate = plat::Format("%d", u.m_nBaudRate);
  dlg.m_strDataBits = plat::Format("%d", u.m_nDataBits);
  dlg.m_nParity = u.m_nParity;
  dlg.m_nStopBits = u.m_nStopBits;
  if (dlg.DoModal() != plat::IDOK) return;
  // The settings change only when the dialog is accepted.
  u.m_strPort = dlg.m_strPort;
  u.m_nBaudRate = LeadingInt(dlg.m_strBaudRate);
  u.m_nDataBits = LeadingInt(dlg.m_strDataBits);
  u.m_nParity = dlg.m_nParity;
  u.m_nStopBits = dlg.m_nStopBits;
  u.m_strLinkType = dlg.m_strLinkType;
  doc.ReceiveTraceFiles();
}

void InstallUploadCommand() { g_pfnUploadCommand = &UploadTraceFileCommand; }

void COtdrDoc::ReceiveTraceFiles() {
  // A second request while a worker is still running does nothing.
  if (IsUploadRunning()) return;
  // Cleared first, so a cancelled or failed attempt leaves no folder from an earlier upload.
  m_strUploadDir.clear();
  CFolderDialog chooser;
  chooser.SetTitle(g_uiText[kTextSelectDirectory]);
  chooser.SetInitialDir(plat::GetCurrentDirectory());
  if (chooser.DoModal() != 1) return;

  const plat::LocalTime t = plat::GetLocalTime();
  std::string folder = chooser.GetPath();
  // Makes sure there is exactly one separator before the timestamped subfolder name.
  if (folder.empty() || folder.back() != '/') folder += '/';
  m_strUploadDir = folder + plat::Format("%04d-%02d-%02d(y-m-d) %02d-%02d-%02d", t.year, t.month, t.day, t.hour,
                                         t.minute, t.second) +
                   "/";
  // If the folder cannot be created, no worker starts.
  if (!plat::CreateDirectory(m_strUploadDir)) return;

  // A finished worker of an earlier upload is joined and released here.
  m_pUploadThread.reset();
  m_pUploadThread = std::make_unique<plat::WorkerThread>();
  COtdrDoc* self = this;
  // Only the exact text "RS232" selects the serial worker; any other link text selects USB.
  const bool serial = m_uploadSettings.m_strLinkType == "RS232";
  // The worker keeps a raw pointer to the document, so the document must outlive it.
  if (!m_pUploadThread->Create([self, serial] {
        return serial ? SerialUploadThreadProc(self) : UsbUploadThreadProc(self);
      }))
    return;
  // Reset before the start: the worker's first report can never be
  // overwritten.
  g_nUploadStatus.store(-1);
  g_nUploadIndex.store(-1);
  g_nUploadNotStored.store(0);
  // If the worker cannot be started, no progress dialog is shown.
  if (!m_pUploadThread->Resume()) return;

  CUploadDlg progress(nullptr);
  // Blocks this command until the progress dialog closes.
  progress.DoModal();
}
