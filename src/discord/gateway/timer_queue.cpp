/*
 * Tasks sit in a multimap keyed by due time, so the first entry is the next due and equal times
 * keep their scheduling order.
 */
#include "discord/gateway/timer_queue.hpp"

#include <exception>
#include <utility>

namespace qel::discord::gateway {

void TimerQueue::schedule(support::Clock::Duration delay, Task task) {
  tasks_.emplace(clock_.monotonic() + delay, std::move(task));
}

void TimerQueue::run_due(const std::function<void(const std::exception&)>& on_error) {
  const auto now = clock_.monotonic();
  while (!tasks_.empty() && tasks_.begin()->first <= now) {
    // Taking the task out before running it leaves the map free for the task to call schedule.
    Task task = std::move(tasks_.begin()->second);
    tasks_.erase(tasks_.begin());
    try {
      task();
    } catch (const std::exception& error) {
      on_error(error);
    }
  }
}

std::optional<support::Clock::Duration> TimerQueue::until_next() const {
  if (tasks_.empty()) return std::nullopt;
  const auto wait = tasks_.begin()->first - clock_.monotonic();
  return wait > support::Clock::Duration::zero() ? wait : support::Clock::Duration::zero();
}

}  // namespace qel::discord::gateway
