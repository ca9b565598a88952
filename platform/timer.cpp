/*
 * Timers, sleeps and a millisecond tick that run either on Qt's clock or on a test clock. While a
 * ManualTimers object exists, it is reachable through g_manual. Timer::Start then registers the
 * timer with it instead of making a QTimer, and Sleep and GetTickCount read and move its now_.
 * ManualTimers::Advance fires due timers one at a time in due order and calls each handler with
 * now_ set to that timer's moment. WindowTimers keeps one Timer per numeric id on top of this.
 */
#include "platform/timer.h"

#include <QThread>
#include <QTimer>
#include <cassert>
#include <chrono>
#include <utility>

namespace plat {

namespace {
ManualTimers* g_manual = nullptr;
}  // namespace

Timer::Timer(std::function<void()> onTimeout) : onTimeout_(std::move(onTimeout)) {}

Timer::~Timer() { Stop(); }

void Timer::Start(int ms, bool singleShot) {
  // Stopping first keeps a restarted timer from being registered twice or left running on the
  // other clock. A negative period is clamped to 0.
  Stop();
  interval_ = ms < 0 ? 0 : ms;
  singleShot_ = singleShot;
  if (g_manual != nullptr) {
    manual_ = true;
    g_manual->Add(this);
    return;
  }
  // The QTimer is made only on the first real-clock start and is reused after that.
  if (!qtimer_) {
    qtimer_ = std::make_unique<QTimer>();
    QObject::connect(qtimer_.get(), &QTimer::timeout, [this] {
      if (onTimeout_) onTimeout_();
    });
  }
  qtimer_->setSingleShot(singleShot);
  qtimer_->start(interval_);
}

void Timer::Stop() {
  if (manual_) {
    if (g_manual != nullptr) g_manual->Remove(this);
    manual_ = false;
  }
  if (qtimer_) qtimer_->stop();
}

// On the manual clock, active means registered. A single-shot timer that has fired is no longer
// registered.
bool Timer::IsActive() const { return manual_ || (qtimer_ && qtimer_->isActive()); }

WindowTimers::WindowTimers(std::function<void(unsigned id)> onTimer) : onTimer_(std::move(onTimer)) {}

WindowTimers::~WindowTimers() = default;

unsigned WindowTimers::SetTimer(unsigned id, int ms) {
  // The Timer for an id is made once and kept after KillTimer, so setting the id again just
  // restarts it.
  auto& slot = timers_[id];
  if (!slot) {
    slot = std::make_unique<Timer>([this, id] {
      if (onTimer_) onTimer_(id);
    });
  }
  slot->Start(ms);
  return id;
}

bool WindowTimers::KillTimer(unsigned id) {
  auto it = timers_.find(id);
  if (it == timers_.end() || !it->second->IsActive()) return false;
  it->second->Stop();
  return true;
}

bool WindowTimers::IsSet(unsigned id) const {
  auto it = timers_.find(id);
  return it != timers_.end() && it->second->IsActive();
}

ManualTimers::ManualTimers() {
  assert(g_manual == nullptr);
  g_manual = this;
}

ManualTimers::~ManualTimers() {
  // Clearing manual_ first means a Timer stopped or destroyed after the clock is gone does not
  // call into it.
  for (auto& [t, unused] : timers_) t->manual_ = false;
  timers_.clear();
  g_manual = nullptr;
}

void ManualTimers::Add(Timer* t) {
  // A period of 0 would fire without end within one Advance; the system's
  // timers never fire more often than once a millisecond anyway.
  t->due_ = now_ + (t->interval_ > 0 ? t->interval_ : 1);
  t->order_ = nextOrder_++;
  timers_[t] = true;
}

void ManualTimers::Remove(Timer* t) { timers_.erase(t); }

int ManualTimers::ActiveTimers() const { return static_cast<int>(timers_.size()); }

void ManualTimers::Advance(int ms) {
  const int64_t target = now_ + (ms > 0 ? ms : 0);
  while (true) {
    Timer* next = nullptr;
    for (auto& [t, unused] : timers_) {
      if (t->due_ > target) continue;
      // Picks the earliest due timer no later than target; equal due times go in start order. For
      // example, 10 ms and 15 ms timers over Advance(30) fire at 10, 15, 20 and 30.
      if (next == nullptr || t->due_ < next->due_ || (t->due_ == next->due_ && t->order_ < next->order_)) next = t;
    }
    if (next == nullptr) break;
    // The handler's GetTickCount sees the moment this timer fell due, not target.
    now_ = next->due_;
    // The timer is unregistered or rescheduled before its handler runs, so Stop or Start inside
    // the handler acts on its new state.
    if (next->singleShot_) {
      timers_.erase(next);
      next->manual_ = false;
    } else {
      next->due_ += next->interval_ > 0 ? next->interval_ : 1;
      next->order_ = nextOrder_++;
    }
    // The handler may stop, restart or delete any timer, this one included.
    if (next->onTimeout_) {
      // The handler is copied first, because running it may destroy the Timer that owns it.
      auto fn = next->onTimeout_;
      fn();
    }
  }
  now_ = target;
}

void Sleep(int ms) {
  if (ms <= 0) return;
  if (g_manual != nullptr) {
    g_manual->now_ += ms;
    return;
  }
  QThread::msleep(static_cast<unsigned long>(ms));
}

uint32_t GetTickCount() {
  // Truncating to 32 bits is what makes the count wrap at 2^32.
  if (g_manual != nullptr) return static_cast<uint32_t>(g_manual->now_);
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace plat
