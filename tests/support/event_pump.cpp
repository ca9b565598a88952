/*
 * Waits for a condition by pumping the Qt event loop in short slices and fails the test on
 * timeout. The worker variant waits for the procedure to end, then joins the thread.
 */
#include "support/event_pump.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <thread>

namespace testsupport {

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) {
      ADD_FAILURE() << "gave up waiting after " << timeoutMs << " ms";
      return false;
    }
    // Each round runs up to 5 ms of events, then sleeps 200 µs.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  // A final pass delivers events posted just before the condition came true.
  QCoreApplication::processEvents();
  return true;
}

bool PumpUntilFinished(plat::WorkerThread& worker, int timeoutMs) {
  if (!worker.IsCreated()) return true;
  const bool ok = PumpUntil([&] { return !worker.IsRunning(); }, timeoutMs);
  if (ok) worker.Join();
  return ok;
}

}  // namespace testsupport
