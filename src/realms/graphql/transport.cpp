#include "realms/graphql/transport.hpp"

#include "realms/graphql/qel_graphql.hpp"
#include "support/errors.hpp"
#include "support/http.hpp"
#include "support/json.hpp"
#include "support/log.hpp"
#include "support/settings.hpp"

#include <fmt/core.h>
#include <nlohmann/json.hpp>

namespace qel::gql {

using nlohmann::ordered_json;

// The largest query (1,000 heroes with every field) answers a few MiB; anything far beyond
// that is not a reply worth holding in memory.
constexpr std::size_t kMaxReplyBytes = 64u << 20;

Endpoint endpoint(std::optional<std::chrono::milliseconds> timeout) {
  const support::Settings& settings = support::settings();
  std::string url = settings.text(GraphQlInterface::kEndpointSetting);
  while (!url.empty() && url.back() == '/') url.pop_back();
  return {url + "/graphql", timeout.value_or(settings.timeout(support::Service::game_api))};
}

std::optional<ordered_json> post_query(const Endpoint& where, std::string_view text) noexcept {
  const auto body = post_query_text(where, text);
  if (!body) return std::nullopt;
  return reply_data(where, *body);
}

std::optional<std::string> post_query_text(const Endpoint& where, std::string_view text) noexcept {
  try {
    const ordered_json body{{"query", text}};
    // A query only reads: it may go on a kept-alive connection of the shared pool.
    auto reply = support::http::post_json(where.url, body.dump(),
                                          support::http::RequestOptions()
                                              .with_timeout(where.timeout)
                                              .with_max_body(kMaxReplyBytes)
                                              .as_read());
    if (!reply.ok()) {
      // A refusal (rate limit, server fault) says so by its status; its body is rarely JSON.
      throw support::HttpError(reply.status,
                               fmt::format("HTTP {} {} from {}", reply.status, reply.reason,
                                           support::http::redact_url(where.url)));
    }
    return std::move(reply.body);
  } catch (const std::exception& error) {
    warn(error);
    return std::nullopt;
  }
}

std::optional<ordered_json> reply_data(const Endpoint& where, const std::string& body) noexcept {
  try {
    ordered_json parsed = support::parse_json(body, {kMaxReplyBytes});
    if (!parsed.is_object()) {
      throw support::ValueError(
          fmt::format("Reply of {} is not a JSON object", support::http::redact_url(where.url)));
    }
    const auto data = parsed.find("data");
    if (data == parsed.end() || data->is_null()) return std::nullopt;
    if (!data->is_object()) {
      throw support::ValueError(fmt::format("Reply of {} holds data that is not a map",
                                            support::http::redact_url(where.url)));
    }
    return std::move(*data);
  } catch (const std::exception& error) {
    warn(error);
    return std::nullopt;
  }
}

void warn(const std::exception& error) noexcept {
  try {
    support::out_line(fmt::format("Warning: {}", error.what()));
  } catch (...) {  // nothing left to report with
  }
}

}  // namespace qel::gql
