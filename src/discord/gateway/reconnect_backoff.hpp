#pragma once
/// The pause before each new gateway connection, so that a gateway that keeps ending our
/// connections (or a peer posing as one) never gets a storm of identifies.

#include <functional>

#include "support/clock.hpp"

namespace qel::discord::gateway {

/// Waits that double from one second up to a minute, each stretched by a random part of
/// itself (up to as much again), so that bots cut off together come back apart. Not
/// thread-safe.
class ReconnectBackoff {
 public:
  using Duration = support::Clock::Duration;
  /// Gives a number in [0, 1).
  using Jitter = std::function<double()>;

  static constexpr Duration kFirst = std::chrono::seconds(1);
  static constexpr Duration kCap = std::chrono::seconds(60);

  ReconnectBackoff();
  explicit ReconnectBackoff(Jitter jitter) : jitter_(std::move(jitter)) {}

  /// The wait before the next connection; each call counts one more in the row.
  [[nodiscard]] Duration next();
  /// A session that worked ends the row: the next wait is the shortest again.
  void reset() noexcept { base_ = kFirst; }

 private:
  Jitter jitter_;
  Duration base_ = kFirst;
};

}  // namespace qel::discord::gateway
