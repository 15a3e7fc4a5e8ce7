/*
 * Checks the ABI codec from text to bytes and back. A signature or type list is parsed first, the
 * result drives the encoding of a list of values, and the bytes are decoded with the same parsed
 * types and compared with what went in. Fixed call data pins the exact layout, since a round trip
 * alone would miss an error made the same way in both directions. Other tests decode results by
 * index and by name, and match the messages for values that do not fit. The tests share only small
 * helpers and no state, so their order does not matter.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eth/abi/decode.hpp"
#include "eth/abi/encode.hpp"
#include "eth/abi/function.hpp"
#include "eth/bytes.hpp"
#include "rig/thrown_message.hpp"
#include "support/errors.hpp"

namespace {

using test_rig::thrown_message;
using testing::HasSubstr;
using testing::StartsWith;

using eth::Bytes;
using eth::from_hex;
using eth::abi::Value;
using namespace eth::literals;

// The raw characters, without length or padding, for bytes and bytesN arguments. A plain literal
// makes a string value instead, and the codec keeps the two apart.
Bytes text_bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Makes one value that holds others, for arrays and tuples alike; only the type it is encoded as
// tells which. Naming it keeps nested braces from being read as something else.
Value list(std::vector<Value> items) { return Value(std::move(items)); }

// The worked examples of the Solidity ABI documentation.
struct CallVector {
  // Also printed as the label when a check fails.
  const char* signature;
  std::vector<Value> args;
  // Hex of the 4-byte selector followed by 32-byte words.
  const char* call_data;
};

// Static values stand in place: numbers fill a word from the right (69 ends in 45), bytesN from
// the left. Dynamic ones leave an offset, counted from the first word after the selector. In sam
// the three head words take 0x60 bytes, so "dave" starts there; its length and data words take
// 0x40 more, which puts the array at 0xa0.
std::vector<CallVector> documentation_vectors() {
  // In g the offsets inside an array count from the word after its length. The two inner offsets
  // take 0x40 bytes, so [1, 2] starts at 0x40; its length and two items take 0x60, so [3] starts
  // at 0xa0.
  return {
      {"baz(uint32,bool)",
       {69, true},
       "0xcdcd77c0"
       "0000000000000000000000000000000000000000000000000000000000000045"
       "0000000000000000000000000000000000000000000000000000000000000001"},
      {"bar(bytes3[2])",
       {list({text_bytes("abc"), text_bytes("def")})},
       "0xfce353f6"
       "6162630000000000000000000000000000000000000000000000000000000000"
       "6465660000000000000000000000000000000000000000000000000000000000"},
      {"sam(bytes,bool,uint256[])",
       {text_bytes("dave"), true, list({1, 2, 3})},
       "0xa5643bf2"
       "0000000000000000000000000000000000000000000000000000000000000060"
       "0000000000000000000000000000000000000000000000000000000000000001"
       "00000000000000000000000000000000000000000000000000000000000000a0"
       "0000000000000000000000000000000000000000000000000000000000000004"
       "6461766500000000000000000000000000000000000000000000000000000000"
       "0000000000000000000000000000000000000000000000000000000000000003"
       "0000000000000000000000000000000000000000000000000000000000000001"
       "0000000000000000000000000000000000000000000000000000000000000002"
       "0000000000000000000000000000000000000000000000000000000000000003"},
      {"f(uint256,uint32[],bytes10,bytes)",
       {0x123, list({0x456, 0x789}), text_bytes("1234567890"), text_bytes("Hello, world!")},
       "0x8be65246"
       "0000000000000000000000000000000000000000000000000000000000000123"
       "0000000000000000000000000000000000000000000000000000000000000080"
       "3132333435363738393000000000000000000000000000000000000000000000"
       "00000000000000000000000000000000000000000000000000000000000000e0"
       "0000000000000000000000000000000000000000000000000000000000000002"
       "0000000000000000000000000000000000000000000000000000000000000456"
       "0000000000000000000000000000000000000000000000000000000000000789"
       "000000000000000000000000000000000000000000000000000000000000000d"
       "48656c6c6f2c20776f726c642100000000000000000000000000000000000000"},
      {"g(uint256[][],string[])",
       {list({list({1, 2}), list({3})}), list({"one", "two", "three"})},
       "0x2289b18c"
       "0000000000000000000000000000000000000000000000000000000000000040"
       "0000000000000000000000000000000000000000000000000000000000000140"
       "0000000000000000000000000000000000000000000000000000000000000002"
       "0000000000000000000000000000000000000000000000000000000000000040"
       "00000000000000000000000000000000000000000000000000000000000000a0"
       "0000000000000000000000000000000000000000000000000000000000000002"
       "0000000000000000000000000000000000000000000000000000000000000001"
       "0000000000000000000000000000000000000000000000000000000000000002"
       "0000000000000000000000000000000000000000000000000000000000000001"
       "0000000000000000000000000000000000000000000000000000000000000003"
       "0000000000000000000000000000000000000000000000000000000000000003"
       "0000000000000000000000000000000000000000000000000000000000000060"
       "00000000000000000000000000000000000000000000000000000000000000a0"
       "00000000000000000000000000000000000000000000000000000000000000e0"
       "0000000000000000000000000000000000000000000000000000000000000003"
       "6f6e650000000000000000000000000000000000000000000000000000000000"
       "0000000000000000000000000000000000000000000000000000000000000003"
       "74776f0000000000000000000000000000000000000000000000000000000000"
       "0000000000000000000000000000000000000000000000000000000000000005"
       "7468726565000000000000000000000000000000000000000000000000000000"},
  };
}

TEST(AbiCodec, DocumentationExamplesEncodeAndDecode) {
  for (const auto& [signature, args, call_data] : documentation_vectors()) {
    // These signatures name no outputs, hence OutputPart::optional.
    const auto function = eth::abi::parse_signature(signature, eth::abi::OutputPart::optional);
    const auto expected = from_hex(call_data);
    // Compared as hex so that a failure prints readable call data.
    EXPECT_EQ(eth::to_hex(eth::abi::encode_call(function, args)), eth::to_hex(expected))
        << signature;
    // Decoding gets the whole call data, selector included.
    EXPECT_EQ(eth::abi::decode_call(function, expected).items(), args) << signature;
  }
}

// Values meet the types they are encoded as: a round trip gives them back unchanged.
TEST(AbiCodec, NestedTuplesAndArraysRoundTrip) {
  const auto address = "0x5B38Da6a701c568545dCfcB03FcB875f56beddC4"_address;
  // The outer parentheses are the parameter list, so "((bool,bytes)[],string)" takes two values
  // and "()" takes none. The rows cover empty bytes and strings, empty arrays, 40 bytes that spill
  // into a second word, and static and dynamic types nested in each other. The widest numbers are
  // built from text because no built-in integer literal reaches them.
  const std::vector<std::pair<const char*, std::vector<Value>>> cases = {
      {"((uint256,(uint256,uint256),address))", {list({7, list({8, 9}), address})}},
      {"((bool,bytes)[],string)",
       {list({list({true, text_bytes("")}), list({false, text_bytes(std::string(40, 'x'))})}),
        "tail"}},
      {"(uint8[6][2])", {list({list({1, 2, 3, 4, 5, 6}), list({7, 8, 9, 10, 11, 12})})}},
      {"(string[2][],int16)", {list({list({"a", ""}), list({"b", "c"}), list({"d", "e"})}), -300}},
      {"((address,bytes)[],(uint256,(string,bool[])[])[2])",
       {list({list({address, text_bytes("call")})}),
        list({list({1, list({})}), list({2, list({list({"x", list({true, false})})})})})}},
      {"(int256,int8,uint256)",  // the extremes of each width
       {eth::int256(
            "-57896044618658097711785492504343953926634992332820282019728792003956564819968"),
        -128,
        eth::uint256(
            "115792089237316195423570985008687907853269984665640564039457584007913129639935")}},
      {"()", {}},
  };
  for (const auto& [types, values] : cases) {
    const auto params = eth::abi::parse_type(types);
    const auto encoded = eth::abi::encode(params, values);
    // Each part is padded to full 32-byte words; the empty list gives 0 bytes, which passes too.
    EXPECT_EQ(encoded.size() % 32, 0u) << types;
    EXPECT_EQ(eth::abi::decode(params, encoded).items(), values) << types;
  }
}

TEST(AbiCodec, CompactSignaturesDecodeTheirOutputs) {
  // getCurrentClassBonuses()(uint8[6][2]): two arrays of six, in Solidity order.
  const auto bonuses = eth::abi::parse_signature("getCurrentClassBonuses()(uint8[6][2])");
  // Twelve words, one per uint8. Only the last byte of a word is written, as numbers are
  // right-aligned: word 6 has its value at byte 6 * 32 + 31 = 223.
  Bytes words(12 * 32);
  for (int i = 0; i < 12; ++i)
    words[static_cast<std::size_t>(i) * 32 + 31] = static_cast<std::uint8_t>(i);
  const auto result = eth::abi::decode_result(bonuses, words);
  // The result is the list of outputs, so the single array is result[0]. The sizes are asserted
  // first because the lines below index into them.
  ASSERT_EQ(result.size(), 1u);
  ASSERT_EQ(result[0].size(), 2u);
  ASSERT_EQ(result[0][1].size(), 6u);
  // uint8[6][2] is two arrays of six, so element [1][0] is word 1 * 6 + 0 = 6 and [0][5] is word
  // 5. With the dimensions swapped, the outer size would be 6.
  EXPECT_EQ(result[0][1][0].as_uint(), 6u);
  EXPECT_EQ(result[0][0][5].as_uint(), 5u);

  const auto balance = eth::abi::parse_signature("balanceOf(address)(uint256)");
  EXPECT_EQ(eth::to_hex(balance.selector()), "0x70a08231");
  const auto holder = "0x00000000000000000000000000000000000000aa"_address;
  // The address fills its word from the right: 62 zeros and "aa" make the 64 hex digits.
  EXPECT_EQ(eth::to_hex(eth::abi::encode_call(balance, {holder})),
            "0x70a08231" + std::string(64 - 2, '0') + "aa");
  EXPECT_EQ(eth::abi::decode_result(balance, eth::abi::encode(balance.outputs(), {10})).items(),
            std::vector<Value>{10});

  const auto hero = eth::abi::parse_signature(
      "getHero(uint256)((uint256 id, (uint256 level, uint256 xp) state, address owner) hero)");
  const auto owner = "0x5B38Da6a701c568545dCfcB03FcB875f56beddC4"_address;
  // Values are given by position; the names in the signature matter only when the result is read.
  const auto encoded = eth::abi::encode(hero.outputs(), {list({42, list({3, 900}), owner})});
  const auto decoded = eth::abi::decode_result(hero, encoded);
  EXPECT_EQ(decoded["hero"]["id"].as_uint(), 42u);
  EXPECT_EQ(decoded["hero"]["state"]["xp"].as_uint(), 900u);
  EXPECT_EQ(decoded["hero"]["owner"].as_address(), owner);
  // An unknown name throws, so a misspelt field cannot pass as an empty value.
  EXPECT_THROW((void)decoded["hero"]["name"], support::KeyError);
}

TEST(AbiCodec, ValuesThatDoNotFitTheirTypeAreRejected) {
  // The integer rows sit just outside the range: uint8 ends at 255, int8 runs from -128 to 127.
  // Kinds are not converted either: 1 is no bool, and bytes are no string. The checksum row is the
  // address used above with its first letter in lower case. "pair[1]" shows that a message leads
  // to the faulty element by parameter name and index.
  const std::vector<std::tuple<const char*, std::vector<Value>, const char*>> cases = {
      {"(uint8)", {256}, "value 256 out of range for uint8"},  // one past the top
      {"(uint8)", {-1}, "negative value -1 for uint8"},
      {"(int8)", {128}, "value 128 out of range for int8"},
      {"(int8)", {-129}, "value -129 out of range for int8"},
      {"(bytes3)", {text_bytes("abcd")}, "bytes3 takes exactly 3 bytes, got 4"},
      {"(bool)", {1}, "expected a bool, got an unsigned integer"},
      {"(address)", {"0x1234"}, "0x1234"},
      {"(address)", {"0x5b38Da6a701c568545dCfcB03FcB875f56beddC4"}, "checksum"},
      {"(uint256[2])", {list({1})}, "expected 2 elements, got 1"},
      {"((uint256,bool) pair)", {list({1, 2})}, "at pair[1]: expected a bool"},
      {"(string)", {text_bytes("x")}, "expected a string, got bytes"},
  };
  for (const auto& [types, values, message] : cases) {
    // Only a part of the message is matched, so the text around it may change.
    EXPECT_THAT(
        thrown_message([&] { (void)eth::abi::encode(eth::abi::parse_type(types), values); }),
        HasSubstr(message))
        << types;
  }
  const auto transfer = eth::abi::parse_signature("transfer(address,uint256)(bool)");
  // The number of arguments must match too: transfer takes two and gets one.
  EXPECT_THROW((void)eth::abi::encode_call(transfer, {1}), support::ValueError);
}

}  // namespace
