/*
 * Shows a print-options dialog with seven item check boxes and two three-way radio groups, one for
 * trace boxes and one for event tables. DoDataExchange exchanges all of them with int members. The
 * Trace check box enables or disables its grid and marker sub-options, and the trace-box radios
 * enable or disable Marker Information. Init sets the texts from the text table, disables two
 * event-table radios, and runs both handlers once.
 */
#include "reports/print_option2_dlg.h"

#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

namespace {

plat::DialogTemplate PrintOption2Template() {
  using plat::ControlKind;
  using D = CPrintOption2Dlg;
  plat::DialogTemplate t;
  t.id = D::IDD;
  t.caption = "Print Option";
  t.cx = 255;
  t.cy = 196;
  // The radio values follow the order of each group's buttons here.
  t.controls = {
      {D::IDC_EVENT_TABLE, ControlKind::CheckBox, "Event Table", 10, 10, 110, 10, plat::kCtlGroup},
      {D::IDC_TRACE_INFORMATION, ControlKind::CheckBox, "Trace Information", 10, 24, 110, 10, 0},
      {D::IDC_PARAMETERS, ControlKind::CheckBox, "Parameters", 10, 38, 110, 10, 0},
      {D::IDC_MARKER_INFORMATION, ControlKind::CheckBox, "Marker Information", 10, 52, 110, 10, 0},
      {D::IDC_TRACE, ControlKind::CheckBox, "Trace", 130, 10, 110, 10, 0},
      {D::IDC_SHOW_GRID, ControlKind::CheckBox, "Show Grid", 140, 24, 100, 10, 0},
      {D::IDC_SHOW_MARKER, ControlKind::CheckBox, "Show Marker", 140, 38, 100, 10, 0},
      {D::IDC_TRACE_OPTIONS_GROUP, ControlKind::GroupBox, "Trace Options", 7, 70, 116, 58, plat::kCtlGroup},
      {D::IDC_TRACE_BOX_COMBINED, ControlKind::RadioButton, "Combined Trace Box", 14, 84, 104, 10, plat::kCtlGroup},
      {D::IDC_TRACE_BOX_SEPARATED, ControlKind::RadioButton, "Separated Trace Box", 14, 98, 104, 10, 0},
      {D::IDC_TRACE_BOX_CURRENT, ControlKind::RadioButton, "Only Current Trace Box", 14, 112, 104, 10, 0},
      {D::IDC_EVENT_TABLE_OPTIONS_GROUP, ControlKind::GroupBox, "Event Table Options", 130, 70, 118, 58,
       plat::kCtlGroup},
      {D::IDC_EVENT_TABLE_COMBINED, ControlKind::RadioButton, "Combined Event Table", 137, 84, 106, 10, plat::kCtlGroup},
      {D::IDC_EVENT_TABLE_SEPARATED, ControlKind::RadioButton, "Separated Event Table", 137, 98, 106, 10, 0},
      {D::IDC_EVENT_TABLE_CURRENT, ControlKind::RadioButton, "Only Current Event Table", 137, 112, 106, 10, 0},
      {plat::IDOK, ControlKind::DefPushButton, "OK", 72, 172, 50, 14, plat::kCtlGroup},
      {plat::IDCANCEL, ControlKind::PushButton, "Cancel", 133, 172, 50, 14, 0},
  };
  return t;
}

}  // namespace

// Combined and current-only share one handler; the event-table radios get none.
CPrintOption2Dlg::CPrintOption2Dlg() : plat::Dialog(PrintOption2Template()) {
  OnCommand(IDC_TRACE, [this] { OnTrace(); });
  OnCommand(IDC_TRACE_BOX_SEPARATED, [this] { OnTraceBoxSeparated(); });
  OnCommand(IDC_TRACE_BOX_CURRENT, [this] { OnTraceBoxOther(); });
  OnCommand(IDC_TRACE_BOX_COMBINED, [this] { OnTraceBoxOther(); });
}

void CPrintOption2Dlg::DoDataExchange(plat::DataExchange* pDX) {
  plat::DDX_Check(pDX, IDC_EVENT_TABLE, m_bEventTable);
  plat::DDX_Check(pDX, IDC_TRACE_INFORMATION, m_bTraceInformation);
  plat::DDX_Check(pDX, IDC_SHOW_MARKER, m_bShowMarker);
  plat::DDX_Check(pDX, IDC_PARAMETERS, m_bParameters);
  plat::DDX_Check(pDX, IDC_TRACE, m_bTrace);
  plat::DDX_Check(pDX, IDC_SHOW_GRID, m_bShowGrid);
  plat::DDX_Check(pDX, IDC_MARKER_INFORMATION, m_bMarkerInformation);
  // Each radio member holds the checked button's 0-based position in its group, which follows the
  // template order.
  plat::DDX_Radio(pDX, IDC_EVENT_TABLE_COMBINED, m_nEventTableChoice);
  plat::DDX_Radio(pDX, IDC_TRACE_BOX_COMBINED, m_nTraceBoxChoice);
}

bool CPrintOption2Dlg::OnInitDialog() {
  plat::Dialog::OnInitDialog();
  SetDlgItemText(IDC_EVENT_TABLE, g_uiText[kTextPrint2EventTable]);
  SetDlgItemText(IDC_TRACE_INFORMATION, g_uiText[kTextPrint2TraceInformation]);
  SetDlgItemText(IDC_SHOW_MARKER, g_uiText[kTextPrint2ShowMarker]);
  SetDlgItemText(IDC_PARAMETERS, g_uiText[kTextPrint2Parameters]);
  SetDlgItemText(IDC_TRACE, g_uiText[kTextPrint2Trace]);
  SetDlgItemText(IDC_SHOW_GRID, g_uiText[kTextPrint2ShowGrid]);
  SetDlgItemText(plat::IDOK, g_uiText[kTextOk]);
  SetDlgItemText(plat::IDCANCEL, g_uiText[kTextCancel]);
  SetWindowText(g_uiText[kTextPrintOptions]);
  // Only the separated event tables can be chosen.
  EnableWindow(IDC_EVENT_TABLE_COMBINED, false);
  EnableWindow(IDC_EVENT_TABLE_CURRENT, false);
  // Running the handlers reads the controls back with UpdateData(true) and sets the dependent
  // controls from them.
  OnTrace();
  OnTraceBoxSeparated();
  return true;
}

void CPrintOption2Dlg::OnTrace() {
  UpdateData(true);
  // Grid and marker follow the Trace box's enabled state only; their own checks stay as they were.
  EnableWindow(IDC_SHOW_GRID, m_bTrace != 0);
  EnableWindow(IDC_SHOW_MARKER, m_bTrace != 0);
}

void CPrintOption2Dlg::OnTraceBoxSeparated() {
  UpdateData(true);
  // Only the separated choice (1) disables Marker Information; its check is left untouched.
  if (m_nTraceBoxChoice == 1) EnableWindow(IDC_MARKER_INFORMATION, false);
}

void CPrintOption2Dlg::OnTraceBoxOther() {
  UpdateData(true);
  // Combined (0) or current-only (2) enables Marker Information again.
  if (m_nTraceBoxChoice != 1) EnableWindow(IDC_MARKER_INFORMATION, true);
}
