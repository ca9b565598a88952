#pragma once
// View Preferences (template 138): three display options of the trace graph.
// The caller copies its options in before the run and back on IDOK.

#include "platform/dialog.h"

class CViewPrefDlg : public plat::Dialog {
public:
  enum : int { IDD = 138, kIdShowGrid = 1003, kIdDottedTrace = 1004, kIdShowEventBar = 1005 };

  CViewPrefDlg();
  void DoDataExchange(plat::DataExchange* pDX) override;
  bool OnInitDialog() override;
  void OnOK() override;

  // In the order the dialog exchanges them.
  int m_bDottedTrace = 0;
  int m_bShowEventBar = 1;
  int m_bShowGrid = 1;
};
