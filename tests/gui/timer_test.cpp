/*
 * Tests the plat timer layer against a plat::ManualTimers clock that moves only when Advance or
 * Sleep is called, so every firing lands at a known tick. Timers created while the clock exists
 * fire inside Advance in time order across all of them. Start's second argument makes a timer fire
 * once. WindowTimers routes numbered timers to one callback by id.
 */
#include "platform/timer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(ManualTimers, FireInTimeOrderEachAtItsMoment) {
  plat::ManualTimers clock;
  std::vector<std::string> log;
  plat::Timer fast([&] { log.push_back("fast@" + std::to_string(clock.Now())); });
  plat::Timer once([&] { log.push_back("once@" + std::to_string(clock.Now())); });
  // fast repeats every 300, so over 0 to 1000 it fires at 300, 600 and 900; once fires only at
  // 500.
  fast.Start(300);
  once.Start(500, true);
  clock.Advance(299);
  EXPECT_TRUE(log.empty());
  // From 299, this Advance reaches 1000, and the four firings come out in time order across both
  // timers.
  clock.Advance(701);
  EXPECT_EQ(log, (std::vector<std::string>{"fast@300", "once@500", "fast@600", "fast@900"}));
  EXPECT_FALSE(once.IsActive());
  EXPECT_TRUE(fast.IsActive());
  EXPECT_EQ(clock.Now(), 1000);
  EXPECT_EQ(clock.ActiveTimers(), 1);
}

TEST(ManualTimers, HandlersMayStopRestartOrDeleteTimers) {
  plat::ManualTimers clock;
  int ticks = 0;
  std::unique_ptr<plat::Timer> self;
  self = std::make_unique<plat::Timer>([&] {
    // The handler deletes its own timer on the second tick; without that, 100 ticks at a period of
    // 10 would give 10 calls.
    if (++ticks == 2) self.reset();
  });
  self->Start(10);
  clock.Advance(100);
  EXPECT_EQ(ticks, 2);

  // Restarting from the handler counts the period from that moment.
  std::vector<int64_t> at;
  plat::Timer* restartable = nullptr;
  plat::Timer r([&] {
    at.push_back(clock.Now());
    // The clock is at 100 here, so the first firing is at 120; restarting with 50 gives 170, and
    // the next, 220, is past 200.
    if (at.size() == 1) restartable->Start(50);
  });
  restartable = &r;
  r.Start(20);
  clock.Advance(100);
  EXPECT_EQ(at, (std::vector<int64_t>{120, 170}));
}

TEST(WindowTimers, NumberedTimersRepeatUntilKilled) {
  plat::ManualTimers clock;
  std::vector<unsigned> fired;
  plat::WindowTimers timers([&](unsigned id) { fired.push_back(id); });
  EXPECT_EQ(timers.SetTimer(1, 2000), 1u);
  timers.SetTimer(7, 500);
  clock.Advance(1999);
  // The 500 timer fires at 500, 1000 and 1500 before 1999; timer 1 is not yet due.
  EXPECT_EQ(fired, (std::vector<unsigned>{7, 7, 7}));
  clock.Advance(1);
  EXPECT_EQ(std::count(fired.begin(), fired.end(), 1u), 1);
  EXPECT_TRUE(timers.KillTimer(1));
  EXPECT_FALSE(timers.KillTimer(1));
  EXPECT_FALSE(timers.KillTimer(3));
  // Setting an id again starts it over.
  timers.SetTimer(7, 1000);
  fired.clear();
  clock.Advance(999);
  EXPECT_TRUE(fired.empty());
  clock.Advance(1);
  EXPECT_EQ(fired, std::vector<unsigned>{7});
  EXPECT_TRUE(timers.IsSet(7));
  EXPECT_FALSE(timers.IsSet(1));
}

TEST(ManualTimers, SleepMovesTheClockWithoutFiring) {
  plat::ManualTimers clock;
  int fired = 0;
  plat::Timer t([&] { ++fired; });
  t.Start(500, true);
  const uint32_t before = plat::GetTickCount();
  // Sleep moves the tick count by 1000 but leaves the due one-shot for the next Advance.
  plat::Sleep(1000);
  EXPECT_EQ(plat::GetTickCount() - before, 1000u);
  EXPECT_EQ(fired, 0);
  clock.Advance(0);  // the next turn of the loop
  EXPECT_EQ(fired, 1);
}

}  // namespace
