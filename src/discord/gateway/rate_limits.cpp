/*
 * Maps requests to route keys and tells how long a route must wait. update() stores per key when a
 * spent budget refills, pause_all() moves one shared deadline, and wait_before() measures the
 * later of the two against the same clock.
 */
#include "discord/gateway/rate_limits.hpp"

#include <algorithm>
#include <chrono>
#include <vector>

namespace qel::discord::gateway {
namespace {

bool is_id(std::string_view segment) {
  return !segment.empty() && segment.find_first_not_of("0123456789") == std::string_view::npos;
}

// The query is cut first and empty pieces are dropped, so "/a//b/?x=1" gives "a" and "b".
std::vector<std::string_view> segments(std::string_view path) {
  std::vector<std::string_view> parts;
  path = path.substr(0, path.find('?'));
  std::size_t start = 0;
  while (start <= path.size()) {
    const auto end = std::min(path.find('/', start), path.size());
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

std::string route_key(std::string_view method, std::string_view path) {
  const auto parts = segments(path);
  std::string key(method);
  key += ' ';
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string_view previous = i > 0 ? parts[i - 1] : std::string_view();
    const std::string_view before = i > 1 ? parts[i - 2] : std::string_view();
    std::string_view shown = parts[i];
    const bool major = previous == "channels" || previous == "guilds" || previous == "webhooks";
    // "/webhooks/7/abc/messages/9" becomes "/webhooks/7/:token/messages/:id": 7 follows a major
    // name and stays, abc stands two after "webhooks".
    if ((before == "webhooks" || before == "interactions") && !is_id(parts[i])) {
      shown = ":token";
    } else if (is_id(parts[i]) && !major) {
      shown = ":id";
    }
    key += '/';
    key += shown;
  }
  if (parts.empty()) key += '/';
  return key;
}

RateLimits::Duration RateLimits::wait_before(const std::string& route) const {
  auto until = global_until_;
  if (const auto found = blocked_until_.find(route); found != blocked_until_.end()) {
    until = std::max(until, found->second);
  }
  const auto wait = until - clock_.monotonic();
  // Deadlines already past give a negative difference, which counts as no wait.
  return wait > Duration::zero() ? wait : Duration::zero();
}

void RateLimits::update(const std::string& route, std::optional<int> remaining,
                        std::optional<double> reset_after) {
  // The negated comparison also catches NaN. With 0 left and 1.5 s to reset, the route is blocked
  // for 1.5 s.
  if (!remaining || !reset_after || *remaining > 0 || !(*reset_after > 0)) {
    blocked_until_.erase(route);
    return;
  }
  blocked_until_[route] =
      clock_.monotonic() + support::Clock::to_duration(std::chrono::duration<double>(*reset_after));
}

void RateLimits::pause_all(Duration duration) {
  // Taking the later deadline keeps a short pause from cutting a longer one.
  global_until_ = std::max(global_until_, clock_.monotonic() + duration);
}

}  // namespace qel::discord::gateway
