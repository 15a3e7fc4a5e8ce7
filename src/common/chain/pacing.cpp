#include "common/chain/pacing.hpp"

#include <algorithm>

namespace qel {

support::Clock::Duration Pacer::delay(const support::Clock& clock) const {
  const auto now = clock.monotonic();
  std::optional<support::Clock::Monotonic> last;
  {
    const std::lock_guard guard(mutex_);
    last = last_use_;
  }
  if (!last) return kCap;
  // The elapsed time itself, not what is left of the cap: a request right after the previous
  // one barely waits, one after a pause waits the whole cap.
  const auto elapsed = std::chrono::duration_cast<support::Clock::Duration>(now - *last);
  return std::clamp(elapsed, support::Clock::Duration::zero(), kCap);
}

void Pacer::finished(const support::Clock& clock) {
  const auto now = clock.monotonic();
  const std::lock_guard guard(mutex_);
  last_use_ = now;
}

void Pacer::reset() {
  const std::lock_guard guard(mutex_);
  last_use_.reset();
}

}  // namespace qel
