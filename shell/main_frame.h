#pragma once
// The program's main window: menu, toolbar, status bar and the MDI client
// with the five child windows. It marks itself for the single-instance
// hand-over, shows the splash while it is created, opens what a second
// start hands over, and re-tiles the child windows after every resize.

#include <string>

#include "platform/frames.h"

class CMainFrame : public plat::MainFrame {
public:
  CMainFrame();

  // Loads the frame with menu 128, accelerators 128 and the prompts.
  bool LoadFrame();
  using plat::MainFrame::LoadFrame;

  // Title "Lumavane " (entry 42 and one blank).
  bool PreCreateWindow() override;
  // Toolbar 130, status bar, hand-over mark, centring, splash, then a
  // 1000 ms sleep. -1 when a bar cannot be made.
  int OnCreate() override;
  // Re-tiles the child windows unless minimised, when a document is active.
  void OnSize(plat::SizeType type, int cx, int cy) override;
  // A command line handed over by a second start: opened when not empty.
  bool OnCopyData(const std::string& line);
  // The in-place editors' end-of-edit message: handled, nothing to do.
  int OnEndEditMessage() { return 1; }
};
