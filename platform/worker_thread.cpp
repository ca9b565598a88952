/*
 * Runs a procedure on a std::thread that is created idle and started by Resume. Owner and worker
 * share a Shared block with a stop flag, a finished flag and an eventfd; the worker reaches it
 * through a thread-local pointer, so the static StopRequested and CurrentStopFd answer for the
 * calling worker only. RequestStop sets the flag and makes the eventfd readable, so waits that
 * poll it wake. Join must come before Create accepts a new procedure.
 */
#include "platform/worker_thread.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <system_error>

namespace plat {

struct WorkerThread::Shared {
  int stopFd = -1;  // eventfd, readable once the stop is requested
  std::atomic<bool> stop{false};
  std::atomic<bool> finished{false};
  // Non-blocking and close-on-exec; when eventfd fails, stopFd stays -1 and only the atomic flag
  // carries the stop.
  Shared() : stopFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~Shared() {
    if (stopFd >= 0) ::close(stopFd);
  }
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;
};

namespace {
thread_local WorkerThread::Shared* tCurrent = nullptr;
std::atomic<bool> gFailNextStart{false};
}  // namespace

WorkerThread::WorkerThread() = default;

WorkerThread::~WorkerThread() {
  RequestStop();
  Join();
}

bool WorkerThread::Create(Proc proc) {
  if (created_ || !proc) return false;
  shared_ = std::make_shared<Shared>();
  proc_ = std::move(proc);
  created_ = true;
  started_ = false;
  exitCode_ = 0;
  return true;
}

bool WorkerThread::Resume() {
  if (!created_ || started_) return false;
  if (gFailNextStart.exchange(false)) return false;
  std::shared_ptr<Shared> shared = shared_;
  try {
    // The lambda holds its own shared_ptr, so the Shared block stays alive for as long as the
    // thread uses it.
    thread_ = std::thread([this, shared, proc = std::move(proc_)] {
      tCurrent = shared.get();
      const unsigned code = proc();
      tCurrent = nullptr;
      exitCode_ = code;
      shared->finished = true;
    });
  } catch (const std::system_error&) {
    return false;
  }
  started_ = true;
  return true;
}

bool WorkerThread::IsRunning() const { return started_ && !shared_->finished.load(); }

bool WorkerThread::IsFinished() const { return started_ && shared_->finished.load(); }

void WorkerThread::RequestStop() {
  if (!shared_) return;
  // exchange lets only the first request write to the eventfd, however often RequestStop is
  // called.
  if (!shared_->stop.exchange(true) && shared_->stopFd >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(shared_->stopFd, &one, sizeof one);
  }
}

void WorkerThread::Join() {
  if (thread_.joinable()) thread_.join();
  created_ = false;
  started_ = false;
  proc_ = nullptr;
}

bool WorkerThread::StopRequested() { return tCurrent != nullptr && tCurrent->stop.load(); }

int WorkerThread::CurrentStopFd() { return tCurrent != nullptr ? tCurrent->stopFd : -1; }

void WorkerThread::FailNextStartForTest() { gFailNextStart = true; }

}  // namespace plat
