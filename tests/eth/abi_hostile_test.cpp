/*
 * Feeds the ABI decoder and the type parser input that is malformed or that asks for far more
 * output or nesting than is reasonable, and expects an error that says what was wrong. Encodings
 * are put together as hex from 32-byte words, so each offset, length and count can be set freely.
 * One test goes the other way: large but well-formed data has to pass under the same output limit.
 */
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eth/abi/decode.hpp"
#include "eth/abi/encode.hpp"
#include "eth/abi/type.hpp"
#include "eth/bytes.hpp"
#include "rig/thrown_message.hpp"
#include "support/errors.hpp"

namespace {

using test_rig::thrown_message;
using testing::HasSubstr;
using testing::StartsWith;

// A 32-byte word holding a small number.
std::string word(std::uint64_t value) { return fmt::format("{:064x}", value); }

const std::string kAllOnes(64, 'f');

TEST(AbiHostileInput, MalformedDataIsAValueError) {
  // Byte positions in the messages count from the start of the whole data, even inside nested
  // values. In the last case the outer array begins at byte 32 with a count of 1, so its first
  // element's offset, 4096, stands at byte 64.
  const std::vector<std::tuple<const char*, std::string, const char*>> cases = {
      {"(uint256)", "", "data too short"},
      {"(uint256)", std::string(62, '0'), "data too short"},  // one byte short
      {"(string)", word(0x20), "data too short"},             // offset but no length
      {"(string)", word(0x40) + word(0), "length needs 32 bytes at byte 64, data is 64 bytes"},
      {"(string)", word(0x41) + word(0), "offset 65 at byte 0 exceeds the data"},
      {"(bytes)", kAllOnes, "offset at byte 0 is too large"},  // 2^256 - 1
      {"(bytes)", word(0x20) + word(33) + word(0), "length 33 at byte 32 exceeds the data"},
      {"(bytes)", word(0x20) + kAllOnes, "length at byte 32 is too large"},
      // 2^64 - 1 elements in a 64-byte reply: refused before anything is allocated.
      {"(uint256[])",
       word(0x20) + "000000000000000000000000000000000000000000000000ffffffffffffffff",
       "array length 18446744073709551615 at byte 32 exceeds the data (64 bytes)"},
      {"(uint256[])", word(0x20) + word(3) + word(1) + word(2),
       "array length 3 at byte 32 exceeds"},
      // Empty tuples take no bytes: their count is still bounded by the data size.
      {"(()[])", word(0x20) + word(65), "array length 65 at byte 32 exceeds the data"},
      {"(uint8)", word(256), "uint8 at byte 0 is out of range"},
      {"(int8)", word(128), "int8 at byte 0 is out of range"},  // positive but 8 bits set
      {"(bool)", word(2), "bool at byte 0 is neither 0 nor 1"},
      {"(address)", "01" + std::string(62, '0'), "address at byte 0 has dirty high bytes"},
      {"(bytes1)", "0101" + std::string(60, '0'), "bytes1 at byte 0 has dirty padding"},
      {"(uint256[][])", word(0x20) + word(1) + word(0x1000), "offset 4096 at byte 64"},
  };
  for (const auto& [types, hex, message] : cases) {
    const auto text = thrown_message(
        [&] { (void)eth::abi::decode(eth::abi::parse_type(types), eth::from_hex(hex)); });
    EXPECT_THAT(text, HasSubstr(message)) << types << " " << hex;
    // The prefix is shared by all these faults and is followed by the type, whatever the decoder
    // tripped over.
    EXPECT_THAT(text, StartsWith("malformed ABI data for ")) << types;
  }
}

TEST(AbiHostileInput, SharedOffsetsCannotMultiplyTheOutput) {
  // 2000 heads of a bytes[] all pointing at one 32 KiB blob: honest data would need 64 MiB.
  constexpr std::size_t kCount = 2000;
  constexpr std::size_t kBlob = 32 * 1024;
  std::string hex = word(0x20) + word(kCount);
  // Offsets of elements count from the first head, just after the array's count. The heads take
  // 2000 * 32 = 64000 bytes, so that offset leads to the blob's length word.
  for (std::size_t i = 0; i < kCount; ++i) hex += word(kCount * 32);
  hex += word(kBlob) + std::string(2 * kBlob, '0');
  const auto data = eth::from_hex(hex);
  // Each offset is in range taken alone, and the input is only 96864 bytes. The fault shows only
  // in the sum of the output, so the decoder has to keep a running total.
  EXPECT_THAT(
      thrown_message([&] { (void)eth::abi::decode(eth::abi::parse_type("(bytes[])"), data); }),
      HasSubstr("decoded output would exceed"));
}

TEST(AbiHostileInput, HonestLargeDataStaysWithinTheOutputLimit) {
  // 300 distinct 4 KiB blobs and a deeply nested fixed array: large, but each byte used once.
  std::vector<eth::abi::Value> blobs;
  for (int i = 0; i < 300; ++i) blobs.emplace_back(eth::Bytes(4096, static_cast<std::uint8_t>(i)));
  std::string nested = "uint8";
  for (int i = 0; i < 30; ++i) nested += "[1]";
  const auto params = eth::abi::parse_type("(bytes[]," + nested + ")");
  // The innermost list holds the number 7 and the loop adds the other 29 levels, to match the
  // thirty "[1]" suffixes. Thirty levels are within the limit tested below.
  auto deep = eth::abi::Value(std::vector<eth::abi::Value>{7});
  for (int i = 1; i < 30; ++i) deep = eth::abi::Value(std::vector<eth::abi::Value>{deep});
  const std::vector<eth::abi::Value> values = {eth::abi::Value(blobs), deep};
  EXPECT_EQ(eth::abi::decode(params, eth::abi::encode(params, values)).items(), values);
}

TEST(AbiHostileInput, TypesNestDeeperThanTheLimitAreRefused) {
  std::string nested_arrays = "uint256";
  for (int i = 0; i < 40; ++i) nested_arrays += "[]";
  std::string nested_tuples(40, '(');
  nested_tuples += "uint256";
  nested_tuples.append(40, ')');
  const std::string unbounded(100000, '(');  // must not exhaust the stack
  // The last text never closes its parentheses, yet the depth error is expected and not a missing
  // ')'. The limit therefore has to be applied on the way down, before the end of the text is
  // reached.
  for (const auto& text : {nested_arrays, nested_tuples, unbounded}) {
    EXPECT_THAT(thrown_message([&] { (void)eth::abi::parse_type(text); }),
                HasSubstr("deeper than 32 levels"))
        << text.substr(0, 20);
  }
}

}  // namespace
