#pragma once
// Worker threads the way the system code uses them: created without
// running, started explicitly, ending by themselves with an exit code. The
// owner can ask a worker to stop; every wait of the device services
// (serial ports, USB) that runs on the worker ends within moments of the
// request. The owner joins the worker at the latest when it goes.

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace plat {

class WorkerThread {
public:
  using Proc = std::function<unsigned()>;

  WorkerThread();
  // Requests the stop and joins a started worker.
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Takes the procedure; the worker does not run yet. False when this
  // object already holds one that has not been joined.
  bool Create(Proc proc);
  // Starts the created worker. False when there is none to start or the
  // system refuses a thread.
  bool Resume();
  // Create and Resume in one.
  bool Start(Proc proc) { return Create(std::move(proc)) && Resume(); }

  bool IsCreated() const { return created_; }
  bool IsRunning() const;   // started and not finished
  bool IsFinished() const;  // started and its procedure has returned
  unsigned ExitCode() const { return exitCode_.load(); }

  // Asks the worker to stop. Waits of the device services on it end, and
  // StopRequested() answers true on it.
  void RequestStop();
  // Waits until the worker has ended (no events are handled meanwhile);
  // afterwards the object can take a new procedure.
  void Join();

  // On a worker thread: whether its owner asked it to stop, and an fd that
  // polls readable once it has (-1 on any other thread).
  static bool StopRequested();
  static int CurrentStopFd();

  // Test hook: the next Resume fails as if the system refused a thread.
  static void FailNextStartForTest();

  struct Shared;  // the state the worker and its owner share

private:
  std::shared_ptr<Shared> shared_;
  Proc proc_;
  std::thread thread_;
  bool created_ = false;
  bool started_ = false;
  std::atomic<unsigned> exitCode_{0};
};

}  // namespace plat
