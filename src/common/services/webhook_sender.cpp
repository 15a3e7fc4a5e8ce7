#include "common/services/webhook_sender.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "support/clock.hpp"
#include "support/errors.hpp"
#include "support/http.hpp"
#include "support/json.hpp"
#include "support/log.hpp"
#include "support/pytext.hpp"
#include "support/settings.hpp"

namespace qel {
namespace {

using std::chrono::milliseconds;

// A rate-limited post is tried again after the wait Discord asks for, a few times and never for
// long; what is still refused after that reaches the caller.
constexpr int kRateLimitTries = 4;
constexpr double kLongestRateLimitWait = 10.0;

bool is_continuation_byte(char c) noexcept {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

double rate_limit_wait(const support::http::Reply& reply) {
  double seconds = 1.0;
  try {
    const auto body = support::parse_json(reply.body);
    if (body.is_object() && body.contains("retry_after") && body["retry_after"].is_number()) {
      seconds = body["retry_after"].get<double>();
    }
  } catch (const support::ValueError&) {
    if (const auto header = reply.header("Retry-After")) {
      try {
        seconds = std::stod(*header);
      } catch (const std::exception&) {
      }
    }
  }
  return std::clamp(seconds, 0.0, kLongestRateLimitWait);
}

// Error texts show the address as redact_url gives it: the path, which holds the token, never.
support::http::Reply post_once(const std::string& url, const std::string& json_text,
                               milliseconds timeout) {
  // No redirect is followed: the address holds the token, and a redirected post (a 303 that
  // turns into a bodiless GET, say) would pass for a sent message.
  auto reply = support::http::post_json(url, json_text,
                                        support::http::RequestOptions()
                                            .with_timeout(timeout)
                                            .with_redirects(support::http::Redirects::none)
                                            .with_secret());
  if (reply.status >= 300 && reply.status < 400) {
    throw support::HttpError(
        reply.status,
        fmt::format("{} Redirect: {} for url: {}; a redirected webhook post is not sent",
                    reply.status, reply.reason, support::http::redact_url(url)));
  }
  return reply;
}

// Posts a JSON text to a webhook address; rate limits are waited out a few times, any other
// refusal raises HttpError.
support::http::Reply post_to_webhook(const std::string& url, const std::string& json_text,
                                     milliseconds timeout) {
  for (int attempt = 1;; ++attempt) {
    auto reply = post_once(url, json_text, timeout);
    if (reply.status == 429 && attempt < kRateLimitTries) {
      support::current_clock().sleep_for(std::chrono::duration<double>(rate_limit_wait(reply)));
      continue;
    }
    reply.raise_for_status();
    return reply;
  }
}

milliseconds webhook_timeout(std::optional<milliseconds> timeout) {
  return timeout ? *timeout : support::settings().timeout(support::Service::webhook);
}

void send_relay(std::uint64_t channel_id, const support::Secret& token, std::string relay_text) {
  const auto base = support::settings().text("discord.api_base");
  // The address holds the token: room for all of it up front (growing it would leave copies
  // behind), and wiped however the post ends.
  std::string url;
  url.reserve(base.size() + token.size() + 64);
  const support::WipeOnExit wipe(url);
  url = base;
  if (!url.ends_with('/')) url += '/';
  url += fmt::format("webhooks/{}/", channel_id);
  url += token.reveal();
  url += "?wait=true";
  nlohmann::ordered_json message = {{"content", std::move(relay_text)}};
  const auto reply = post_to_webhook(url, support::py::dumps(message), webhook_timeout({}));
  support::out_line(fmt::format("send_webhook response: {}", reply.body));
}

}  // namespace

std::vector<std::string> DiscordInterface::split_message(std::string_view msg) {
  std::vector<std::string> chunks;
  std::size_t start = 0;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < msg.size(); ++i) {
    if (is_continuation_byte(msg[i])) continue;
    if (characters == max_webhook_length()) {
      chunks.emplace_back(msg.substr(start, i - start));
      start = i;
      characters = 0;
    }
    ++characters;
  }
  if (start < msg.size()) chunks.emplace_back(msg.substr(start));
  return chunks;
}

void DiscordInterface::send_msg_to_channel(std::string_view webhook_url, std::string_view msg,
                                           std::optional<milliseconds> timeout) {
  const auto chunks = split_message(msg);
  if (chunks.empty()) return;
  const auto wait = webhook_timeout(timeout);
  std::string url(webhook_url);
  const support::WipeOnExit wipe(url);  // the address holds the webhook's token
  for (const auto& chunk : chunks) {
    const nlohmann::ordered_json message = {{"content", chunk}};
    (void)post_to_webhook(url, support::py::dumps(message), wait);
  }
}

std::string DiscordInterface::relay_message(std::uint64_t discord_ident, std::string_view msg) {
  return relay_message(discord_ident, msg, nlohmann::ordered_json(nullptr));
}

std::string DiscordInterface::relay_message(std::uint64_t discord_ident, std::string_view msg,
                                            const nlohmann::ordered_json& embed_data) {
  nlohmann::ordered_json relay = nlohmann::ordered_json::object();
  relay["id"] = discord_ident;
  relay["msg"] = std::string(msg);
  relay["embed_data"] = embed_data;
  return support::py::dumps(relay);
}

void DiscordInterface::send_webhook(std::uint64_t channel_id, const support::Secret& token,
                                    std::uint64_t discord_ident, std::string_view msg) {
  send_relay(channel_id, token, relay_message(discord_ident, msg));
}

void DiscordInterface::send_webhook(std::uint64_t channel_id, const support::Secret& token,
                                    std::uint64_t discord_ident, std::string_view msg,
                                    const nlohmann::ordered_json& embed_data) {
  send_relay(channel_id, token, relay_message(discord_ident, msg, embed_data));
}

}  // namespace qel
