#include "eth/uint256.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/errors.hpp"

namespace {

using namespace eth::literals;
using eth::uint256;

const std::string kMaxDecimal =
    "115792089237316195423570985008687907853269984665640564039457584007913129639935";

TEST(Uint256, DecimalAndHexTextsRoundTrip) {
  const std::vector<std::tuple<std::string, std::string>> cases = {
      {"0", "0x0"},
      {"1", "0x1"},
      {"18446744073709551615", "0xffffffffffffffff"},   // 2^64 - 1: one full limb
      {"18446744073709551616", "0x10000000000000000"},  // 2^64: carries into the second
      {"1000000000000000000", "0xde0b6b3a7640000"},
      {kMaxDecimal, "0x" + std::string(64, 'f')},  // 2^256 - 1
  };
  for (const auto& [decimal, hex] : cases) {
    const uint256 value = eth::uint256_from_decimal(decimal);
    EXPECT_EQ(eth::to_decimal(value), decimal);
    EXPECT_EQ(eth::to_hex(value), hex);
    EXPECT_EQ(eth::uint256_from_hex(hex), value) << hex;
    EXPECT_EQ(eth::uint256_from_big_endian(eth::to_big_endian(value)), value) << decimal;
  }
  EXPECT_EQ(eth::uint256_from_hex("00FF"), 255);  // prefix optional, leading zeros allowed
  EXPECT_EQ(eth::uint256_from_hex("0x" + std::string(70, '0') + "1"), 1);
  EXPECT_EQ(eth::uint256_from_decimal("007"), 7);
}

TEST(Uint256, BadTextsAreValueErrorsNamingTheText) {
  const std::vector<std::pair<std::function<void()>, std::string>> cases = {
      {[] { (void)eth::uint256_from_decimal(""); }, "empty text is not a decimal number"},
      {[] { (void)eth::uint256_from_decimal("-1"); }, "\"-1\" is not a decimal number"},
      {[] { (void)eth::uint256_from_decimal("1e18"); }, "\"1e18\" is not a decimal number"},
      {[] { (void)eth::uint256_from_decimal(" 1"); }, "\" 1\" is not a decimal number"},
      // 2^256: one above the largest value
      {[] {
         (void)eth::uint256_from_decimal(
             "115792089237316195423570985008687907853269984665640564039457584007913129639936");
       },
       "decimal number "
       "\"115792089237316195423570985008687907853269984665640564039457584007913129639936\" "
       "does not fit 256 bits"},
      {[] { (void)eth::uint256_from_hex("0x"); }, "\"0x\" is not a hex number"},
      {[] { (void)eth::uint256_from_hex("0xg"); }, "\"0xg\" is not a hex number"},
      {[] { (void)eth::uint256_from_hex("0x1" + std::string(64, '0')); },
       "hex number \"0x1" + std::string(64, '0') + "\" does not fit 256 bits"},
      {[] { (void)eth::uint256_from_big_endian(eth::Bytes(33, 0)); },
       "33 bytes do not fit a 256-bit integer"},
  };
  for (const auto& [parse, message] : cases) {
    try {
      parse();
      ADD_FAILURE() << "accepted, expected: " << message;
    } catch (const support::ValueError& error) {
      EXPECT_EQ(error.what(), message);
    }
  }
}

TEST(Uint256, BigEndianBytes) {
  const eth::Bytes32 word = eth::to_big_endian(0x0102_u256);
  EXPECT_EQ(word[30], 0x01);
  EXPECT_EQ(word[31], 0x02);
  EXPECT_EQ(eth::uint256_from_big_endian(eth::Bytes{0x01, 0x02}), 258);  // short input padded
  EXPECT_EQ(eth::uint256_from_big_endian({}), 0);
  EXPECT_EQ(eth::to_minimal_big_endian(0), eth::Bytes{});
  EXPECT_EQ(eth::to_minimal_big_endian(1024), (eth::Bytes{0x04, 0x00}));
  const uint256 high = uint256(1) << 255;
  EXPECT_EQ(eth::to_big_endian(high)[0], 0x80);
  EXPECT_EQ(eth::uint256_from_big_endian(eth::to_big_endian(high)), high);
}

TEST(Uint256, LiteralsAndWrapping) {
  EXPECT_EQ(1'000'000'000'000'000'000_u256, eth::uint256_from_decimal("1000000000000000000"));
  EXPECT_EQ(0xde0b6b3a7640000_u256, 1000000000000000000_u256);
  EXPECT_EQ(uint256(0) - 1, eth::uint256_from_decimal(kMaxDecimal));  // EVM arithmetic wraps
}

TEST(Uint256, FormatsAsExactDecimal) {
  EXPECT_EQ(fmt::format("{} wei", eth::uint256_from_decimal(kMaxDecimal)), kMaxDecimal + " wei");
  EXPECT_EQ(fmt::format("{}", eth::int256(-42)), "-42");
}

TEST(Uint256, TwosComplement) {
  const eth::int256 min = -(eth::int256(1) << 255);
  const std::vector<std::pair<eth::int256, std::string>> cases = {
      {0, "0x0"},
      {-1, "0x" + std::string(64, 'f')},
      {min, "0x8" + std::string(63, '0')},  // the most negative value
      {(eth::int256(1) << 255) - 1, "0x7" + std::string(63, 'f')},
  };
  for (const auto& [value, hex] : cases) {
    const uint256 word = eth::to_twos_complement(value);
    EXPECT_EQ(eth::to_hex(word), hex);
    EXPECT_EQ(eth::from_twos_complement(word), value) << hex;
  }
}

// Amounts are summed with the checked form: a wrapped sum would be a wrong balance.
TEST(Uint256, CheckedAddRefusesASumBeyond256Bits) {
  const uint256 max = eth::uint256_from_decimal(kMaxDecimal);
  EXPECT_EQ(eth::checked_add(max - 1, 1_u256), max);  // the largest sum that fits
  EXPECT_EQ(eth::checked_add(0_u256, max), max);
  try {
    (void)eth::checked_add(max, 1_u256);
    ADD_FAILURE() << "wrapped";
  } catch (const support::ValueError& error) {
    EXPECT_EQ(std::string(error.what()), kMaxDecimal + " + 1 does not fit 256 bits");
  }
}

}  // namespace
