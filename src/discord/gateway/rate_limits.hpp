#pragma once
/// Discord's REST rate limits: per-route budgets learnt from reply headers, and global pauses.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "support/clock.hpp"

namespace qel::discord::gateway {

/// The route a request counts against, also what error texts show: the method and the path
/// with the ids of channels, guilds and webhooks kept (Discord budgets per such id), every
/// other id as ":id" and every token as ":token"
/// ("POST /interactions/:id/:token/callback", "DELETE /channels/42/messages/:id").
[[nodiscard]] std::string route_key(std::string_view method, std::string_view path);

/// Not thread-safe: one REST client, one thread.
class RateLimits {
 public:
  using Duration = support::Clock::Duration;

  explicit RateLimits(support::Clock& clock) : clock_(clock) {}

  /// How long a request on the route must wait before it goes (zero when it may go now).
  [[nodiscard]] Duration wait_before(const std::string& route) const;
  /// Learns the route's budget from a reply: requests left and seconds until it refills.
  void update(const std::string& route, std::optional<int> remaining,
              std::optional<double> reset_after);
  /// Holds every route for the duration (a global limit).
  void pause_all(Duration duration);

 private:
  support::Clock& clock_;
  std::map<std::string, support::Clock::Monotonic, std::less<>> blocked_until_;
  support::Clock::Monotonic global_until_{};
};

}  // namespace qel::discord::gateway
