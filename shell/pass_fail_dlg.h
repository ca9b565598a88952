#pragma once
// The pass/fail thresholds dialog (template 248): six thresholds, each with
// a check box that includes it, a wavelength, and Default, which writes the
// default thresholds into every section of the thresholds file and shows
// them. OK keeps the edited texts in the dialog object.

#include <string>

#include "platform/dialog.h"

class CPassFailDlg : public plat::Dialog {
public:
  enum : int {
    IDD = 248,
    kIdWavelengthLabel = 1268,
    kIdAllSelect = 1306,
    kIdCheckSplice = 1307,
    kIdCheckConnector = 1308,
    kIdCheckRelf = 1309,
    kIdCheckAtte = 1310,
    kIdCheckLinkLoss = 1311,
    kIdCheckLinkOrl = 1312,
    kIdEditSplice = 1313,
    kIdEditConnector = 1314,
    kIdEditRelf = 1315,
    kIdEditAtte = 1316,
    kIdEditLinkLoss = 1317,
    kIdEditLinkOrl = 1318,
    kIdAttenUnit = 1319,
    kIdDefault = 1320,
    kIdWavelength = 1321,
  };

  explicit CPassFailDlg(QWidget* parent = nullptr);

  std::string m_strSpliceLoss;     // 1313
  std::string m_strConnectorLoss;  // 1314
  std::string m_strLinkLoss;       // 1317
  std::string m_strLinkOrl;        // 1318
  std::string m_strEventRelf;      // 1315
  std::string m_strEventAtte;      // 1316
  std::string m_strWavelength;     // 1321
  std::string m_strAttenUnit;      // 1319
  std::string m_strIniFile;        // the thresholds file; empty: the default one
  int m_bSpliceLoss = 0;
  int m_bConnectorLoss = 0;
  int m_bEventRelf = 0;
  int m_bEventAtte = 0;
  int m_bLinkLoss = 0;
  int m_bLinkOrl = 0;

  void DoDataExchange(plat::DataExchange* pDX) override;
  bool OnInitDialog() override;
  void OnAllSelect();
  // One row's box: 1307 to 1312.
  void OnCheckItem(int checkId);
  void OnDefault();

  // The thresholds file when none is set: PassFail.ini in the settings
  // folder.
  static std::string DefaultIniFile();

private:
  int* RowFlag(int checkId);
};
