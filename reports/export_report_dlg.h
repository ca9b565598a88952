#pragma once
// "Export Report Options": the traces, the report type, a cable name and a
// correlation value of the CSV reports. Files added to its list are opened
// as traces of the application's list too, since the reports read them
// from there.

#include <string>

#include "document/otdr_doc.h"
#include "platform/dialog.h"
#include "resources/command_ids.h"

class CExportReportDlg : public plat::Dialog {
public:
  enum { IDD = 234 };
  enum : int {
    kIdListLabel = 1235,
    kIdList = 1239,
    kIdTypeGroup = 1240,
    kIdType = 1241,
    kIdCable = 1242,
    kIdCorrelation = 1243,
    kIdCableLabel = 1244,
    kIdCorrelationLabel = 1245,
    kIdAddFiles = 1129,
    kIdClearList = 1130,
  };
  // Menu 236, its one entry.
  static constexpr int kIdRemove = ID_LIST_REMOVE;

  explicit CExportReportDlg(COtdrDoc* doc);

  // The list view is control 1239, the combo box 1241.
  std::string m_strCable, m_strCorrelation;
  int m_nChosenCount = 0;
  int m_nReportType = 0;
  std::string m_strNames[kReportFiles];
  std::string m_strPaths[kReportFiles];
  int m_nChosenRows[kReportFiles] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

  bool OnInitDialog() override;
  void DoDataExchange(plat::DataExchange* pDX) override;
  void OnOK() override;

  void OnAddFiles();
  void OnClearList();
  // Menu 236 at the cursor.
  void OnListRightClick();
  // Deletes the chosen rows, and their traces from the application's list.
  void OnRemove();
  // Opens every row's file as a trace of the application's list, a row
  // already listed replaced by a fresh read. Each is read as the open path
  // reads a trace (with the question about a wrong checksum); one that fails
  // gets no record and the next row goes on.
  void ReloadTraces();

private:
  int RowCount() const;
  COtdrDoc* doc_;
};

// The five report types, in the combo box's order.
extern const char* const kCsvReportTitles[5];
