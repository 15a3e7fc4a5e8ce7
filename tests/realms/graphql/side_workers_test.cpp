#include "realms/graphql/side_workers.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;

// What the side works of a test share with it; held by each work so a late one touches only it.
struct Seen {
  std::mutex mutex;
  std::condition_variable changed;
  std::set<std::thread::id> threads;
  std::size_t done = 0;
  std::size_t running = 0;
  bool release = false;

  // Waits (bounded) until the condition holds.
  template <class Condition>
  bool wait(Condition condition) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 60s, condition);
  }
};

// Lookups one after another reuse the side threads: a pass no longer starts a thread for each.
TEST(SideWorkers, WorksOneAfterAnotherReuseTheirThreads) {
  const auto seen = std::make_shared<Seen>();
  constexpr std::size_t kWorks = 50;
  for (std::size_t i = 0; i < kWorks; ++i) {
    qel::gql::run_aside([seen] {
      const std::lock_guard lock(seen->mutex);
      seen->threads.insert(std::this_thread::get_id());
      ++seen->done;
      seen->changed.notify_all();
    });
    ASSERT_TRUE(seen->wait([&] { return seen->done == i + 1; }));
  }
  EXPECT_LE(seen->threads.size(), 4U);
  EXPECT_EQ(seen->threads.count(std::this_thread::get_id()), 0U);
}

// Works that wait run side by side: a stalled lookup does not hold back the next one.
TEST(SideWorkers, BusyThreadsGetCompany) {
  const auto seen = std::make_shared<Seen>();
  constexpr std::size_t kAtOnce = 3;
  for (std::size_t i = 0; i < kAtOnce; ++i) {
    qel::gql::run_aside([seen] {
      std::unique_lock lock(seen->mutex);
      ++seen->running;
      seen->changed.notify_all();
      seen->changed.wait(lock, [&] { return seen->release; });
    });
  }
  EXPECT_TRUE(seen->wait([&] { return seen->running == kAtOnce; }));
  {
    const std::lock_guard lock(seen->mutex);
    seen->release = true;
  }
  seen->changed.notify_all();
}

}  // namespace
