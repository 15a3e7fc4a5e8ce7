/*
 * Turns gateway JSON into the structs the client works with, builds the JSON it sends, and looks
 * up what a close code calls for. Incoming text goes through parse_payload, which insists on an
 * object with an integer "op" and leaves the sequence and event name at their defaults when they
 * are missing or of another type. The outgoing builders return finished JSON text; identify and
 * resume put the bot token into it, so they wipe the copy in their JSON tree before returning. No
 * state is kept between calls.
 */
#include "discord/gateway/gateway_protocol.hpp"

#include <nlohmann/json.hpp>

#include <array>

#include "support/errors.hpp"
#include "support/json.hpp"

namespace qel::discord::gateway {
namespace {

struct CloseCode {
  std::uint16_t code;
  CloseAction action;
  std::string_view meaning;
};

// The gateway's own close codes; any other code (a network break, 1000, 1001) is resumed.
constexpr std::array kCloseCodes = {
    CloseCode{4000, CloseAction::resume, "Unknown error"},
    CloseCode{4001, CloseAction::resume, "Unknown opcode"},
    CloseCode{4002, CloseAction::resume, "Decode error"},
    CloseCode{4003, CloseAction::resume, "Not authenticated"},
    CloseCode{4004, CloseAction::give_up, "Authentication failed"},
    CloseCode{4005, CloseAction::resume, "Already authenticated"},
    CloseCode{4007, CloseAction::identify, "Invalid sequence number"},
    CloseCode{4008, CloseAction::resume, "Rate limited"},
    CloseCode{4009, CloseAction::identify, "Session timed out"},
    CloseCode{4010, CloseAction::give_up, "Invalid shard"},
    CloseCode{4011, CloseAction::give_up, "Sharding required"},
    CloseCode{4012, CloseAction::give_up, "Invalid API version"},
    CloseCode{4013, CloseAction::give_up, "Invalid intents"},
    CloseCode{4014, CloseAction::give_up, "Disallowed intents"},
};

// Null means the code is not listed. A found entry lies in the constant table, so the pointer
// stays valid after the call.
const CloseCode* find_close_code(std::uint16_t code) noexcept {
  for (const auto& entry : kCloseCodes) {
    if (entry.code == code) return &entry;
  }
  return nullptr;
}

nlohmann::json presence_data(const Presence& presence) {
  return {{"since", nullptr},
          {"activities", nlohmann::json::array({{{"name", presence.text},
                                                 {"type", static_cast<int>(presence.type)}}})},
          {"status", "online"},
          {"afk", false}};
}

// Before the first numbered event there is no sequence, which heartbeat and resume send as JSON
// null rather than 0.
nlohmann::json sequence_value(std::optional<std::int64_t> sequence) {
  return sequence ? nlohmann::json(*sequence) : nlohmann::json(nullptr);
}

}  // namespace

Payload parse_payload(std::string_view text) {
  const nlohmann::json message = support::parse_plain_json(text);
  // contains() has to come before operator[]: on a const JSON object, reading a missing key is
  // undefined instead of giving null.
  if (!message.is_object() || !message.contains("op") || !message["op"].is_number_integer()) {
    throw support::ValueError("Gateway message is not a payload");
  }
  Payload payload;
  payload.op = message["op"].get<int>();
  // A null or missing "s" leaves the sequence empty, so a caller can tell "no number" from a real
  // 0 and keep the last one it saw.
  if (message.contains("s") && message["s"].is_number_integer()) {
    payload.sequence = message["s"].get<std::int64_t>();
  }
  if (message.contains("t") && message["t"].is_string()) payload.type = message["t"];
  if (message.contains("d")) payload.data = message["d"];
  return payload;
}

std::string identify_text(const support::Secret& token, std::uint32_t intents,
                          const std::optional<Presence>& presence) {
  nlohmann::json data = {
      {"token", std::string(token.reveal())},
      {"intents", intents},
      {"properties", {{"os", "linux"}, {"browser", "pelk"}, {"device", "pelk"}}},
  };
  if (presence) data["presence"] = presence_data(*presence);
  nlohmann::json payload = {{"op", static_cast<int>(Op::identify)}, {"d", std::move(data)}};
  std::string text = payload.dump();
  // dump() has already copied the token into the text, so the tree's copy can go. get_ref reaches
  // the stored string itself; get would hand out a new copy and the wipe would miss the original.
  std::string& copy = payload["d"]["token"].get_ref<std::string&>();
  support::secure_wipe(copy.data(), copy.size());
  return text;
}

std::string resume_text(const support::Secret& token, std::string_view session_id,
                        std::optional<std::int64_t> sequence) {
  nlohmann::json payload = {{"op", static_cast<int>(Op::resume)},
                            {"d",
                             {{"token", std::string(token.reveal())},
                              {"session_id", session_id},
                              {"seq", sequence_value(sequence)}}}};
  std::string text = payload.dump();
  // As in identify_text, wiping must follow dump(), or the message would carry a blanked token.
  std::string& copy = payload["d"]["token"].get_ref<std::string&>();
  support::secure_wipe(copy.data(), copy.size());
  return text;
}

std::string heartbeat_text(std::optional<std::int64_t> sequence) {
  return nlohmann::json{{"op", static_cast<int>(Op::heartbeat)}, {"d", sequence_value(sequence)}}
      .dump();
}

std::string presence_text(const Presence& presence) {
  return nlohmann::json{{"op", static_cast<int>(Op::presence_update)},
                        {"d", presence_data(presence)}}
      .dump();
}

// For example, 4004 finds its entry and gives up, while 1006 finds none and falls back to resume.
CloseAction close_action(std::uint16_t code) noexcept {
  const CloseCode* entry = find_close_code(code);
  return entry ? entry->action : CloseAction::resume;
}

// The view refers to a string literal, so it may be kept after the call.
std::string_view close_meaning(std::uint16_t code) noexcept {
  const CloseCode* entry = find_close_code(code);
  return entry ? entry->meaning : std::string_view();
}

}  // namespace qel::discord::gateway
