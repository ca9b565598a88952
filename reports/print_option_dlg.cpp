/*
 * Runs the main print-options dialog. RunPrintOptionDialog copies a PrintOptions record into the
 * dialog's members, shows the dialog modally, and copies the members back only on OK. Three
 * layouts, normal, multi trace and combined, decide which option groups show and which item boxes
 * are enabled. ApplyControlStates sets this up from the stored values when the dialog opens, and
 * each layout or check-box handler adjusts it afterwards. InstallPrintOptionDialog publishes the
 * runner through g_runPrintOptionDlg.
 */
#include "reports/print_option_dlg.h"

#include "document/doc_dialogs.h"
#include "document/otdr_doc.h"
#include "platform/filedialog.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

// Counts how often Combined has been applied since Normal or Multi last reset it. Because it is
// global, it carries over from one opening of the dialog to the next.
int g_nCombinedClicks = 0;

namespace {

plat::DialogTemplate PrintOptionTemplate() {
  using plat::ControlKind;
  using D = CPrintOptionDlg;
  plat::DialogTemplate t;
  t.id = D::IDD;
  t.caption = "Print Option";
  t.cx = 191;
  t.cy = 143;
  // Report items on the left, layout on the right; the radio groups end
  // where the next control starts a group. A group box's frame starts below
  // its title, so its radios sit a title's height (13 units) below its top.
  t.controls = {
      {D::IDC_PRINT_TRACE_INFO, ControlKind::CheckBox, "Trace Info", 7, 7, 88, 10, plat::kCtlGroup},
      {D::IDC_PRINT_TRACE, ControlKind::CheckBox, "Trace", 7, 20, 88, 10, 0},
      {D::IDC_PRINT_SHOW_GRID, ControlKind::CheckBox, "Show Grid", 17, 32, 78, 10, 0},
      {D::IDC_PRINT_SHOW_MARKER, ControlKind::CheckBox, "Show Marker", 17, 44, 78, 10, 0},
      {D::IDC_PRINT_FIBER_INFO, ControlKind::CheckBox, "Fiber Info", 7, 57, 88, 10, 0},
      {D::IDC_PRINT_EVENT_TABLE, ControlKind::CheckBox, "Event Table", 7, 70, 88, 10, 0},
      {D::IDC_PRINT_MARKER_INFO, ControlKind::CheckBox, "Marker Info", 7, 83, 88, 10, 0},
      {D::IDC_PRINT_LOGO, ControlKind::CheckBox, "Logo", 7, 96, 88, 10, 0},
      {D::IDC_LOGO_PATH, ControlKind::Edit, "", 7, 108, 150, 12, 0},
      {D::IDC_LOGO_BROWSE, ControlKind::PushButton, "...", 161, 108, 23, 12, 0},
      {D::IDC_LAYOUT_NORMAL, ControlKind::RadioButton, "Normal", 100, 7, 84, 10, plat::kCtlGroup},
      {D::IDC_LAYOUT_MULTI, ControlKind::RadioButton, "Multi Trace", 100, 18, 84, 10, 0},
      {D::IDC_LAYOUT_COMBINED, ControlKind::RadioButton, "Combined Trace", 100, 29, 84, 10, 0},
      {D::IDC_NUM_PAGE_GROUP, ControlKind::GroupBox, "Num/Page", 100, 40, 84, 28, plat::kCtlGroup},
      {D::IDC_PER_PAGE_2, ControlKind::RadioButton, "2", 105, 53, 18, 10, plat::kCtlGroup},
      {D::IDC_PER_PAGE_4, ControlKind::RadioButton, "4", 124, 53, 18, 10, 0},
      {D::IDC_PER_PAGE_6, ControlKind::RadioButton, "6", 143, 53, 18, 10, 0},
      {D::IDC_PER_PAGE_8, ControlKind::RadioButton, "8", 162, 53, 18, 10, 0},
      {D::IDC_EVENT_OPTION_GROUP, ControlKind::GroupBox, "Event Option", 100, 69, 84, 37, plat::kCtlGroup},
      {D::IDC_EVENT_CURRENT, ControlKind::RadioButton, "Current Event", 105, 82, 76, 10, plat::kCtlGroup},
      {D::IDC_EVENT_ALL, ControlKind::RadioButton, "All Trace Event", 105, 94, 76, 10, 0},
      {plat::IDOK, ControlKind::DefPushButton, "OK", 40, 124, 50, 14, plat::kCtlGroup},
      {plat::IDCANCEL, ControlKind::PushButton, "Cancel", 101, 124, 50, 14, 0},
  };
  return t;
}

}  // namespace

// Each per-page radio has its own handler, since choosing 2 per page disables the event table box.
CPrintOptionDlg::CPrintOptionDlg() : plat::Dialog(PrintOptionTemplate()) {
  OnCommand(IDC_LAYOUT_COMBINED, [this] { OnLayoutCombined(); });
  OnCommand(IDC_LAYOUT_MULTI, [this] { OnLayoutMulti(); });
  OnCommand(IDC_LAYOUT_NORMAL, [this] { OnLayoutNormal(); });
  OnCommand(IDC_PRINT_EVENT_TABLE, [this] { OnEventTable(); });
  OnCommand(IDC_PRINT_TRACE, [this] { OnTrace(); });
  OnCommand(IDC_PER_PAGE_2, [this] { OnPerPage2(); });
  OnCommand(IDC_PER_PAGE_4, [this] { OnPerPage4(); });
  OnCommand(IDC_PER_PAGE_6, [this] { OnPerPage6(); });
  OnCommand(IDC_PER_PAGE_8, [this] { OnPerPage8(); });
  OnCommand(IDC_PRINT_LOGO, [this] { OnLogo(); });
  OnCommand(IDC_LOGO_BROWSE, [this] { OnBrowseLogo(); });
}

void CPrintOptionDlg::DoDataExchange(plat::DataExchange* pDX) {
  // Radio indexes follow the template order: layout 0 normal, 1 multi, 2 combined; per page 0..3
  // for 2, 4, 6, 8; event option 0 current, 1 all.
  plat::DDX_Radio(pDX, IDC_LAYOUT_NORMAL, m_nLayout);
  plat::DDX_Radio(pDX, IDC_PER_PAGE_2, m_nPerPage);
  plat::DDX_Radio(pDX, IDC_EVENT_CURRENT, m_nEventOption);
  plat::DDX_Check(pDX, IDC_PRINT_TRACE_INFO, m_bTraceInfo);
  plat::DDX_Check(pDX, IDC_PRINT_TRACE, m_bTrace);
  plat::DDX_Check(pDX, IDC_PRINT_SHOW_GRID, m_bShowGrid);
  plat::DDX_Check(pDX, IDC_PRINT_SHOW_MARKER, m_bShowMarker);
  plat::DDX_Check(pDX, IDC_PRINT_FIBER_INFO, m_bFiberInfo);
  plat::DDX_Check(pDX, IDC_PRINT_EVENT_TABLE, m_bEventTable);
  plat::DDX_Check(pDX, IDC_PRINT_MARKER_INFO, m_bMarkerInfo);
  plat::DDX_Check(pDX, IDC_PRINT_LOGO, m_bLogo);
  plat::DDX_Text(pDX, IDC_LOGO_PATH, m_strLogoFile);
}

bool CPrintOptionDlg::OnInitDialog() {
  plat::Dialog::OnInitDialog();
  SetDlgItemText(plat::IDOK, g_uiText[kTextOk]);
  SetDlgItemText(plat::IDCANCEL, g_uiText[kTextCancel]);
  SetDlgItemText(IDC_PRINT_TRACE_INFO, g_uiText[kTextPrintTraceInformation]);
  SetDlgItemText(IDC_PRINT_TRACE, g_uiText[kTextPrintTrace]);
  SetDlgItemText(IDC_PRINT_SHOW_GRID, g_uiText[kTextPrintShowGrid]);
  SetDlgItemText(IDC_PRINT_SHOW_MARKER, g_uiText[kTextPrintShowMarker]);
  SetDlgItemText(IDC_PRINT_FIBER_INFO, g_uiText[kTextPrintFiberInfo]);
  SetDlgItemText(IDC_PRINT_EVENT_TABLE, g_uiText[kTextPrintEventTable]);
  SetDlgItemText(IDC_PRINT_MARKER_INFO, g_uiText[kTextPrintMarkerInfo]);
  SetDlgItemText(IDC_LAYOUT_NORMAL, g_uiText[kTextPrintNormal]);
  SetDlgItemText(IDC_LAYOUT_MULTI, g_uiText[kTextPrintMultiTrace]);
  SetDlgItemText(IDC_LAYOUT_COMBINED, g_uiText[kTextPrintVisibleTrace]);
  SetDlgItemText(IDC_NUM_PAGE_GROUP, g_uiText[kTextPrintNumPerPage]);
  SetDlgItemText(IDC_EVENT_OPTION_GROUP, g_uiText[kTextPrintEventOption]);
  SetDlgItemText(IDC_EVENT_CURRENT, g_uiText[kTextPrintCurrentTab]);
  SetDlgItemText(IDC_EVENT_ALL, g_uiText[kTextPrintAllVisibleTabs]);
  SetDlgItemText(IDC_PRINT_LOGO, g_uiText[kTextPrintLogo]);
  SetWindowText(g_uiText[kTextPrintOptions]);
  // Reads the controls back into the members, so that ApplyControlStates tests what the controls
  // show.
  UpdateData(true);
  ApplyControlStates();
  return true;
}

void CPrintOptionDlg::ApplyControlStates() {
  // Normal hides both groups; the event table box keeps its stored check.
  if (m_nLayout == 0) {
    ShowRange(IDC_NUM_PAGE_GROUP, IDC_PER_PAGE_8, false);
    ShowRange(IDC_EVENT_OPTION_GROUP, IDC_EVENT_ALL, false);
    CheckDlgButton(IDC_PRINT_EVENT_TABLE, m_bEventTable);
  } else if (m_nLayout == 1) {
    // OnLayoutMulti unchecks the event table and picks a per-page button, so the stored choices
    // are put back after it.
    OnLayoutMulti();
    // A stored index of -1 keeps the "4" that the Multi Trace state chose.
    if (m_nPerPage >= 0 && m_nPerPage <= 3) CheckPerPage(m_nPerPage);
    CheckDlgButton(IDC_PRINT_EVENT_TABLE, m_bEventTable);
    // With the event table printed, "2" is disabled. At 2 per page (index 0) the event table box
    // is disabled, the same pairing that OnPerPage2 and OnEventTable keep.
    if (m_bEventTable) EnableWindow(IDC_PER_PAGE_2, false);
    EnableWindow(IDC_PRINT_EVENT_TABLE, m_nPerPage != 0);
  } else if (m_nLayout == 2) {
    // Combined also switches the event table off when g_nCombinedClicks is 0.
    OnLayoutCombined();
  }
  // These run after the layout branch, so the trace, event table and logo checks override what the
  // layout enabled or showed.
  if (!m_bTrace) EnableIds({IDC_PRINT_SHOW_GRID, IDC_PRINT_SHOW_MARKER}, false);
  if (!m_bEventTable) ShowRange(IDC_EVENT_OPTION_GROUP, IDC_EVENT_ALL, false);
  if (!m_bLogo) EnableIds({IDC_LOGO_PATH, IDC_LOGO_BROWSE}, false);
}

void CPrintOptionDlg::OnLayoutNormal() {
  // Normal checks the event table, re-enables the item boxes and clears both radio groups on
  // screen; m_nPerPage and m_nEventOption change only at the next exchange.
  ShowRange(IDC_EVENT_OPTION_GROUP, IDC_EVENT_ALL, false);
  ShowRange(IDC_NUM_PAGE_GROUP, IDC_PER_PAGE_8, false);
  EnableWindow(IDC_PRINT_EVENT_TABLE, true);
  CheckDlgButton(IDC_PRINT_EVENT_TABLE, 1);
  EnableWindow(IDC_PRINT_TRACE, true);
  // Reads the controls so that m_bTrace reflects the Trace box before grid and marker are enabled.
  UpdateData(true);
  if (m_bTrace) EnableIds({IDC_PRINT_SHOW_GRID, IDC_PRINT_SHOW_MARKER}, true);
  EnableIds({IDC_PRINT_FIBER_INFO, IDC_PRINT_MARKER_INFO, IDC_PRINT_TRACE_INFO, IDC_PER_PAGE_2}, true);
  UncheckRange(IDC_PER_PAGE_2, IDC_PER_PAGE_8);
  UncheckRange(IDC_EVENT_CURRENT, IDC_EVENT_ALL);
  g_nCombinedClicks = 0;
}

void CPrintOptionDlg::OnLayoutMulti() {
  ShowRange(IDC_EVENT_OPTION_GROUP, IDC_EVENT_ALL, false);
  ShowRange(IDC_NUM_PAGE_GROUP, IDC_PER_PAGE_8, true);
  EnableWindow(IDC_PRINT_EVENT_TABLE, true);
  // Multi trace starts with the event table unchecked and the other item boxes disabled.
  CheckDlgButton(IDC_PRINT_EVENT_TABLE, 0);
  EnableIds({IDC_PRINT_TRACE, IDC_PRINT_SHOW_GRID, IDC_PRINT_SHOW_MARKER, IDC_PRINT_FIBER_INFO, IDC_PRINT_MARKER_INFO,
             IDC_PRINT_TRACE_INFO},
            false);
  // An out-of-range stored index, such as -1, checks "4" (index 1).
  CheckPerPage(m_nPerPage >= 0 && m_nPerPage <= 3 ? m_nPerPage : 1);
  g_nCombinedClicks = 0;
}

void CPrintOptionDlg::OnLayoutCombined() {
  ShowRange(IDC_NUM_PAGE_GROUP, IDC_PER_PAGE_8, false);
  EnableWindow(IDC_PRINT_TRACE, true);
  // Reads the controls so that the Trace and event table checks are current before they are
  // tested.
  UpdateData(true);
  if (m_bTrace) EnableIds({IDC_PRINT_SHOW_GRID, IDC_PRINT_SHOW_MARKER}, true);
  EnableIds({IDC_PRINT_FIBER_INFO, IDC_PRINT_EVENT_TABLE, IDC_PRINT_MARKER_INFO, IDC_PRINT_TRACE_INFO, IDC_PER_PAGE_2},
            true);
  UncheckRange(IDC_PER_PAGE_2, IDC_PER_PAGE_8);
  // The first time Combined is applied after another layout (also when the
  // dialog opens on it), the event table starts switched off.
  if (g_nCombinedClicks == 0) m_bEventTable = 0;
  // When the event table is on, which can only happen on a later application, the box keeps its
  // current check.
  if (m_bEventTable == 0) CheckDlgButton(IDC_PRINT_EVENT_TABLE, 0);
  ++g_nCombinedClicks;
}

void CPrintOptionDlg::OnEventTable() {
  UpdateData(true);
  // While the event table is printed, "2" is disabled. Under Combined the event option group also
  // shows, with Current Event checked when no option was stored.
  if (m_bEventTable) {
    EnableWindow(IDC_PER_PAGE_2, false);
    if (m_nLayout == 2) {
      ShowRange(IDC_EVENT_OPTION_GROUP, IDC_EVENT_ALL, true);
      if (m_nEventOption == -1) CheckRadioButton(IDC_EVENT_CURRENT, IDC_EVENT_ALL, IDC_EVENT_CURRENT);
    }
  } else {
    EnableWindow(IDC_PER_PAGE_2, true);
    if (m_nLayout == 2) ShowRange(IDC_EVENT_OPTION_GROUP, IDC_EVENT_ALL, false);
  }
}

void CPrintOptionDlg::OnTrace() {
  // Checking Trace checks and enables grid and marker; unchecking it clears and disables them.
  const bool on = IsDlgButtonChecked(IDC_PRINT_TRACE) == 1;
  for (int id : {IDC_PRINT_SHOW_GRID, IDC_PRINT_SHOW_MARKER}) {
    CheckDlgButton(id, on ? 1 : 0);
    EnableWindow(id, on);
  }
}

// At 2 per page the event table box is disabled; 4, 6 and 8 enable it again, each leaving its
// check unchanged.
void CPrintOptionDlg::OnPerPage2() { EnableWindow(IDC_PRINT_EVENT_TABLE, false); }
void CPrintOptionDlg::OnPerPage4() { EnableWindow(IDC_PRINT_EVENT_TABLE, true); }
void CPrintOptionDlg::OnPerPage6() { EnableWindow(IDC_PRINT_EVENT_TABLE, true); }
void CPrintOptionDlg::OnPerPage8() { EnableWindow(IDC_PRINT_EVENT_TABLE, true); }

void CPrintOptionDlg::OnLogo() {
  // The path box and the browse button follow the Logo check.
  EnableIds({IDC_LOGO_PATH, IDC_LOGO_BROWSE}, IsDlgButtonChecked(IDC_PRINT_LOGO) == 1);
}

void CPrintOptionDlg::OnBrowseLogo() {
  // Only .Bmp files are offered; a cancel leaves the path as it was.
  plat::FileDialog dlg(true, "", "", plat::OFN_ENABLESIZING, "Image Files (*.Bmp)|*.Bmp||");
  if (dlg.DoModal() != plat::IDOK) return;
  // Both the member and the control are set, so a later UpdateData(true) reads the same path.
  m_strLogoFile = dlg.GetPathName();
  SetDlgItemText(IDC_LOGO_PATH, m_strLogoFile);
}

void CPrintOptionDlg::ShowRange(int firstId, int lastId, bool show) {
  // Every id from firstId through lastId inclusive is shown or hidden, so the range covers any
  // control whose id lies between them.
  for (int id = firstId; id <= lastId; ++id) ShowWindow(id, show);
}

void CPrintOptionDlg::EnableIds(std::initializer_list<int> ids, bool enable) {
  for (int id : ids) EnableWindow(id, enable);
}

void CPrintOptionDlg::UncheckRange(int firstId, int lastId) {
  for (int id = firstId; id <= lastId; ++id) CheckDlgButton(id, 0);
}

void CPrintOptionDlg::CheckPerPage(int index) {
  // The four radios are addressed as IDC_PER_PAGE_2 + 0..3. Index 2 checks "6" and clears the
  // other three; an index outside 0..3 clears all four.
  for (int i = 0; i < 4; ++i) CheckDlgButton(IDC_PER_PAGE_2 + i, i == index ? 1 : 0);
}

// Any result other than OK leaves o unchanged and is returned as it is.
int RunPrintOptionDialog(PrintOptions& o) {
  CPrintOptionDlg dlg;
  dlg.m_bTraceInfo = o.bTraceInfo;
  dlg.m_bTrace = o.bTrace;
  dlg.m_bShowGrid = o.bShowGrid;
  dlg.m_bShowMarker = o.bShowMarker;
  dlg.m_bFiberInfo = o.bFiberInfo;
  dlg.m_bEventTable = o.bEventTable;
  dlg.m_bMarkerInfo = o.bMarkerInfo;
  dlg.m_nLayout = o.nLayout;
  dlg.m_nEventOption = o.nEventOption;
  // nTracesPerPage carries the per-page radio index (0..3 for 2, 4, 6, 8), not a count.
  dlg.m_nPerPage = o.nTracesPerPage;
  dlg.m_bLogo = o.bLogo;
  dlg.m_strLogoFile = o.strLogoPath;
  const int result = dlg.DoModal();
  if (result != plat::IDOK) return result;
  o.bTraceInfo = dlg.m_bTraceInfo;
  o.bTrace = dlg.m_bTrace;
  o.bShowGrid = dlg.m_bShowGrid;
  o.bShowMarker = dlg.m_bShowMarker;
  o.bFiberInfo = dlg.m_bFiberInfo;
  o.bEventTable = dlg.m_bEventTable;
  o.bMarkerInfo = dlg.m_bMarkerInfo;
  o.nLayout = dlg.m_nLayout;
  o.nEventOption = dlg.m_nEventOption;
  o.nTracesPerPage = dlg.m_nPerPage;
  o.bLogo = dlg.m_bLogo;
  o.strLogoPath = dlg.m_strLogoFile;
  return result;
}

// After this call, code that calls g_runPrintOptionDlg gets this dialog.
void InstallPrintOptionDialog() { g_runPrintOptionDlg = RunPrintOptionDialog; }
