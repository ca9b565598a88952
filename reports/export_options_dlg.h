#pragma once
// "Export Options": the sections and the column separator of the ASCII
// export.

#include "platform/dialog.h"

class CExportOptionsDlg : public plat::Dialog {
public:
  enum { IDD = 166 };
  enum : int {
    kIdTraceInfo = 1040,
    kIdPara = 1041,
    kIdEvent = 1042,
    kIdTraceData = 1043,
    kIdSpace = 1044,  // first of the separator group: space, comma, tab
    kIdComma = 1033,
    kIdTab = 1034,
    kIdSeparatorGroup = 1078,
  };

  CExportOptionsDlg();

  int m_bTraceInfo = 0;
  int m_bPara = 0;
  int m_bEvent = 0;
  int m_bTraceData = 0;
  int m_nSeparator = -1;  // 0 space, 1 comma, 2 tab

  bool OnInitDialog() override;
  void DoDataExchange(plat::DataExchange* pDX) override;
};
