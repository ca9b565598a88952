#pragma once
// The update tool's application object: it runs the main dialog modally and
// ends when the dialog closes.

#include "platform/app.h"
#include "platform/frames.h"  // the App holds its main frame

namespace lumapull {

// The help command. No help file ships, so it does nothing.
inline constexpr int ID_HELP = 0xE146;

class CUpdateToolApp : public plat::App {
public:
  CUpdateToolApp(int& argc, char** argv);
  CUpdateToolApp();  // over the running QApplication (tests)

  // Runs the dialog; always false, so that Run ends the program.
  bool InitInstance() override;
  // The tool keeps no settings.
  int ExitInstance() override { return 0; }

  int m_nLastResult = 0;  // what the dialog ended with (tests)
};

}  // namespace lumapull
