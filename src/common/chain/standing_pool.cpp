/*
 * Queues jobs under one mutex for detached worker threads, started on demand and counted so that
 * destruction can wait for them.
 */
#include "common/chain/standing_pool.hpp"

#include <system_error>
#include <thread>

namespace qel {

StandingPool::~StandingPool() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  wake_.notify_all();
  // Detached threads cannot be joined, so this count keeps the members alive until the last one
  // leaves work().
  gone_.wait(lock, [this] { return running_ == 0; });
}

std::size_t StandingPool::threads() const {
  const std::lock_guard guard(mutex_);
  return threads_;
}

std::size_t StandingPool::available() const {
  const std::lock_guard guard(mutex_);
  return threads_ - busy_;
}

bool StandingPool::enqueue(std::function<void()> job) {
  const std::lock_guard guard(mutex_);
  jobs_.push_back(std::move(job));
  // With 2 threads, 1 busy and 2 jobs queued, 1 < 2 starts a third.
  if (threads_ - busy_ < jobs_.size() && threads_ < max_threads_) {
    try {
      std::thread(&StandingPool::work, this).detach();
      ++threads_;
      ++running_;
    } catch (const std::system_error&) {
      if (threads_ == 0) {
        // Still under the lock, so the last entry is this job, which run() then executes itself.
        jobs_.pop_back();
        return false;
      }
    }
  }
  wake_.notify_one();
  return true;
}

void StandingPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (stopping_) break;
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    ++busy_;
    lock.unlock();
    job();  // a packaged task keeps its exception for the future
    lock.lock();
    --busy_;
  }
  --running_;
  // Notifying before the lock is released keeps the destructor from destroying gone_ during the
  // call.
  gone_.notify_all();
}

}  // namespace qel
