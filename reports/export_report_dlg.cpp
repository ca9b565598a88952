#include "reports/export_report_dlg.h"

#include <QCursor>
#include <QPoint>

#include <algorithm>

#include "analysis/measure.h"
#include "document/app_globals.h"
#include "document/trace_record.h"
#include "graphview/otdr_display_view.h"
#include "platform/command_router.h"
#include "platform/filedialog.h"
#include "platform/fileio.h"
#include "platform/msgbox.h"
#include "platform/window_title.h"
#include "reports/batch_process_dlg.h"
#include "reports/csv_reports.h"
#include "resources/menus.h"
#include "document/trace_list.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

const char* const kCsvReportTitles[5] = {"Trace Summary Report", "Bi-Dir Splice Loss Summary Report",
                                         "1-Directional splice Loss Summary Report", "Fiber Acceptance",
                                         "Bi-Directional Report"};

namespace {

constexpr char kSorFilter[] = "SOR Files(*.sor)|*.*|";
constexpr char kDuplicate[] = "This file is exist!";
constexpr char kOpenFailed[] = "打开文件出错了！";

plat::DialogTemplate ExportReportTemplate() {
  using plat::ControlKind;
  using C = CExportReportDlg;
  plat::DialogTemplate t;
  t.id = C::IDD;
  t.caption = "Export Report Options";
  t.cx = 275;
  t.cy = 241;
  t.controls = {
      {C::kIdListLabel, ControlKind::Static, "Trace List", 7, 7, 100, 8, 0},
      {C::kIdList, ControlKind::ListView, "", 7, 18, 200, 120, plat::kCtlGroup},
      {C::kIdAddFiles, ControlKind::PushButton, "Add Files", 214, 18, 54, 14, 0},
      {C::kIdClearList, ControlKind::PushButton, "Clear List", 214, 38, 54, 14, 0},
      {C::kIdTypeGroup, ControlKind::GroupBox, "Report Type", 7, 144, 261, 30, 0},
      {C::kIdType, ControlKind::ComboBox, "", 14, 155, 246, 80, plat::kCtlGroup},
      {C::kIdCableLabel, ControlKind::Static, "Cable No:", 7, 184, 60, 8, 0},
      {C::kIdCable, ControlKind::Edit, "", 70, 182, 80, 13, 0},
      {C::kIdCorrelationLabel, ControlKind::Static, "Correlation % :", 7, 202, 60, 8, 0},
      {C::kIdCorrelation, ControlKind::Edit, "", 70, 200, 80, 13, 0},
      {plat::IDOK, ControlKind::DefPushButton, "OK", 156, 220, 50, 14, plat::kCtlGroup},
      {plat::IDCANCEL, ControlKind::PushButton, "Cancel", 218, 220, 50, 14, 0},
  };
  return t;
}

struct ControlText {
  int id;
  int text;
};
constexpr ControlText kControlTexts[] = {
    {CExportReportDlg::kIdListLabel, kTextReportTraceList},
    {CExportReportDlg::kIdTypeGroup, kTextReportType},
    {CExportReportDlg::kIdCableLabel, kTextReportCableNo},
    {CExportReportDlg::kIdCorrelationLabel, kTextReportCorrelation},
    {CExportReportDlg::kIdAddFiles, kTextReportAddFiles},
    {CExportReportDlg::kIdClearList, kTextReportClearList},
    {plat::IDOK, kTextOk},
    {plat::IDCANCEL, kTextCancel},
};

// The position of the record opened from exactly path, or -1.
int FindPath(const TraceList& list, const std::string& path) {
  for (int i = 0; i < list.GetCount(); ++i)
    if (list.GetAt(i)->m_strPath == path) return i;
  return -1;
}

// Reads path into rec as the open path reads a trace, the question about a
// wrong checksum included. The row's trace is not the document's: the
// document's trace name, path and the main window's title stay as they
// were.
bool ReadRowTrace(COtdrDoc& doc, const std::string& path, int kind, TraceRecord& rec) {
  struct KeepDocumentName {
    COtdrDoc& doc;
    const std::string name = doc.m_strTraceName;
    const std::string path = doc.GetPathName();
    const std::string title = plat::MainWindowTitle();
    ~KeepDocumentName() {
      doc.m_strTraceName = name;
      doc.SetPathName(path);
      plat::SetMainWindowTitle(title);
    }
  } keep{doc};
  return doc.OpenTraceFileByName(path, kind, rec.m_sorRecord, rec.m_trcRecord) != 0;
}

}  // namespace

CExportReportDlg::CExportReportDlg(COtdrDoc* doc) : plat::Dialog(ExportReportTemplate()), doc_(doc) {
  OnCommand(kIdAddFiles, [this] { OnAddFiles(); });
  OnCommand(kIdClearList, [this] { OnClearList(); });
  OnNotify(kIdList, plat::NM_RCLICK, [this] { OnListRightClick(); });
}

int CExportReportDlg::RowCount() const {
  const int n = const_cast<CExportReportDlg*>(this)->ListGetItemCount(kIdList);
  return n < 0 ? 0 : n;
}

bool CExportReportDlg::OnInitDialog() {
  plat::Dialog::OnInitDialog();
  SetWindowText(g_uiText[kTextExportReport]);
  for (const ControlText& c : kControlTexts) SetDlgItemText(c.id, g_uiText[c.text]);
  for (int i = 0; i < kReportFiles; ++i) {
    m_strNames[i].clear();
    m_strPaths[i].clear();
    m_nChosenRows[i] = -1;
  }
  ListInsertColumn(kIdList, 0, g_uiText[kTextReportTraceList], 260);
  if (const TraceList* list = OpenTraceList()) {
    int row = 0;
    for (const auto& rec : *list) {
      if (row >= kReportFiles) break;
      m_strPaths[row] = rec->m_strPath;
      m_strNames[row] = plat::FileNameOfPath(rec->m_strPath);
      ListInsertItem(kIdList, row, m_strNames[row]);
      ++row;
    }
  }
  for (const char* title : kCsvReportTitles) ComboAddString(kIdType, title);
  ComboSetCurSel(kIdType, 0);
  EnableWindow(plat::IDOK, RowCount() > 0);
  return true;
}

void CExportReportDlg::DoDataExchange(plat::DataExchange* pDX) {
  plat::DDX_Text(pDX, kIdCable, m_strCable);
  plat::DDX_Text(pDX, kIdCorrelation, m_strCorrelation);
  // The reports that match events by the correlation need a number there;
  // "5%" reads as 5.
  if (pDX->m_bSaveAndValidate && !pDX->failed() && CsvReportUsesCorrelation(ComboGetCurSel(kIdType)) &&
      !CorrelationPercent(m_strCorrelation)) {
    pDX->PrepareEditCtrl(kIdCorrelation);
    plat::MessageBox(kCsvCorrelationRefused, plat::MB_OK | plat::MB_ICONEXCLAMATION);
    pDX->Fail();
  }
}

void CExportReportDlg::OnAddFiles() {
  plat::FileDialog dlg(true, "", "", plat::OFN_ALLOWMULTISELECT, kSorFilter);
  if (dlg.DoModal() != plat::IDOK) return;
  bool refusedForLimit = false;
  for (const std::string& path : dlg.GetPathNames()) {
    const std::string name = plat::FileNameOfPath(path);
    const int rows = RowCount();
    bool listed = false;
    for (int i = 0; i < rows; ++i) listed = listed || m_strNames[i] == name;
    if (listed) {
      plat::MessageBox(kDuplicate);
      continue;
    }
    if (rows >= kReportFiles) {
      refusedForLimit = true;
      continue;
    }
    ListInsertItem(kIdList, rows, name);
    m_strNames[rows] = name;
    m_strPaths[rows] = path;
  }
  if (refusedForLimit) plat::MessageBox(kTenFilesMessage, plat::MB_OK | plat::MB_ICONEXCLAMATION);
  EnableWindow(plat::IDOK, RowCount() > 0);
  ReloadTraces();
}

void CExportReportDlg::ReloadTraces() {
  TraceList* list = OpenTraceList();
  if (!list) return;
  // Every row, up to the list's ten: the reports read their traces from
  // the application's list, so a row left out here would be missing from
  // the report.
  const int rows = RowCount();
  for (int row = 0; row < rows; ++row) {
    try {
      const std::string& path = m_strPaths[row];
      // A fresh read replaces a listed one.
      const int at = FindPath(*list, path);
      int slot = -1;
      if (at >= 0) slot = list->RemoveAt(at)->m_nSlot;
      auto rec = TraceRecord::Create(path);
      if (slot < 0) {
        if (g_nTraceSlot > kTraceSlots - 1) g_nTraceSlot = 0;
        slot = g_nTraceSlot++;
      }
      rec->TakeSlot(slot, doc_->m_crTrace);
      rec->m_nTraceOpenOrder = row + 1;
      // Each row into its own record: the document keeps its name and
      // its current trace. A file that does not read has said why (or the
      // person declined its checksum) and gets no record.
      const int kind = TraceKindOfFile(path);
      if (ReadRowTrace(*doc_, path, kind, *rec)) {
        doc_->PrepareTraceDisplay(kind, rec->m_sorRecord, rec->m_trcRecord, *rec);
        list->AddTail(std::move(rec));
      }
    } catch (...) {
      // Whatever went wrong with this row, the next ones are still read.
      plat::MessageBox(kOpenFailed);
    }
  }
  g_nOpenTraceCount = list->GetCount();
}

void CExportReportDlg::OnClearList() {
  if (RowCount() > 0) {
    ListDeleteAllItems(kIdList);
    for (int i = 0; i < kReportFiles; ++i) {
      m_strNames[i].clear();
      m_strPaths[i].clear();
      m_nChosenRows[i] = -1;
    }
    if (TraceList* list = OpenTraceList()) list->RemoveAll();
    g_nOpenTraceCount = 0;
  }
  EnableWindow(plat::IDOK, false);
}

void CExportReportDlg::OnListRightClick() {
  const plat::MenuResource& menu = res::ListContextMenu();
  if (menu.popups.empty()) return;
  plat::PopupMenu popup(menu.popups.front());
  const QPoint at = QCursor::pos();
  if (popup.Track(at.x(), at.y(), plat::TPM_RETURNCMD | plat::TPM_RIGHTBUTTON) == kIdRemove) OnRemove();
}

void CExportReportDlg::OnRemove() {
  const std::vector<int> selected = ListGetSelectedItems(kIdList);
  if (selected.empty()) return;
  // A removed file is out of the report: its trace leaves the list
  // too, where it would still count in the checks and the splice columns.
  if (TraceList* list = OpenTraceList())
    for (int i : selected) {
      if (i < 0 || i >= kReportFiles) continue;
      const int at = FindPath(*list, m_strPaths[i]);
      if (at >= 0) list->RemoveAt(at);
    }
  // Names and paths move up with their rows.
  std::vector<std::string> names, paths;
  const int rows = RowCount();
  for (int i = 0; i < rows; ++i) {
    if (std::find(selected.begin(), selected.end(), i) != selected.end()) continue;
    names.push_back(m_strNames[i]);
    paths.push_back(m_strPaths[i]);
  }
  ListDeleteAllItems(kIdList);
  for (int i = 0; i < kReportFiles; ++i) {
    const bool keep = static_cast<size_t>(i) < names.size();
    m_strNames[i] = keep ? names[static_cast<size_t>(i)] : std::string();
    m_strPaths[i] = keep ? paths[static_cast<size_t>(i)] : std::string();
    if (keep) ListInsertItem(kIdList, i, m_strNames[i]);
  }
  EnableWindow(plat::IDOK, RowCount() > 0);
  ReloadTraces();
}

void CExportReportDlg::OnOK() {
  if (!UpdateData(true)) return;
  m_nReportType = ComboGetCurSel(kIdType);
  const std::vector<int> selected = ListGetSelectedItems(kIdList);
  m_nChosenCount = 0;
  for (int r : selected)
    if (m_nChosenCount < kReportFiles) m_nChosenRows[m_nChosenCount++] = r;
  EndDialog(plat::IDOK);
}
