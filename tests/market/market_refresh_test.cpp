// The market refresh on local nodes: every item priced in both realms, both ways to the
// cross-rates, the vendor, bazaar and supply workers, the 60-second stamp, and the errors that
// stop a refresh or only one of its workers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "market/dex/dex.hpp"
#include "market/market.hpp"
#include "market/market_world.hpp"
#include "realms/realms.hpp"
#include "rig/thrown_message.hpp"
#include "support/log.hpp"

namespace {

using qel::Dex;
using qel::MarketData;
using qel::MarketRealm;
using qel::Token;
using qel::test::world_quote;

// Crystalvale's cross-rates from the feed: Jewel = 4 Crystal = 8 Gold.
constexpr double kCvJewelInCrystal = 4.0;
// At 0.5 Crystal per Gold, 4 Crystal / 0.5 gives 8 Gold, so changing either feed price changes
// this figure too.
constexpr double kCvJewelInGold = 8.0;
// Serendale's from its router: Jewel = 10 Gold, Jade = 5 Gold, so Jewel = 2 Jade.
constexpr double kSdJewelInJade = 2.0;
// The router's two Gold quotes give the Jade rate: 10 / 5 = 2 Jade per Jewel. The cross-rate test
// below restores the same 10 and 5 when it mends the router.
constexpr double kSdJewelInGold = 10.0;

// Fixture whose helpers read the shared catalog items rather than a snapshot, so a test sees
// whatever the latest refresh, or its own edit, left there.
class MarketRefresh : public qel::test::MarketWorldTest {
 protected:
  // Returns a reference into the shared item, so a value read after a second refresh is the new
  // one. The lookup is dereferenced without a check, so the token has to be in the catalog.
  static const qel::MarketPriceInfo& cv(Token token) { return MarketData::item_of(token)->cv; }
  static const qel::MarketPriceInfo& sd(Token token) { return MarketData::item_of(token)->sd; }

  /// True when the realm's table has a contract of the token.
  static bool in_realm(MarketRealm realm, const qel::MarketItem& item) {
    const auto& info =
        realm == MarketRealm::CV ? qel::Realms::CV().info() : qel::Realms::SD().info();
    // A null contract means the token does not exist in that realm; the pricing loop uses this to
    // skip records that have nothing to price.
    return info.get_contract_by_token_label(item.token_label()) != nullptr;
  }
};

// Checks completeness first, then exact figures. The loop shows that a price exists in the right
// currencies; the lines after it trace single tokens through the feed, the router and the
// conversions.
TEST_F(MarketRefresh, EveryItemIsPricedInBothRealms) {
  const auto snapshot = MarketData::get();
  ASSERT_EQ(snapshot.items.size(), 107U);

  // Counts the records checked, so a lookup that wrongly finds no contract fails the total below
  // instead of silently shrinking the loop.
  std::size_t priced = 0;
  for (const auto& item : snapshot.items) {
    for (const MarketRealm realm : {MarketRealm::CV, MarketRealm::SD}) {
      if (!in_realm(realm, *item)) continue;
      const auto& price = item->record(realm).trader.price;
      // A realm prices in its own currency, Crystal in Crystalvale and Jade in Serendale. The
      // other one must stay empty, or the conversion has mixed the two realms' rates.
      const Token currency = realm == MarketRealm::CV ? Token::Crystal : Token::Jade;
      const Token other = realm == MarketRealm::CV ? Token::Jade : Token::Crystal;
      // The Jewel and Gold prices are optionals, so this tests presence and not size: a price of 0
      // would pass here.
      EXPECT_TRUE(price.get(currency) && price.jewel && price.gold)
          << item->name() << " in " << (realm == MarketRealm::CV ? "CV" : "SD") << ": "
          << price.text();
      EXPECT_FALSE(price.get(other)) << item->name();
      ++priced;
    }
  }
  // 107 items in two realms make 214 records; 2 lack a contract in Crystalvale and 4 in Serendale,
  // which leaves 208.
  EXPECT_EQ(priced, 105U + 103U) << "every catalog item with a contract in the realm";

  // Crystalvale: Jewel priced in Crystal by the feed, Gold from the feed's Gold/Crystal pair.
  EXPECT_EQ(cv(Token::Jewel).trader.price.crystal, kCvJewelInCrystal);
  // Derived through Crystal: Jewel is 4 Crystal and Gold 0.5, so 4 / 0.5 = 8.
  EXPECT_EQ(cv(Token::Jewel).trader.price.gold, kCvJewelInGold);
  EXPECT_EQ(cv(Token::Crystal).trader.price.jewel, 0.25);
  // A quarter of a Jewel at 8 Gold per Jewel gives 2 Gold.
  EXPECT_EQ(cv(Token::Crystal).trader.price.gold, 2.0);
  EXPECT_EQ(cv(Token::Gold).trader.price.crystal, 0.5);
  // Gold is 0.5 Crystal, and 0.5 / 4 gives 0.125 Jewel, the inverse of 8.
  EXPECT_EQ(cv(Token::Gold).trader.price.jewel, 0.125);
  // Serendale: no feed; Jewel's and Jade's Gold prices from the router.
  EXPECT_EQ(sd(Token::Jewel).trader.price.jade, kSdJewelInJade);
  EXPECT_EQ(sd(Token::Jewel).trader.price.gold, kSdJewelInGold);
  // Both sides are known in Gold, so 5 / 10 gives half a Jewel per Jade.
  EXPECT_EQ(sd(Token::Jade).trader.price.jewel, 0.5);
  // The inverses of the router's quotes: 1 / 5 Jade here and 1 / 10 Jewel on the next line.
  EXPECT_EQ(sd(Token::Gold).trader.price.jade, 0.2);
  EXPECT_EQ(sd(Token::Gold).trader.price.jewel, 0.1);
  EXPECT_DOUBLE_EQ(*sd(Token::WKlay).trader.price.jewel, 0.3) << "the gas coin, quoted singly";
  // 0.3 Jewel times 2 Jade per Jewel. The comparison tolerates the last bits, because 0.3 has no
  // exact binary form.
  EXPECT_DOUBLE_EQ(*sd(Token::WKlay).trader.price.jade, 0.6);

  // Feed prices by their pair's quote: Crystal, Gold.
  const auto& shimmerskin = cv(Token::Shimmerskin);
  // The feed quotes 6 Crystal; 6 / 4 = 1.5 Jewel and 6 / 0.5 = 12 Gold follow from the
  // cross-rates.
  EXPECT_EQ(shimmerskin.trader.price.crystal, 6.0);
  EXPECT_EQ(shimmerskin.trader.price.jewel, 1.5);
  EXPECT_EQ(shimmerskin.trader.price.gold, 12.0);
  // Has to be an assertion that ends the test, since the next line dereferences the pointer.
  ASSERT_NE(shimmerskin.dex_info, nullptr);
  EXPECT_EQ(shimmerskin.dex_info->address, qel::test::kShimmerskinCrystalPair);
  EXPECT_EQ(shimmerskin.liquidity_usd(), 50.0);
  EXPECT_EQ(shimmerskin.daily_yield(), 0.2);
  // This pair is quoted in Gold, so the conversion runs the other way: 20 Gold x 0.5 = 10 Crystal,
  // and 10 / 4 = 2.5 Jewel.
  EXPECT_EQ(cv(Token::Ambertaffy).trader.price.gold, 20.0);
  EXPECT_EQ(cv(Token::Ambertaffy).trader.price.crystal, 10.0);
  EXPECT_EQ(cv(Token::Ambertaffy).trader.price.jewel, 2.5);
  // Quoted by the router in Jewel, then converted.
  for (const Token token : {Token::Bloater, Token::GaiasTears, Token::GreaterChaosStone}) {
    // The Jewel price the local router is set up to give. The expected values are computed from
    // it, so they hold for whichever tokens the loop names.
    const double cv_jewel = world_quote(MarketRealm::CV, token);
    EXPECT_DOUBLE_EQ(*cv(token).trader.price.jewel, cv_jewel) << token.name();
    EXPECT_DOUBLE_EQ(*cv(token).trader.price.crystal, cv_jewel * kCvJewelInCrystal);
    EXPECT_DOUBLE_EQ(*cv(token).trader.price.gold, cv_jewel * kCvJewelInGold);
    EXPECT_EQ(cv(token).dex_info, nullptr) << "no pair where the router priced it";
    const double sd_jewel = world_quote(MarketRealm::SD, token);
    EXPECT_DOUBLE_EQ(*sd(token).trader.price.jade, sd_jewel * kSdJewelInJade) << token.name();
    EXPECT_DOUBLE_EQ(*sd(token).trader.price.gold, sd_jewel * kSdJewelInGold);
  }
  EXPECT_TRUE(sd(Token::AtonementCrystal).trader.price.is_none()) << "no such contract in SD";

  // USD rates from the WJewel/USDC pair.
  EXPECT_EQ(MarketData::get_usd_per_jewel(), 0.25);
  // 0.25 / 4 = 0.0625 USD. The currencies have no USD quote of their own here; their rates go
  // through Jewel, as do Jade's 0.125 and the gas coin's 0.075.
  EXPECT_EQ(MarketData::get_usd_per_crystal(), 0.25 / kCvJewelInCrystal);
  EXPECT_EQ(MarketData::get_usd_per_jade(), 0.25 / kSdJewelInJade);
  EXPECT_DOUBLE_EQ(MarketData::get_usd_per_klay(), 0.25 * 0.3);
}

// Covers what the realm workers add to the trader prices. Vendor and bazaar figures are converted
// with the cross-rates, so a wrong rate shows up here as well as in the pricing test.
TEST_F(MarketRefresh, WorkersFillSuppliesVendorAndBazaar) {
  (void)MarketData::get();
  // Supplies of every token, wJewel counted as Crystalvale's Jewel.
  EXPECT_EQ(cv(Token::Jewel).total_supply,
            qel::test::world_supply(qel::CvTokenContract::members(), Token::WJewel));
  EXPECT_EQ(sd(Token::Jewel).total_supply,
            qel::test::world_supply(qel::SdTokenContract::members(), Token::Jewel));
  EXPECT_EQ(cv(Token::Gold).total_supply,
            qel::test::world_supply(qel::CvTokenContract::members(), Token::Gold));
  // A token without a contract has no supply at all, which is different from a supply of 0.
  EXPECT_EQ(cv(Token::Jade).total_supply, std::nullopt) << "no Jade contract in CV";
  // The item's own figure is the sum of its two realm records.
  EXPECT_EQ(MarketData::item_of(Token::Bloater)->total_supply(),
            qel::test::world_supply(qel::CvTokenContract::members(), Token::Bloater) +
                qel::test::world_supply(qel::SdTokenContract::members(), Token::Bloater));

  // A fish the vendor lists keeps its fixed price; a garden plant and a vial take the list's.
  const auto& shimmerskin = cv(Token::Shimmerskin).vendor;
  // Buy marks an item with a fixed price that is not on the realm's list, and Sell one that the
  // list holds; Milkweed below is Sell in one realm and Buy in the other.
  EXPECT_EQ(shimmerskin.category, qel::MarketCategory::Buy);
  EXPECT_EQ(shimmerskin.price.gold, 60.0);
  // 60 Gold x 0.5 = 30 Crystal, and 30 / 4 = 7.5 Jewel on the next line.
  EXPECT_EQ(shimmerskin.price.crystal, 30.0);
  EXPECT_EQ(shimmerskin.price.jewel, 7.5);
  // The discount is measured against the trader price: (1.5 - 7.5) / 1.5 x 100 = -400. A negative
  // figure means that the vendor is dearer.
  EXPECT_EQ(shimmerskin.discount, -400.0) << "the vendor asks more than the DEX";
  const auto& milkweed = cv(Token::Milkweed).vendor;
  EXPECT_EQ(milkweed.category, qel::MarketCategory::Sell);
  EXPECT_EQ(milkweed.price.gold, 20.0);
  // 20 Gold at 0.125 Jewel each.
  EXPECT_EQ(milkweed.price.jewel, 2.5);
  const double milkweed_jewel = world_quote(MarketRealm::CV, Token::Milkweed);
  // The router prices it at 0.07 Jewel, so the discount is about -3471 %. It is computed here
  // rather than written out because the fraction does not end.
  EXPECT_DOUBLE_EQ(*milkweed.discount, (milkweed_jewel - 2.5) / milkweed_jewel * 100.0);
  EXPECT_EQ(cv(Token::StaminaVial).vendor.category, qel::MarketCategory::Sell);
  EXPECT_EQ(sd(Token::Milkweed).vendor.category, qel::MarketCategory::Buy) << "SD's list lacks it";
  // The fixed price applies where the list has no entry, so the same plant costs 12.5 Gold here
  // and 20 in Crystalvale.
  EXPECT_EQ(sd(Token::Milkweed).vendor.price.gold, 12.5);
  EXPECT_EQ(sd(Token::Bloater).vendor.price.gold, 2.5) << "a fish keeps its fixed price";
  EXPECT_EQ(sd(Token::HealthVial).vendor.price.gold, 150.0);
  // 150 Gold at 0.2 Jade, and at 0.1 Jewel on the next line.
  EXPECT_EQ(sd(Token::HealthVial).vendor.price.jade, 30.0);
  EXPECT_EQ(sd(Token::HealthVial).vendor.price.jewel, 15.0);
  EXPECT_TRUE(cv(Token::Gold).vendor.price.is_none()) << "no fixed price, not listed";

  // Bazaar orders with the bazaar's 1.5 % fee, converted with the Jewel rates.
  const auto& bazaar = cv(Token::Shimmerskin).bazaar;
  // The fee is added to what a buyer pays: 1.2 x 1.015 = 1.218 Jewel. The conversions must start
  // from this figure and not from the bare order price.
  EXPECT_DOUBLE_EQ(*bazaar.buy_price.jewel, 1.2 * 1.015);
  EXPECT_DOUBLE_EQ(*bazaar.buy_price.crystal, 1.2 * 1.015 * kCvJewelInCrystal);
  EXPECT_DOUBLE_EQ(*bazaar.buy_price.gold, 1.2 * 1.015 * kCvJewelInGold);
  // Against the feed's 1.5 Jewel, a cost of 1.218 is a discount of 18.8 %.
  EXPECT_DOUBLE_EQ(*bazaar.buy_discount, (1.5 - 1.2 * 1.015) / 1.5 * 100.0);
  // On the selling side the fee is taken off instead of added: 1 - 0.015 = 0.985.
  EXPECT_DOUBLE_EQ(*bazaar.sell_price.jewel, 0.985);
  EXPECT_FALSE(cv(Token::Bloater).bazaar.buy_price.jewel) << "no order";
  // 0.5 x 1.015 x 2 = 1.015 Jade, converted with Serendale's own rate.
  EXPECT_DOUBLE_EQ(*sd(Token::Bloater).bazaar.buy_price.jade, 0.5 * 1.015 * kSdJewelInJade);
}

// Pet treat recipes are chosen from current prices and follow the fixed recipes in the list, so
// their ingredients change with the world's quotes. Craft prices are then built from trader
// prices, which have to be complete first.
TEST_F(MarketRefresh, RecipesAndPetTreats) {
  // Copies the pointer out, because the snapshot it comes from is a temporary that ends with this
  // statement.
  const auto recipes = MarketData::get().recipes;
  ASSERT_NE(recipes, nullptr);
  // Ends the test on a wrong size, since the two pet treats are read by position at 19 and 20.
  ASSERT_EQ(recipes->size(), 21U);
  EXPECT_EQ(recipes->front().item, MarketData::item_of(Token::StaminaVial));
  // Serendale's two cheapest candidates, Shimmerskin and Milkweed, with 2.5 Jewel of Gold
  // (2.88 Jewel in all) beat Crystalvale's Milkweed and Goldvein with 3.125 (3.405).
  const auto& regular = recipes->at(19);
  const auto& premium = recipes->at(20);
  EXPECT_EQ(regular.item, MarketData::item_of(Token::RegularPetTreat));
  EXPECT_EQ(regular.category, qel::RecipeCategory::PetTreat);
  // Reduces the ingredients to names and counts in list order, so a changed choice, amount or
  // order fails with readable text.
  const auto names = [](const qel::RecipeMarketInfo& recipe) {
    std::vector<std::pair<std::string, int>> entries;
    for (const auto& [item, count] : recipe.ingredients) entries.emplace_back(item->name(), count);
    return entries;
  };
  EXPECT_EQ(names(regular), (std::vector<std::pair<std::string, int>>{
                                {"Shimmerskin", 1}, {"Milkweed", 2}, {"Gold", 25}}));
  // Four times the regular treat: 4 x (1, 2, 25) = (4, 8, 100).
  EXPECT_EQ(names(premium), (std::vector<std::pair<std::string, int>>{
                                {"Shimmerskin", 4}, {"Milkweed", 8}, {"Gold", 100}}));

  // Craft prices from the ingredients' trader prices in the realm's currency.
  const auto crystal = [](Token token) { return *cv(token).trader.price.crystal; };
  // Count times price over the ingredients. The 300 Gold enter at 0.5 Crystal each, so they add
  // 150.
  const double health_vial = 8 * crystal(Token::Ironscale) + 8 * crystal(Token::Rockroot) +
                             crystal(Token::GaiasTears) + 300 * 0.5;
  const auto& craft = cv(Token::HealthVial).craft;
  EXPECT_DOUBLE_EQ(*craft.price.crystal, health_vial);
  EXPECT_DOUBLE_EQ(*craft.price.jewel, health_vial / kCvJewelInCrystal);
  // Dividing by Gold's Crystal price turns the Crystal sum into Gold.
  EXPECT_DOUBLE_EQ(*craft.price.gold, health_vial / 0.5);
  // The same discount formula as for the vendor, with the craft cost set against the trader price
  // of the finished item.
  EXPECT_DOUBLE_EQ(*craft.discount,
                   (crystal(Token::HealthVial) - health_vial) / crystal(Token::HealthVial) * 100.0);
  // 0.2 + 2 x 0.28 + 25 x 0.2 = 5.76 Jade, which is the 2.88 Jewel above at 2 Jade per Jewel.
  const double treat = *sd(Token::Shimmerskin).trader.price.jade +
                       2 * *sd(Token::Milkweed).trader.price.jade + 25 * 0.2;
  EXPECT_DOUBLE_EQ(*sd(Token::RegularPetTreat).craft.price.jade, treat);
  EXPECT_DOUBLE_EQ(*sd(Token::PremiumPetTreat).craft.price.jade, 4 * treat);
  EXPECT_TRUE(cv(Token::Bloater).craft.price.is_none()) << "no recipe";
}

// Fixes the cost of one refresh in requests, then shows that a refresh holds for less than 60
// seconds and is stale at exactly 60.
TEST_F(MarketRefresh, SecondGetWithinTheMinuteAsksNothing) {
  const auto first = MarketData::get();
  EXPECT_EQ(dex_queries(), 1U);
  EXPECT_EQ(graphql_posts(), 4U) << "buy and sell orders of both realms";
  // Per chain: the supplies, the vendor's list and one batch of router quotes; Serendale
  // also quotes Jewel and Jade in Gold and its gas coin in Jewel.
  const auto eth_calls = [](const std::vector<std::string>& methods) {
    return std::count(methods.begin(), methods.end(), "eth_call");
  };
  EXPECT_EQ(eth_calls(qel_chain->methods()), 3);
  EXPECT_EQ(eth_calls(klaytn->methods()), 6);
  // The total equals the number of eth_call requests, so no other method was sent.
  EXPECT_EQ(qel_chain->methods().size(), 3U) << "nothing but reads";
  EXPECT_EQ(klaytn->methods().size(), 6U);

  // Sets the counters back, so the sums below cover the second call alone.
  clear_requests();
  // One second short of the limit. The test clock is moved by hand, so nothing waits.
  clock_.advance(std::chrono::seconds(59));
  const auto second = MarketData::get();
  EXPECT_EQ(rpc_calls() + dex_queries() + graphql_posts(), 0U);
  // Compares the item pointers: both snapshots share the catalog's items and do not hold copies.
  EXPECT_EQ(second.items, first.items);
  EXPECT_EQ(second.recipes, first.recipes) << "the same list, not rebuilt";
  EXPECT_EQ(MarketData::get_item_by_name("Shimmerskin")->cv.trader.price.crystal, 6.0);

  // 59 + 1 = 60 seconds since the first refresh, the first moment at which the figures are stale.
  clock_.advance(std::chrono::seconds(1));
  (void)MarketData::get();
  EXPECT_EQ(dex_queries(), 1U) << "stale at 60 s";
  EXPECT_GT(rpc_calls(), 0U);
}

// The feed has its own freshness, and asking it directly says nothing about router quotes,
// supplies or recipes. The market must still do its own refresh, but may reuse the feed's data.
TEST_F(MarketRefresh, FeedFetchAloneDoesNotMakeTheMarketFresh) {
  (void)Dex::to_json();
  EXPECT_EQ(dex_queries(), 1U);
  EXPECT_TRUE(Dex::is_current());
  const auto snapshot = MarketData::get();
  EXPECT_NE(snapshot.recipes, nullptr) << "the market refreshed although the stamp was fresh";
  EXPECT_EQ(cv(Token::Bloater).trader.price.jewel, world_quote(MarketRealm::CV, Token::Bloater));
  EXPECT_EQ(cv(Token::Shimmerskin).trader.price.crystal, 6.0) << "from the feed's fetch";
  // Still the one query made by the export above; the refresh added none.
  EXPECT_EQ(dex_queries(), 1U) << "the feed's data was fresh";
}

// The realm workers fail separately: an error is logged with the realm's name and ends that
// worker's remaining steps, while get() itself returns normally.
TEST_F(MarketRefresh, WorkerErrorEndsOnlyItsWorker) {
  break_supply(MarketRealm::SD, Token::Ragweed);
  // Has to exist before the refresh, because the message is written during it.
  const support::CapturedOutput output;
  const auto snapshot = MarketData::get();
  EXPECT_NE(output.err().find("Market update of Serendale stopped:"), std::string::npos)
      << output.err();
  EXPECT_NE(output.err().find("ContractLogicError"), std::string::npos) << output.err();
  // Serendale's worker stopped at its supplies: no supply, vendor list or bazaar orders.
  EXPECT_EQ(sd(Token::Jewel).total_supply, std::nullopt);
  // The vendor step comes after the supplies in the same worker, so it was not reached; the
  // category stays empty although the item has a vendor price in a normal refresh.
  EXPECT_EQ(sd(Token::HealthVial).vendor.category, std::nullopt);
  EXPECT_FALSE(sd(Token::Bloater).bazaar.buy_price.jewel);
  // Everything else stands.
  EXPECT_DOUBLE_EQ(*sd(Token::Ragweed).trader.price.jewel,
                   world_quote(MarketRealm::SD, Token::Ragweed));
  EXPECT_EQ(sd(Token::Jewel).trader.price.jade, kSdJewelInJade);
  // Crystalvale's worker ran to its end, so its supplies and vendor list are filled.
  EXPECT_TRUE(cv(Token::Jewel).total_supply);
  EXPECT_EQ(cv(Token::Milkweed).vendor.category, qel::MarketCategory::Sell);
  EXPECT_NE(snapshot.recipes, nullptr);
}

// Conversions depend on the cross-rates, so a missing one throws out of get(), unlike a worker's
// error. Each case breaks one rate, checks two failing calls, then mends it and expects the
// refresh to work.
TEST_F(MarketRefresh, CrossRatesThatCannotBeHadStopTheRefresh) {
  struct Case {
    const char* label;
    std::function<void(bool)> arrange;  // true: break, false: mend
    std::string text;
  };
  // The text is compared whole and not as a part of the message, so the second case expects
  // nothing but the realm's name.
  const std::vector<Case> cases = {
      {"CV without a Gold price in Crystal",
       [this](bool broken) {
         // The feed alone is not enough to break this rate, since the router can also price Gold;
         // the pair and the router's rate go together.
         dex_.answer(qel::test::kCrystalGoldPair,
                     broken ? nlohmann::ordered_json::object()
                            : qel::test::pair_reply("QELGOLD", "CRYSTAL", "0.5", 100.0));
         set_rate(MarketRealm::CV, Token::Gold, Token::Crystal, broken ? 0 : 0.5);
       },
       "No price of Gold in Crystal in Crystalvale"},
      {"SD without a Jewel price in Gold",
       [this](bool broken) {
         // A router rate of 0 stands for having no price.
         set_rate(MarketRealm::SD, Token::Jewel, Token::Gold, broken ? 0 : kSdJewelInGold);
       },
       "Serendale"},
      {"SD without a Jade price in Gold",
       [this](bool broken) {
         set_rate(MarketRealm::SD, Token::Jade, Token::Gold, broken ? 0 : 5.0);
       },
       "No price of Jade in Gold in Serendale"},
  };
  for (const auto& [label, arrange, text] : cases) {
    SCOPED_TRACE(label);
    // The previous case ended with a good refresh. Without clearing the market and the feed, this
    // one would find fresh figures and not reach the broken rate.
    MarketData::clear();
    Dex::reload();
    arrange(true);
    const support::CapturedOutput output;
    EXPECT_EQ(test_rig::thrown_message<support::ValueError>([] { (void)MarketData::get(); }), text);
    EXPECT_EQ(MarketData::get_item_by_name("HealthVial")->cv.craft.price.crystal, std::nullopt)
        << "no conversions after the error";
    // The workers were joined: the next call starts cleanly and refreshes again at once.
    clear_requests();
    // Called again without clearing, so the same error shows that the failure did not mark the
    // market as fresh.
    EXPECT_EQ(test_rig::thrown_message<support::ValueError>([] { (void)MarketData::get(); }), text);
    EXPECT_GT(rpc_calls(), 0U) << "a failed refresh is tried again at the next call";
    arrange(false);
    // Nothing is cleared after mending either: the next call has to recover by itself.
    EXPECT_NO_THROW((void)MarketData::get());
  }
}

// With the feed failing, Crystalvale falls back on router quotes for prices and cross-rates. What
// the feed alone supplies, the USD rate, is missing, and the refresh still succeeds.
TEST_F(MarketRefresh, FeedDownPricesCrystalvaleByItsRouter) {
  dex_.http().fallback(
      [](const ::test::RecordedRequest&) { return ::test::StubReply::text("down", 503); });
  const support::CapturedOutput output;
  (void)MarketData::get();
  // A failing feed is asked three times in one refresh, where a working one is asked once.
  EXPECT_EQ(dex_queries(), 3U);
  EXPECT_EQ(MarketData::get_usd_per_jewel(), std::nullopt);
  // Jewel = 8 Gold and Crystal = 2 Gold from the router: Jewel = 4 Crystal again.
  EXPECT_EQ(cv(Token::Jewel).trader.price.gold, kCvJewelInGold);
  EXPECT_EQ(cv(Token::Jewel).trader.price.crystal, kCvJewelInCrystal);
  EXPECT_EQ(cv(Token::Gold).trader.price.jewel, 0.125);
  // The router's own quote now stands in place of the feed's 1.5 Jewel.
  EXPECT_DOUBLE_EQ(*cv(Token::Shimmerskin).trader.price.jewel,
                   world_quote(MarketRealm::CV, Token::Shimmerskin));
  // The Jewel rate above is empty, but the rate derived from it reads 0, so a missing rate has to
  // be recognised by Jewel's and not by this one.
  EXPECT_EQ(MarketData::get_usd_per_crystal(), 0.0);
}

// Look-ups read the catalog as it stands, so before a refresh they find items without prices and
// send no request.
TEST_F(MarketRefresh, LookUpsNeverRefresh) {
  // The wrapped coin's name and label both lead to the one Jewel item; there is no separate item
  // for it.
  EXPECT_EQ(MarketData::get_item_by_name("WJewel"), MarketData::item_of(Token::Jewel));
  EXPECT_EQ(MarketData::get_item_by_label("wJewel"), MarketData::item_of(Token::Jewel));
  EXPECT_EQ(MarketData::get_item_by_name("USDC"), nullptr);
  EXPECT_EQ(MarketData::get_item_by_label("Swift-Thistle"),
            MarketData::item_of(Token::SwiftThistle));
  EXPECT_FALSE(MarketData::get_item_by_name("Shimmerskin")->cv.trader.price.crystal);
  EXPECT_EQ(rpc_calls() + dex_queries() + graphql_posts(), 0U);

  // The registry's realm objects pick the records; another realm object picks none.
  auto& item = *MarketData::item_of(Token::Gold);
  EXPECT_EQ(item.get_price_info_by_realm(&qel::Realms::CV()), &item.cv);
  EXPECT_EQ(item.get_price_info_by_realm(&qel::Realms::SD()), &item.sd);
  // Of the same type as the registry's realm but another object: the match is by address, so it
  // finds no record.
  const qel::Cv other;
  EXPECT_EQ(item.get_price_info_by_realm(&other), nullptr);
  EXPECT_EQ(item.get_price_info_by_realm(nullptr), nullptr);
}

TEST_F(MarketRefresh, MarketCapitalisation) {
  (void)MarketData::get();
  // A reference to the shared item, so the supply set below is the one the capitalisation reads.
  auto& crystal = *MarketData::item_of(Token::Crystal);
  // 19758.4 Crystal at 0.25 Jewel and 0.25 USD per Jewel: 1234.9 USD, cut to 1234.
  crystal.cv.total_supply = 19758.4;
  EXPECT_EQ(crystal.sd.market_cap_usd(), std::nullopt) << "no Crystal in Serendale";
  // Serendale has no Crystal contract, so its empty figure is left out of the sum and does not
  // empty the total.
  EXPECT_EQ(crystal.market_cap_usd(), 1234.0);
  auto& jewel = *MarketData::item_of(Token::Jewel);
  EXPECT_TRUE(jewel.market_cap_usd());
  jewel.sd.total_supply.reset();
  EXPECT_EQ(jewel.market_cap_usd(), std::nullopt) << "a realm the token exists in has no figure";
  // Jewel's price in Jewel is 1, so the figure is the supply times 0.25 USD. Losing Serendale's
  // supply empties the item's total but leaves this realm's own figure.
  EXPECT_EQ(jewel.cv.market_cap_usd(), *jewel.cv.total_supply * 1.0 * 0.25);
}

}  // namespace
