/*
 * Implements the real and the manual clock, the process-wide slot that selects one of them, and a
 * stop signal whose sleeps can be cut short. Callers obtain the clock through the slot, which
 * ScopedClock swaps atomically. A StopSignal leaves the waiting to the clock it is given, so under
 * a manual clock the same code runs without real delay.
 */
#include "support/clock.hpp"

#include <thread>

namespace support {
namespace {

SystemClock& system_clock_instance() noexcept {
  static SystemClock clock;
  return clock;
}

std::atomic<Clock*>& clock_slot() noexcept {
  // Function-local statics are built on first use, so the slot already holds a clock even when
  // static initialisation elsewhere asks for one.
  static std::atomic<Clock*> slot{&system_clock_instance()};
  return slot;
}

}  // namespace

double Clock::unix_time() const {
  return std::chrono::duration<double>(now().time_since_epoch()).count();
}

Clock::WallTime SystemClock::now() const { return std::chrono::system_clock::now(); }

Clock::Monotonic SystemClock::monotonic() const { return std::chrono::steady_clock::now(); }

void SystemClock::sleep(Duration duration) {
  if (duration > Duration::zero()) std::this_thread::sleep_for(duration);
}

bool SystemClock::wait_until_stopped(std::condition_variable& wake,
                                     std::unique_lock<std::mutex>& lock, Duration duration,
                                     const StopCheck& stopped) {
  // Against the steady clock, so a change of the wall clock neither ends nor stretches it.
  return wake.wait_until(lock, std::chrono::steady_clock::now() + duration, stopped);
}

ManualClock::ManualClock(WallTime start) : wall_(start) {}

Clock::WallTime ManualClock::now() const {
  const std::lock_guard guard(mutex_);
  return wall_;
}

Clock::Monotonic ManualClock::monotonic() const {
  const std::lock_guard guard(mutex_);
  return monotonic_;
}

// Neither recorded as a sleep nor reported to the hook.
void ManualClock::advance(Duration duration) {
  const std::lock_guard guard(mutex_);
  wall_ += std::chrono::duration_cast<WallTime::duration>(duration);
  monotonic_ += std::chrono::duration_cast<Monotonic::duration>(duration);
}

std::vector<Clock::Duration> ManualClock::sleeps() const {
  const std::lock_guard guard(mutex_);
  return sleeps_;
}

void ManualClock::on_sleep(std::function<void(Duration)> hook) {
  const std::lock_guard guard(mutex_);
  hook_ = std::move(hook);
}

// The hook is copied under the lock but called after its release, so it may itself call advance,
// sleeps or on_sleep without deadlocking on this non-recursive mutex. The sleep is recorded first,
// so the hook already finds it in sleeps().
void ManualClock::record_sleep(Duration duration) {
  std::function<void(Duration)> hook;
  {
    const std::lock_guard guard(mutex_);
    sleeps_.push_back(duration);
    wall_ += std::chrono::duration_cast<WallTime::duration>(duration);
    monotonic_ += std::chrono::duration_cast<Monotonic::duration>(duration);
    hook = hook_;
  }
  if (hook) hook(duration);
}

void ManualClock::sleep(Duration duration) { record_sleep(duration); }

bool ManualClock::wait_until_stopped(std::condition_variable& /*wake*/,
                                     std::unique_lock<std::mutex>& lock, Duration duration,
                                     const StopCheck& stopped) {
  // A stop that was already requested records no sleep and moves no time.
  if (stopped()) return true;
  // The hook may request a stop on the very signal whose lock is held here.
  lock.unlock();
  record_sleep(duration);
  // The caller expects its lock to be held again on return. The condition is then evaluated
  // afresh, so a stop requested by the hook is reported.
  lock.lock();
  return stopped();
}

// The acquire load pairs with the releasing writes in ScopedClock, so a thread that sees a new
// pointer also sees the clock it points to fully built.
Clock& current_clock() noexcept { return *clock_slot().load(std::memory_order_acquire); }

// The clock must outlive this object. Nested scopes must end in reverse order, as each puts back
// the clock it found.
ScopedClock::ScopedClock(Clock& clock) noexcept
    : previous_(clock_slot().exchange(&clock, std::memory_order_acq_rel)) {}

ScopedClock::~ScopedClock() { clock_slot().store(previous_, std::memory_order_release); }

void StopSignal::request_stop() {
  {
    const std::lock_guard guard(mutex_);
    // Set under the mutex so that it cannot fall between a sleeper's check of the flag and its
    // wait; the notification would then be missed and the sleep would run its full length.
    stopped_.store(true, std::memory_order_release);
  }
  wake_.notify_all();
}

bool StopSignal::sleep(Clock::Duration duration, Clock& clock) {
  std::unique_lock lock(mutex_);
  // The clock returns whether a stop was requested, the opposite of this result. The check reads
  // only an atomic, so it works whether or not the mutex is held.
  return !clock.wait_until_stopped(wake_, lock, duration, [this] { return stop_requested(); });
}

}  // namespace support
