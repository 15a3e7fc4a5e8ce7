#include "common/chain/addresses.hpp"

#include <gtest/gtest.h>

#include "eth/address.hpp"

namespace {

TEST(QuestAddress, NoQuestIsTheZeroAddressAsText) {
  EXPECT_EQ(qel::QuestAddress::NO_QUEST, "0x" + std::string(40, '0'));
  EXPECT_EQ(eth::Address::parse(qel::QuestAddress::NO_QUEST), eth::Address{});
  EXPECT_EQ(eth::Address{}.checksum(), qel::QuestAddress::NO_QUEST);  // as compared to API texts
}

}  // namespace
