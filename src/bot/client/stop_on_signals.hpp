#pragma once
/// SIGINT and SIGTERM as a stop request: the loop ends at its next wait and the program goes
/// its shutdown path (exit notice included) instead of dying in the middle of a transaction.

#include <functional>
#include <thread>

namespace qel::client {

/// While alive, the first SIGINT or SIGTERM calls `stop` on a thread of its own (outside the
/// signal handler, where almost nothing may be called); a second one ends the program at
/// once, for a loop that is stuck where no wait comes (a console prompt). Only one may live
/// at a time. The previous handlers come back when it ends.
class StopOnSignals {
 public:
  explicit StopOnSignals(std::function<void()> stop);
  ~StopOnSignals();
  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;

  /// A signal has asked for the stop.
  [[nodiscard]] bool signalled() const noexcept;

 private:
  void watch();

  std::function<void()> stop_;
  std::thread watcher_;
};

}  // namespace qel::client
