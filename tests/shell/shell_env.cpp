/*
 * Sets up and tears down the window harness of each shell test. The constructor moves the current
 * folder and LUMAVANE_CONFIG_DIR into the temporary folder, loads the UI texts in language 0 and
 * creates the recording application. The destructor undoes these steps in reverse. OpenFiveFrames
 * parents its windows to main, so MakeMainFrame comes first.
 */
#include "shell/shell_env.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "document/otdr_doc.h"
#include "graphview/otdr_display_view.h"
#include "platform/doc_template.h"
#include "resources/menus.h"
#include "shell/child_frame.h"
#include "shell/info_frames.h"
#include "shell/info_views.h"
#include "shell/main_frame.h"
#include "shell/splash.h"
#include "uitext/ui_text.h"
#include "support/qt_application.h"

namespace shelltest {

ShellWindowTest::ShellWindowTest() {
  oldCwd_ = std::filesystem::current_path().string();
  std::filesystem::current_path(dir.path());
  // Keeps any earlier value so the destructor can put it back, or unset the variable when there
  // was none.
  if (const char* old = std::getenv("LUMAVANE_CONFIG_DIR")) oldConfig_ = old;
  ::setenv("LUMAVANE_CONFIG_DIR", dir.path().c_str(), 1);
  InitLanguageStrings();
  SelectLanguage(0);
  app = new RecordingApp();
}

ShellWindowTest::~ShellWindowTest() {
  CSplashWnd::HideSplash();
  CSplashWnd::EnableSplash(false);
  delete app;  // and the main frame with its windows
  // Runs the deleteLater() requests posted while the app was deleted, before the document is
  // released.
  FlushDeletes();
  doc.reset();
  std::filesystem::current_path(oldCwd_);
  oldConfig_ ? ::setenv("LUMAVANE_CONFIG_DIR", oldConfig_->c_str(), 1) : ::unsetenv("LUMAVANE_CONFIG_DIR");
}

CMainFrame* ShellWindowTest::MakeMainFrame() {
  main = new CMainFrame();
  app->SetMainFrame(main);
  EXPECT_TRUE(main->LoadFrame());
  main->resize(1030, 700);
  main->show();
  return main;
}

FiveFrames ShellWindowTest::OpenFiveFrames(COtdrDoc* d) {
  const plat::MenuResource* menu = &res::TraceWindowMenu();
  // The templates are registered once per test and reused on later calls, so index i always names
  // the same frame and view pair.
  if (templates_.empty()) {
    templates_.push_back(app->AddDocTemplate(plat::DocTemplate::Make<CChildFrame, COtdrDisplayView>(menu)));
    templates_.push_back(app->AddDocTemplate(plat::DocTemplate::Make<COtdrTableFrame, COtdrTableView>(menu)));
    templates_.push_back(app->AddDocTemplate(plat::DocTemplate::Make<COtdrParaFrame, COtdrParaView>(menu)));
    templates_.push_back(app->AddDocTemplate(plat::DocTemplate::Make<COtdrGxdFrame, COtdrGxdView>(menu)));
    templates_.push_back(app->AddDocTemplate(plat::DocTemplate::Make<COtdrGxlFrame, COtdrGxlView>(menu)));
  }
  plat::ChildFrame* made[5] = {};
  // A frame that CreateNewFrame does not make stays null, is skipped below and is returned as
  // null.
  for (int i = 0; i < 5; ++i) made[i] = templates_[i]->CreateNewFrame(d, main);
  // The Window menu's order: the information windows, then the trace graph.
  for (int i : {1, 2, 3, 4, 0})
    if (made[i]) templates_[i]->InitialUpdateFrame(made[i], d, true);
  return {made[0], made[1], made[2], made[3], made[4]};
}

void ShellWindowTest::FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace shelltest
