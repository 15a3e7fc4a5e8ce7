#pragma once
/// The Discord REST calls the bots make, with per-route rate limits and 429 retries.

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "discord/cards/discord_embed.hpp"
#include "discord/gateway/rate_limits.hpp"
#include "support/clock.hpp"
#include "support/errors.hpp"
#include "support/secret.hpp"

namespace support::http {
class Session;
struct Reply;
}  // namespace support::http

namespace qel::discord::gateway {

/// Discord refused a call. The message names the route (ids of messages and users, and every
/// token, hidden), the status and Discord's own error code and text.
class DiscordHttpError : public support::HttpError {
 public:
  DiscordHttpError(int status, int code, const std::string& message)
      : support::HttpError(status, message), code_(code) {}
  [[nodiscard]] std::string_view kind() const noexcept override { return "DiscordHttpError"; }
  /// Discord's JSON error code (50007: cannot message this user), 0 when it gave none.
  [[nodiscard]] int code() const noexcept { return code_; }
  /// True when Discord forbids the call (a user who accepts no direct messages).
  [[nodiscard]] bool forbidden() const noexcept { return status() == 403; }

 private:
  int code_;
};

struct User {
  std::string id;
  std::string name;
  std::string discriminator;  ///< "0" for accounts without one
  /// "name#1234", or the bare name when the account has no discriminator.
  [[nodiscard]] std::string text() const;
};

struct Guild {
  std::string id;
  std::string name;
};

/// One bot's REST session; one thread at a time.
class RestClient {
 public:
  /// `api_base` is the address the paths are appended to ("https://host/api/v10").
  RestClient(std::string api_base, support::Secret token, std::chrono::milliseconds timeout,
             support::Clock& clock = support::current_clock());
  ~RestClient();
  RestClient(const RestClient&) = delete;
  RestClient& operator=(const RestClient&) = delete;

  /// The servers the bot belongs to.
  [[nodiscard]] std::vector<Guild> own_guilds();
  /// Replaces the application's global slash commands with these.
  void sync_commands(std::string_view application_id, const nlohmann::json& commands);
  /// Answers an interaction with a message; `ephemeral`: only the invoking user sees it.
  void reply_to_interaction(std::string_view interaction_id, std::string_view interaction_token,
                            std::string_view content, bool ephemeral);
  /// A further message on an answered interaction; gives its message id.
  std::string send_followup(std::string_view application_id, std::string_view interaction_token,
                            std::string_view content, bool ephemeral);
  void delete_followup(std::string_view application_id, std::string_view interaction_token,
                       std::string_view message_id);
  /// The direct-message channel with the user; gives its id.
  std::string open_dm(std::string_view user_id);
  /// Posts a message with an optional card; gives its id.
  std::string send_message(std::string_view channel_id, std::string_view content,
                           const std::optional<Embed>& embed = std::nullopt);
  void delete_message(std::string_view channel_id, std::string_view message_id);
  /// The channel's name (empty for a direct-message channel, which has none).
  [[nodiscard]] std::string channel_name(std::string_view channel_id);
  /// The user, or none when Discord knows no such user.
  [[nodiscard]] std::optional<User> get_user(std::string_view user_id);
  void set_own_nickname(std::string_view guild_id, std::string_view nickname);

 private:
  /// One call with the rate limits applied and 429 replies waited out; a refusal throws.
  support::http::Reply call(std::string_view method, const std::string& path,
                            const nlohmann::json* body);

  std::string api_base_;
  support::Secret token_;
  support::Clock& clock_;
  RateLimits limits_;
  std::unique_ptr<support::http::Session> session_;
};

}  // namespace qel::discord::gateway
