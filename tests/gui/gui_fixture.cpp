/*
 * Builds the shared GUI test fixture: static menu, accelerator and prompt tables, plus a test base
 * class. The constructor points LUMAVANE_CONFIG_DIR at a new temporary directory, creates the
 * application and the main frame, loads the frame menu, and registers one document template that
 * makes TestChild frames and TestView views. The destructor undoes this in reverse: it deletes the
 * application, runs pending deferred deletes, restores the variable and removes the directory.
 */
#include "gui/gui_fixture.h"

#include "support/qt_application.h"

#include <QCoreApplication>
#include <QEvent>

#include <cstdlib>
#include <filesystem>

namespace guitest {

namespace {

using plat::MenuItem;
using plat::MenuResource;

}  // namespace

const MenuResource& FrameMenu() {
  // The tables are function-local statics returned by reference, so the frames and templates that
  // keep pointers to them stay valid for the whole process.
  static const MenuResource menu{
      128,
      {MenuItem{"&File", 0, {{"&Open...\tCtrl+O", kCmdOpen, {}}, {nullptr, 0, {}}, {"Recent File", 57616, {}}}}}};
  return menu;
}

const MenuResource& ChildMenu() {
  static const MenuResource menu{
      249,
      {MenuItem{"&File", 0, {{"&Open...\tCtrl+O", kCmdOpen, {}}, {"Recent Files", 57616, {}}}},
       MenuItem{"&Edit",
                0,
                {{"One", kCmdOne, {}},
                 {"Two", kCmdTwo, {}},
                 {"&Sub", 0, {{"Check", kCmdCheck, {}}, {"Nobody", kCmdNobody, {}}}}}}}};
  return menu;
}

const std::vector<plat::Accelerator>& Accelerators() {
  static const std::vector<plat::Accelerator> table{{Qt::Key_A, 0, kCmdAccel},
                                                    {Qt::Key_O, plat::kAccelCtrl, kCmdOpen}};
  return table;
}

const std::vector<plat::CommandPrompt>& Prompts() {
  // A prompt holds the status tip, then a newline and the tooltip; kCmdOne's prompt has no tooltip
  // part.
  static const std::vector<plat::CommandPrompt> table{{kCmdOpen, "Open a trace file\nOpen"},
                                                      {kCmdOne, "The first command"}};
  return table;
}

GuiTest::GuiTest() {
  char tmpl_[] = "/tmp/luma_gui_XXXXXX";
  // mkdtemp replaces the trailing XXXXXX in place with a unique suffix and creates the directory.
  if (::mkdtemp(tmpl_)) configDir = tmpl_;
  // The earlier value is saved so the destructor can put it back.
  if (const char* old = std::getenv("LUMAVANE_CONFIG_DIR")) oldConfig = old;
  ::setenv("LUMAVANE_CONFIG_DIR", configDir.c_str(), 1);
  app = new TestApp();
  main = new TestMain();
  app->SetMainFrame(main);
  main->LoadFrame({&FrameMenu(), &Accelerators(), &Prompts()});
  main->CreateStatusBar();
  main->resize(1030, 700);
  main->show();
  tmpl = app->AddDocTemplate(std::make_unique<plat::DocTemplate>(
      &ChildMenu(), [] { return new TestChild(); }, [] { return new TestView(); }));
}

GuiTest::~GuiTest() {
  delete app;
  FlushDeletes();
  // Restores the saved value, or removes the variable if there was none before.
  oldConfig ? ::setenv("LUMAVANE_CONFIG_DIR", oldConfig->c_str(), 1) : ::unsetenv("LUMAVANE_CONFIG_DIR");
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(configDir, ec);
}

TestChild* GuiTest::OpenChild(plat::Document* d) {
  auto* frame = static_cast<TestChild*>(tmpl->CreateNewFrame(d));
  // The initial update runs only when creation succeeded, so a failed creation returns null
  // without touching the template further.
  if (frame) tmpl->InitialUpdateFrame(frame, d, true);
  return frame;
}

// Runs every pending deleteLater deletion now instead of waiting for the event loop.
void GuiTest::FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace guitest
