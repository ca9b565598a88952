#pragma once
// Length Unit (template 228): Meters, Feet or Miles for every window. It
// opens on the unit last saved, not the one in use.

#include "platform/dialog.h"

class CLengthUnitDlg : public plat::Dialog {
public:
  enum : int { IDD = 228, kIdMeters = 1193, kIdFeet = 1194, kIdMiles = 1195, kIdFrame = 1222 };

  CLengthUnitDlg();
  void DoDataExchange(plat::DataExchange* pDX) override;
  bool OnInitDialog() override;

  // 0 km, 1 kft, 2 mi; -1 none checked.
  int m_nUnit = -1;
};
