#pragma once
/// Discord webhook senders: status texts in message-sized chunks and relay messages.

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/secret.hpp"

namespace qel {

/// Class-level Discord operations; never instantiated.
class DiscordInterface {
 public:
  DiscordInterface() = delete;

  /// The most characters (code points) one webhook message carries.
  [[nodiscard]] static constexpr std::size_t max_webhook_length() noexcept { return 2000; }

  /// Posts the text to the webhook address as consecutive plain messages of at most
  /// max_webhook_length() characters each, in order; an empty text posts nothing. Failures
  /// (refused request, unreachable host, time-out) are raised; chunks already posted stay.
  /// Without a time-out the settings' webhook time-out applies. Error texts never carry the
  /// address's path, which holds the webhook's token.
  static void send_msg_to_channel(std::string_view webhook_url, std::string_view msg,
                                  std::optional<std::chrono::milliseconds> timeout = std::nullopt);

  /// Posts one relay message (see relay_message) through the webhook of that id and token at the
  /// settings' Discord API base, waits for the created message and prints it.
  static void send_webhook(std::uint64_t channel_id, const support::Secret& token,
                           std::uint64_t discord_ident, std::string_view msg);
  static void send_webhook(std::uint64_t channel_id, const support::Secret& token,
                           std::uint64_t discord_ident, std::string_view msg,
                           const nlohmann::ordered_json& embed_data);

  /// The relay message's JSON text: {"id": ..., "msg": ..., "embed_data": ...} in that order,
  /// ", " and ": " separators, non-ASCII escaped; embed_data null for a text-only message.
  [[nodiscard]] static std::string relay_message(std::uint64_t discord_ident, std::string_view msg);
  [[nodiscard]] static std::string relay_message(std::uint64_t discord_ident, std::string_view msg,
                                                 const nlohmann::ordered_json& embed_data);

  /// The text cut into consecutive chunks of at most max_webhook_length() code points; cuts fall
  /// only between characters. An empty text gives no chunks.
  [[nodiscard]] static std::vector<std::string> split_message(std::string_view msg);
};

}  // namespace qel
