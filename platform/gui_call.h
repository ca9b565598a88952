#pragma once
// Window calls made from worker threads. On the system the code was written
// for, a worker changes a window by sending it a message: the call runs on
// the window's thread while the worker waits. A GuiCallGate does the same
// for one window: Call runs the function on the GUI thread and blocks the
// caller until it has run; on the GUI thread it runs directly (a blocking
// queued call from the GUI thread to itself would deadlock). Once the
// window is gone the owner closes the gate: later calls do nothing, and a
// worker waiting in one is released, so that joining it cannot deadlock.

#include <functional>
#include <memory>
#include <string_view>

namespace plat {

class GuiCallGate {
public:
  GuiCallGate();
  ~GuiCallGate();  // closes
  GuiCallGate(const GuiCallGate&) = delete;
  GuiCallGate& operator=(const GuiCallGate&) = delete;

  // True when fn ran.
  bool Call(const std::function<void()>& fn);
  // The message-box service through the gate: shown on the GUI thread and
  // blocking only the caller. 0 when the gate is closed.
  int MessageBox(std::string_view text, unsigned type, std::string_view caption);

  // GUI thread: calls after this do nothing and waiting calls return.
  void Close();
  bool IsClosed() const;
  // Opens a closed gate again (a window shown anew).
  void Reopen();

  struct State;

private:
  std::shared_ptr<State> state_;
};

// True on the thread that runs the Qt event loop (or when no application
// exists, so that plain programs and tests act as one thread).
bool IsGuiThread();

}  // namespace plat
