/*
 * Checks a pool whose threads outlive their jobs: jobs overlap, later rounds reuse the threads,
 * errors travel through futures, and surplus jobs queue.
 */
#include "common/chain/standing_pool.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using qel::StandingPool;

// Jobs that each wait until all of them run: they finish only when run side by side.
class Rendezvous {
 public:
  explicit Rendezvous(int jobs) : jobs_(jobs) {}
  bool meet() {
    std::unique_lock lock(mutex_);
    ++arrived_;
    met_.notify_all();
    // The predicate is tested before sleeping, so the last job to arrive passes straight through.
    // After 60 s without the others the result is false, which fails the test instead of hanging
    // it.
    return met_.wait_for(lock, 60s, [this] { return arrived_ >= jobs_; });
  }

 private:
  const int jobs_;
  int arrived_ = 0;
  std::mutex mutex_;
  std::condition_variable met_;
};

TEST(StandingPool, JobsGivenTogetherRunTogetherOnThreadsThatServeTheNextRoundToo) {
  StandingPool pool(8);
  for (int round = 0; round < 3; ++round) {
    Rendezvous together(3);
    std::vector<std::future<bool>> done;
    // The jobs borrow the meeting point by reference, so all futures must be read before the round
    // ends.
    for (int job = 0; job < 3; ++job) done.push_back(pool.run([&] { return together.meet(); }));
    for (auto& future : done) EXPECT_TRUE(future.get()) << "round " << round;
    // A job's result comes a moment before its thread is free again.
    const auto until = std::chrono::steady_clock::now() + 10s;
    // Without this wait a new round could find a thread still busy and start a fourth, breaking
    // the count of three below.
    while (pool.available() < pool.threads() && std::chrono::steady_clock::now() < until) {
      std::this_thread::yield();
    }
  }
  EXPECT_EQ(pool.threads(), 3u);
}

TEST(StandingPool, AJobsErrorReachesItsFutureAndThePoolGoesOn) {
  StandingPool pool(2);
  auto failed = pool.run([]() -> int { throw std::runtime_error("probe failed"); });
  EXPECT_THROW(failed.get(), std::runtime_error);
  EXPECT_EQ(pool.run([] { return 7; }).get(), 7);
}

TEST(StandingPool, MoreJobsThanThreadsWaitTheirTurn) {
  StandingPool pool(2);
  std::vector<std::future<int>> done;
  for (int job = 0; job < 6; ++job) done.push_back(pool.run([job] { return job * job; }));
  for (int job = 0; job < 6; ++job) EXPECT_EQ(done[job].get(), job * job);
  // Six jobs must not push the pool past its limit of two.
  EXPECT_LE(pool.threads(), 2u);
}

}  // namespace
