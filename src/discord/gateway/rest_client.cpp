/*
 * Sends a bot's REST requests to Discord and turns the replies into ids, names and small structs.
 * The public methods check the ids and tokens they put into paths, build a body and hand both to
 * call(). That one waits out known limits, adds the bot token, sends, feeds the reply's rate
 * headers back into the limits and retries a 429; a refusal that remains is thrown as
 * DiscordHttpError. Calls block their thread, waits included, and share one HTTP session and one
 * set of limits.
 */
#include "discord/gateway/rest_client.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

#include "support/http.hpp"
#include "support/json.hpp"

namespace qel::discord::gateway {
namespace {

// Counts every send, the first included, so a 429 is retried at most twice.
constexpr int kTries = 3;
// A longer wait than this, whether a 429 or a route's exhausted budget names it, is not sat
// out inside an event handler: the call fails instead.
constexpr double kLongestWait = 60.0;
constexpr int kEphemeral = 1 << 6;
constexpr int kChannelMessage = 4;
constexpr std::size_t kShownText = 200;

/// Ids go into paths: only Discord's numeric ids pass.
std::string_view checked_id(std::string_view id, std::string_view what) {
  // Twenty digits are enough for the largest unsigned 64-bit number.
  if (id.empty() || id.size() > 20 ||
      id.find_first_not_of("0123456789") != std::string_view::npos) {
    throw support::ValueError(fmt::format("Discord {} id is not a number", what));
  }
  return id;
}

// The token goes into the path unescaped, so characters that would split the segment or begin a
// query are refused, as is an empty token or one over 512 characters.
std::string_view checked_token(std::string_view token) {
  const bool ok =
      !token.empty() && token.size() <= 512 && std::all_of(token.begin(), token.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               c == '_' || c == '-' || c == '.';
      });
  if (!ok) throw support::ValueError("Discord interaction token has characters it cannot have");
  return token;
}

// stod stops quietly at the first character it cannot use, so the length it read is compared with
// the whole value: "1.5" gives 1.5, "1.5s" gives nothing. What stod throws also becomes nothing,
// so a malformed header counts as a missing one.
std::optional<double> number_header(const support::http::Reply& reply, std::string_view name) {
  const auto value = reply.header(name);
  if (!value) return std::nullopt;
  try {
    std::size_t used = 0;
    const double number = std::stod(*value, &used);
    return used == value->size() ? std::optional<double>(number) : std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// A body that does not parse, such as an HTML error page, becomes null; callers test the type
// instead of catching.
nlohmann::json reply_json(const support::http::Reply& reply) {
  try {
    return support::parse_plain_json(reply.body);
  } catch (const support::ValueError&) {
    return nullptr;
  }
}

// A value that is not a string comes back as its JSON text, so an id sent as the number 42 reads
// "42". Empty means the field is missing or the data is no object.
std::string text_field(const nlohmann::json& data, const char* key) {
  if (!data.is_object() || !data.contains(key)) return {};
  const auto& value = data[key];
  return value.is_string() ? value.get<std::string>() : value.dump();
}

// Throws rather than return an empty id, which a later delete could not use.
std::string message_id(const support::http::Reply& reply) {
  const std::string id = text_field(reply_json(reply), "id");
  if (id.empty()) throw support::ValueError("Discord reply carries no message id");
  return id;
}

}  // namespace

// "ann" with discriminator "1234" shows as "ann#1234"; with "0" or none it is just "ann".
std::string User::text() const {
  return discriminator.empty() || discriminator == "0" ? name : name + "#" + discriminator;
}

// Every path given to call() begins with a slash, so trailing slashes are taken off the base to
// keep the joined address from having two.
RestClient::RestClient(std::string api_base, support::Secret token,
                       std::chrono::milliseconds timeout, support::Clock& clock)
    : api_base_(std::move(api_base)),
      token_(std::move(token)),
      clock_(clock),
      limits_(clock),
      session_(std::make_unique<support::http::Session>(timeout)) {
  while (api_base_.ends_with('/')) api_base_.pop_back();
}

RestClient::~RestClient() = default;

// Leaves the loop by returning an ok reply or by throwing; only a 429 with a bearable wait goes
// round again. A null body sends an empty payload.
support::http::Reply RestClient::call(std::string_view method, const std::string& path,
                                      const nlohmann::json* body) {
  // Limits are kept by route, not by path, so deleting two messages of one channel draws on the
  // same budget. Error texts show the route too, which keeps interaction tokens out of them.
  const std::string route = route_key(method, path);
  for (int attempt = 1;; ++attempt) {
    if (const auto wait = limits_.wait_before(route); wait > RateLimits::Duration::zero()) {
      const double seconds = std::chrono::duration<double>(wait).count();
      if (seconds > kLongestWait) {
        // Nothing has been sent at this point. The status is 429 so that callers see the same
        // error as for a refusal by Discord, and the code is 0 because no reply gave one.
        throw DiscordHttpError(
            429, 0,
            fmt::format("Discord refused {}: rate limited for {:.0f} s more, not waited for", route,
                        seconds));
      }
      clock_.sleep_for(wait);
    }
    std::string authorization = "Bot ";
    authorization += token_.reveal();
    const support::WipeOnExit wipe(authorization);
    // Redirects are not followed, so the header with the token is not carried on to another
    // address.
    auto options = support::http::RequestOptions()
                       .with_header("Authorization", authorization)
                       .with_header("User-Agent", "DiscordBot (pelk, 1)")
                       .with_redirects(support::http::Redirects::none)
                       .with_secret();
    support::http::Body payload;
    if (body) payload = {body->dump(), "application/json"};
    const auto reply = session_->request(method, api_base_ + path, payload, options);

    const auto remaining = number_header(reply, "X-RateLimit-Remaining");
    // Runs for good and bad replies alike and before the status is looked at, so a budget spent by
    // this request is remembered even when the call throws.
    limits_.update(route,
                   remaining ? std::optional<int>(static_cast<int>(*remaining)) : std::nullopt,
                   number_header(reply, "X-RateLimit-Reset-After"));
    // Only a failed reply is parsed here; the body of a good one is left to the calling method.
    const nlohmann::json answer = reply.ok() ? nlohmann::json() : reply_json(reply);
    if (reply.status == 429 && attempt < kTries) {
      // The body's own figure comes first, then the header, and one second when neither can be
      // read.
      double retry_after = 1.0;
      if (answer.is_object() && answer.contains("retry_after") &&
          answer["retry_after"].is_number()) {
        retry_after = answer["retry_after"].get<double>();
      } else if (const auto header = number_header(reply, "Retry-After")) {
        retry_after = *header;
      }
      // A wait of 2 s is slept through and the request sent again; one of 90 s falls through to
      // the throw below, as does a 429 on the last attempt.
      if (retry_after <= kLongestWait) {
        const auto wait = support::Clock::to_duration(std::chrono::duration<double>(retry_after));
        const bool global = answer.is_object() && answer.value("global", false);
        // Recorded before the sleep, so the pause runs alongside it instead of being served a
        // second time on the next attempt.
        if (global) limits_.pause_all(wait);
        clock_.sleep_for(wait);
        continue;
      }
    }
    if (!reply.ok()) {
      const int code =
          answer.is_object() && answer.contains("code") && answer["code"].is_number_integer()
              ? answer["code"].get<int>()
              : 0;
      std::string said = text_field(answer, "message");
      if (said.size() > kShownText) said.resize(kShownText);
      // Discord's own message is preferred; the HTTP reason stands in when the body has none.
      throw DiscordHttpError(reply.status, code,
                             fmt::format("Discord refused {}: {} {} (code {})", route, reply.status,
                                         said.empty() ? reply.reason : said, code));
    }
    return reply;
  }
}

std::vector<Guild> RestClient::own_guilds() {
  const auto reply = call("GET", "/users/@me/guilds", nullptr);
  const auto list = reply_json(reply);
  std::vector<Guild> guilds;
  // Also catches an unreadable body, which reply_json has turned into null.
  if (!list.is_array()) throw support::ValueError("Discord guild list is not a list");
  for (const auto& entry : list) {
    guilds.push_back(Guild{text_field(entry, "id"), text_field(entry, "name")});
  }
  return guilds;
}

// This PUT overwrites the application's whole list of global commands, so the array must hold
// every command that is to stay.
void RestClient::sync_commands(std::string_view application_id, const nlohmann::json& commands) {
  call("PUT", fmt::format("/applications/{}/commands", checked_id(application_id, "application")),
       &commands);
}

void RestClient::reply_to_interaction(std::string_view interaction_id,
                                      std::string_view interaction_token, std::string_view content,
                                      bool ephemeral) {
  nlohmann::json data = {{"content", content}};
  if (ephemeral) data["flags"] = kEphemeral;
  const nlohmann::json body = {{"type", kChannelMessage}, {"data", std::move(data)}};
  call("POST",
       fmt::format("/interactions/{}/{}/callback", checked_id(interaction_id, "interaction"),
                   checked_token(interaction_token)),
       &body);
}

// With wait=true Discord answers with the created message, which is where the returned id comes
// from. The query does not reach the route key.
std::string RestClient::send_followup(std::string_view application_id,
                                      std::string_view interaction_token, std::string_view content,
                                      bool ephemeral) {
  nlohmann::json body = {{"content", content}};
  if (ephemeral) body["flags"] = kEphemeral;
  const auto reply =
      call("POST",
           fmt::format("/webhooks/{}/{}?wait=true", checked_id(application_id, "application"),
                       checked_token(interaction_token)),
           &body);
  return message_id(reply);
}

void RestClient::delete_followup(std::string_view application_id,
                                 std::string_view interaction_token, std::string_view message_id) {
  call("DELETE",
       fmt::format("/webhooks/{}/{}/messages/{}", checked_id(application_id, "application"),
                   checked_token(interaction_token), checked_id(message_id, "message")),
       nullptr);
}

// The id returned is that of the DM channel, to be passed to send_message; message_id just reads
// the reply's "id".
std::string RestClient::open_dm(std::string_view user_id) {
  const nlohmann::json body = {{"recipient_id", checked_id(user_id, "user")}};
  return message_id(call("POST", "/users/@me/channels", &body));
}

std::string RestClient::send_message(std::string_view channel_id, std::string_view content,
                                     const std::optional<Embed>& embed) {
  nlohmann::json body = {{"content", content}};
  // The embed arrives as JSON text and is parsed back, so that it goes into the body as an object
  // and not as a quoted string.
  if (embed)
    body["embeds"] = nlohmann::json::array({nlohmann::json::parse(embed_json_text(*embed))});
  return message_id(
      call("POST", fmt::format("/channels/{}/messages", checked_id(channel_id, "channel")), &body));
}

void RestClient::delete_message(std::string_view channel_id, std::string_view message_id) {
  call("DELETE",
       fmt::format("/channels/{}/messages/{}", checked_id(channel_id, "channel"),
                   checked_id(message_id, "message")),
       nullptr);
}

// Empty when the reply has no "name".
std::string RestClient::channel_name(std::string_view channel_id) {
  return text_field(
      reply_json(
          call("GET", fmt::format("/channels/{}", checked_id(channel_id, "channel")), nullptr)),
      "name");
}

// Only a 404 means there is no such user; other refusals are rethrown, so a rate limit or an
// outage is not taken for a missing account.
std::optional<User> RestClient::get_user(std::string_view user_id) {
  try {
    const auto user =
        reply_json(call("GET", fmt::format("/users/{}", checked_id(user_id, "user")), nullptr));
    return User{text_field(user, "id"), text_field(user, "username"),
                text_field(user, "discriminator")};
  } catch (const DiscordHttpError& error) {
    if (error.status() == 404) return std::nullopt;
    throw;
  }
}

// The guild id stays in the route key ("PATCH /guilds/7/members/@me"), so each guild has its own
// budget here.
void RestClient::set_own_nickname(std::string_view guild_id, std::string_view nickname) {
  const nlohmann::json body = {{"nick", nickname}};
  call("PATCH", fmt::format("/guilds/{}/members/@me", checked_id(guild_id, "guild")), &body);
}

}  // namespace qel::discord::gateway
