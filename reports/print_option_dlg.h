#pragma once
// Print Options (template 134): what a printed report holds and how it is
// laid out. The caller presets the members from the document's print
// options, runs the dialog and copies them back on IDOK. The dialog keeps
// its controls consistent as the person clicks; it stores nothing itself
// but how often the Combined layout has been applied in a row.

#include <string>

#include "platform/dialog.h"

struct PrintOptions;

// Installs the dialog behind the document's Print Option command: the
// dialog opens on the document's options and hands them back on OK.
void InstallPrintOptionDialog();
// The one run the command makes: preset, show, copy back on IDOK.
int RunPrintOptionDialog(PrintOptions& options);

// How often the Combined layout's state has been applied since Normal or
// Multi Trace was last chosen. It survives the dialog.
extern int g_nCombinedClicks;

class CPrintOptionDlg : public plat::Dialog {
public:
  enum : int {
    IDD = 134,
    IDC_PRINT_TRACE_INFO = 1000,
    IDC_PRINT_TRACE = 1002,
    IDC_PRINT_SHOW_GRID = 1003,
    IDC_PRINT_SHOW_MARKER = 1004,
    IDC_PRINT_FIBER_INFO = 1005,
    IDC_PRINT_EVENT_TABLE = 1006,
    IDC_PRINT_MARKER_INFO = 1007,
    IDC_LAYOUT_NORMAL = 1011,
    IDC_LAYOUT_MULTI = 1012,
    IDC_LAYOUT_COMBINED = 1013,
    IDC_NUM_PAGE_GROUP = 1014,
    IDC_PER_PAGE_2 = 1015,
    IDC_PER_PAGE_4 = 1016,
    IDC_PER_PAGE_6 = 1017,
    IDC_PER_PAGE_8 = 1018,
    IDC_EVENT_OPTION_GROUP = 1019,
    IDC_EVENT_CURRENT = 1020,
    IDC_EVENT_ALL = 1021,
    IDC_LOGO_BROWSE = 1129,
    IDC_PRINT_LOGO = 1233,
    IDC_LOGO_PATH = 1234,
  };

  CPrintOptionDlg();

  void DoDataExchange(plat::DataExchange* pDX) override;
  bool OnInitDialog() override;
  // OK is the base class's: the controls are read into the members and the
  // dialog ends with IDOK; there is nothing to refuse.

  void ApplyControlStates();
  void OnLayoutNormal();
  void OnLayoutMulti();
  void OnLayoutCombined();
  void OnEventTable();
  void OnTrace();
  void OnPerPage2();
  void OnPerPage4();
  void OnPerPage6();
  void OnPerPage8();
  void OnLogo();
  void OnBrowseLogo();

  int m_nLayout = -1;       // 0 Normal, 1 Multi Trace, 2 Combined Trace
  int m_nPerPage = -1;      // 0..3: 2, 4, 6, 8 traces per page
  int m_nEventOption = -1;  // 0 current trace's events, 1 all traces' events
  int m_bTraceInfo = 0;
  int m_bTrace = 0;
  int m_bShowGrid = 0;
  int m_bShowMarker = 0;
  int m_bFiberInfo = 0;
  int m_bEventTable = 0;
  int m_bMarkerInfo = 0;
  int m_bLogo = 0;
  std::string m_strLogoFile;

private:
  void ShowRange(int firstId, int lastId, bool show);
  void EnableIds(std::initializer_list<int> ids, bool enable);
  void UncheckRange(int firstId, int lastId);
  // Checks the per-page radio of index (0..3) and clears the other three.
  void CheckPerPage(int index);
};
