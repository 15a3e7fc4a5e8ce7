#include "common/chain/pacing.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "support/clock.hpp"

namespace {

using namespace std::chrono_literals;
using support::Clock;

Clock::Duration last_sleep(const support::ManualClock& clock) { return clock.sleeps().back(); }

TEST(Pacer, SleepsTheElapsedTimeSinceTheLastRequestCappedAtAQuarterSecond) {
  support::ManualClock clock;
  const support::ScopedClock scope(clock);
  qel::Pacer pacer;
  // pause before the request -> the sleep asked for
  const struct {
    Clock::Duration pause;
    Clock::Duration sleep;
  } rows[] = {
      {0ms, 250ms},    // the first request on a chain sleeps the whole cap
      {100ms, 100ms},  // the elapsed time itself, not what is left of the cap
      {2s, 250ms},     // a long pause is capped
      {250ms, 250ms},  // boundary: exactly the cap
      {0ms, 0ms},      // right after the previous one
  };
  for (const auto& [pause, sleep] : rows) {
    clock.advance(pause);
    EXPECT_EQ(pacer.run([] { return 7; }), 7);
    EXPECT_EQ(last_sleep(clock), sleep) << "after a pause of " << pause.count() << " ns";
  }
}

TEST(Pacer, AFailingRequestLeavesTheLastUseTimeUnchanged) {
  support::ManualClock clock;
  const support::ScopedClock scope(clock);
  qel::Pacer pacer;
  pacer.run([] {});  // sleeps 250 ms, then finishes: the last use
  clock.advance(100ms);
  EXPECT_THROW(pacer.run([]() -> int { throw std::runtime_error("node down"); }),
               std::runtime_error);
  EXPECT_EQ(last_sleep(clock), 100ms);
  // Had the failure counted as a use, this request would follow it at once and sleep 0.
  pacer.run([] {});
  EXPECT_EQ(last_sleep(clock), 200ms);
}

TEST(Pacer, TheSleepHappensBeforeTheRequestAndTheStampAfterIt) {
  support::ManualClock clock;
  const support::ScopedClock scope(clock);
  qel::Pacer pacer;
  pacer.run([&clock] {
    EXPECT_EQ(clock.sleeps().size(), 1u);  // already slept
    clock.advance(1s);                     // a slow request
  });
  pacer.run([] {});
  EXPECT_EQ(last_sleep(clock), 0ms);  // measured from the finish, not the start
}

}  // namespace
