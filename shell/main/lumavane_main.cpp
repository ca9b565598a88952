// The program: the application object over the command line, with the real
// message boxes, file choosers and print dialogs.

#include "platform/qt_filedialog.h"
#include "platform/print_job.h"
#include "platform/qt_msgbox.h"
#include "shell/otdr_app.h"

int main(int argc, char** argv) {
  COtdrApp app(argc, argv);
  plat::InstallQtMessageBoxes();
  plat::InstallQtFileDialogs();
  plat::InstallQtPrintDialogs();
  return app.Run();
}
