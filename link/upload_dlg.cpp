/*
 * Shows the upload worker's progress by polling the status globals on a timer. OnInitDialog draws
 * the first state and starts the timer, and each tick runs UpdateStatus, which turns the status
 * and index into a bar position and a line of text. A final state stops the timer and enables OK.
 * The text reaches the static control through DoDataExchange when UpdateStatus ends with
 * UpdateData(false).
 */
#include "link/upload_dlg.h"

#include <algorithm>
#include <cstdint>

#include "document/app_globals.h"
#include "platform/numeric.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

namespace {

plat::DialogTemplate UploadTemplate() {
  using plat::ControlKind;
  plat::DialogTemplate t;
  t.id = CUploadDlg::IDD;
  t.caption = "Upload Trace File";
  t.cx = 207;
  // The status holds two full lines: the count received and the count that
  // could not be stored.
  t.cy = 54;
  t.controls = {
      {CUploadDlg::kIdProgress, ControlKind::Progress, "", 7, 7, 193, 10, 0},
      {CUploadDlg::kIdStatus, ControlKind::Static, "Receiving Data......", 7, 21, 140, 27, 0},
      {plat::IDOK, ControlKind::DefPushButton, "OK", 150, 24, 50, 14, plat::kCtlGroup},
  };
  return t;
}

}  // namespace

// The timer callback routes every tick to OnTimer.
CUploadDlg::CUploadDlg(QWidget* parent)
    : plat::Dialog(UploadTemplate(), parent), m_timers([this](unsigned id) { OnTimer(id); }) {}

CUploadDlg::~CUploadDlg() = default;

void CUploadDlg::DoDataExchange(plat::DataExchange* pDX) { plat::DDX_Text(pDX, kIdStatus, m_strStatus); }

bool CUploadDlg::OnInitDialog() {
  plat::Dialog::OnInitDialog();
  SetWindowText(g_uiText[kTextUploadTraceFile]);
  SetDlgItemText(plat::IDOK, g_uiText[kTextOk]);
  EnableWindow(plat::IDOK, false);
  ProgressSetRange(kIdProgress, 0, 100);
  // The first UpdateStatus shows the current state at once instead of after the first 500 ms tick.
  UpdateStatus();
  m_timers.SetTimer(kTimerId, kTimerMs);
  return true;
}

void CUploadDlg::OnOK() {
  m_timers.KillTimer(kTimerId);
  plat::Dialog::OnOK();
}

void CUploadDlg::OnTimer(unsigned id) {
  if (id == kTimerId) UpdateStatus();
}

void CUploadDlg::UpdateStatus() {
  const int n = g_nUploadStatus.load();
  const int i = g_nUploadIndex.load();
  // Set false for states that are still changing, so the timer keeps polling and OK stays
  // disabled.
  bool final = true;
  if (n == 0) {
    ProgressSetPos(kIdProgress, 100);
    m_strStatus = g_uiText[kTextUploadNoFileInOtdr];
  } else if (n > 0 && i >= n) {
    ProgressSetPos(kIdProgress, 100);
    m_strStatus = g_uiText[kTextUploadTotal] + " " + plat::Format("%d", n) + " " + g_uiText[kTextUploadFilesReceived];
    // Files that arrived whole but could not be written are not hidden
    // behind "received".
    if (const int k = g_nUploadNotStored.load(); k > 0) {
      m_strStatus += '\n';
      m_strStatus += plat::Format(g_uiText[kTextFilesNotStored].c_str(), k);
    }
  } else if (n == -1) {
    m_strStatus = g_uiText[kTextUploadConnectingPort];
    final = false;
  } else if (n == -2 || n == -4) {
    m_strStatus = g_uiText[kTextUploadCannotOpenPort];
  } else if (n == -3) {
    m_strStatus = g_uiText[kTextUploadCannotReadData];
  } else if (n == -212) {
    m_strStatus = g_uiText[kTextSelectNewVersion];
  } else {
    final = false;
    // A new file index restarts the creep; the initial last index of -2 never equals an index the
    // worker stores, so the first pass resets it too.
    if (i != m_nLastIndex) {
      m_fCreep = 0.0f;
      m_nLastIndex = i;
    }
    // The creep grows by 3/n per tick while it is below 100/n - 1, so the bar stays inside the
    // current file's share: with n = 4 and i = 1 the share is 25, and the creep adds 0.75 per tick
    // up to 24, giving positions 25 to 49.
    const int limit = 100 / n - 1;
    if (static_cast<float>(limit) > m_fCreep) m_fCreep = static_cast<float>(m_fCreep + 3.0 / n);
    const int64_t share = static_cast<int64_t>(i) * 100 / n;
    const int64_t pos = share + plat::TruncToInt32(m_fCreep);
    ProgressSetPos(kIdProgress, static_cast<int>(std::clamp<int64_t>(pos, INT32_MIN, INT32_MAX)));
    // "%s %d% s%d%s......": the space flag on %s has no effect.
    m_strStatus = g_uiText[kTextUploadTotal] + " " + plat::Format("%d", n) + g_uiText[kTextUploadFilesNowReceivingNo] +
                  plat::Format("%lld", static_cast<long long>(i) + 1) + g_uiText[kTextUploadBlank] + "......";
  }
  if (final) {
    m_timers.KillTimer(kTimerId);
    EnableWindow(plat::IDOK, true);
  }
  UpdateData(false);
}
