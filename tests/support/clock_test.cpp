/*
 * Checks the time source and the stoppable sleep built on it. A manual clock moves its own time
 * instead of waiting, so long sleeps cost nothing; a stop signal sleeps through a given clock or
 * the current one and reports whether the sleep ran to its end. Tests that use the system clock
 * measure real time against a loose limit.
 */
#include "support/clock.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace {

using namespace std::chrono_literals;
using support::Clock;
using support::ManualClock;

TEST(ManualClock, LongSleepReturnsAtOnceAdvancesTimeAndIsRecorded) {
  ManualClock clock;
  const auto wall_before = clock.now();
  const auto mono_before = clock.monotonic();
  clock.sleep_for(300s);
  clock.sleep_for(std::chrono::duration<double>(0.25));
  clock.sleep_for(-5s);  // a pass that overran its interval: no wait
  // The negative sleep is still recorded, as 0s, so both clocks move by 300 s + 0.25 s + 0 s =
  // 300250 ms.
  EXPECT_EQ(clock.sleeps(), (std::vector<Clock::Duration>{300s, 250ms, 0s}));
  EXPECT_EQ(clock.now() - wall_before, 300250ms);
  EXPECT_EQ(clock.monotonic() - mono_before, 300250ms);
}

TEST(ManualClock, UnixTimeFollowsTheWallTime) {
  ManualClock clock;
  EXPECT_DOUBLE_EQ(clock.unix_time(), 1704067200.0);
  clock.advance(1500ms);
  EXPECT_DOUBLE_EQ(clock.unix_time(), 1704067201.5);
  EXPECT_TRUE(clock.sleeps().empty());  // advancing is not sleeping
}

// The cap of 100 years of 365 days is about 3.15e18 ns, which still fits a signed 64-bit count;
// 1e300 seconds would not.
TEST(Clock, DurationsOfAnyUnitBecomeBoundedNanoseconds) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    std::chrono::duration<double> given;
    Clock::Duration expected;
  } cases[] = {
      {std::chrono::duration<double>(0.25), 250ms},
      {std::chrono::duration<double>(60.0), 60s},
      {std::chrono::duration<double>(0.0), 0s},
      {std::chrono::duration<double>(-0.1), 0s},  // negative: no wait
      {std::chrono::duration<double>(nan), 0s},   // not a number: no wait
      {std::chrono::duration<double>(1e300), std::chrono::hours(24 * 365 * 100)},  // capped
  };
  for (const auto& [given, expected] : cases) {
    EXPECT_EQ(Clock::to_duration(given), expected) << given.count();
  }
}

TEST(CurrentClock, ScopedOverrideIsUsedAndThenRestored) {
  Clock& original = support::current_clock();
  ManualClock manual;
  {
    const support::ScopedClock scope(manual);
    EXPECT_EQ(&support::current_clock(), &manual);
    support::StopSignal signal;
    EXPECT_TRUE(signal.sleep_for(300s));  // through the current clock: instant
  }
  EXPECT_EQ(&support::current_clock(), &original);
  EXPECT_EQ(manual.sleeps(), (std::vector<Clock::Duration>{300s}));
}

TEST(StopSignal, StopFromAnotherThreadWakesARealSleep) {
  support::SystemClock clock;
  support::StopSignal signal;
  // The outcome is the same if the stop comes before the main thread has begun to sleep, so the 50
  // ms need no exact timing.
  std::thread stopper([&] {
    std::this_thread::sleep_for(50ms);
    signal.request_stop();
  });
  const auto start = std::chrono::steady_clock::now();
  const bool slept_fully = signal.sleep_for(30s, clock);
  const auto waited = std::chrono::steady_clock::now() - start;
  // The thread holds a reference to the signal and must be joined before either goes out of scope.
  stopper.join();
  EXPECT_FALSE(slept_fully);
  EXPECT_TRUE(signal.stop_requested());
  EXPECT_LT(waited, 20s);  // woken long before the 30 s were up
}

TEST(StopSignal, StopRequestedBeforeTheSleepReturnsAtOnce) {
  support::StopSignal signal;
  signal.request_stop();
  support::SystemClock system;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(signal.sleep_for(30s, system));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);

  ManualClock manual;
  EXPECT_FALSE(signal.sleep_for(300s, manual));
  EXPECT_TRUE(manual.sleeps().empty());  // no time passed
}

TEST(StopSignal, StopRequestedDuringAFakeSleepEndsIt) {
  ManualClock clock;
  support::StopSignal signal;
  // The hook runs while the signal is sleeping; requesting a stop there must not deadlock.
  clock.on_sleep([&](Clock::Duration) { signal.request_stop(); });
  EXPECT_FALSE(signal.sleep_for(60s, clock));
  // The manual clock records the full 60 s although the sleep reports false; a stop requested
  // beforehand leaves no record at all.
  EXPECT_EQ(clock.sleeps(), (std::vector<Clock::Duration>{60s}));
}

}  // namespace
