// The refresh's arithmetic on prices set by hand: conversions and discounts, craft prices, and
// the choice of the pet-treat recipes.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "market/market.hpp"
#include "market/market_pet_treat.hpp"
#include "market/market_state.hpp"
#include "rig/thrown_message.hpp"
#include "support/errors.hpp"

namespace {

using qel::MarketData;
using qel::MarketRealm;
using qel::PetTreat;
using qel::Token;

// Hands out a mutable reference into the catalog item's own record, so a price written through it
// is what convert_prices(), price_recipes() and PetTreat read afterwards. The result of item_of()
// is dereferenced unchecked: the token must have a catalog item.
qel::PriceInfo& trader(Token token, MarketRealm realm) {
  return MarketData::item_of(token)->record(realm).trader.price;
}

// The catalog is static state shared by the tests in the process. It is cleared on both sides of a
// test so that hand-set prices neither leak in from an earlier test nor out to a later one.
class MarketPricing : public ::testing::Test {
 protected:
  MarketPricing() { MarketData::clear(); }
  ~MarketPricing() override { MarketData::clear(); }

  /// Cross-rates as a refresh leaves them: Jewel = J.R currency = J.gold Gold.
  static void set_rates(MarketRealm realm, double jewel_in_local, double jewel_in_gold) {
    // A realm quotes in one local currency: Crystal for CV, Jade for the other realm. The other
    // currency's field stays empty.
    const Token local = realm == MarketRealm::CV ? Token::Crystal : Token::Jade;
    auto& jewel = trader(Token::Jewel, realm);
    // Jewel and Gold each cost 1 of themselves. The remaining fields follow from the two
    // arguments, so the rates cannot contradict each other.
    jewel.jewel = 1.0;
    jewel.set(local, jewel_in_local);
    jewel.gold = jewel_in_gold;
    auto& gold = trader(Token::Gold, realm);
    gold.gold = 1.0;
    // With 10 Crystal and 1000 Gold to a Jewel, one Gold is 10 / 1000 = 0.01 Crystal and 1 / 1000
    // = 0.001 Jewel.
    gold.set(local, jewel_in_local / jewel_in_gold);
    gold.jewel = 1.0 / jewel_in_gold;
  }
};

// Each token starts with one or two known amounts, and the conversion fills the other fields from
// the first one found in the order local currency, Jewel, Gold. A second amount is replaced, not
// averaged.
TEST_F(MarketPricing, ConversionsStartFromTheFirstKnownAmount) {
  // G.jewel = 0.001 and G.R = 0.01: Jewel = 10 Crystal = 1000 Gold.
  set_rates(MarketRealm::CV, 10.0, 1000.0);
  // Both realms need rates even for a check on one of them, since convert_prices() throws when a
  // realm has none.
  set_rates(MarketRealm::SD, 2.0, 10.0);
  trader(Token::Bloater, MarketRealm::CV).gold = 200.0;
  trader(Token::Ragweed, MarketRealm::CV).jewel = 0.5;
  trader(Token::Ragweed, MarketRealm::CV).gold = 1.0;  // Jewel comes first: overwritten
  trader(Token::Redgill, MarketRealm::CV).crystal = 3.0;
  trader(Token::Redgill, MarketRealm::CV).jewel = 99.0;  // the currency comes first
  trader(Token::Bloater, MarketRealm::SD).jewel = 0.25;
  MarketData::item_of(Token::Bloater)->sd.bazaar.sell_price.jewel = 0.3;
  MarketData::item_of(Token::Redleaf)->cv.bazaar.buy_price.jewel = 2.0;  // no trader price
  qel::market_detail::convert_prices();

  // 200 Gold x 0.001 = 0.2 Jewel, and 200 x 0.01 = 2 Crystal. Jade is not Crystalvale's currency
  // and stays empty.
  const auto& bloater = trader(Token::Bloater, MarketRealm::CV);
  EXPECT_DOUBLE_EQ(*bloater.jewel, 0.2);
  EXPECT_DOUBLE_EQ(*bloater.crystal, 2.0);
  EXPECT_EQ(bloater.jade, std::nullopt);
  // 0.5 Jewel x 10 = 5 Crystal and x 1000 = 500 Gold, which replaces the 1.0 set by hand.
  const auto& ragweed = trader(Token::Ragweed, MarketRealm::CV);
  EXPECT_DOUBLE_EQ(*ragweed.crystal, 5.0);
  EXPECT_DOUBLE_EQ(*ragweed.gold, 500.0);
  // 3 Crystal / 10 = 0.3 Jewel, so the 99 is gone, and 0.3 x 1000 = 300 Gold.
  const auto& redgill = trader(Token::Redgill, MarketRealm::CV);
  EXPECT_DOUBLE_EQ(*redgill.jewel, 0.3);
  EXPECT_DOUBLE_EQ(*redgill.gold, 300.0);
  // Serendale uses its own rates: 0.25 Jewel x 2 = 0.5 Jade and x 10 = 2.5 Gold.
  EXPECT_DOUBLE_EQ(*trader(Token::Bloater, MarketRealm::SD).jade, 0.5);
  EXPECT_DOUBLE_EQ(*trader(Token::Bloater, MarketRealm::SD).gold, 2.5);

  // Vendor prices from Gold, discounts against the trader's Jewel price.
  const auto& vendor = MarketData::item_of(Token::Bloater)->cv.vendor;  // 2.5 Gold
  EXPECT_DOUBLE_EQ(*vendor.price.jewel, 0.0025);
  EXPECT_DOUBLE_EQ(*vendor.price.crystal, 0.025);
  // The vendor asks 0.0025 Jewel where the trader asks 0.2, which makes a discount of 98.75
  // percent.
  EXPECT_DOUBLE_EQ(*vendor.discount, (0.2 - 0.0025) / 0.2 * 100.0);
  const auto& sd_vendor = MarketData::item_of(Token::Bloater)->sd.vendor;  // 0.25 Jewel on the DEX
  // The same 2.5 Gold is worth more here, because a Jewel is only 10 Gold: 2.5 / 10 = 0.25. That
  // equals the trader's price, hence a discount of exactly 0 and not an empty one.
  EXPECT_DOUBLE_EQ(*sd_vendor.price.jewel, 0.25);
  EXPECT_DOUBLE_EQ(*sd_vendor.discount, 0.0);
  const auto& bazaar = MarketData::item_of(Token::Bloater)->sd.bazaar;
  EXPECT_DOUBLE_EQ(*bazaar.sell_price.jade, 0.6);
  EXPECT_DOUBLE_EQ(*bazaar.sell_price.gold, 3.0);
  EXPECT_DOUBLE_EQ(*bazaar.sell_discount, (0.25 - 0.3) / 0.25 * 100.0)
      << "negative: the bazaar pays more";
  const auto& redleaf = MarketData::item_of(Token::Redleaf)->cv;
  EXPECT_DOUBLE_EQ(*redleaf.bazaar.buy_price.crystal, 20.0);
  EXPECT_EQ(redleaf.bazaar.buy_discount, std::nullopt) << "no trader price to compare with";
  // A vendor price with a trader price of 0 has no discount either.
  trader(Token::Milkweed, MarketRealm::CV).jewel = 0.0;
  // A second run works on records that are already converted. Milkweed has no Crystal price, so
  // its Jewel price of 0 is the starting amount; dividing by it is avoided by leaving the discount
  // empty, while the vendor's 12.5 Gold still converts to 0.0125 Jewel.
  qel::market_detail::convert_prices();
  EXPECT_EQ(MarketData::item_of(Token::Milkweed)->cv.vendor.discount, std::nullopt);
  EXPECT_DOUBLE_EQ(*MarketData::item_of(Token::Milkweed)->cv.vendor.price.jewel, 0.0125);
}

// Only Crystalvale gets rates. The missing realm is not skipped: the call throws, and the message
// names it.
TEST_F(MarketPricing, ConversionsWithoutCrossRatesAreValueErrors) {
  set_rates(MarketRealm::CV, 10.0, 1000.0);
  EXPECT_EQ(test_rig::thrown_message([] { qel::market_detail::convert_prices(); }),
            "No Jewel-to-currency rate in Serendale");
}

// A craft price is the sum over all ingredients in the local currency, then converted to Jewel and
// Gold. One unpriced ingredient leaves the whole price empty, since a partial sum would look like
// a bargain.
TEST_F(MarketPricing, CraftPricesNeedEveryIngredient) {
  set_rates(MarketRealm::CV, 4.0, 8.0);  // Gold = 0.5 Crystal
  set_rates(MarketRealm::SD, 2.0, 10.0);
  // Health Vial: 8 Ironscale, 8 Rockroot, 1 Gaia's Tears, 300 Gold.
  for (const MarketRealm realm : {MarketRealm::CV, MarketRealm::SD}) {
    trader(Token::Ironscale, realm)
        .set(realm == MarketRealm::CV ? Token::Crystal : Token::Jade, 1.0);
    trader(Token::Rockroot, realm)
        .set(realm == MarketRealm::CV ? Token::Crystal : Token::Jade, 2.0);
  }
  trader(Token::GaiasTears, MarketRealm::CV).crystal = 6.0;  // none in Serendale
  trader(Token::HealthVial, MarketRealm::CV).crystal = 200.0;
  // The call does two jobs: it writes the craft prices into the catalog records and returns the
  // recipe list, which is checked further down.
  const auto recipes = qel::market_detail::price_recipes();
  ASSERT_EQ(recipes->size(), 21U);

  const auto& craft = MarketData::item_of(Token::HealthVial)->cv.craft;
  const double sum = 8 * 1.0 + 8 * 2.0 + 6.0 + 300 * 0.5;  // 180 Crystal
  // 8 + 16 + 6 + 150 = 180 Crystal. At 4 Crystal a Jewel that is 45 Jewel, at 0.5 Crystal a Gold
  // 360 Gold, and against the trader's 200 Crystal the discount is 10 percent.
  EXPECT_DOUBLE_EQ(*craft.price.crystal, sum);
  EXPECT_DOUBLE_EQ(*craft.price.jewel, sum / 4.0);
  EXPECT_DOUBLE_EQ(*craft.price.gold, sum / 0.5);
  EXPECT_DOUBLE_EQ(*craft.discount, (200.0 - sum) / 200.0 * 100.0);
  EXPECT_TRUE(MarketData::item_of(Token::HealthVial)->sd.craft.price.is_none())
      << "Gaia's Tears has no Jade price";
  EXPECT_TRUE(MarketData::item_of(Token::ManaVial)->cv.craft.price.is_none());
  EXPECT_EQ(MarketData::item_of(Token::ManaVial)->cv.craft.discount, std::nullopt);

  // The list: the game's recipes in order with catalog items, then the two treats (without
  // ingredients here: no realm prices two candidates).
  const auto& health = recipes->at(1);
  // Compares pointers: a recipe refers to the catalog's own item, not to a copy, so prices set on
  // one are seen through the other.
  EXPECT_EQ(health.item, MarketData::item_of(Token::HealthVial));
  EXPECT_EQ(health.category, qel::RecipeCategory::Alchemy);
  ASSERT_EQ(health.ingredients.size(), 4U);
  EXPECT_EQ(health.ingredients[2].first, MarketData::item_of(Token::GaiasTears));
  EXPECT_EQ(health.ingredients[3], std::make_pair(MarketData::item_of(Token::Gold), 300));
  EXPECT_EQ(recipes->at(10).category, qel::RecipeCategory::Carving);
  EXPECT_EQ(recipes->at(20).item, MarketData::item_of(Token::PremiumPetTreat));
  EXPECT_TRUE(recipes->at(20).ingredients.empty());
  // A recipe without ingredients must come out unpriced; an empty sum taken as 0 would make the
  // treat look free.
  EXPECT_TRUE(MarketData::item_of(Token::PremiumPetTreat)->cv.craft.price.is_none());
}

TEST_F(MarketPricing, CraftPricesWithoutCrossRatesAreValueErrors) {
  // With every ingredient at 1 Crystal the sum is complete, 8 + 8 + 1 + 300 = 317, and only its
  // conversion to Jewel fails. A missing ingredient would have left the price empty without an
  // error.
  for (const Token token : {Token::Ironscale, Token::Rockroot, Token::GaiasTears, Token::Gold}) {
    trader(token, MarketRealm::CV).crystal = 1.0;  // every Health Vial ingredient, no Jewel rate
  }
  EXPECT_EQ(test_rig::thrown_message([] { (void)qel::market_detail::price_recipes(); }),
            "No cross-rates of Crystal in Crystalvale to price HealthVial");
}

// A realm competes only if it prices two candidates besides Gold. It then offers its two cheapest,
// and the lower total wins, with Serendale taking a tie.
TEST_F(MarketPricing, PetTreatRecipesComeFromTheCheaperRealm) {
  const auto set_jewel = [](MarketRealm realm, std::vector<std::pair<Token, double>> prices) {
    for (const auto& [token, price] : prices) trader(token, realm).jewel = price;
  };
  using Ingredients = std::vector<std::pair<Token, int>>;
  // Holds the Jewel prices of both realms and the ingredients expected for one regular treat,
  // cheapest first and Gold last. The premium recipe is derived from them in the loop.
  struct Case {
    const char* label;
    std::vector<std::pair<Token, double>> cv;
    std::vector<std::pair<Token, double>> sd;
    Ingredients regular;
  };
  // Gold at 0.04 Jewel costs 1.0 a treat; Ironscale, Lanterneye (5 a treat) at 0.2 cost 1.0
  // each; Redgill, SpeckleTail (4 a treat) at 0.25 also 1.0.
  const std::vector<Case> cases = {
      {"equal totals go to SD",
       {{Token::Gold, 0.04}, {Token::Ironscale, 0.2}, {Token::Lanterneye, 0.2}},
       {{Token::Gold, 0.04}, {Token::Redgill, 0.25}, {Token::SpeckleTail, 0.25}},
       {{Token::Redgill, 4}, {Token::SpeckleTail, 4}, {Token::Gold, 25}}},
      {"CV strictly cheaper",
       {{Token::Gold, 0.04}, {Token::Ironscale, 0.2}, {Token::Lanterneye, 0.19}},
       {{Token::Gold, 0.04}, {Token::Redgill, 0.25}, {Token::SpeckleTail, 0.25}},
       {{Token::Lanterneye, 5}, {Token::Ironscale, 5}, {Token::Gold, 25}}},
      {"only SD prices two",
       {{Token::Gold, 0.001}, {Token::Ironscale, 0.001}},
       {{Token::Gold, 0.04},
        {Token::Redgill, 0.25},
        {Token::Goldvein, 3.0},
        {Token::Bluestem, 0.5}},
       {{Token::Redgill, 4}, {Token::Bluestem, 4}, {Token::Gold, 25}}},
      {"only CV prices two",
       {{Token::Gold, 0.04}, {Token::Ironscale, 0.2}, {Token::Milkweed, 1.0}},
       {{Token::Gold, 0.04}},
       {{Token::Ironscale, 5}, {Token::Milkweed, 2}, {Token::Gold, 25}}},
      {"neither prices two", {{Token::Gold, 0.04}}, {}, {}},
  };
  // Totals in Jewel: the first case is 3.0 against 3.0. In the second, Lanterneye costs 5 x 0.19 =
  // 0.95, so CV wins with 2.95 and lists it first. In the third, CV's lone Ironscale is far
  // cheaper but has no partner, so SD is taken.
  for (const auto& [label, cv, sd, regular] : cases) {
    // Without this, prices of the previous case would stay in the records and add candidates to
    // this one.
    MarketData::clear();
    set_jewel(MarketRealm::CV, cv);
    set_jewel(MarketRealm::SD, sd);
    // PetTreat must be built after the prices are set, because it reads them on construction.
    const auto recipes = PetTreat().get_recipes();
    ASSERT_EQ(recipes.size(), 2U) << label;
    EXPECT_EQ(recipes[0].token, Token::RegularPetTreat);
    EXPECT_EQ(recipes[0].category, qel::RecipeCategory::PetTreat);
    EXPECT_EQ(recipes[0].ingredients, regular) << label;
    Ingredients premium;
    for (const auto& [token, count] : regular) premium.emplace_back(token, count * 4);
    EXPECT_EQ(recipes[1].token, Token::PremiumPetTreat);
    EXPECT_EQ(recipes[1].ingredients, premium) << label << ": every count times 4, 100 Gold";
  }
}

TEST_F(MarketPricing, PetTreatPricingCheapestOrDearest) {
  trader(Token::Gold, MarketRealm::CV).jewel = 0.04;
  trader(Token::Ironscale, MarketRealm::CV).jewel = 0.2;    // 1.0 a treat
  trader(Token::Rockroot, MarketRealm::CV).jewel = 0.2;     // 1.0, after Ironscale in the table
  trader(Token::Milkweed, MarketRealm::CV).jewel = 2.0;     // 4.0
  trader(Token::Shimmerskin, MarketRealm::CV).jewel = 0.5;  // 0.5
  // Four candidates and Gold are priced by now. Ranked by cost per treat they are Shimmerskin 0.5,
  // Ironscale 1.0, Rockroot 1.0 and Milkweed 4.0.
  const PetTreat treat;
  const auto cheapest = treat.get_pricing(MarketRealm::CV);
  ASSERT_EQ(cheapest.entries.size(), 3U);
  EXPECT_EQ(cheapest.entries[0].name, "Shimmerskin");
  EXPECT_EQ(cheapest.entries[1].name, "Ironscale") << "equal costs keep the table's order";
  EXPECT_EQ(cheapest.entries[2].name, "Gold");
  EXPECT_EQ(cheapest.entries[2].count, 25);
  EXPECT_DOUBLE_EQ(cheapest.entries[2].cost, 1.0);
  // 0.5 + 1.0 for the two cheapest, plus 25 Gold x 0.04 = 1.0.
  EXPECT_DOUBLE_EQ(cheapest.total, 2.5);
  // Passing false takes the two dearest, still in ascending order: Rockroot 1.0, Milkweed 4.0 and
  // Gold 1.0 make 6.0. Of the equal pair, the later one in the table is now chosen.
  const auto dearest = treat.get_pricing(MarketRealm::CV, false);
  ASSERT_EQ(dearest.entries.size(), 3U);
  EXPECT_EQ(dearest.entries[0].name, "Rockroot");
  EXPECT_EQ(dearest.entries[1].name, "Milkweed");
  EXPECT_DOUBLE_EQ(dearest.total, 6.0);
  // A realm without prices gives an empty result with total 0, so callers must look at the entries
  // before reading 0 as a cost.
  const auto none = treat.get_pricing(MarketRealm::SD);
  EXPECT_TRUE(none.entries.empty());
  EXPECT_EQ(none.total, 0.0);
  // Prices are read when the candidates are made.
  trader(Token::Milkweed, MarketRealm::CV).jewel = 0.01;
  // Milkweed now costs 2 x 0.01 = 0.02 a treat, but the existing object keeps its old 4.0. Only a
  // newly built PetTreat ranks it first.
  EXPECT_EQ(treat.get_pricing(MarketRealm::CV).entries[0].name, "Shimmerskin");
  EXPECT_EQ(PetTreat().get_pricing(MarketRealm::CV).entries[0].name, "Milkweed");
}

}  // namespace
