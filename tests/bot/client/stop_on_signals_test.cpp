// SIGINT and SIGTERM as a stop request of the console client.

#include "bot/client/stop_on_signals.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <future>
#include <thread>

namespace {

using qel::client::StopOnSignals;

TEST(StopOnSignals, TheFirstSignalAsksForTheStopOnAThreadOfItsOwnAndEndsNothing) {
  for (const int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    struct sigaction before {};
    ::sigaction(signal_number, nullptr, &before);
    // Declared outside the inner block so that it outlives the StopOnSignals whose callback refers
    // to it. A second set_value would throw, so one signal may ask for the stop only once.
    std::promise<std::thread::id> asked;
    {
      StopOnSignals stop([&] { asked.set_value(std::this_thread::get_id()); });
      EXPECT_FALSE(stop.signalled());
      std::raise(signal_number);  // the process lives on
      auto asked_on = asked.get_future();
      ASSERT_EQ(asked_on.wait_for(std::chrono::seconds(60)), std::future_status::ready);
      EXPECT_NE(asked_on.get(), std::this_thread::get_id()) << "not inside the handler";
      EXPECT_TRUE(stop.signalled());
    }
    struct sigaction after {};
    ::sigaction(signal_number, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler) << "the previous handler is back";
  }
}

TEST(StopOnSignalsDeathTest, ASecondSignalEndsTheProgramAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The statement runs in a child process. If the second SIGTERM were merely noted like the first,
  // the child would sleep its ten seconds and return, which fails a death test. KilledBySignal
  // also rejects an ordinary exit.
  EXPECT_EXIT(
      {
        StopOnSignals stop([] {});
        std::raise(SIGTERM);
        std::raise(SIGTERM);
        std::this_thread::sleep_for(std::chrono::seconds(10));
      },
      testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
