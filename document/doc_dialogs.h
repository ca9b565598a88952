#pragma once
// How the document's Edit Trace Information and Print Option reach their
// dialogs. The document only knows these seams: the shell installs the two
// trace-information dialogs at start-up, the print flow installs the Print
// Option dialog. Each returns IDOK or IDCANCEL and leaves its argument as
// the person left the dialog. Texts are UTF-8.

#include <functional>
#include <string>

struct PrintOptions;

struct SorTraceInfo {
  int fiberTypeIndex = -1;  // 0..3 in the dialog's list; -1 or 4: none
  std::string cableId;
  std::string fiberId;
  std::string operatorName;
  std::string origLocation;
  std::string termLocation;
  std::string device;
};

struct TrcTraceInfo {
  std::string cableId;
  std::string fiberId;
  std::string fiberType;
  std::string origLocation;
  std::string termLocation;
  std::string operatorName;
};

// Empty while nothing is installed: the command then shows nothing.
inline std::function<int(SorTraceInfo&)> g_editSorTraceInfo;
inline std::function<int(TrcTraceInfo&)> g_editTrcTraceInfo;
// While empty, Print Option stays greyed.
inline std::function<int(PrintOptions&)> g_runPrintOptionDlg;
