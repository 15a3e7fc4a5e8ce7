#pragma once
/// Spacing of one chain's requests so that bursts do not hammer its node.

#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "support/clock.hpp"

namespace qel {

/// The pacing state of one chain: when its last paced request finished.
///
/// Before each request the caller sleeps for the time elapsed since that moment, capped at
/// `kCap` (the first request sleeps the whole cap). Only a request that ends normally moves
/// the moment forward. The state is read and written under a lock that is never held while
/// sleeping or requesting, so several threads may pace on the same chain at once.
class Pacer {
 public:
  static constexpr support::Clock::Duration kCap = std::chrono::milliseconds(250);

  /// Sleeps as pacing demands (through the current clock), runs the request and, when it
  /// returns, records the finish time. Errors of the request pass through unchanged.
  template <class Request>
  decltype(auto) run(Request&& request) {
    support::Clock& clock = support::current_clock();
    clock.sleep_for(delay(clock));
    if constexpr (std::is_void_v<std::invoke_result_t<Request>>) {
      std::forward<Request>(request)();
      finished(clock);
    } else {
      decltype(auto) result = std::forward<Request>(request)();
      finished(clock);
      return result;
    }
  }

  /// How long a request starting now would sleep.
  [[nodiscard]] support::Clock::Duration delay(const support::Clock& clock) const;
  /// Records now as the finish time of a paced request.
  void finished(const support::Clock& clock);
  /// Forgets the last use, as at start.
  void reset();

 private:
  mutable std::mutex mutex_;
  std::optional<support::Clock::Monotonic> last_use_;
};

}  // namespace qel
