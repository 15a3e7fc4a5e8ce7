/*
 * Tests what the ABI layer makes of contract output other than return values. Topics and data of a
 * log become named arguments, revert data becomes an error text, and values are turned into JSON
 * and back. The log and revert tests parse the same small interface, and the events they use are
 * references into that parsed object, which must outlive them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "eth/abi/encode.hpp"
#include "eth/abi/interface.hpp"
#include "eth/abi/log.hpp"
#include "eth/abi/revert.hpp"
#include "eth/abi/value_json.hpp"
#include "eth/bytes.hpp"
#include "eth/keccak.hpp"
#include "rig/thrown_message.hpp"
#include "support/errors.hpp"

namespace {

using test_rig::thrown_message;
using testing::HasSubstr;
using testing::StartsWith;

using eth::Bytes32;
using eth::abi::Value;
using namespace eth::literals;

// Transfer has two indexed addresses and one argument in the data. Named is anonymous and has an
// indexed string, which a topic can hold only as a hash.
constexpr const char* kEventsAbi = R"([
  {"type":"event","name":"Transfer","anonymous":false,"inputs":[
     {"name":"from","type":"address","indexed":true},{"name":"to","type":"address","indexed":true},
     {"name":"value","type":"uint256","indexed":false}]},
  {"type":"event","name":"Named","anonymous":true,"inputs":[
     {"name":"label","type":"string","indexed":true},{"name":"delta","type":"int64","indexed":true},
     {"name":"note","type":"string","indexed":false}]},
  {"type":"error","name":"InsufficientBalance","inputs":[
     {"name":"available","type":"uint256"},{"name":"required","type":"uint256"}]}
])";

TEST(AbiLog, Erc20TransferDecodesIndexedAndDataArguments) {
  const auto contract = eth::abi::Interface::parse(kEventsAbi);
  const auto& transfer = contract.event("Transfer");
  // A log as a node returns it: topics are the signature hash and the two padded addresses.
  const std::vector<Bytes32> topics = {
      eth::bytes32_from_hex("0xddf252ad1be2c89b69c2b068fc378daa952ba7f163c4a11628f55a4df523b3ef"),
      eth::bytes32_from_hex("0x0000000000000000000000005b38da6a701c568545dcfcb03fcb875f56beddc4"),
      eth::bytes32_from_hex("0x000000000000000000000000ab8483f64d9c6d1ecf9b849ae677dd3315835cb2")};
  const auto data = "0x0000000000000000000000000000000000000000000000000de0b6b3a7640000"_hex;
  // Topic 0 is compared with the hash of the event's signature; the arguments play no part in it.
  ASSERT_TRUE(eth::abi::is_log_of(transfer, topics));
  // The arguments are gathered from two places: "from" and "to" out of topics 1 and 2, "value" out
  // of the data. They are then found by the names in the interface.
  const auto args = eth::abi::decode_log(transfer, topics, data);
  // An address fills the low 20 bytes of its topic, after 12 zero bytes.
  EXPECT_EQ(args["from"].as_address(), "0x5B38Da6a701c568545dCfcB03FcB875f56beddC4"_address);
  EXPECT_EQ(args["to"].as_address(), "0xAb8483F64d9C6d1EcF9b849Ae677dD3315835cb2"_address);
  EXPECT_EQ(args["value"].as_uint(), eth::uint256("1000000000000000000"));
  EXPECT_EQ(eth::abi::to_json(transfer.inputs(), args), nlohmann::ordered_json::parse(R"({
      "from": "0x5B38Da6a701c568545dCfcB03FcB875f56beddC4",
      "to": "0xAb8483F64d9C6d1EcF9b849Ae677dD3315835cb2",
      "value": "1000000000000000000"})"));
}

TEST(AbiLog, AnonymousEventsAndHashedIndexedArguments) {
  const auto contract = eth::abi::Interface::parse(kEventsAbi);
  const auto& named = contract.event("Named");
  const auto label_hash = eth::keccak256(std::string_view("gold"));
  Bytes32 delta;
  delta.fill(0xff);  // -1 as an int64 topic
  // An anonymous event has no signature topic, so its indexed arguments start at topic 0.
  const std::vector<Bytes32> topics = {label_hash, delta};
  const auto data = eth::abi::encode(named.data_inputs(), {"fine"});
  // Nothing in such a log tells which event it is, so is_log_of says no. decode_log still works
  // below, because there the caller has chosen the event.
  EXPECT_FALSE(eth::abi::is_log_of(named, topics));
  const auto args = eth::abi::decode_log(named, topics, data);
  // The string "gold" cannot be recovered from its hash, so the 32 bytes of the topic stand as the
  // value.
  EXPECT_EQ(args["label"].as_bytes(), eth::Bytes(label_hash.begin(), label_hash.end()));
  // Filters by an indexed argument use the same topics.
  EXPECT_EQ(eth::abi::encode_topic(eth::abi::Type::string(), "gold"), label_hash);
  // A negative number is sign-extended to the whole word: -1 as int64 gives 32 bytes of 0xff, not
  // just eight.
  EXPECT_EQ(eth::abi::encode_topic(eth::abi::Type::signed_integer(64), -1), delta);
  // Arrays are not supported as topics, not even an empty one.
  EXPECT_THROW(
      (void)eth::abi::encode_topic(eth::abi::parse_type("uint8[]"), Value(std::vector<Value>{})),
      support::ValueError);
  EXPECT_EQ(args["delta"].as_int(), -1);
  EXPECT_EQ(args["note"].as_string(), "fine");
}

TEST(AbiLog, LogsOfAnotherShapeAreRejected) {
  const auto contract = eth::abi::Interface::parse(kEventsAbi);
  const auto& transfer = contract.event("Transfer");
  const Bytes32 zero{};
  const auto amount = eth::abi::encode(transfer.data_inputs(), {1});
  // Transfer needs three topics: the signature and two indexed arguments. The first case has empty
  // data too, but the topic count is what gets reported, so topics are checked before the data is
  // decoded. In the last case the word has bits set above the 20 bytes of an address.
  const std::vector<std::tuple<std::vector<Bytes32>, eth::Bytes, const char*>> cases = {
      // ERC-721 Transfer: the same signature with the amount indexed as a fourth topic.
      {{transfer.topic(), zero, zero, zero}, {}, "has 4 topics, expected 3"},
      {{zero, zero, zero}, amount, "is not the event Transfer(address,address,uint256)"},
      {{transfer.topic(), zero, zero}, {}, "malformed ABI data for (uint256)"},
      {{transfer.topic(), eth::bytes32_from_hex(std::string(64, 'f')), zero},
       amount,
       "indexed argument 0"},
  };
  for (const auto& [topics, data, message] : cases) {
    EXPECT_THAT(thrown_message([&] { (void)eth::abi::decode_log(transfer, topics, data); }),
                HasSubstr(message));
  }
}

TEST(AbiRevert, ReasonsBecomeTheErrorText) {
  const auto contract = eth::abi::Interface::parse(kEventsAbi);
  // The first four bytes choose the form: the two built-in errors, then an error of the interface,
  // and otherwise plain hex. A panic code without a known meaning, such as 0xff, is shown as the
  // number alone. Empty data gives the bare text with no colon.
  const std::vector<std::pair<eth::Bytes, const char*>> cases = {
      // Error("Not enough")
      {"0x08c379a0"
       "0000000000000000000000000000000000000000000000000000000000000020"
       "000000000000000000000000000000000000000000000000000000000000000a"
       "4e6f7420656e6f75676800000000000000000000000000000000000000000000"_hex,
       "execution reverted: Not enough"},
      // Panic(0x11)
      {"0x4e487b71"
       "0000000000000000000000000000000000000000000000000000000000000011"_hex,
       "execution reverted: Panic(0x11): arithmetic underflow or overflow"},
      {"0x4e487b71"
       "00000000000000000000000000000000000000000000000000000000000000ff"_hex,
       "execution reverted: Panic(0xff)"},
      // InsufficientBalance(5, 10) of the interface
      {"0xcf479181"
       "0000000000000000000000000000000000000000000000000000000000000005"
       "000000000000000000000000000000000000000000000000000000000000000a"_hex,
       "execution reverted: InsufficientBalance(\"5\", \"10\")"},
      {"0xdeadbeef"_hex, "execution reverted: 0xdeadbeef"},
      // Error(string) whose text claims more bytes than there are: shown as hex.
      {"0x08c379a0"
       "0000000000000000000000000000000000000000000000000000000000000020"
       "00000000000000000000000000000000000000000000000000000000000000ff"_hex,
       "execution reverted: 0x08c379a0"},
      {eth::Bytes{}, "execution reverted"},
  };
  for (const auto& [data, message] : cases) {
    // revert_error builds the error and returns it; throwing is left to the caller.
    const auto error = eth::abi::revert_error(data, &contract);
    // Only the beginning is compared, since the case with the overlong text lists just the first
    // four bytes of the hex it expects.
    EXPECT_TRUE(std::string(error.what()).starts_with(message)) << error.what();
    EXPECT_TRUE(support::is_value_error(error));
  }
  // The reason text is kept exactly as the contract wrote it.
  const auto odd = eth::abi::encode(eth::abi::parse_type("(string)"), {"a: b\n\"c\""});
  // Revert data is the four-byte selector followed by the arguments encoded as a tuple, here one
  // string with a line break and quotes in it.
  eth::Bytes data = "0x08c379a0"_hex;
  data.insert(data.end(), odd.begin(), odd.end());
  EXPECT_EQ(eth::abi::revert_reason(data), "a: b\n\"c\"");
}

TEST(AbiJson, ValuesBecomeOrderedJson) {
  const auto type = eth::abi::parse_type(
      "(uint64 small, uint256 big, int8 delta, bytes4 tag, bool ok, (string,address)[] pairs, "
      "uint256[2] unnamed)");
  // The width of the type decides the JSON form, not the size of the number: delta stays the
  // number -5, while the small values 1 and 2 of a uint256 array become strings. The value of
  // "big" is 2^128, beyond what 64 bits can hold.
  const auto value = eth::abi::Value(std::vector<Value>{
      std::numeric_limits<std::uint64_t>::max(),  // the widest type that stays a JSON number
      eth::uint256("340282366920938463463374607431768211456"), -5, "0x01020304"_hex, true,
      std::vector<Value>{
          std::vector<Value>{"x", "0x5B38Da6a701c568545dCfcB03FcB875f56beddC4"_address}},
      std::vector<Value>{1, 2}});
  auto list = value;
  // The list was built by hand, so it gets the names of the type here. The outer tuple is then
  // expected as an object, while the pairs, whose components have no names, stay arrays.
  list.as_list().names = type.shared_names();
  // Keys keep the component order.
  EXPECT_EQ(eth::abi::to_json(type, list), nlohmann::ordered_json::parse(R"({
      "small": 18446744073709551615, "big": "340282366920938463463374607431768211456",
      "delta": -5, "tag": "0x01020304", "ok": true,
      "pairs": [["x", "0x5B38Da6a701c568545dCfcB03FcB875f56beddC4"]],
      "unnamed": ["1", "2"]})"));
}

TEST(AbiJson, ArgumentsFromJson) {
  const auto type =
      eth::abi::parse_type("(uint256 amount, int8 delta, (address to, bytes2 tag) target)");
  const auto expected = Value(std::vector<Value>{
      eth::uint256(255), -2,
      std::vector<Value>{"0x5B38Da6a701c568545dCfcB03FcB875f56beddC4"_address, "0xbeef"_hex}});
  // Objects by component name and arrays in order; integers as numbers, decimal or hex text.
  for (const auto* text : {
           R"({"amount": 255, "delta": -2,
               "target": {"to": "0x5B38Da6a701c568545dCfcB03FcB875f56beddC4", "tag": "0xbeef"}})",
           R"(["0xff", "-2", ["0x5b38da6a701c568545dcfcb03fcb875f56beddc4", "0xBEEF"]])",
       }) {
    EXPECT_EQ(eth::abi::from_json(type, nlohmann::ordered_json::parse(text)), expected) << text;
  }
  // Types in these messages are canonical, without the component names. The last two texts also
  // have an empty tag, which is too short for bytes2, but the amount comes first and its fault is
  // the one reported.
  const std::vector<std::pair<const char*, const char*>> faults = {
      {R"([255, -2])", "JSON value [255,-2] is no (uint256,int8,(address,bytes2))"},
      {R"({"amount": 1, "delta": 0})", "JSON object has no component \"target\""},
      {R"([true, 0, ["0x5B38Da6a701c568545dCfcB03FcB875f56beddC4", "0x"]])",
       "JSON value true is no uint256"},
      {R"(["1.5", 0, ["0x5B38Da6a701c568545dCfcB03FcB875f56beddC4", "0x"]])", "1.5"},
  };
  for (const auto& [text, message] : faults) {
    EXPECT_THAT(thrown_message(
                    [&] { (void)eth::abi::from_json(type, nlohmann::ordered_json::parse(text)); }),
                HasSubstr(message))
        << text;
  }
}

}  // namespace
