#pragma once
/// Tasks due at times of the process clock, run by an event loop on its own thread.

#include <functional>
#include <map>
#include <optional>

#include "support/clock.hpp"

namespace qel::discord::gateway {

/// Not thread-safe: the loop's thread schedules and runs.
class TimerQueue {
 public:
  using Task = std::function<void()>;

  explicit TimerQueue(support::Clock& clock) : clock_(clock) {}

  /// Runs the task once `delay` has passed on the clock.
  void schedule(support::Clock::Duration delay, Task task);
  /// Runs every task that is due, in order of due time; a task may schedule new ones.
  /// A task's error goes to `on_error` and the next task runs.
  void run_due(const std::function<void(const std::exception&)>& on_error);
  /// Time until the next task is due (zero when one is), none when there is no task.
  [[nodiscard]] std::optional<support::Clock::Duration> until_next() const;
  [[nodiscard]] bool empty() const noexcept { return tasks_.empty(); }

 private:
  support::Clock& clock_;
  std::multimap<support::Clock::Monotonic, Task> tasks_;
};

}  // namespace qel::discord::gateway
