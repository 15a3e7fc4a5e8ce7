/*
 * Checks the table that lists, for each token, how it is earned and what it is spent on. Some
 * tests pin single entries by position and text, others walk all tokens to check totals and
 * ordering. Lookups give a pointer that is null for a token without uses, so each test checks it
 * before reading the entries.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/tokens/tokens.hpp"

namespace {

using qel::Token;
using qel::Tokens;
using qel::TokenUsage;

bool contains(const std::string& text, const char* word) {
  return text.find(word) != std::string::npos;
}

TEST(TokenUtilityTable, ShimmerskinIsFishedThenSoldOrUsed) {
  const auto entries = Tokens::get_utility(Token::Shimmerskin);
  ASSERT_NE(entries, nullptr);
  // Fixes the size before the entries are indexed, and makes back() the eighth one.
  ASSERT_EQ(entries->size(), 8u);
  EXPECT_EQ((*entries)[0].usage, TokenUsage::Earn);
  EXPECT_EQ((*entries)[0].details, "Fishing (0.9% drop rate, 35 xp)");
  EXPECT_EQ((*entries)[1].usage, TokenUsage::Burn);
  EXPECT_EQ((*entries)[1].details, "Sell to Vendor (60 gold)");
  EXPECT_EQ(entries->back().details, "Ingredient of Pet Treat (1/4 units)");
}

TEST(TokenUtilityTable, TokensWithoutUsesGiveNone) {
  for (const Token token : {Token::Jewel, Token::WKlay, Token::BluePetEgg, Token::MightCrystal,
                            Token::GreaterChaosStone, Token::LesserAtonementCrystal}) {
    EXPECT_EQ(Tokens::get_utility(token), nullptr) << token.name();
  }
}

// The flag is reset for each token and set at its first Burn entry, so an Earn entry after that is
// reported. The totals cover 69 + 215 = 284 entries over 59 tokens, and any entry added or removed
// has to be reflected in them.
TEST(TokenUtilityTable, HoldsEveryEntryWithEarnEntriesFirst) {
  int keys = 0, earn = 0, burn = 0;
  for (const Token token : Token::all()) {
    const auto entries = Tokens::get_utility(token);
    if (!entries) continue;
    ++keys;
    bool burning = false;
    for (const auto& entry : *entries) {
      EXPECT_EQ(entry.score, 1) << token.name();
      if (entry.usage == TokenUsage::Burn) {
        burning = true;
        ++burn;
      } else {
        EXPECT_FALSE(burning) << token.name() << ": Earn after Burn: " << entry.details;
        ++earn;
      }
    }
  }
  EXPECT_EQ(keys, 59);
  EXPECT_EQ(earn, 69);
  EXPECT_EQ(burn, 215);
}

TEST(TokenUtilityTable, DarkweedBurnTextsShowEveryIngredientKindAndHatching) {
  bool alchemy = false, carving = false, treat = false, hatching = false;
  ASSERT_NE(Tokens::get_utility(Token::Darkweed), nullptr);
  for (const auto& entry : *Tokens::get_utility(Token::Darkweed)) {
    if (entry.usage != TokenUsage::Burn) continue;
    const bool ingredient = contains(entry.details, "Ingredient");
    // An ingredient text counts as alchemy if it names a Vial or a Potion. The flags only ever
    // turn on, so one matching entry of each kind is enough.
    alchemy |= ingredient && (contains(entry.details, "Vial") || contains(entry.details, "Potion"));
    carving |= ingredient && contains(entry.details, "Stone");
    treat |= ingredient && contains(entry.details, "Treat");
    hatching |= contains(entry.details, "Hatching");
  }
  EXPECT_TRUE(alchemy);
  EXPECT_TRUE(carving);
  EXPECT_TRUE(treat);
  EXPECT_TRUE(hatching);
}

TEST(TokenUtilityTable, GoldListsItsFeesInOrder) {
  ASSERT_NE(Tokens::get_utility(Token::Gold), nullptr);
  const auto& entries = *Tokens::get_utility(Token::Gold);
  // Positions matter below, so a missing or extra fee fails here first.
  ASSERT_EQ(entries.size(), 24u);
  EXPECT_EQ(entries[2].details, "Sell Items to Vendor");
  EXPECT_EQ(entries[3].details, "Pet Hatching (50/500/5000 units)");
  EXPECT_EQ(entries.back().details, "Fee for Crafting Pet Treat (25/100 units)");
}

}  // namespace
