// The program: the application object over the command line, with the real
// message boxes and file choosers.

#include "platform/qt_filedialog.h"
#include "platform/qt_msgbox.h"
#include "shell/otdr_app.h"

int main(int argc, char** argv) {
  COtdrApp app(argc, argv);
  plat::InstallQtMessageBoxes();
  plat::InstallQtFileDialogs();
  return app.Run();
}
