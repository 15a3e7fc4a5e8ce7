// Gateway payloads and what each close code asks of the client.

#include "discord/gateway/gateway_protocol.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <tuple>
#include <vector>

#include "support/errors.hpp"

// A namespace of its own: the using-directives below must not reach the sources compiled
// after this one in its batch.
namespace gateway_protocol_test {

using namespace qel::discord::gateway;

// Compares the texts the client sends, the payloads it reads and the handling of close codes with
// fixed expectations. The texts are parsed again before they are compared, so key order and
// spacing are free while names, types and values are not. The tests call plain functions and share
// no state, so their order does not matter.
TEST(GatewayPayloads, IdentifyResumeHeartbeatAndPresenceTexts) {
  const support::Secret token(std::string("tkn"));
  const auto identify = nlohmann::json::parse(
      identify_text(token, intents::default_intents, Presence{ActivityType::watching, "pot"}));
  EXPECT_EQ(identify["op"], 2);
  EXPECT_EQ(identify["d"]["token"], "tkn");
  EXPECT_EQ(identify["d"]["intents"], 3243773);
  EXPECT_EQ(identify["d"]["presence"]["activities"][0],
            nlohmann::json({{"name", "pot"}, {"type", 3}}));
  // Without a presence the key has to be absent altogether; a null under it would still count as
  // contained.
  EXPECT_FALSE(
      nlohmann::json::parse(identify_text(token, 1, std::nullopt))["d"].contains("presence"));

  EXPECT_EQ(
      nlohmann::json::parse(resume_text(token, "s-1", 7)),
      nlohmann::json::parse(R"({"op": 6, "d": {"token": "tkn", "session_id": "s-1", "seq": 7}})"));
  // Before a sequence number is known, "d" must still be there as null: an object lacking the key
  // compares unequal.
  EXPECT_EQ(nlohmann::json::parse(heartbeat_text(std::nullopt)),
            nlohmann::json::parse(R"({"op": 1, "d": null})"));
  EXPECT_EQ(nlohmann::json::parse(heartbeat_text(12)),
            nlohmann::json::parse(R"({"op": 1, "d": 12})"));
  const auto presence =
      nlohmann::json::parse(presence_text({ActivityType::watching, "Gold Pot 1"}));
  EXPECT_EQ(presence["op"], 3);
  EXPECT_EQ(presence["d"]["status"], "online");
}

TEST(GatewayPayloads, ParsedPayloadsAndRefusedOnes) {
  const auto ready = parse_payload(R"({"op": 0, "s": 4, "t": "READY", "d": {"v": 10}})");
  EXPECT_EQ(ready.op, 0);
  EXPECT_EQ(ready.sequence, 4);
  EXPECT_EQ(ready.type, "READY");
  EXPECT_EQ(ready.data["v"], 10);
  // An "op" alone is enough. A missing "s" leaves the sequence empty instead of 0, which could
  // pass for a real number.
  const auto ack = parse_payload(R"({"op": 11})");
  EXPECT_EQ(ack.op, 11);
  EXPECT_FALSE(ack.sequence.has_value());
  // In turn: no object, no "op", an "op" of the wrong type, no JSON at all. Each surfaces as
  // ValueError, so a caller needs no separate catch for parser errors.
  for (const char* text : {"[]", R"({"d": 1})", R"({"op": "1"})", "not json"}) {
    EXPECT_THROW((void)parse_payload(text), support::ValueError) << text;
  }
}

TEST(GatewayCloseCodes, FatalCodesGiveUpAndSessionLossStartsAnew) {
  const std::vector<std::tuple<std::uint16_t, CloseAction, std::string>> cases = {
      {4004, CloseAction::give_up, "Authentication failed"},
      {4010, CloseAction::give_up, "Invalid shard"},
      {4011, CloseAction::give_up, "Sharding required"},
      {4012, CloseAction::give_up, "Invalid API version"},
      {4013, CloseAction::give_up, "Invalid intents"},
      {4014, CloseAction::give_up, "Disallowed intents"},
      {4007, CloseAction::identify, "Invalid sequence number"},
      {4009, CloseAction::identify, "Session timed out"},
      {4000, CloseAction::resume, "Unknown error"},
      {4008, CloseAction::resume, "Rate limited"},
      {1000, CloseAction::resume, ""},  // not the gateway's own: a break to mend
      {1006, CloseAction::resume, ""},
  };
  for (const auto& [code, action, meaning] : cases) {
    // An unlisted code such as 1006 has an empty meaning, yet still asks for a resume.
    EXPECT_EQ(close_action(code), action) << code;
    EXPECT_EQ(close_meaning(code), meaning) << code;
  }
}

}  // namespace gateway_protocol_test
