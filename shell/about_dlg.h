#pragma once
// The About box (template 100): the program icon, the program name with
// its version, and OK. Its texts come from the UI text table.

#include "platform/dialog.h"

class CAboutDlg : public plat::Dialog {
public:
  // Control ids of the template.
  enum : int { IDD = 100, kIdIcon = 1294, kIdName = 1293, kIdLine1 = 1191, kIdLine2 = 1192 };

  CAboutDlg();
  bool OnInitDialog() override;
};
