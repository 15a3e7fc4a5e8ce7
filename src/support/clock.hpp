#pragma once
/// The one clock and sleeper of the process, so that waits can be faked in tests.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace support {

/// Wall time, monotonic time and sleeping.
class Clock {
 public:
  using WallTime = std::chrono::system_clock::time_point;
  using Monotonic = std::chrono::steady_clock::time_point;
  using Duration = std::chrono::nanoseconds;
  using StopCheck = std::function<bool()>;

  virtual ~Clock() = default;

  [[nodiscard]] virtual WallTime now() const = 0;
  [[nodiscard]] virtual Monotonic monotonic() const = 0;

  /// Seconds since the Unix epoch, with the fraction.
  [[nodiscard]] double unix_time() const;

  /// Sleeps for the duration; a negative one returns at once.
  template <class Rep, class Period>
  void sleep_for(std::chrono::duration<Rep, Period> duration) {
    sleep(to_duration(duration));
  }

  /// Waits on `wake` (whose mutex `lock` holds) until `stopped()` is true or the duration has
  /// passed; returns `stopped()`. The building block of interruptible sleeps.
  virtual bool wait_until_stopped(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
                                  Duration duration, const StopCheck& stopped) = 0;

  /// A duration of any unit as the clock's own, negative ones as zero and huge ones capped.
  template <class Rep, class Period>
  [[nodiscard]] static Duration to_duration(std::chrono::duration<Rep, Period> duration) {
    using Seconds = std::chrono::duration<double>;
    const double seconds = std::chrono::duration_cast<Seconds>(duration).count();
    if (!(seconds > 0)) return Duration::zero();  // also catches NaN
    if (seconds >= kLongestSleep.count()) return kLongestSleep;
    return std::chrono::round<Duration>(Seconds(seconds));
  }

 protected:
  virtual void sleep(Duration duration) = 0;

 private:
  // Far beyond any wait this program makes, and far from overflowing a time point.
  static constexpr std::chrono::duration<long long> kLongestSleep{100LL * 365 * 24 * 3600};
  static_assert(std::chrono::duration_cast<Duration>(kLongestSleep).count() > 0);
};

/// The operating system's clocks; sleeps really wait.
class SystemClock final : public Clock {
 public:
  [[nodiscard]] WallTime now() const override;
  [[nodiscard]] Monotonic monotonic() const override;
  bool wait_until_stopped(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
                          Duration duration, const StopCheck& stopped) override;

 protected:
  void sleep(Duration duration) override;
};

/// A clock for tests: sleeps return at once, move both times forward by the requested amount
/// and are recorded in order. Safe to use from several threads.
class ManualClock final : public Clock {
 public:
  /// Starts at the given wall time (default 2024-01-01T00:00:00Z).
  explicit ManualClock(WallTime start = WallTime(std::chrono::seconds(1704067200)));

  [[nodiscard]] WallTime now() const override;
  [[nodiscard]] Monotonic monotonic() const override;
  bool wait_until_stopped(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
                          Duration duration, const StopCheck& stopped) override;

  /// Moves both times forward, as time passing outside any sleep.
  void advance(Duration duration);
  /// Every sleep asked for so far, in order (negative ones as zero).
  [[nodiscard]] std::vector<Duration> sleeps() const;
  /// Called after each sleep with its duration, outside any lock (to stop a loop, say).
  void on_sleep(std::function<void(Duration)> hook);

 protected:
  void sleep(Duration duration) override;

 private:
  void record_sleep(Duration duration);

  mutable std::mutex mutex_;
  WallTime wall_;
  Monotonic monotonic_{};
  std::vector<Duration> sleeps_;
  std::function<void(Duration)> hook_;
};

/// The process-wide clock: the system clock unless a ScopedClock puts another in place.
[[nodiscard]] Clock& current_clock() noexcept;

/// Puts a clock in place as the current one for its lifetime, then restores the previous.
class ScopedClock {
 public:
  explicit ScopedClock(Clock& clock) noexcept;
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* previous_;
};

/// A stop request shared between threads; sleeps through it end early once a stop is asked.
class StopSignal {
 public:
  void request_stop();
  [[nodiscard]] bool stop_requested() const noexcept {
    return stopped_.load(std::memory_order_acquire);
  }

  /// Sleeps on the given clock (default: the current one); false when a stop was requested
  /// before or during the sleep, true when the whole duration passed.
  template <class Rep, class Period>
  bool sleep_for(std::chrono::duration<Rep, Period> duration, Clock& clock = current_clock()) {
    return sleep(Clock::to_duration(duration), clock);
  }

 private:
  bool sleep(Clock::Duration duration, Clock& clock);

  std::atomic<bool> stopped_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
};

}  // namespace support
