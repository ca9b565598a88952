#pragma once
// The window harness of the shell tests: one offscreen QApplication for the
// run, and per test a temporary current and settings folder, the English UI
// texts, the manual clock, scripted message boxes, an application object
// that records what it is asked to open, and the program's main frame.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/timer.h"
#include "support/scripted_boxes.h"
#include "support/sor_builder.h"

class CMainFrame;
class COtdrDoc;
namespace plat {
class ChildFrame;
class DocTemplate;
}  // namespace plat

namespace shelltest {

class RecordingApp : public plat::App {
public:
  plat::Document* OpenDocumentFile(const std::string& path) override {
    opened.push_back(path);
    return nullptr;
  }
  std::vector<std::string> opened;
};

// The five windows of one document, made through their templates.
struct FiveFrames {
  plat::ChildFrame* trace = nullptr;
  plat::ChildFrame* table = nullptr;
  plat::ChildFrame* para = nullptr;
  plat::ChildFrame* gxd = nullptr;
  plat::ChildFrame* gxl = nullptr;
};

class ShellWindowTest : public ::testing::Test {
protected:
  ShellWindowTest();
  ~ShellWindowTest() override;

  // Makes the main frame (the splash may show from its creation) and
  // shows it at 1030 x 700.
  CMainFrame* MakeMainFrame();
  // Makes the five windows of doc and runs their initial updates in the
  // Window-menu order, the trace window last.
  FiveFrames OpenFiveFrames(COtdrDoc* doc);
  // Lets deleteLater() run.
  static void FlushDeletes();

  sorfix::TempDir dir;  // the current folder and the settings folder
  plat::ManualTimers clock;
  ScriptedMessageBoxes boxes;
  RecordingApp* app = nullptr;
  CMainFrame* main = nullptr;
  std::unique_ptr<COtdrDoc> doc;

private:
  std::string oldCwd_;
  std::optional<std::string> oldConfig_;
  std::vector<plat::DocTemplate*> templates_;
};

}  // namespace shelltest
