#pragma once
// "Communications Settings": the link (USB or RS232) and, for RS232, the
// port. Baud rate, data bits, parity and stop bits show the document's
// values and cannot be changed here.

#include <string>

#include "platform/dialog.h"

class CCommSettingsDlg : public plat::Dialog {
public:
  enum { IDD = 165 };
  enum : int {
    kIdLinkType = 1059,
    kIdPort = 1018,
    kIdBaudRate = 1019,
    kIdDataBits = 1020,
    kIdParity = 1021,
    kIdStopBits = 1022,
    kIdPortLabel = 1079,
    kIdRs232Label = 1067,
    kIdBaudLabel = 1080,
    kIdDataLabel = 1081,
    kIdStopLabel = 1082,
    kIdParityLabel = 1083,
  };

  explicit CCommSettingsDlg(QWidget* parent = nullptr);

  std::string m_strLinkType;
  std::string m_strPort;
  std::string m_strBaudRate;
  std::string m_strDataBits;
  int m_nParity = 0;
  int m_nStopBits = 0;

  void DoDataExchange(plat::DataExchange* pDX) override;
  bool OnInitDialog() override;
  void OnOK() override;
  void OnSelchangeLinkType();
};
