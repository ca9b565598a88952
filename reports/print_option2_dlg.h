#pragma once
// The larger Print Options dialog (template 149): report items and two
// groups of layout choices, for the trace boxes and for the event tables.
// It stands alone: nothing in the program shows it.

#include "platform/dialog.h"

class CPrintOption2Dlg : public plat::Dialog {
public:
  enum : int {
    IDD = 149,
    IDC_SHOW_GRID = 1026,
    IDC_TRACE_INFORMATION = 1028,
    IDC_SHOW_MARKER = 1029,
    IDC_PARAMETERS = 1030,
    IDC_TRACE = 1031,
    IDC_EVENT_TABLE = 1042,
    IDC_MARKER_INFORMATION = 1213,
    IDC_TRACE_OPTIONS_GROUP = 1214,
    IDC_EVENT_TABLE_OPTIONS_GROUP = 1215,
    IDC_TRACE_BOX_COMBINED = 1216,
    IDC_EVENT_TABLE_COMBINED = 1217,
    IDC_EVENT_TABLE_SEPARATED = 1218,
    IDC_EVENT_TABLE_CURRENT = 1219,
    IDC_TRACE_BOX_SEPARATED = 1220,
    IDC_TRACE_BOX_CURRENT = 1221,
  };

  CPrintOption2Dlg();
  void DoDataExchange(plat::DataExchange* pDX) override;
  bool OnInitDialog() override;

  void OnTrace();
  void OnTraceBoxSeparated();
  void OnTraceBoxOther();

  // In the order the dialog exchanges them.
  int m_bEventTable = 1;
  int m_bTraceInformation = 1;
  int m_bShowMarker = 1;
  int m_bParameters = 1;
  int m_bTrace = 1;
  int m_bShowGrid = 1;
  int m_bMarkerInformation = 1;
  int m_nEventTableChoice = -1;  // 0 combined, 1 separated, 2 current only
  int m_nTraceBoxChoice = -1;    // 0 combined, 1 separated, 2 current only
};
