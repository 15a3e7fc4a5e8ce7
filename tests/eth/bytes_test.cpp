/*
 * Checks the conversion between hex text and bytes, with its fixed form of 32 bytes, and the exact
 * wording of the errors for bad text. Writing gives lowercase digits after 0x, while reading takes
 * either case and can do without the prefix.
 */
#include "eth/bytes.hpp"

#include <gtest/gtest.h>

#include "support/errors.hpp"

namespace {

using namespace eth::literals;

TEST(Bytes, HexRoundTrips) {
  const std::vector<std::pair<std::string, eth::Bytes>> cases = {
      {"0x", {}},  // no bytes at all
      {"0x00", {0x00}},
      {"0x0aff10", {0x0a, 0xff, 0x10}},
  };
  for (const auto& [text, bytes] : cases) {
    EXPECT_EQ(eth::to_hex(bytes), text);
    EXPECT_EQ(eth::from_hex(text), bytes) << text;
  }
  EXPECT_EQ(eth::from_hex("0AfF"), (eth::Bytes{0x0a, 0xff}));  // prefix optional, any case
  EXPECT_EQ("0xdeadBEEF"_hex, (eth::Bytes{0xde, 0xad, 0xbe, 0xef}));
}

TEST(Bytes, BadHexIsAValueErrorNamingTheText) {
  // The texts with a blank or a line break have an even count after the prefix, so the character
  // itself is the fault.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"0x123", "hex text \"0x123\" has an odd number of digits"},
      {"0xzz", "hex text \"0xzz\" has a non-hex character"},
      {"0x 1", "hex text \"0x 1\" has a non-hex character"},
      {"0x\n1", "hex text \"0x\\x0a1\" has a non-hex character"},  // control bytes shown escaped
  };
  for (const auto& [text, message] : cases) {
    try {
      (void)eth::from_hex(text);
      ADD_FAILURE() << "accepted " << text;
    } catch (const support::ValueError& error) {
      EXPECT_EQ(error.what(), message);
    }
  }
}

TEST(Bytes, LongBadInputIsShortenedInTheError) {
  const std::string text = "0x" + std::string(1001, 'a');
  try {
    (void)eth::from_hex(text);
    FAIL() << "accepted";
  } catch (const support::ValueError& error) {
    // The error quotes the first 80 characters, 0x and 78 digits, and gives the full length, 2 +
    // 1001 = 1003.
    EXPECT_EQ(error.what(), "hex text \"0x" + std::string(78, 'a') +
                                "\"... (1003 characters) has an odd number of digits");
  }
}

TEST(Bytes, Bytes32NeedsExactly32Bytes) {
  const std::string digits(64, 'f');
  EXPECT_EQ(eth::bytes32_from_hex("0x" + digits)[31], 0xff);
  constexpr eth::Bytes32 word =
      "0x00000000000000000000000000000000000000000000000000000000000000a1"_bytes32;
  static_assert(word[31] == 0xa1 && word[0] == 0);
  // These hold 31 and 33 bytes: a short text is not padded and a long one is not cut.
  EXPECT_THROW((void)eth::bytes32_from_hex("0x" + digits.substr(2)), support::ValueError);
  EXPECT_THROW((void)eth::bytes32_from_hex(digits + "00"), support::ValueError);
}

}  // namespace
