#pragma once
// The GUI test harness of the windowing layer: one offscreen QApplication
// for the whole run, and per test a redirected settings folder, an App and
// a shown main frame with a small menu set of its own (menu 128 without
// children, menu 249 with them).

#include <gtest/gtest.h>

#include <QApplication>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/doc_template.h"
#include "platform/document.h"
#include "platform/frames.h"
#include "platform/widget_view.h"

namespace guitest {

// Command ids of the test menus.
enum : int {
  kCmdOpen = 57601,
  kCmdOne = 40001,
  kCmdTwo = 40002,
  kCmdCheck = 40003,
  kCmdNobody = 40004,
  kCmdAccel = 40005,
};

const plat::MenuResource& FrameMenu();  // 128
const plat::MenuResource& ChildMenu();  // 249
const std::vector<plat::Accelerator>& Accelerators();
const std::vector<plat::CommandPrompt>& Prompts();


class TestView : public plat::WidgetView {
public:
  void OnInitialUpdate() override { ++initialUpdates; }
  // Exposes the handler tables to tests.
  using plat::CmdTarget::OnCommand;
  using plat::CmdTarget::OnUpdate;
  using plat::View::OnUpdate;
  int initialUpdates = 0;
  int draws = 0;

protected:
  void OnDraw(QPainter&) override { ++draws; }
};

class TestDocument : public plat::Document {
public:
  using plat::CmdTarget::OnCommand;
  using plat::CmdTarget::OnUpdate;
  void OnCloseDocument() override { ++closes; }
  int closes = 0;
};

class TestChild : public plat::ChildFrame {
public:
  using plat::CmdTarget::OnCommand;
  using plat::CmdTarget::OnUpdate;
  void OnSize(plat::SizeType type, int, int) override { sizes.push_back(type); }
  void OnDropFiles(const std::vector<std::string>& paths) override { dropped = paths; }
  void OnClose() override {
    ++closeRequests;
    plat::ChildFrame::OnClose();
  }
  std::vector<plat::SizeType> sizes;
  std::vector<std::string> dropped;
  int closeRequests = 0;
};

class TestMain : public plat::MainFrame {
public:
  using plat::CmdTarget::OnCommand;
  using plat::CmdTarget::OnUpdate;
  void OnSize(plat::SizeType type, int cx, int cy) override { sizes.push_back({type, cx, cy}); }
  struct Size {
    plat::SizeType type;
    int cx, cy;
  };
  std::vector<Size> sizes;
};

class TestApp : public plat::App {
public:
  using plat::CmdTarget::OnCommand;
  using plat::CmdTarget::OnUpdate;
  plat::Document* OpenDocumentFile(const std::string& path) override {
    opened.push_back(path);
    return openResult;
  }
  std::vector<std::string> opened;
  plat::Document* openResult = nullptr;
};

class GuiTest : public ::testing::Test {
protected:
  GuiTest();
  ~GuiTest() override;

  // A child frame with a view of doc, through a template, made visible.
  TestChild* OpenChild(plat::Document* doc);
  // Lets deleteLater() run.
  static void FlushDeletes();

  std::string configDir;
  std::optional<std::string> oldConfig;
  TestApp* app = nullptr;
  TestMain* main = nullptr;
  plat::DocTemplate* tmpl = nullptr;
  TestDocument doc;
};

}  // namespace guitest
