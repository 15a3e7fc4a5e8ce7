// The price records and market items: currencies by token, rounding, what a reset keeps, the
// derived figures, the utility letters and the marks.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "market/market.hpp"
#include "market/market_records.hpp"

namespace {

using qel::MarketCategory;
using qel::MarketItem;
using qel::MarketPriceInfo;
using qel::MarketUtils;
using qel::PriceInfo;
using qel::Token;

// The braces fill jade, crystal, jewel and gold in that order. get() and set() choose the field by
// token and ignore tokens that have none.
TEST(PriceInfo, CurrenciesByToken) {
  PriceInfo price{1.0, 2.0, 3.0, 4.0};
  const std::vector<std::pair<Token, std::optional<double>>> reads = {
      {Token::Jade, 1.0},           {Token::Crystal, 2.0},
      {Token::Jewel, 3.0},          {Token::WJewel, 3.0},  // shares the Jewel field
      {Token::Gold, 4.0},           {Token::USDC, std::nullopt},
      {Token::WKlay, std::nullopt}, {Token::Bloater, std::nullopt}};
  for (const auto& [token, expected] : reads) EXPECT_EQ(price.get(token), expected) << token.name();
  // Writing through the wrapped token changes the one Jewel field, so no second value can drift
  // away from it.
  price.set(Token::WJewel, 7.0);
  EXPECT_EQ(price.jewel, 7.0);
  price.set(Token::USDC, 9.0);
  EXPECT_EQ(price.text(), "PriceInfo(jade=1.0, crystal=2.0, jewel=7.0, gold=4.0)")
      << "a token that is no currency changes nothing";
  EXPECT_FALSE(price.is_none());
  // Setting nullopt empties a field. The record counts as none once all four are empty.
  price.set(Token::Jade, std::nullopt);
  price.set(Token::Crystal, std::nullopt);
  price.set(Token::Jewel, std::nullopt);
  price.set(Token::Gold, std::nullopt);
  EXPECT_TRUE(price.is_none());
  PriceInfo rounded;
  // The text rounds to six places, 0.1234567 to 0.123457, and the stored value is not what it
  // prints.
  rounded.crystal = 0.1234567;
  EXPECT_EQ(rounded.text(), "PriceInfo(jade=None, crystal=0.123457, jewel=None, gold=None)");
}

// Rounding works on the binary value of the double, so only fractions that are exact in binary,
// such as 0.125, are true halves. An empty value passes through and never turns into 0.
TEST(MarketUtils, RoundsHalvesToEvenAndKeepsNone) {
  const std::vector<std::tuple<std::optional<double>, int, std::optional<double>>> cases = {
      {2.675, 2, 2.67},  // the double nearest 2.675 lies below the half
      {0.125, 2, 0.12},  // an exact half goes to even
      {1.23456789, 6, 1.234568},
      {std::nullopt, 6, std::nullopt},
  };
  for (const auto& [value, digits, expected] : cases) {
    EXPECT_EQ(MarketUtils::round_float(value, digits), expected);
  }
  // A whole number keeps its ".0", which the texts of the price records and inventories rely on.
  EXPECT_EQ(MarketUtils::format_float(3.0), "3.0");
  EXPECT_EQ(MarketUtils::format_float(1.23456789), "1.234568");
  EXPECT_EQ(MarketUtils::format_float(std::nullopt), std::nullopt);
  EXPECT_EQ(MarketUtils::format_enum(MarketCategory::Sell), "Sell");
  EXPECT_EQ(MarketUtils::format_enum(std::nullopt), std::nullopt);
}

// The constructor rounds the Gold price to one place. A reset then empties what a refresh fills in
// but must leave that price and its category, as they are the item's fixed data.
TEST(VendorPriceInfo, GoldPriceToOnePlaceAndResetKeepsIt) {
  const std::vector<std::pair<std::optional<double>, std::optional<double>>> cases = {
      {12.55, 12.6},  // the double nearest 12.55 lies just above the half
      {0.25, 0.2},    // an exact half goes to even
      {60.0, 60.0},
      {std::nullopt, std::nullopt},
  };
  for (const auto& [gold, expected] : cases) {
    EXPECT_EQ(qel::VendorPriceInfo(MarketCategory::Buy, gold).price.gold, expected);
  }
  // Something is set in each group of the record, so that a group forgotten by reset() would show
  // up below.
  MarketPriceInfo record(MarketCategory::Buy, 12.5);
  record.vendor.price.jewel = 0.5;
  record.vendor.price.crystal = 2.0;
  record.vendor.discount = 10.0;
  record.trader.price = {1.0, 1.0, 1.0, 1.0};
  record.bazaar.buy_price.jewel = 2.0;
  record.bazaar.sell_discount = 3.0;
  record.craft.price.gold = 4.0;
  record.craft.discount = 5.0;
  record.total_supply = 1000.0;
  record.dex_info =
      std::make_shared<qel::DexInfo>(qel::DexEnum::CV, Token::Gold, Token::Crystal, std::nullopt);
  record.reset();
  // Gold survives while the Jewel and Crystal prices derived from it go, along with the discount.
  // Left in place, they would belong to old cross-rates.
  EXPECT_EQ(record.vendor.price.gold, 12.5);
  EXPECT_EQ(record.vendor.category, MarketCategory::Buy);
  EXPECT_EQ(record.vendor.price.jewel, std::nullopt);
  EXPECT_EQ(record.vendor.price.crystal, std::nullopt);
  EXPECT_EQ(record.vendor.discount, std::nullopt);
  EXPECT_TRUE(record.trader.price.is_none());
  EXPECT_TRUE(record.bazaar.buy_price.is_none());
  EXPECT_EQ(record.bazaar.sell_discount, std::nullopt);
  EXPECT_TRUE(record.craft.price.is_none());
  EXPECT_EQ(record.craft.discount, std::nullopt);
  // The record lets go of its pair, so the figures read through it become empty too.
  EXPECT_EQ(record.dex_info, nullptr);
  EXPECT_EQ(record.total_supply, 1000.0) << "the supply outlives a reset";
}

// Volume, yield and price change are not stored in the record. They are computed from the attached
// pair on each call, and are empty without one.
TEST(MarketPriceInfo, PairFiguresFollowThePair) {
  MarketPriceInfo record(std::nullopt, std::nullopt);
  EXPECT_EQ(record.liquidity_usd(), std::nullopt);
  EXPECT_EQ(record.daily_yield(), std::nullopt);
  EXPECT_EQ(record.price_change(), std::nullopt);
  // The test keeps its own pointer to the pair, to change it after it has been attached.
  auto pair =
      std::make_shared<qel::DexInfo>(qel::DexEnum::CV, Token::Gold, Token::Crystal, std::nullopt);
  record.dex_info = pair;
  pair->daily_volume = 30.0;
  // A liquidity of 0 would be the divisor of the yield, so the result is empty and not infinite.
  pair->liquidity_usd = 0.0;
  EXPECT_EQ(record.daily_yield(), std::nullopt) << "a pair without liquidity has no yield";
  pair->liquidity_usd = 120.0;
  pair->price_change = qel::PriceChange{{"h24", 1.5}};
  // Daily volume over liquidity: 30 / 120 = 0.25, a fraction and not a percentage.
  EXPECT_EQ(record.daily_yield(), 0.25) << "the pair's later data shows through";
  EXPECT_EQ(record.daily_volume(), 30.0);
  EXPECT_EQ(record.price_change(), (qel::PriceChange{{"h24", 1.5}}));
  EXPECT_EQ(record.market_cap_usd(), std::nullopt) << "no supply: asks no rate";
}

// The difference as a percentage of the first argument: (10 - 8) / 10 gives 20 and (10 - 12.5) /
// 10 gives -25. A list price of 0 returns 0 in place of a division by zero, so a caller who wants
// "no discount" has to test for it beforehand.
TEST(Discount, AgainstTheListPrice) {
  EXPECT_EQ(qel::discount(10.0, 8.0), 20.0);
  EXPECT_EQ(qel::discount(10.0, 12.5), -25.0) << "negative when the other way pays more";
  EXPECT_EQ(qel::discount(0.0, 3.0), 0.0);
}

// Clears the static catalog around each test, since some of them overwrite its records.
class MarketItems : public ::testing::Test {
 protected:
  MarketItems() { qel::MarketData::clear(); }
  ~MarketItems() override { qel::MarketData::clear(); }
};

// The letters come in the fixed order A, C, H, T, with those that do not apply left out. Being an
// ingredient means having at least one letter.
TEST_F(MarketItems, UtilityLetters) {
  const std::vector<std::pair<Token, std::string>> cases = {
      {Token::Shimmerskin, "ACT"}, {Token::Darkweed, "ACHT"}, {Token::GaiasTears, "ACH"},
      {Token::HealthVial, "AC"},   {Token::StaminaVial, "C"}, {Token::Goldvein, "T"},
      {Token::Bloater, ""},        {Token::Gold, ""},         {Token::GreaterChaosStone, ""},
  };
  for (const auto& [token, letters] : cases) {
    const auto item = MarketItem::build(token);
    // Building an item does not fill in the summary; summarize_utility() has to run first, or the
    // item looks like it has no use.
    EXPECT_EQ(item->utility_summary, "") << "not summarised yet";
    item->summarize_utility();
    EXPECT_EQ(item->utility_summary, letters) << token.name();
    EXPECT_EQ(item->is_ingredient(), !letters.empty()) << token.name();
  }
}

TEST_F(MarketItems, MarksAndNames) {
  const std::vector<std::tuple<bool, bool, std::string>> marks = {{true, true, "Rare,HighValue"},
                                                                  {true, false, "Rare"},
                                                                  {false, true, "HighValue"},
                                                                  {false, false, ""}};
  // Rare comes before HighValue, and the comma appears only when both marks are set.
  for (const auto& [rare, high_value, summary] : marks) {
    EXPECT_EQ(MarketItem::build(Token::Gold, std::nullopt, std::nullopt, rare, high_value)
                  ->bonus_summary(),
              summary);
  }
  // Three different texts: the name is the identifier, the label is for display with its
  // apostrophe, and the symbol belongs to the token. Lookups must use the right one.
  const auto gaias = MarketItem::build(Token::GaiasTears);
  EXPECT_EQ(gaias->name(), "GaiasTears");
  EXPECT_EQ(gaias->token_label(), "Gaia's Tears");
  EXPECT_EQ(gaias->token_symbol(), "QELTEARS");
  EXPECT_EQ(gaias->token_category(), qel::TokenCategory::Rune);
  EXPECT_EQ(gaias->token(), Token::GaiasTears);

  // An item of a bare description: named by its label, worth nothing without a token.
  const auto pool = std::make_shared<MarketItem>(std::make_shared<const qel::TokenInfo>(
      "Jewel-Crystal LP", "JEWEL-LP", qel::TokenCategory::LP, 1e18));
  // Without a token there is no rate to look up, so the market cap is empty, while the supply is
  // reported as 0.
  EXPECT_EQ(pool->token(), std::nullopt);
  EXPECT_EQ(pool->name(), "Jewel-Crystal LP");
  EXPECT_EQ(pool->market_cap_usd(), std::nullopt);
  EXPECT_EQ(pool->total_supply(), 0.0);
  // Both temporaries live until the comparison is done, so the second item cannot reuse the first
  // one's address and pass for the same object.
  EXPECT_NE(MarketItem::build(Token::Gold).get(), MarketItem::build(Token::Gold).get())
      << "each build is an item of its own";
}

// Pins the order, the size and the fixed data of the catalog. Adding an item or a vendor price
// means changing the counts here.
TEST_F(MarketItems, CatalogOrderAndFixedVendorPrices) {
  const auto catalog = qel::MarketData::catalog();
  // Stops the test on a wrong size, as the loop below indexes the first six items.
  ASSERT_EQ(catalog.size(), 107U);
  std::vector<std::string> head;
  for (std::size_t i = 0; i < 6; ++i) head.push_back(catalog[i]->name());
  EXPECT_EQ(head,
            (std::vector<std::string>{"WKlay", "Jade", "Crystal", "Jewel", "Gold", "Shimmerskin"}));
  EXPECT_EQ(catalog.back()->name(), "GreaterChaosStone");
  // The wrapped coin and the two stablecoins have no item of their own in the catalog.
  for (const auto& item : catalog) {
    EXPECT_NE(item->token(), Token::WJewel);
    EXPECT_NE(item->token(), Token::USDC);
    EXPECT_NE(item->token(), Token::oUSDT);
  }
  // Item, vendor Gold price, rare, high value; both realms alike.
  const std::vector<std::tuple<Token, std::optional<double>, bool, bool>> rows = {
      {Token::Shimmerskin, 60.0, true, false},  {Token::Milkweed, 12.5, false, false},
      {Token::Spiderfruit, 10.0, false, false}, {Token::Rockroot, 5.0, false, false},
      {Token::ShaggyCaps, 100.0, true, true},   {Token::SkunkShade, 75.0, true, false},
      {Token::ThreeEyedEel, 50.0, true, false}, {Token::SpeckleTail, 15.0, false, true},
      {Token::FrostDrum, 2.5, false, false},    {Token::GaiasTears, std::nullopt, false, false},
      {Token::Gold, std::nullopt, false, false}};
  for (const auto& [token, gold, rare, high_value] : rows) {
    const auto item = qel::MarketData::item_of(token);
    for (const auto* record : {&item->cv, &item->sd}) {
      EXPECT_EQ(record->vendor.price.gold, gold) << token.name();
      // The category goes with the price: Buy where a fixed Gold price exists, and empty
      // otherwise.
      EXPECT_EQ(record->vendor.category, gold ? std::optional(MarketCategory::Buy) : std::nullopt)
          << token.name();
    }
    EXPECT_EQ(item->rare, rare) << token.name();
    EXPECT_EQ(item->high_value, high_value) << token.name();
  }
  // The table above names only some of the items. The count shows that exactly 25 have a fixed
  // price, so an extra or lost one is noticed.
  std::size_t fixed = 0;
  for (const auto& item : catalog) fixed += item->cv.vendor.price.gold ? 1 : 0;
  EXPECT_EQ(fixed, 25U);

  // clear() brings back what a vendor list overwrote.
  auto& milkweed = qel::MarketData::item_of(Token::Milkweed)->cv.vendor;
  milkweed.price.gold = 7.0;
  milkweed.category = MarketCategory::Sell;
  qel::MarketData::item_of(Token::Milkweed)->cv.total_supply = 5.0;
  qel::MarketData::clear();
  EXPECT_EQ(milkweed.price.gold, 12.5);
  EXPECT_EQ(milkweed.category, MarketCategory::Buy);
  // Unlike the reset of a single record, clear() drops the supply as well.
  EXPECT_EQ(qel::MarketData::item_of(Token::Milkweed)->cv.total_supply, std::nullopt);
}

}  // namespace
