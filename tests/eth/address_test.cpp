/*
 * Checks the 20-byte address type: reading it from text, writing the EIP-55 form in which letter
 * case acts as a checksum, and its use as a plain value. Two ways of parsing are kept apart: parse
 * ignores the letter case, while parse_checksummed refuses mixed case that does not match. The
 * examples are mostly parsed from lowered text, so that their capitals have to be computed and
 * cannot just be carried over.
 */
#include "eth/address.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <unordered_set>

#include "support/errors.hpp"

namespace {

using namespace eth::literals;
using eth::Address;

// The examples of EIP-55, each in its checksum form.
const std::vector<std::string> kEip55 = {
    "0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed", "0xfB6916095ca1df60bB79Ce92cE3Ea74c37c5d359",
    "0xdbF03B407c01E7cD3CBea99509d93f8DDDC8C6FB", "0xD1220A0cf47c7B9Be7A2E6BA89F429762e7b9aDb",
    "0x52908400098527886E0F7030069857D2E4169EE7", "0x8617E340B3D01FA5F11F306F4090FD50E238070D",
    "0xde709f2102306220921060314715629080e2fb77", "0x27b1fdb04752bbc536007a920d24acb045561c26",
};

std::string lower(std::string text) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values
  // other than EOF.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

TEST(Address, Eip55ChecksumExamples) {
  for (const auto& text : kEip55) {
    const Address address = Address::parse(lower(text));
    EXPECT_EQ(address.checksum(), text);
    EXPECT_EQ(address.hex(), lower(text));
    EXPECT_EQ(fmt::format("{}", address), text);
    // This holds for the examples with letters in one case too, since their computed form happens
    // to be just that.
    EXPECT_TRUE(Address::is_checksummed(text)) << text;
    EXPECT_EQ(Address::parse_checksummed(text), address);
  }
}

TEST(Address, ChecksumFormsStayRightAsMoreAddressesComeThanAreKept) {
  std::vector<Address> many;
  for (const auto& text : kEip55) many.push_back(Address::parse(lower(text)));
  // Forty made-up addresses join the eight examples, so 48 different forms are asked for in turn.
  for (unsigned char i = 1; i <= 40; ++i) {
    Address::Raw raw{};
    raw.fill(i);
    raw[19] = static_cast<unsigned char>(255 - i);
    many.push_back(Address(raw));
  }
  // Later rounds come back to addresses after many others were used, when a form that was kept may
  // have been replaced.
  for (int round = 0; round < 3; ++round) {
    for (std::size_t i = 0; i < many.size(); ++i) {
      const std::string text = many[i].checksum();
      EXPECT_EQ(lower(text), many[i].hex());
      // Only the first eight have a known checksum form; the others are checked by their digits
      // alone.
      if (i < kEip55.size()) {
        EXPECT_EQ(text, kEip55[i]);
      }
      // Asking for an example again between the others would show a form that was mixed up with
      // another address.
      EXPECT_EQ(many[i % kEip55.size()].checksum(), kEip55[i % kEip55.size()]);
    }
  }
}

TEST(Address, ParseIsStrict) {
  const std::string digits = "5aaeb6053f3e94c9b9a09f33669435e7ef1beaed";
  // The texts with the leading space and with the "g" have 42 characters, like a real address, so
  // a check of the length would not be enough.
  const std::vector<std::string> rejected = {
      "",
      digits,                         // no 0x
      "0x" + digits.substr(2),        // 38 digits: 19 bytes
      "0x" + digits + "0",            // 41 digits
      "0x" + digits.substr(1) + "g",  // non-hex digit
      " 0x" + digits.substr(1),       // leading space
      "0x" + digits + "00",           // 21 bytes
  };
  for (const auto& text : rejected) {
    try {
      (void)Address::parse(text);
      // ADD_FAILURE lets the loop go on to the other texts, where FAIL would leave the test.
      ADD_FAILURE() << "accepted " << text;
    } catch (const support::ValueError& error) {
      EXPECT_EQ(error.what(), "\"" + text + "\" is not an address (expected 0x and 40 hex digits)");
    }
  }
  // A private key in an address's place is refused without being shown (a public test key).
  const std::string key = "0xac0974bec39a17e36ba4a6b4d238ff944bacb478cbed5efcae784d7bf4f2ff80";
  try {
    (void)Address::parse(key);
    ADD_FAILURE() << "accepted a key";
  } catch (const support::ValueError& error) {
    EXPECT_EQ(std::string(error.what()),
              "a text of 66 characters is not an address (expected 0x and 40 hex digits)");
  }
  EXPECT_EQ(Address::parse("0X" + digits), Address::parse("0x" + digits));
  EXPECT_EQ(Address::parse("0x" + lower(kEip55[2]).substr(2)), Address::parse(kEip55[2]));
}

TEST(Address, MixedCaseMustMatchTheChecksum) {
  const std::string wrong = "0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAeD";  // last letter flipped
  EXPECT_FALSE(Address::is_checksummed(wrong));
  try {
    (void)Address::parse_checksummed(wrong);
    FAIL() << "accepted";
  } catch (const support::ValueError& error) {
    EXPECT_EQ(error.what(), "address \"" + wrong + "\" does not match its checksum");
  }
  EXPECT_NO_THROW((void)Address::parse(wrong));  // plain parsing ignores the letter case
  // Texts in one case carry no checksum and are accepted.
  EXPECT_NO_THROW((void)Address::parse_checksummed(lower(wrong)));
  // Being accepted is not the same as being in checksum form: this address has capitals in its
  // computed form, so the lowered text is not equal to it.
  EXPECT_FALSE(Address::is_checksummed(lower(wrong)));
}

TEST(Address, ValueSemantics) {
  // The static_asserts are evaluated by the compiler, so the default constructor, the literal,
  // is_zero and the ordering all have to stay constexpr.
  constexpr Address zero;
  static_assert(zero.is_zero());
  constexpr Address one = "0x0000000000000000000000000000000000000001"_address;
  static_assert(!one.is_zero() && zero < one);
  EXPECT_EQ(zero.hex(), "0x" + std::string(40, '0'));
  const std::unordered_set<Address> set = {zero, one, one};
  EXPECT_EQ(set.size(), 2u);
  // The two differ only in the last byte, so the hash has to take that byte in.
  EXPECT_NE(std::hash<Address>{}(zero), std::hash<Address>{}(one));

  eth::Bytes32 word{};
  word[31] = 1;
  // The address is the low end of the word: byte 31 of the word becomes byte 19 of the address.
  EXPECT_EQ(Address::from_word(word), one);
  EXPECT_EQ(Address::from_bytes(eth::Bytes(one.bytes().begin(), one.bytes().end())), one);
  // A short input is refused and not padded to 20 bytes.
  EXPECT_THROW((void)Address::from_bytes(eth::Bytes(19)), support::ValueError);
}

}  // namespace
