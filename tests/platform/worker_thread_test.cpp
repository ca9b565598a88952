/*
 * Exercises a worker thread object whose procedure returns an unsigned exit code. Create stores a
 * procedure without running it, Resume starts it once, Start does both, and Join waits and lets
 * the object take a new procedure. A stop flag is visible only from inside the worker, and the
 * destructor raises it and then joins. A test hook makes the next start fail, and a local-time
 * hook lets a test fix the clock until it is cleared with null.
 */
#include "platform/worker_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/local_time.h"

namespace {

TEST(WorkerThread, CreatedSuspendedStartedExplicitlyAndJoined) {
  std::atomic<int> runs{0};
  std::atomic<bool> release{false};
  plat::WorkerThread worker;
  ASSERT_TRUE(worker.Create([&] {
    ++runs;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 3u;
  }));
  EXPECT_FALSE(worker.Create([] { return 0u; }));  // holds one already
  // The pause gives a thread started too early time to bump the counter, so the zero below shows
  // that the procedure really waits for Resume.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(runs, 0);
  EXPECT_FALSE(worker.IsRunning());
  EXPECT_FALSE(worker.IsFinished());
  ASSERT_TRUE(worker.Resume());
  EXPECT_FALSE(worker.Resume());
  while (runs == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(worker.IsRunning());
  release = true;
  worker.Join();
  EXPECT_EQ(worker.ExitCode(), 3u);
  EXPECT_EQ(runs, 1);
  // The object takes a new procedure after the join.
  EXPECT_TRUE(worker.Start([] { return 4u; }));
  worker.Join();
  EXPECT_EQ(worker.ExitCode(), 4u);
}

TEST(WorkerThread, StopRequestIsSeenOnTheWorkerOnly) {
  EXPECT_FALSE(plat::WorkerThread::StopRequested());
  EXPECT_EQ(plat::WorkerThread::CurrentStopFd(), -1);
  std::atomic<bool> sawStop{false};
  {
    plat::WorkerThread worker;
    ASSERT_TRUE(worker.Start([&] {
      while (!plat::WorkerThread::StopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      sawStop = true;
      return 0u;
    }));
    // The destructor requests the stop and joins.
  }
  EXPECT_TRUE(sawStop);
}

TEST(WorkerThread, RefusedStartLeavesNothingRunning) {
  plat::WorkerThread::FailNextStartForTest();
  plat::WorkerThread worker;
  ASSERT_TRUE(worker.Create([] { return 0u; }));
  EXPECT_FALSE(worker.Resume());
  EXPECT_FALSE(worker.IsRunning());
  worker.Join();
  EXPECT_TRUE(worker.Start([] { return 1u; }));
}

TEST(LocalTime, HookFixesTheClockAndEmptyRestoresIt) {
  plat::SetLocalTimeHook([] { return plat::LocalTime{2012, 3, 7, 14, 5, 9}; });
  const plat::LocalTime t = plat::GetLocalTime();
  EXPECT_EQ(t.year, 2012);
  EXPECT_EQ(t.month, 3);
  EXPECT_EQ(t.second, 9);
  plat::SetLocalTimeHook(nullptr);
  const plat::LocalTime now = plat::GetLocalTime();
  EXPECT_GE(now.year, 2024);
  EXPECT_GE(now.month, 1);
  EXPECT_LE(now.month, 12);
}

}  // namespace
