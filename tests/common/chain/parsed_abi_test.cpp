// The kept parses of ABI texts: the same text gives the same parse wherever it lies, and a
// different text in the place of a kept one is parsed afresh.

#include <gtest/gtest.h>

#include <string>

#include "common/chain/blockchain.hpp"
#include "support/errors.hpp"

namespace {

std::string abi_with_function(const std::string& name) {
  return R"([{"type":"function","name":")" + name +
         R"(","inputs":[],"outputs":[],"stateMutability":"view"}])";
}

TEST(ParsedAbi, TheSameTextGivesTheKeptParseAndAnotherInItsPlaceAFreshOne) {
  std::string text = abi_with_function("first");
  text.reserve(4 * text.size());  // the edit below keeps the text where it is
  const auto first = qel::parsed_abi(text);
  EXPECT_EQ(qel::parsed_abi(text), first);
  EXPECT_EQ(qel::parsed_abi(std::string(text)), first);

  const char* place = text.data();
  const std::string other_text = abi_with_function("other");
  text.assign(other_text.begin(), other_text.end());  // copied into the same buffer
  ASSERT_EQ(text.data(), place);
  const auto other = qel::parsed_abi(text);
  EXPECT_NE(other, first);
  EXPECT_NO_THROW((void)other->function("other"));
  EXPECT_THROW((void)other->function("first"), support::KeyError);
  EXPECT_NO_THROW((void)first->function("first"));

  const std::string first_text = abi_with_function("first");
  text.assign(first_text.begin(), first_text.end());
  ASSERT_EQ(text.data(), place);
  EXPECT_EQ(qel::parsed_abi(text), first);
}

}  // namespace
