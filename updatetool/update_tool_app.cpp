/*
 * Shows the main dialog modally once from InitInstance and stores its result; both constructors
 * register an empty ID_HELP handler.
 */
#include "updatetool/update_tool_app.h"

#include "platform/frames.h"
#include "updatetool/update_tool_dlg.h"

namespace lumapull {

CUpdateToolApp::CUpdateToolApp(int& argc, char** argv) : plat::App(argc, argv) { OnCommand(ID_HELP, [] {}); }

CUpdateToolApp::CUpdateToolApp() { OnCommand(ID_HELP, [] {}); }

bool CUpdateToolApp::InitInstance() {
  CUpdateToolDlg dlg;
  m_nLastResult = dlg.DoModal();
  return false;
}

}  // namespace lumapull
