#pragma once
// "Batch Process": the workbook, the trace folder and the names of the two
// fibre ends for the workbook splice-loss report.

#include <string>

#include "document/otdr_doc.h"
#include "platform/dialog.h"

class CBatchProcessDlg : public plat::Dialog {
public:
  enum { IDD = 244 };
  enum : int {
    kIdWorkbook = 1294,
    kIdWorkbookBrowse = 1295,
    kIdFolder = 1296,
    kIdFolderBrowse = 1297,
    kIdEndA = 1298,
    kIdEndB = 1299,
    kIdFolderExport = 1300,
    kIdFilesExport = 1302,
    kIdFilesBrowse = 1303,
    kIdFileList = 1304,
  };

  CBatchProcessDlg();

  int m_nFileCount = 0;  // never reset while the dialog lives
  int m_bFolderMode = 0;
  int m_bFilesMode = 0;
  std::string m_strFiles[kReportFiles];
  std::string m_strFiles2[kReportFiles];
  int m_nFileIndex[kReportFiles] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  // The list view is control 1304 of the window.
  std::string m_strWorkbook, m_strEndA, m_strEndB, m_strFolder;

  bool OnInitDialog() override;
  void DoDataExchange(plat::DataExchange* pDX) override;
  void OnOK() override;

  void OnBrowseWorkbook();
  void OnBrowseFolder();
  void OnFolderExport();

private:
  // Members into the controls, without their change notifications taking
  // the half-loaded controls back.
  void LoadControls();
  bool loading_ = false;
};

// The message of the 10-file limit, shared with the Export Report Options
// dialog.
extern const char kTenFilesMessage[];
