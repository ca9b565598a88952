#pragma once
// "Upload Trace File": follows the upload worker every 500 ms through the
// status globals, with a bar and a line of text. OK stays disabled until
// the upload has ended; Escape closes the dialog and leaves the worker
// running.

#include <string>

#include "platform/dialog.h"
#include "platform/timer.h"

class CUploadDlg : public plat::Dialog {
public:
  enum { IDD = 185 };
  enum : int { kIdProgress = 1045, kIdStatus = 1055 };
  static constexpr unsigned kTimerId = 1;
  static constexpr int kTimerMs = 500;

  explicit CUploadDlg(QWidget* parent = nullptr);
  ~CUploadDlg() override;

  std::string m_strStatus;
  // A small advance of the bar within the current file.
  float m_fCreep = 0.0f;
  int m_nLastIndex = -2;

  void DoDataExchange(plat::DataExchange* pDX) override;
  bool OnInitDialog() override;
  void OnOK() override;
  void OnTimer(unsigned id);
  void UpdateStatus();

  bool IsTimerSet() const { return m_timers.IsSet(kTimerId); }

private:
  plat::WindowTimers m_timers;
};
