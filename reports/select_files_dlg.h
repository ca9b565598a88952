#pragma once
// "Select Files" (template 213): up to 2000 trace files of one folder for
// batch printing. On OK the caller reads m_strFolder (ending in '/') and the
// first m_nFileCount names of m_fileNames, spelled as on disk: batch
// printing opens exactly those files.

#include <functional>
#include <string>
#include <vector>

#include "reports/file_picker.h"

class CSelectFilesDlg : public CTraceFilePicker {
public:
  enum : int {
    IDD = 213,
    IDC_FOLDER_TREE = 1173,
    IDC_FOLDER_FILES = 1174,
    IDC_CHOSEN_FILES = 1175,
    IDC_ADD = 1176,
    IDC_REMOVE = 1177,
    IDC_ADD_ALL = 1178,
    IDC_REMOVE_ALL = 1179,
    IDC_INSERT = 1129,
    IDC_FOLDER_LABEL = 1188,
    IDC_FOLDER_FILES_LABEL = 1189,
    IDC_CHOSEN_FILES_LABEL = 1190,
  };

  CSelectFilesDlg();

  bool OnInitDialog() override;
  void OnOK() override;
};

// Runs the Select Files dialog: true on OK, with folder ending in '/' and
// the chosen names as spelled on disk, in list order; false on Cancel, with
// both left as they were.
bool RunSelectFilesDialog(std::string& folder, std::vector<std::string>& names);

// Test seam: while set, RunSelectFilesDialog asks this instead of showing
// the dialog. Returns the runner it replaces.
using SelectFilesRunner = std::function<bool(std::string& folder, std::vector<std::string>& names)>;
SelectFilesRunner SetSelectFilesRunner(SelectFilesRunner runner);
