#pragma once
// "Batch Edit" (template 212): rewrites chosen header texts of many .sor
// files of one folder in one go. The person picks the files with the
// two-list picker, ticks the fields to change and types their new values;
// after OK every listed file is read, changed in the ticked fields only and
// written back in place. The open document and its views stay as they are.

#include <string>
#include <vector>

#include "reports/file_picker.h"

class COtdrDoc;

class CBatchEditDlg : public CTraceFilePicker {
public:
  enum : int {
    IDD = 212,
    IDC_FOLDER_TREE = 1158,
    IDC_FOLDER_FILES = 1157,
    IDC_CHOSEN_FILES = 1150,
    IDC_ADD = 1159,
    IDC_INSERT = 1182,
    IDC_ADD_ALL = 1161,
    IDC_REMOVE = 1111,
    IDC_REMOVE_ALL = 1160,
    IDC_FOLDER_LABEL = 1183,
    IDC_FOLDER_FILES_LABEL = 1184,
    IDC_CHOSEN_FILES_LABEL = 1185,
    IDC_CLEAR_ALL_TEXT = 1112,
    IDC_CHANGE_CABLE_ID = 1113,
    IDC_CHANGE_FIBER_ID = 1114,
    IDC_CHANGE_FIBER_TYPE = 1115,
    IDC_CHANGE_ORIG_LOCATION = 1116,
    IDC_CHANGE_OPERATOR = 1117,
    IDC_NUMBER_FIBERS = 1118,
    IDC_CHANGE_TERM_LOCATION = 1124,
    IDC_FIBER_ID = 1162,
    IDC_CABLE_ID = 1163,
    IDC_FIBER_TYPE = 1164,
    IDC_ORIG_LOCATION = 1165,
    IDC_TERM_LOCATION = 1166,
    IDC_OPERATOR = 1167,
    IDC_START_NUMBER = 1170,
    IDC_START_NUMBER_LABEL = 1186,
    IDC_CHANGE_GROUP = 1187,
  };

  CBatchEditDlg();

  void DoDataExchange(plat::DataExchange* pDX) override;
  bool OnInitDialog() override;
  void OnOK() override;
  // Add All takes the names from the top one at a time; a name answered
  // Yes moves too, No stops.
  void OnAddAll() override;
  // OK also needs one of the seven boxes ticked.
  void UpdateButtons() override;

  // A tick enables its companion control while it is set.
  void OnCheckBox(int checkId);
  void OnClearAllText();

  // Ticks (0 at start).
  int m_bChangeCableId = 0;
  int m_bChangeFiberId = 0;
  int m_bChangeFiberType = 0;
  int m_bChangeOperator = 0;
  int m_bChangeOrigLocation = 0;
  int m_bChangeTermLocation = 0;
  int m_bNumberFibers = 0;
  // New values (UTF-8).
  std::string m_strCableId;
  std::string m_strFiberId;
  std::string m_strOperator;
  int m_nFiberTypeIndex = -1;  // in the fibre-type list; -1 none
  std::string m_strOrigLocation;
  std::string m_strTermLocation;
  int m_nStartFiberNumber = 0;

  // The list's entries and the GenParams codes they write.
  int m_fiberTypeCodes[4] = {0, 1, 2, 3};
  std::string m_fiberTypeNames[4];

protected:
  // The picker's refreshes leave what the person typed alone.
  void RefreshControls() override {}
};

// What one Batch Edit run rewrites: the dialog's result.
struct BatchEditRequest {
  std::string folder;               // ends in '/'
  std::vector<std::string> names;   // as listed
  bool changeCableId = false;
  bool changeFiberId = false;
  bool changeFiberType = false;
  bool changeOperator = false;
  bool changeOrigLocation = false;
  bool changeTermLocation = false;
  bool numberFibers = false;
  std::string cableId, fiberId, operatorName, origLocation, termLocation;  // UTF-8
  int fiberTypeIndex = -1;
  int startFiberNumber = 0;
};

BatchEditRequest BatchEditRequestOf(const CBatchEditDlg& dlg);

// Rewrites the listed files through the batch records, each exactly under
// the name listed. A file that cannot be read is reported by the reader and
// left alone; a file whose rewrite would lose blocks (the writer writes only
// the blocks it reads) is left alone too, named in one summary message after
// the run; a write that fails (a read-only file among them) says so and the
// run goes on.
void BatchEditFiles(COtdrDoc& doc, const BatchEditRequest& request);

// The Batch Edit command: the dialog, then the rewrite on OK.
void RunBatchEdit(COtdrDoc& doc);
// Installs the command behind the document's Batch Edit seam.
void InstallBatchEdit();
