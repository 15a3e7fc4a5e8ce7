/*
 * Exercises the 256-bit integers uint256 and int256 on inputs with exactly known results. The
 * cases cluster where arithmetic on 64-bit limbs tends to go wrong: carries and borrows between
 * limbs, wrapping at 2^256, shifts by whole limbs and rounding to a double. Tables of cases are
 * walked in loops that name the operands on failure, and refusals are checked by exception type
 * and, for the most part, by exact message. kMaxDecimal and kMax hold the same value, 2^256 - 1,
 * as text and as a number.
 */
#include "eth/uint256.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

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
  // Both texts are in shortest form, without leading zeros, so they can be compared with the
  // output as well as parsed. The byte form goes through a full 32-byte word and back.
  for (const auto& [decimal, hex] : cases) {
    const uint256 value = eth::uint256_from_decimal(decimal);
    EXPECT_EQ(eth::to_decimal(value), decimal);
    EXPECT_EQ(eth::to_hex(value), hex);
    EXPECT_EQ(eth::uint256_from_hex(hex), value) << hex;
    EXPECT_EQ(eth::uint256_from_big_endian(eth::to_big_endian(value)), value) << decimal;
  }
  EXPECT_EQ(eth::uint256_from_hex("00FF"), 255);  // prefix optional, leading zeros allowed
  // These are 71 digits, more than the 64 of a full word, yet the value is 1. The limit applies to
  // the value, not to the length of the text.
  EXPECT_EQ(eth::uint256_from_hex("0x" + std::string(70, '0') + "1"), 1);
  EXPECT_EQ(eth::uint256_from_decimal("007"), 7);
}

TEST(Uint256, BadTextsAreValueErrorsNamingTheText) {
  // Each case pairs a call with the full message it must throw. Hex text may carry surplus leading
  // zeros, but bytes may not: 33 zero bytes are refused by their count although their value is 0.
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
      // This failure does not end the test, so the remaining cases still run.
      ADD_FAILURE() << "accepted, expected: " << message;
    } catch (const support::ValueError& error) {
      // One side is a std::string, so this compares the characters and not two pointers.
      EXPECT_EQ(error.what(), message);
    }
  }
}

TEST(Uint256, BigEndianBytes) {
  // 0x0102 fills the last two of the 32 bytes, 30 and 31; the most significant byte comes first.
  const eth::Bytes32 word = eth::to_big_endian(0x0102_u256);
  EXPECT_EQ(word[30], 0x01);
  EXPECT_EQ(word[31], 0x02);
  EXPECT_EQ(eth::uint256_from_big_endian(eth::Bytes{0x01, 0x02}), 258);  // short input padded
  EXPECT_EQ(eth::uint256_from_big_endian({}), 0);
  // Zero has no significant byte, so its minimal form is empty, which is also how RLP writes the
  // integer 0.
  EXPECT_EQ(eth::to_minimal_big_endian(0), eth::Bytes{});
  // 1024 is 0x0400. Leading zero bytes are dropped, but the trailing one is part of the value.
  EXPECT_EQ(eth::to_minimal_big_endian(1024), (eth::Bytes{0x04, 0x00}));
  // 2^255 sets the highest bit of the word, so it must appear as 0x80 in the first byte.
  const uint256 high = uint256(1) << 255;
  EXPECT_EQ(eth::to_big_endian(high)[0], 0x80);
  EXPECT_EQ(eth::uint256_from_big_endian(eth::to_big_endian(high)), high);
}

// The suffix takes decimal and hex digits, with or without separators, and gives values far beyond
// the built-in integers.
TEST(Uint256, LiteralsAndWrapping) {
  EXPECT_EQ(1'000'000'000'000'000'000_u256, eth::uint256_from_decimal("1000000000000000000"));
  EXPECT_EQ(0xde0b6b3a7640000_u256, 1000000000000000000_u256);
  EXPECT_EQ(uint256(0) - 1, eth::uint256_from_decimal(kMaxDecimal));  // EVM arithmetic wraps
}

TEST(Uint256, FormatsAsExactDecimal) {
  // The largest value has 78 digits, so going through a double, which carries about 17, would show
  // up here.
  EXPECT_EQ(fmt::format("{} wei", eth::uint256_from_decimal(kMaxDecimal)), kMaxDecimal + " wei");
  EXPECT_EQ(fmt::format("{}", eth::int256(-42)), "-42");
}

// A negative value v is stored as 2^256 + v, so -1 becomes 2^256 - 1, or 64 f digits. The top bit
// tells the signs apart on the way back: 0x7f... is positive and 0x80... negative. The table keeps
// to the range from -2^255 to 2^255 - 1, in which the round trip is exact.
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
  // The sum is refused from 2^256 on: max - 1 + 1 still fits, while max + 1 must throw instead of
  // giving 0.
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

// Expected values below were computed independently (Python's unbounded integers, reduced
// modulo 2^256 where the EVM wraps).
const uint256 kMax = 0xffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff_u256;

TEST(Uint256, AddSubtractMultiplyAtLimbBoundaries) {
  struct Case {
    // The loop unpacks the rows by position, so its names must keep the order of these fields.
    uint256 a, b, sum, difference, product;
  };
  const std::vector<Case> cases = {
      {0xffffffffffffffff_u256, 1, 0x10000000000000000_u256, 0xfffffffffffffffe_u256,
       0xffffffffffffffff_u256},  // carry out of the lowest limb
      {0xffffffffffffffffffffffffffffffffffffffffffffffff_u256, 1,
       0x1000000000000000000000000000000000000000000000000_u256,
       0xfffffffffffffffffffffffffffffffffffffffffffffffe_u256,
       0xffffffffffffffffffffffffffffffffffffffffffffffff_u256},  // carry through three limbs
      {kMax, 1, 0, kMax - 1, kMax},                               // 2^256 - 1 + 1 wraps to 0
      {0, 1, 1, kMax, 0},                                         // 0 - 1 wraps to 2^256 - 1
      {0x10000000000000000_u256, 1, 0x10000000000000001_u256, 0xffffffffffffffff_u256,
       0x10000000000000000_u256},  // borrow from the second limb
      {kMax, kMax, 0xfffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffe_u256, 0,
       1},  // (2^256 - 1)^2 = 2^512 - 2^257 + 1, which is 1 modulo 2^256
      {0xffffffffffffffff_u256, 0xffffffffffffffff_u256, 0x1fffffffffffffffe_u256, 0,
       0xfffffffffffffffe0000000000000001_u256},  // product across two limbs
      {0x100000000000000000000000000000000_u256, 0x80000000000000000000000000000000_u256,
       0x180000000000000000000000000000000_u256, 0x80000000000000000000000000000000_u256,
       0x8000000000000000000000000000000000000000000000000000000000000000_u256},  // 2^128 * 2^127
      {0x9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08_u256,
       0x661efdf158f2a82c9f4b87_u256,
       0x9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b71a12ac2b65ebddd8f558f_u256,
       0x9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2aa5632ee004796d8450be81_u256,
       0x5fc78147b5bb9ad0bbd5ed79781c33e03114f576e61ff3eea492a6563c7da238_u256},  // full width
  };
  // Sums and products are tried in both orders, because operands of different length take carries
  // from different sides.
  for (const auto& [a, b, sum, difference, product] : cases) {
    EXPECT_EQ(a + b, sum) << a << " + " << b;
    EXPECT_EQ(b + a, sum) << b << " + " << a;
    EXPECT_EQ(a - b, difference) << a << " - " << b;
    EXPECT_EQ(a * b, product) << a << " * " << b;
    EXPECT_EQ(b * a, product) << b << " * " << a;
    // Adding and then subtracting b restores a even if the sum wraps, so the last step must give a
    // * b. For kMax and 1 the value runs through 0, back to kMax, and times 1 stays kMax.
    uint256 compound = a;
    compound += b;
    compound -= b;
    compound *= b;
    EXPECT_EQ(compound, product) << a << ", " << b;
  }
}

TEST(Uint256, DivisionAndRemainder) {
  struct Case {
    // In each row a = quotient * b + remainder with the remainder below b. For example, 2^256 - 1
    // divided by 2^255 + 1 is 1, and 2^255 - 2 remains.
    uint256 a, b, quotient, remainder;
  };
  const std::vector<Case> cases = {
      {kMax, 1000000000000000000_u256, 0x12725dd1d243aba0e75fe645cc4873f9e65afe688c928e1f21_u256,
       0x81ad01a501bffff_u256},  // one-limb divisor: wei per coin
      {kMax, 0x100000000000000000000000000000001_u256, 0xffffffffffffffffffffffffffffffff_u256,
       0},  // 2^256 - 1 = (2^128 - 1)(2^128 + 1)
      {kMax, 0x8000000000000000000000000000000000000000000000000000000000000001_u256, 1,
       0x7ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffe_u256},  // top bit set
      {kMax, 0x1000000000000000000000000000000000123456789abcdef_u256, 0xffffffffffffffff_u256,
       0xfffffffffffffffffedcba98765432110123456789abcdee_u256},  // large remainder
      {0x100000000000000000000000000000000000000000000003039_u256, 0x10000000000000000_u256,
       0x10000000000000000000000000000000000_u256, 0x3039_u256},  // two-limb divisor
      {123, 0x100000000000000000000000000000000000000000000000000_u256, 0,
       123},  // dividend below the divisor
      {0x100000000000000000000000000000000_u256, 0x100000000000000000000000000000000_u256, 1, 0},
      // The first estimate of a quotient limb is one too high: the divisor is added back.
      {0xffffffffffffffffffffffffffffffff0000000000000000ffffffffffffffff_u256,
       0x1ffffffffffffffffffffffffffffffffffffffffffffffff_u256, 0x7fffffffffffffff_u256,
       0x1ffffffffffffffff00000000000000017ffffffffffffffe_u256},
      {0xfffffffffffffffeffffffffffffffff00000000000000010000000000000000_u256,
       0x80000000000000008000000000000000fffffffffffffffe_u256, 0x1fffffffffffffffb_u256,
       0x7fffffffffffffff8000000000000009fffffffffffffff6_u256},
      {0x100000000000000000000000000000000ffffffffffffffff_u256,
       0x100000000000000000000000000000001_u256, 0xffffffffffffffff_u256,
       0x100000000000000000000000000000000_u256},
  };
  for (const auto& [a, b, quotient, remainder] : cases) {
    EXPECT_EQ(a / b, quotient) << a << " / " << b;
    EXPECT_EQ(a % b, remainder) << a << " % " << b;
    uint256 compound = a;
    compound /= b;
    EXPECT_EQ(compound, quotient) << a << " / " << b;
    // The division above has overwritten compound, so it is set back to a before the remainder is
    // taken.
    compound = a;
    compound %= b;
    EXPECT_EQ(compound, remainder) << a << " % " << b;
  }
}

// Dividing by zero is a caller's bug; it throws rather than trapping or returning a value.
TEST(Uint256, DivisionByZeroThrows) {
  // Zero and 7 are included so that a shortcut for small dividends cannot skip the check of the
  // divisor: 0 / 0 must throw too.
  for (const uint256& a : {uint256(0), uint256(7), kMax}) {
    try {
      (void)(a / 0);
      ADD_FAILURE() << a << " / 0 returned";
    } catch (const std::overflow_error& error) {
      EXPECT_STREQ(error.what(), "uint256 division by zero");
    }
    EXPECT_THROW((void)(a % 0), std::overflow_error) << a;
  }
}

// A shift by a multiple of 64 moves whole limbs, and other shifts also carry bits between
// neighbours. From 256 on the result is 0, whereas shifting a built-in integer by its width or
// more is undefined.
TEST(Uint256, ShiftsAcrossLimbs) {
  struct Case {
    uint256 value;
    unsigned shift;
    uint256 left, right;
  };
  const uint256 one = 1;
  // Only bits 63 and 0 are set, both in the lowest limb. Shifting left by 1 carries the upper one
  // into the next limb and gives 2^64 + 2; shifting right by 1 drops the lower one and gives 2^62.
  const uint256 two_limbs_top_and_bottom = 0x8000000000000001_u256;
  const std::vector<Case> cases = {
      {one, 0, one, one},
      {one, 63, 0x8000000000000000_u256, 0},
      {one, 64, 0x10000000000000000_u256, 0},
      {one, 128, 0x100000000000000000000000000000000_u256, 0},
      {one, 255, 0x8000000000000000000000000000000000000000000000000000000000000000_u256, 0},
      {one, 256, 0, 0},  // everything shifted out
      {kMax, 0, kMax, kMax},
      {kMax, 1, kMax - 1, 0x7fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff_u256},
      {kMax, 63, 0xffffffffffffffffffffffffffffffffffffffffffffffff8000000000000000_u256,
       0x1ffffffffffffffffffffffffffffffffffffffffffffffff_u256},
      {kMax, 64, 0xffffffffffffffffffffffffffffffffffffffffffffffff0000000000000000_u256,
       0xffffffffffffffffffffffffffffffffffffffffffffffff_u256},
      {kMax, 65, 0xfffffffffffffffffffffffffffffffffffffffffffffffe0000000000000000_u256,
       0x7fffffffffffffffffffffffffffffffffffffffffffffff_u256},
      {kMax, 128, 0xffffffffffffffffffffffffffffffff00000000000000000000000000000000_u256,
       0xffffffffffffffffffffffffffffffff_u256},
      {kMax, 255, 0x8000000000000000000000000000000000000000000000000000000000000000_u256, 1},
      {kMax, 256, 0, 0},
      {kMax, 1000, 0, 0},
      {two_limbs_top_and_bottom, 1, 0x10000000000000002_u256, 0x4000000000000000_u256},
      {two_limbs_top_and_bottom, 63, 0x40000000000000008000000000000000_u256, 1},
      {two_limbs_top_and_bottom, 65, 0x100000000000000020000000000000000_u256, 0},
      {two_limbs_top_and_bottom, 128, 0x800000000000000100000000000000000000000000000000_u256, 0},
  };
  for (const auto& [value, shift, left, right] : cases) {
    EXPECT_EQ(value << shift, left) << value << " << " << shift;
    EXPECT_EQ(value >> shift, right) << value << " >> " << shift;
    // The assigning forms are checked on a copy, since value is the constant table entry and is
    // needed again for the right shift.
    uint256 compound = value;
    compound <<= shift;
    EXPECT_EQ(compound, left) << value << " << " << shift;
    compound = value;
    compound >>= shift;
    EXPECT_EQ(compound, right) << value << " >> " << shift;
  }
}

TEST(Uint256, BitwiseIncrementAndComparison) {
  // The four limbs of a and b hold different patterns, so a limb that is skipped or swapped
  // changes the result.
  const uint256 a = 0xff00ff00ff00ff000123456789abcdefffffffffffffffff0000000000000000_u256;
  const uint256 b = 0x0ff00ff00ff00ff0fedcba987654321000000000ffffffffffffffff00000000_u256;
  EXPECT_EQ(a & b, 0xf000f000f000f00000000000000000000000000ffffffff0000000000000000_u256);
  EXPECT_EQ(a | b, 0xfff0fff0fff0fff0ffffffffffffffffffffffffffffffffffffffff00000000_u256);
  EXPECT_EQ(a ^ b, 0xf0f0f0f0f0f0f0f0ffffffffffffffffffffffff00000000ffffffff00000000_u256);
  // The top byte of a is ff, so its complement starts with 00, and the literal leaves those
  // leading zeros out.
  EXPECT_EQ(~a, 0xff00ff00ff00fffedcba98765432100000000000000000ffffffffffffffff_u256);

  uint256 counter = 0xffffffffffffffff_u256;
  // The postfix form returns the old value and the prefix form the new one. Going back down must
  // borrow from the second limb: 2^64 - 1 is again one full limb.
  EXPECT_EQ(counter++, 0xffffffffffffffff_u256);
  EXPECT_EQ(counter, 0x10000000000000000_u256);  // the carry reaches the second limb
  EXPECT_EQ(--counter, 0xffffffffffffffff_u256);
  uint256 top = kMax;
  EXPECT_EQ(++top, 0);  // wraps
  EXPECT_EQ(top--, 0);
  EXPECT_EQ(top, kMax);

  // The highest limb decides first; built-in integers compare by value.
  EXPECT_LT(0xffffffffffffffffffffffffffffffff_u256, 0x100000000000000000000000000000000_u256);
  EXPECT_GT(0x10000000000000000_u256, std::numeric_limits<std::uint64_t>::max());
  EXPECT_LT(uint256(5), 6);
  EXPECT_GE(6, uint256(5));
  // The two differ only in the second limb, so comparing the low 64 bits alone would call them
  // equal.
  EXPECT_NE(0x10000000000000005_u256, 5);
  // The lowest limb is zero here; the test for nonzero has to look at the higher limbs as well.
  EXPECT_TRUE(static_cast<bool>(0x10000000000000000_u256));
  EXPECT_FALSE(static_cast<bool>(uint256()));
}

TEST(Uint256, ConversionsFromAndToBuiltInIntegers) {
  EXPECT_EQ(uint256(-1), kMax);  // negative values wrap to their two's complement
  // The sign must be extended through the upper three limbs: -2^63 becomes 2^256 - 2^63, not just
  // 2^63.
  EXPECT_EQ(uint256(std::numeric_limits<std::int64_t>::min()),
            0xffffffffffffffffffffffffffffffffffffffffffffffff8000000000000000_u256);
  EXPECT_EQ(uint256(std::numeric_limits<std::uint64_t>::max()), 0xffffffffffffffff_u256);
  // Narrowing keeps the low bits, as between built-in integers.
  EXPECT_EQ(static_cast<std::uint64_t>(0x10000000000000005_u256), 5U);
  EXPECT_EQ(static_cast<std::uint32_t>(0x1fffffffe_u256), 0xfffffffeU);
  EXPECT_EQ(static_cast<int>(7_u256), 7);
  EXPECT_EQ(static_cast<std::int64_t>(0x7fffffffffffffff_u256),
            std::numeric_limits<std::int64_t>::max());
}

// A double has 53 significant bits, and a value halfway between two doubles goes to the one with
// an even last bit. Near 2^200 neighbouring doubles are 2^148 apart, so 2^200 + 2^147 is such a
// tie and falls to 2^200, while one more unit pushes it up. The conversion must therefore take
// even the lowest bit into account.
TEST(Uint256, ConvertsToTheNearestDouble) {
  const std::vector<std::pair<uint256, double>> cases = {
      {0, 0.0},
      {0x20000000000000_u256, 0x1p53},                   // 2^53: integers still exact
      {0x20000000000001_u256, 0x1p53},                   // 2^53 + 1: tie, to even (down)
      {0x20000000000003_u256, 0x1.0000000000002p53},     // 2^53 + 3: tie, to even (up)
      {0xffffffffffffffff_u256, 0x1p64},                 // 2^64 - 1 rounds up to 2^64
      {0x10000000000000800_u256, 0x1p64},                // 2^64 + 2^11: tie, to even (down)
      {0x10000000000000801_u256, 0x1.0000000000001p64},  // just above that tie
      {0x10000000000001800_u256, 0x1.0000000000002p64},  // 2^64 + 3 * 2^11: tie, to even (up)
      // 2^200 + 2^147 is a tie; one set bit far below it decides.
      {0x100000000000008000000000000000000000000000000000000_u256, 0x1p200},
      {0x100000000000008000000000000000000000000000000000001_u256, 0x1.0000000000001p200},
      {0x100000000000007ffffffffffffffffffffffffffffffffffff_u256, 0x1p200},
      {kMax, 0x1p256},  // 2^256 - 1 rounds up to 2^256
      {123456789012345678901234567_u256, 0x1.987bf7c563caap86},
  };
  for (const auto& [value, nearest] : cases) {
    // The comparison is exact on purpose: a result off by the last bit is a failure.
    EXPECT_EQ(static_cast<double>(value), nearest) << value;
  }
}

TEST(Uint256, FromTheWholePartOfADouble) {
  // The largest double below 2^256 has 53 one bits, which makes it 2^256 - 2^203. It must convert
  // without loss, and the next double, 2^256, is refused below.
  const std::vector<std::pair<double, uint256>> cases = {
      {0.0, 0},
      {1.9, 1},  // the fraction is dropped
      {1e18, 1000000000000000000_u256},
      {0x1p64, 0x10000000000000000_u256},
      {0x1.fffffffffffffp255,
       0xfffffffffffff800000000000000000000000000000000000000000000000000_u256},  // largest
  };
  for (const auto& [number, whole] : cases) EXPECT_EQ(uint256(number), whole) << number;
  // NaN needs its own case, because it compares false with every number and slips through a test
  // such as x < 0 || x >= 2^256.
  const std::vector<std::pair<double, std::string>> refused = {
      {-1.0, "-1 does not fit a 256-bit integer"},
      {0x1p256, "1.157920892373162e+77 does not fit a 256-bit integer"},
      {std::numeric_limits<double>::quiet_NaN(), "nan does not fit a 256-bit integer"},
  };
  for (const auto& [number, message] : refused) {
    try {
      (void)uint256(number);
      ADD_FAILURE() << "accepted " << number;
    } catch (const support::ValueError& error) {
      EXPECT_EQ(error.what(), message);
    }
  }
}

TEST(Uint256, TextConstructors) {
  // Without a prefix the text is read as decimal, and 0x switches to hex, so "0x10" is 16. This
  // differs from uint256_from_hex, where the prefix is optional.
  EXPECT_EQ(uint256("18446744073709551616"), 0x10000000000000000_u256);
  EXPECT_EQ(uint256("0x10"), 16);
  // The minus sign stands before the hex prefix, and a second one is refused at the end of this
  // test.
  EXPECT_EQ(eth::int256("-0x10"), eth::int256(-16));
  EXPECT_EQ(eth::int256("-0"), eth::int256(0));
  // int256 accepts magnitudes up to 2^256 - 1 with either sign, a wider range than a two's
  // complement word can hold.
  EXPECT_EQ(eth::to_decimal(eth::int256("-" + kMaxDecimal)), "-" + kMaxDecimal);
  // Negative text is an error for the unsigned type, although the built-in integer -1 converts and
  // wraps to 2^256 - 1.
  try {
    (void)uint256("-1");
    ADD_FAILURE() << "accepted -1";
  } catch (const support::ValueError& error) {
    EXPECT_STREQ(error.what(), "\"-1\" is not a decimal number");
  }
  EXPECT_THROW((void)eth::int256("--1"), support::ValueError);
}

TEST(Int256, SignedSumsAndDifferences) {
  struct Case {
    // The values are kept as decimal text, which passes each row through the text constructor and
    // to_decimal too. The row for -2^255 minus 1 gives an exact result below the two's complement
    // range.
    std::string a, b, sum, difference;
  };
  const std::string min255 =
      "-57896044618658097711785492504343953926634992332820282019728792003956564819968";  // -2^255
  const std::vector<Case> cases = {
      {"5", "-7", "-2", "12"},
      {"-5", "7", "2", "-12"},
      {"-5", "-7", "-12", "2"},
      {"7", "7", "14", "0"},
      {"-7", "-7", "-14", "0"},  // zero has no sign
      {min255, "1",
       "-57896044618658097711785492504343953926634992332820282019728792003956564819967",
       "-57896044618658097711785492504343953926634992332820282019728792003956564819969"},
      // The magnitude wraps modulo 2^256, like the unsigned type.
      {kMaxDecimal, "-" + kMaxDecimal, "0",
       "115792089237316195423570985008687907853269984665640564039457584007913129639934"},
  };
  for (const auto& [a, b, sum, difference] : cases) {
    const eth::int256 x(a);
    const eth::int256 y(b);
    EXPECT_EQ(eth::to_decimal(x + y), sum) << a << " + " << b;
    EXPECT_EQ(eth::to_decimal(x - y), difference) << a << " - " << b;
    // Equality is checked apart from the text, so a zero reached by cancelling, as in the last
    // row, must equal a plain zero.
    EXPECT_EQ(x + y, eth::int256(sum)) << a << " + " << b;
  }
}

TEST(Int256, OrderAndConversions) {
  // The list is strictly ascending, so i < j is the expected answer for each pair, including a
  // value with itself. Among negatives the larger magnitude is the smaller number: -(2^256 - 1)
  // comes before -2^255.
  const std::vector<eth::int256> ascending = {
      -eth::int256(kMax),    -(eth::int256(1) << 255), eth::int256(-1), 0, 1,
      eth::int256(1) << 255, eth::int256(kMax)};
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    for (std::size_t j = 0; j < ascending.size(); ++j) {
      EXPECT_EQ(ascending[i] < ascending[j], i < j) << ascending[i] << " < " << ascending[j];
      EXPECT_EQ(ascending[i] == ascending[j], i == j) << ascending[i] << " == " << ascending[j];
    }
  }
  EXPECT_EQ(-eth::int256(0), eth::int256(0));
  // The magnitude is 2^63, one more than an int64 can hold, so negating the built-in value first
  // would overflow.
  EXPECT_EQ(eth::int256(std::numeric_limits<std::int64_t>::min()).magnitude(),
            0x8000000000000000_u256);
  EXPECT_EQ(static_cast<std::int64_t>(eth::int256(std::numeric_limits<std::int64_t>::min())),
            std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(static_cast<std::int64_t>(eth::int256(-5)), -5);
  // -5 becomes 2^256 - 5, which is kMax - 4 because kMax is 2^256 - 1.
  EXPECT_EQ(static_cast<uint256>(eth::int256(-5)), kMax - 4);  // two's complement word
  std::ostringstream out;
  // Both types stream as decimal, which the failure messages in this file rely on to show the
  // operands.
  out << eth::int256(-42) << ' ' << 0x10000000000000000_u256;
  EXPECT_EQ(out.str(), "-42 18446744073709551616");
}

}  // namespace
