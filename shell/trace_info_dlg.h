#pragma once
// The two Trace Information dialogs: template 153 for .sor traces (the
// GenParams texts, the fibre type from a list and a device text), template
// 200 for .trc traces (six texts, the fibre type as free text). They touch
// no document data: the document's Edit Trace Information fills them and
// takes the texts back, through the seam that InstallTraceInfoDialogs sets.

#include <string>

#include "platform/dialog.h"

class CTraceInfoDlg : public plat::Dialog {
public:
  enum : int {
    IDD = 153,
    kIdFiberType = 1047,
    kIdCableId = 1061,
    kIdFiberId = 1062,
    kIdOrigLocation = 1063,
    kIdTermLocation = 1064,
    kIdOperator = 1065,
    kIdDevice = 1232,
    kIdLabels = 1076,
    kIdComments = 1077,
    kIdCableIdLabel = 1070,  // labels 1070..1075 in row order
    kIdDeviceLabel = 1231,
    kIdBlank = 1126,
  };

  CTraceInfoDlg();
  void DoDataExchange(plat::DataExchange* pDX) override;
  bool OnInitDialog() override;
  void OnOK() override;

  int m_nFiberType = -1;  // 0..3 in list order; -1 or 4 select nothing
  std::string m_strCableId;
  std::string m_strFiberId;
  std::string m_strOperator;
  std::string m_strOrigLocation;
  std::string m_strTermLocation;
  std::string m_strDevice;
  // The list: code (the entry's index) and name of each entry.
  int m_nFiberTypeCodes[4] = {};
  std::string m_strFiberTypeNames[4];
};

class CTraceInfo2Dlg : public plat::Dialog {
public:
  enum : int {
    IDD = 200,
    kIdCableId = 1024,
    kIdFiberId = 1025,
    kIdOrigLocation = 1026,
    kIdTermLocation = 1027,
    kIdFiberType = 1028,
    kIdOperator = 1029,
    kIdLabels = 1076,
    kIdComments = 1077,
    kIdCableIdLabel = 1070,
  };

  CTraceInfo2Dlg();
  void DoDataExchange(plat::DataExchange* pDX) override;
  bool OnInitDialog() override;
  void OnOK() override;

  std::string m_strCableId;
  std::string m_strFiberId;
  std::string m_strFiberType;
  std::string m_strOrigLocation;
  std::string m_strTermLocation;
  std::string m_strOperator;
};

// Lets the document's Edit Trace Information show these dialogs.
void InstallTraceInfoDialogs();
