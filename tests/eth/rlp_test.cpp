#include "eth/rlp.hpp"

#include <gtest/gtest.h>

#include <random>

#include "support/errors.hpp"

namespace {

using namespace eth::literals;
using eth::rlp::Item;

Item str(std::string_view text) { return Item::string(eth::Bytes(text.begin(), text.end())); }

eth::Bytes concat(eth::Bytes head, const eth::Bytes& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

const std::string kLorem = "Lorem ipsum dolor sit amet, consectetur adipisicing elit";  // 56

// Vectors of the Ethereum wiki's RLP page, as items and as their encodings.
const std::vector<std::pair<Item, eth::Bytes>> kVectors = {
    {str("dog"), "0x83646f67"_hex},
    {Item::list({str("cat"), str("dog")}), "0xc88363617483646f67"_hex},
    {str(""), "0x80"_hex},
    {Item::list({}), "0xc0"_hex},
    {Item::string({0x00}), "0x00"_hex},  // a single byte below 0x80 is itself
    {Item::string({0x0f}), "0x0f"_hex},
    {Item::string({0x04, 0x00}), "0x820400"_hex},
    // The set-theoretical representation of three: [ [], [[]], [ [], [[]] ] ]
    {Item::list({Item::list({}), Item::list({Item::list({})}),
                 Item::list({Item::list({}), Item::list({Item::list({})})})}),
     "0xc7c0c1c0c3c0c1c0"_hex},
    // 56 bytes: the first length that takes the long form.
    {str(kLorem), concat({0xb8, 0x38}, eth::Bytes(kLorem.begin(), kLorem.end()))},
};

TEST(Rlp, EncodesAndDecodesTheWikiVectors) {
  for (const auto& [item, encoding] : kVectors) {
    EXPECT_EQ(eth::rlp::encode(item), encoding) << eth::to_hex(encoding);
    EXPECT_EQ(eth::rlp::decode(encoding), item) << eth::to_hex(encoding);
  }
  EXPECT_EQ(eth::rlp::encode("dog"), "0x83646f67"_hex);
}

TEST(Rlp, IntegersAreShortestBigEndian) {
  const std::vector<std::pair<eth::uint256, eth::Bytes>> cases = {
      {0, "0x80"_hex},  // zero is the empty string
      {15, "0x0f"_hex},
      {127, "0x7f"_hex},  // the last single-byte value
      {128, "0x8180"_hex},
      {1024, "0x820400"_hex},
      {(eth::uint256(1) << 255),
       "0xa08000000000000000000000000000000000000000000000000000000000000000"_hex},
  };
  for (const auto& [value, encoding] : cases) {
    EXPECT_EQ(eth::rlp::encode(value), encoding) << value;
    EXPECT_EQ(eth::rlp::to_uint256(eth::rlp::decode(encoding)), value) << value;
    if (value <= std::numeric_limits<std::uint64_t>::max()) {
      EXPECT_EQ(eth::rlp::encode(static_cast<std::uint64_t>(value)), encoding);
    }
  }
}

TEST(Rlp, LongListsAndStringsUseLengthBytes) {
  const eth::Bytes payload(1024, 0x01);
  const eth::Bytes encoded = eth::rlp::encode(eth::ByteView(payload));
  EXPECT_EQ(eth::Bytes(encoded.begin(), encoded.begin() + 3), "0xb90400"_hex);
  const std::vector<eth::Bytes> items(20, eth::rlp::encode("dog"));  // 80 bytes of payload
  const eth::Bytes list = eth::rlp::encode_list(items);
  EXPECT_EQ(eth::Bytes(list.begin(), list.begin() + 2), "0xf850"_hex);
  EXPECT_EQ(eth::rlp::decode(list).items.size(), 20u);
}

TEST(Rlp, HostileInputsAreValueErrors) {
  const auto nested = [](int lists) {  // lists inside lists, the innermost empty
    Item item = Item::list({});
    for (int i = 1; i < lists; ++i) item = Item::list({item});
    return eth::rlp::encode(item);
  };
  const eth::Bytes deep_enough = nested(32);
  const eth::Bytes too_deep = nested(33);
  EXPECT_NO_THROW((void)eth::rlp::decode(deep_enough));  // exactly the limit
  const std::vector<std::pair<eth::Bytes, std::string>> cases = {
      {{}, "RLP: item expected at byte 0"},
      {"0x83646f"_hex, "RLP: item runs past the end of its input at byte 0"},
      {"0x8105"_hex, "RLP: single byte below 0x80 has a header at byte 0"},
      {"0xb80161"_hex, "RLP: long form used for a short length at byte 0"},
      {"0xb9003861"_hex, "RLP: length has a leading zero byte at byte 0"},
      {"0xbf"_hex, "RLP: length runs past the end of its input at byte 0"},
      {"0xbfffffffffffffffff"_hex, "RLP: item runs past the end of its input at byte 0"},
      {"0xc1"_hex, "RLP: item runs past the end of its input at byte 0"},
      // The list claims 2 bytes but its string item claims 3.
      {"0xc283646f67"_hex, "RLP: item runs past the end of its input at byte 1"},
      {"0x8080"_hex, "RLP: trailing bytes after the item at byte 1"},
      {"0xf80100"_hex, "RLP: long form used for a short length at byte 0"},
      {too_deep, "RLP: lists nest deeper than 32 levels at byte 32"},
  };
  for (const auto& [input, message] : cases) {
    try {
      (void)eth::rlp::decode(input);
      ADD_FAILURE() << "accepted " << eth::to_hex(input);
    } catch (const support::ValueError& error) {
      EXPECT_EQ(error.what(), message) << eth::to_hex(input);
    }
  }
}

// Mutated and random inputs: each is refused with a ValueError or, when accepted, is the
// one canonical encoding of what it decodes to.
TEST(Rlp, AcceptedInputsAreCanonicalAndOthersAreRefused) {
  std::mt19937 random(7);
  std::vector<eth::Bytes> seeds;
  for (const auto& [item, encoding] : kVectors) seeds.push_back(encoding);
  std::size_t accepted = 0;
  for (int i = 0; i < 20000; ++i) {
    eth::Bytes input = seeds[random() % seeds.size()];
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits; ++e) {
      const auto at = input.empty() ? 0 : random() % input.size();
      switch (random() % 3) {
        case 0:
          if (!input.empty()) input[at] = static_cast<std::uint8_t>(random());
          break;
        case 1:
          input.insert(input.begin() + static_cast<std::ptrdiff_t>(at),
                       static_cast<std::uint8_t>(random()));
          break;
        default:
          if (!input.empty()) input.erase(input.begin() + static_cast<std::ptrdiff_t>(at));
      }
    }
    try {
      const Item item = eth::rlp::decode(input);
      EXPECT_EQ(eth::rlp::encode(item), input) << eth::to_hex(input);
      ++accepted;
    } catch (const support::ValueError&) {
    }
  }
  EXPECT_GT(accepted, 0u);  // the mutations do reach the accepting paths
}

TEST(Rlp, NonCanonicalIntegersAreValueErrors) {
  const std::vector<std::pair<eth::Bytes, std::string>> cases = {
      {"0x820001"_hex, "RLP: an integer with a leading zero byte"},
      {"0x00"_hex, "RLP: an integer with a leading zero byte"},  // zero is 0x80, not 0x00
      {"0xc0"_hex, "RLP: a list where an integer was expected"},
      {concat({0xa1}, eth::Bytes(33, 1)), "RLP: an integer of 33 bytes does not fit 256 bits"},
  };
  for (const auto& [input, message] : cases) {
    try {
      (void)eth::rlp::to_uint256(eth::rlp::decode(input));
      ADD_FAILURE() << "accepted " << eth::to_hex(input);
    } catch (const support::ValueError& error) {
      EXPECT_EQ(error.what(), message);
    }
  }
}

}  // namespace
