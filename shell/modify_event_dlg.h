#pragma once
// The dialog of Modify Event and Add Event: the event's type, location,
// reflectance, attenuation, insertion loss and cumulative loss, each
// checked against its range when OK is pressed.

#include <string>

#include "analysis/event_edit.h"
#include "platform/dialog.h"

class CModifyEventDlg : public plat::Dialog {
public:
  enum : int {
    IDD = 160,
    kIdType = 1047,
    kIdTypeLabel = 1084,
    kIdLocation = 1054,
    kIdLocationLabel = 1085,
    kIdReflectance = 1024,
    kIdReflectanceLabel = 1088,
    kIdAttenuation = 1025,
    kIdAttenuationLabel = 1086,
    kIdLoss = 1026,
    kIdLossLabel = 1087,
    kIdCumLoss = 1027,
    kIdCumLossLabel = 1068,
    kIdUnit = 1194,
    kIdAttnUnit = 1195,
  };

  CModifyEventDlg();

  bool OnInitDialog() override;
  void DoDataExchange(plat::DataExchange* pDX) override;

  // 0 modify, 1 add.
  int m_nMode = 0;
  std::string m_strCaption;
  EventEditValues m_values;
  float m_fMaxLocation = 0.0f;
  float m_fMinAttenuation = -32.0f;
  float m_fMaxAttenuation = 32.0f;

private:
  // Enables the fields for the selected type.
  void EnableByType();
  // Every field read back without checks.
  void ReadBack();

  // The location as last shown, and its text: an untouched field gives
  // back exactly this value.
  float m_fShownLocation = 0.0f;
  std::string m_strShownLocation;
};
