#pragma once
/// The gateway's payloads: opcodes, intents, the messages we send and the close codes we meet.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/secret.hpp"

namespace qel::discord::gateway {

/// Gateway opcodes.
enum class Op : int {
  dispatch = 0,
  heartbeat = 1,
  identify = 2,
  presence_update = 3,
  resume = 6,
  reconnect = 7,
  invalid_session = 9,
  hello = 10,
  heartbeat_ack = 11,
};

/// Gateway intents: which events the gateway sends.
namespace intents {
/// Every intent that needs no approval (members, presences and message content do).
inline constexpr std::uint32_t default_intents = 3243773;
inline constexpr std::uint32_t message_content = 1U << 15;
}  // namespace intents

/// Activity types of a presence.
enum class ActivityType : int { playing = 0, streaming = 1, listening = 2, watching = 3 };

/// A bot's presence: one activity with its text.
struct Presence {
  ActivityType type = ActivityType::playing;
  std::string text;
};

/// One payload from the gateway.
struct Payload {
  int op = -1;
  std::optional<std::int64_t> sequence;
  std::string type;  ///< the event name of a dispatch ("READY", "MESSAGE_CREATE", ...)
  nlohmann::json data;
};

/// Parses a gateway message within the JSON limits; ValueError for anything that is not a
/// payload object with a numeric "op".
[[nodiscard]] Payload parse_payload(std::string_view text);

/// The Identify payload's text. It holds the token: wipe it after sending.
[[nodiscard]] std::string identify_text(const support::Secret& token, std::uint32_t intents,
                                        const std::optional<Presence>& presence);
/// The Resume payload's text. It holds the token: wipe it after sending.
[[nodiscard]] std::string resume_text(const support::Secret& token, std::string_view session_id,
                                      std::optional<std::int64_t> sequence);
/// A heartbeat carrying the last sequence number seen (null before the first).
[[nodiscard]] std::string heartbeat_text(std::optional<std::int64_t> sequence);
/// A presence update.
[[nodiscard]] std::string presence_text(const Presence& presence);

/// What a close code asks of us.
enum class CloseAction {
  resume,    ///< reconnect and resume the session
  identify,  ///< reconnect with a new session
  give_up,   ///< the bot cannot go on (bad token, intents, version)
};

/// The action for a close code, with the gateway's meaning for the fatal ones.
[[nodiscard]] CloseAction close_action(std::uint16_t code) noexcept;
/// The gateway's name for a close code ("Authentication failed" for 4004), or empty.
[[nodiscard]] std::string_view close_meaning(std::uint16_t code) noexcept;

}  // namespace qel::discord::gateway
