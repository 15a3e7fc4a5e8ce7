#pragma once
/// Threads that live as long as the process and run the jobs given to them, so that work
/// done in parallel every pass (node ranking) starts no thread of its own.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

namespace qel {

/// Grows to as many threads as jobs wait at once, up to its cap, so that jobs given together
/// run together; idle threads wait for the next job. Safe to use from any thread.
class StandingPool {
 public:
  explicit StandingPool(std::size_t max_threads) : max_threads_(max_threads) {}
  ~StandingPool();
  StandingPool(const StandingPool&) = delete;
  StandingPool& operator=(const StandingPool&) = delete;

  /// Runs the job on a thread of the pool; on the calling thread when none can be started
  /// and none is there.
  template <class Job>
  auto run(Job job) -> std::future<std::invoke_result_t<Job>> {
    using Result = std::invoke_result_t<Job>;
    auto task = std::make_shared<std::packaged_task<Result()>>(std::move(job));
    auto future = task->get_future();
    if (!enqueue([task] { (*task)(); })) (*task)();
    return future;
  }

  /// Threads started so far.
  [[nodiscard]] std::size_t threads() const;
  /// Threads not running a job now.
  [[nodiscard]] std::size_t available() const;

 private:
  // False when the pool has no thread and could not start one.
  bool enqueue(std::function<void()> job);
  void work();

  const std::size_t max_threads_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::size_t threads_ = 0;
  std::size_t busy_ = 0;  // threads running a job
  bool stopping_ = false;
  std::size_t running_ = 0;  // threads still inside work()
  std::condition_variable gone_;
};

}  // namespace qel
