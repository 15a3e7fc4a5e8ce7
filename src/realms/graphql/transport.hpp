#pragma once
/// The game API's address and time-out resolved once, the query post, and the warning line.

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace qel::gql {

/// Where and how long a query goes, read from the settings on the caller's thread so that a
/// side thread reads no settings of its own.
struct Endpoint {
  std::string url;
  std::chrono::milliseconds timeout;
};

/// The "/graphql" address under the endpoint setting and the time-out (the setting's when none
/// is given). Throws SettingError naming a missing setting.
[[nodiscard]] Endpoint endpoint(std::optional<std::chrono::milliseconds> timeout);

/// Posts the query and gives the reply's data map; never throws (see warn).
[[nodiscard]] std::optional<nlohmann::ordered_json> post_query(const Endpoint& where,
                                                               std::string_view text) noexcept;
/// The two steps of post_query: the reply's body of a successful status, then its data map.
[[nodiscard]] std::optional<std::string> post_query_text(const Endpoint& where,
                                                         std::string_view text) noexcept;
[[nodiscard]] std::optional<nlohmann::ordered_json> reply_data(const Endpoint& where,
                                                               const std::string& body) noexcept;

/// The one line "Warning: <error text>" on standard output.
void warn(const std::exception& error) noexcept;

/// The result of `build` (a query text or an endpoint), or none after a warning when it
/// throws: a refused value sends nothing and raises nothing.
template <typename Build>
[[nodiscard]] auto checked(Build&& build) noexcept -> std::optional<decltype(build())> {
  try {
    return std::forward<Build>(build)();
  } catch (const std::exception& error) {
    warn(error);
    return std::nullopt;
  }
}

}  // namespace qel::gql
