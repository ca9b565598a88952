// The update tool: its settings folder, the real message boxes and file
// choosers, and the application object that runs the dialog.

#include "platform/qt_filedialog.h"
#include "platform/qt_msgbox.h"
#include "platform/frames.h"
#include "platform/registry.h"
#include "updatetool/update_tool_app.h"

int main(int argc, char** argv) {
  plat::SetConfigProgramName("lumapull");
  lumapull::CUpdateToolApp app(argc, argv);
  plat::InstallQtMessageBoxes();
  plat::InstallQtFileDialogs();
  return app.Run();
}
