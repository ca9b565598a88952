#pragma once
// The frames of the four information windows. Their titles are fixed texts
// of the UI table, whatever file is open; the person cannot close them (the
// program can); a closed one clears the application's pointer to it.

#include <functional>
#include <string>

#include "platform/frames.h"

class COtdrInfoFrame : public plat::ChildFrame {
public:
  // Where the application keeps its pointer to this frame: OnClose sets it
  // to null before the frame closes. Called by whoever creates the frame.
  template <class T>
  void ClearOnClose(T*& appPointer) {
    clearAppPointer_ = [&appPointer] { appPointer = nullptr; };
  }

  int TitleText() const { return titleText_; }
  int OnCreate() override;
  void OnUpdateFrameTitle(bool addToTitle) override;
  void OnClose() override;

protected:
  explicit COtdrInfoFrame(int titleText) : titleText_(titleText) {}

private:
  int titleText_;
  std::function<void()> clearAppPointer_;
};

// "Event Table" (81). Commands without a handler stay enabled while it is
// active.
class COtdrTableFrame : public COtdrInfoFrame {
public:
  COtdrTableFrame();
};

// "Parameters" (82).
class COtdrParaFrame : public COtdrInfoFrame {
public:
  COtdrParaFrame();
};

// "Marker Information" (83).
class COtdrGxdFrame : public COtdrInfoFrame {
public:
  COtdrGxdFrame();
};

// "Total Fiber Information" (84).
class COtdrGxlFrame : public COtdrInfoFrame {
public:
  COtdrGxlFrame();
};
