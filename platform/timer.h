#pragma once
// Timers, sleeps and the millisecond tick count. In the program they run on
// the real clock through Qt's event loop; while a ManualTimers object lives
// they run on a clock that only moves when a test moves it.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QTimer;

namespace plat {

class Timer {
public:
  explicit Timer(std::function<void()> onTimeout);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Fires every ms milliseconds until stopped (or once with singleShot).
  // Starting a running timer starts it again from now. Whether it runs on
  // the real or the manual clock is decided here.
  void Start(int ms, bool singleShot = false);
  void Stop();
  bool IsActive() const;
  int Interval() const { return interval_; }

private:
  friend class ManualTimers;
  std::function<void()> onTimeout_;
  std::unique_ptr<QTimer> qtimer_;
  int interval_ = 0;
  bool singleShot_ = false;
  bool manual_ = false;  // registered with the manual clock
  int64_t due_ = 0;      // manual clock time of the next firing
  uint64_t order_ = 0;   // start order, breaks ties between equal due times
};

// Numbered timers of one window, the way the system code sets them: a timer
// id, a period, and one handler that is told which timer fired. A timer
// repeats until it is killed; setting an id again restarts it.
class WindowTimers {
public:
  explicit WindowTimers(std::function<void(unsigned id)> onTimer);
  ~WindowTimers();
  unsigned SetTimer(unsigned id, int ms);
  // False when no timer of that id runs.
  bool KillTimer(unsigned id);
  bool IsSet(unsigned id) const;

private:
  std::function<void(unsigned)> onTimer_;
  std::map<unsigned, std::unique_ptr<Timer>> timers_;
};

// The test clock. Only one may live at a time. Timers started while it
// lives run on it; Sleep and GetTickCount use it.
class ManualTimers {
public:
  ManualTimers();
  ~ManualTimers();
  ManualTimers(const ManualTimers&) = delete;
  ManualTimers& operator=(const ManualTimers&) = delete;

  // Moves the clock on by ms, firing every timer that falls due on the way,
  // in time order, each at its own moment.
  void Advance(int ms);
  int64_t Now() const { return now_; }
  int ActiveTimers() const;

private:
  friend class Timer;
  friend void Sleep(int ms);
  friend uint32_t GetTickCount();
  void Add(Timer* t);
  void Remove(Timer* t);
  int64_t now_ = 0;
  uint64_t nextOrder_ = 0;
  std::map<Timer*, bool> timers_;
};

// Blocks the calling thread (no events are handled meanwhile). On the
// manual clock it moves the clock on without firing timers: they fire at
// the next Advance, as they would after a real sleep.
void Sleep(int ms);

// Milliseconds since some fixed moment, wrapping at 2^32.
uint32_t GetTickCount();

}  // namespace plat
