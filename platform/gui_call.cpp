#include "platform/gui_call.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <condition_variable>
#include <mutex>

#include "platform/msgbox.h"

namespace plat {

struct GuiCallGate::State {
  std::mutex m;
  std::condition_variable cv;
  bool closed = false;
};

namespace {
struct Pending {
  bool running = false;
  bool done = false;
  bool ran = false;
};
}  // namespace

bool IsGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app == nullptr || QThread::currentThread() == app->thread();
}

GuiCallGate::GuiCallGate() : state_(std::make_shared<State>()) {}

GuiCallGate::~GuiCallGate() { Close(); }

bool GuiCallGate::Call(const std::function<void()>& fn) {
  if (IsGuiThread()) {
    if (IsClosed()) return false;
    fn();
    return true;
  }
  std::shared_ptr<State> state = state_;
  auto pending = std::make_shared<Pending>();
  {
    std::lock_guard<std::mutex> lock(state->m);
    if (state->closed) return false;
  }
  // The caller waits below until the function has run or the gate closed,
  // so the function's captures outlive its run; after a close it is
  // dropped unrun.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [state, pending, &fn] {
        {
          std::lock_guard<std::mutex> lock(state->m);
          if (state->closed || pending->done) {
            pending->done = true;
            state->cv.notify_all();
            return;
          }
          pending->running = true;
        }
        fn();
        std::lock_guard<std::mutex> lock(state->m);
        pending->ran = true;
        pending->done = true;
        state->cv.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock<std::mutex> lock(state->m);
  // A function that has started is waited for even when the gate closes
  // meanwhile (in a nested loop of its own): it uses the caller's frame.
  state->cv.wait(lock, [&] { return pending->done || (state->closed && !pending->running); });
  // One that has not started never will.
  pending->done = true;
  return pending->ran;
}

int GuiCallGate::MessageBox(std::string_view text, unsigned type, std::string_view caption) {
  int answer = 0;
  const std::string t(text), c(caption);
  Call([&] { answer = plat::MessageBox(t, type, c); });
  return answer;
}

void GuiCallGate::Close() {
  std::lock_guard<std::mutex> lock(state_->m);
  state_->closed = true;
  state_->cv.notify_all();
}

bool GuiCallGate::IsClosed() const {
  std::lock_guard<std::mutex> lock(state_->m);
  return state_->closed;
}

void GuiCallGate::Reopen() {
  std::lock_guard<std::mutex> lock(state_->m);
  state_->closed = false;
}

}  // namespace plat
