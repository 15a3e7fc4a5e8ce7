// The market's queries on the local world: inventory valuation, USD rates, the best DEX route,
// the shopping list and the gas fee.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "market/market.hpp"
#include "market/market_world.hpp"
#include "realms/realms.hpp"
#include "rig/thrown_message.hpp"

namespace {

using qel::InventoryMap;
using qel::InventoryMarketInfo;
using qel::MarketData;
using qel::Token;

// Serves as a label only: the tests check that it is carried unchanged into the result and its
// text.
const std::string kWallet = "0x1111111111111111111111111111111111111111";

// Adds helpers to the world fixture, whose set_rate() decides the DEX quotes and whose rpc_calls()
// and dex_queries() count requests, so that a test can tell a refresh from an answer out of held
// data.
class MarketQueries : public qel::test::MarketWorldTest {
 protected:
  // Builds a new pair object on each call, so nothing may rely on two calls giving the same
  // pointer.
  static std::shared_ptr<const qel::TokenPair> pool_token() {
    return std::make_shared<const qel::TokenPair>(
        "Jewel-Crystal LP", "JEWEL-LP", Token::Jewel.info_ptr(), Token::Crystal.info_ptr(),
        eth::Address::parse("0x00000000000000000000000000000000000de0f1"));
  }

  // Flattens the items in their own order, so comparing the result checks the order of entry as
  // well as names and quantities.
  static std::vector<std::pair<std::string, double>> holdings(const InventoryMarketInfo& info) {
    std::vector<std::pair<std::string, double>> entries;
    for (const auto& [item, quantity] : info.items()) entries.emplace_back(item->name(), quantity);
    return entries;
  }

  const qel::Cv& cv_realm() const { return qel::Realms::CV(); }
};

// Covers the ways a holding can be treated: merged with another, dropped, kept without a value, or
// valued from the other realm when Crystalvale has no price for it.
TEST_F(MarketQueries, InventoryIsValuedWithSubtotals) {
  InventoryMap inventory;
  inventory.set(Token::Gold.info_ptr(), 100.0);
  inventory.set(Token::Jewel.info_ptr(), 2.0);
  // Quantities may be given as whole numbers or as doubles; both are read back as doubles.
  inventory.set(Token::Shimmerskin.info_ptr(), eth::uint256(3));
  inventory.set(Token::WJewel.info_ptr(), 3.0);     // counts as Jewel
  inventory.set(Token::Bloater.info_ptr(), 5e-19);  // dust
  inventory.set(
      std::make_shared<const qel::TokenInfo>("Mystery", "MYST", qel::TokenCategory::Other),
      7.0);                                     // outside the catalog
  inventory.set(pool_token(), 4.0);             // a pool: kept without prices
  inventory.set(Token::Jade.info_ptr(), 10.0);  // priced in Serendale only
  // No price has been loaded yet, so this call has to refresh the market before it can value
  // anything.
  const InventoryMarketInfo info = MarketData::get_inventory_market_info(inventory, kWallet);
  EXPECT_GT(rpc_calls(), 0U) << "a stale market refreshes first";

  EXPECT_EQ(info.address(), kWallet);
  // The order of entry is kept. The wrapped 3 joins the 2 Jewel in one entry, while the dust and
  // the item outside the catalog leave none.
  EXPECT_EQ(holdings(info), (std::vector<std::pair<std::string, double>>{{"Gold", 100.0},
                                                                         {"Jewel", 5.0},
                                                                         {"Shimmerskin", 3.0},
                                                                         {"Jewel-Crystal LP", 4.0},
                                                                         {"Jade", 10.0}}));
  // Jewel: 100 Gold at 0.125, 5 Jewel, 3 Shimmerskin at 1.5 (Crystalvale), 10 Jade at 0.5
  // (Serendale); the pool is worth nothing.
  EXPECT_DOUBLE_EQ(info.total_jewel(), 12.5 + 5.0 + 4.5 + 5.0);
  // Gold at 0.5, Jewel at 4 and Shimmerskin at 6 Crystal. The fallback to Serendale does not help
  // Jade here, so its 10 units add nothing to this total.
  EXPECT_DOUBLE_EQ(info.total_crystal(), 50.0 + 20.0 + 18.0) << "Jade has no Crystal price";
  // Jade: no Crystalvale record has one, so every holding takes its Serendale price.
  EXPECT_DOUBLE_EQ(info.total_jade(), 100 * 0.2 + 5 * 2.0 + 3 * (0.1 * 2.0) + 10.0);
  // 100 Gold, 5 Jewel at 8, 3 Shimmerskin at 12 and 10 Jade at 5 make 226 Gold.
  EXPECT_DOUBLE_EQ(info.total_gold(), 100.0 + 40.0 + 36.0 + 50.0);
  // The wrapped token reads the Jewel total. A token that no total is kept in, such as USDC, gives
  // 0 and no error.
  EXPECT_EQ(info.get_total(Token::WJewel), info.total_jewel());
  EXPECT_EQ(info.get_total(Token::USDC), 0.0);
  EXPECT_EQ(info.category_subtotal_labels(),
            (std::vector<std::string>{"Currency", "Fishing", "Mining"}));
  // Subtotals are in Jewel: 5 Jewel and 10 Jade at 0.5 make 10.0 for Currency, and Gold counts
  // under Mining with 12.5. Labels follow a fixed category order, not the order of entry, and the
  // worthless pool gets no label.
  EXPECT_EQ(info.category_subtotal_values(), (std::vector<double>{10.0, 4.5, 12.5}));
  EXPECT_EQ(info.text(),
            "InventoryMarketInfo(address=" + kWallet +
                ", total_jewel=27.0, items={Gold: 100.0, Jewel: 5.0, Shimmerskin: 3.0, "
                "Jewel-Crystal LP: 4.0, Jade: 10.0})");

  // Adding changes the left inventory and recomputes its subtotals.
  InventoryMap more;
  more.set(Token::Shimmerskin.info_ptr(), eth::uint256(1));
  more.set(Token::Milkweed.info_ptr(), eth::uint256(2));
  // A copy, so that the addition can be shown to leave info untouched.
  InventoryMarketInfo left = info;
  const InventoryMarketInfo right = MarketData::get_inventory_market_info(more, kWallet);
  InventoryMarketInfo& sum = left += right;
  // The operator returns the left operand itself, not a temporary.
  EXPECT_EQ(&sum, &left);
  // 3 + 1 Shimmerskin merge in their old position, while the new Milkweed goes to the end.
  EXPECT_EQ(holdings(left).at(2), (std::pair<std::string, double>{"Shimmerskin", 4.0}));
  EXPECT_EQ(holdings(left).back().first, "Milkweed");
  EXPECT_EQ(left.category_subtotal_labels(),
            (std::vector<std::string>{"Currency", "Gardening", "Fishing", "Mining"}));
  // Fishing has moved to index 2 because Gardening was inserted before it. Its subtotal is now 4 x
  // 1.5 = 6.0, so labels and values must be read from the same state.
  EXPECT_DOUBLE_EQ(left.category_subtotal_values().at(2), 6.0);
  EXPECT_EQ(holdings(info).at(2).second, 3.0) << "the right operand and the copy's source stay";

  // Nothing priced: no subtotal.
  InventoryMap unpriced;
  unpriced.set(pool_token(), 1.0);
  EXPECT_TRUE(
      MarketData::get_inventory_market_info(unpriced, kWallet).category_subtotal_labels().empty());
}

// A rate is derived from the held records on each ask. A missing price gives 0 and neither throws
// nor starts another refresh.
TEST_F(MarketQueries, UsdRatesNeedTheirPrices) {
  EXPECT_EQ(MarketData::get_usd_per_jewel(), 0.25) << "the first ask refreshes";
  EXPECT_GT(dex_queries(), 0U);
  // Drops the requests of the first refresh, so the count at the end covers only the later asks.
  clear_requests();
  MarketData::item_of(Token::Jewel)->sd.trader.price.jade.reset();
  EXPECT_EQ(MarketData::get_usd_per_jade(), 0.0);
  MarketData::item_of(Token::WKlay)->sd.trader.price.jewel.reset();
  EXPECT_EQ(MarketData::get_usd_per_klay(), 0.0);
  // 0.25 USD a Jewel divided by 4 Crystal a Jewel.
  EXPECT_EQ(MarketData::get_usd_per_crystal(), 0.0625);
  EXPECT_EQ(rpc_calls() + dex_queries(), 0U) << "a held rate asks nothing";
}

// Candidates are lists of middle tokens by name, and the result holds the contracts of the best
// middle. An empty result means the direct swap, which is quoted first and replaced only by a
// strictly higher quote.
TEST_F(MarketQueries, BestDexPathPicksTheHighestQuote) {
  using qel::MarketRealm;
  set_rate(MarketRealm::CV, Token::Shimmerskin, Token::Gold, 3.0);
  set_rate(MarketRealm::CV, Token::Shimmerskin, Token::WJewel, 0.5);   // then 8 Gold a Jewel
  set_rate(MarketRealm::CV, Token::Shimmerskin, Token::Crystal, 2.0);  // then 2 Gold a Crystal
  const auto& info = cv_realm().info();
  const auto shimmerskin = info.get_contract_by_token_label(Token::Shimmerskin.label());
  const auto gold = info.get_contract_by_token_label(Token::Gold.label());
  // The pool trades the wrapped coin, so the contract under Jewel's label is the one a path named
  // WJewel must resolve to.
  const auto wjewel = info.get_contract_by_token_label(Token::Jewel.label());
  std::vector<std::string> lines;
  const auto log = [&](const std::string& line) { lines.push_back(line); };

  // Unknown names and the two end tokens are taken out of a path first. Nothing remains of the
  // first two, so they are skipped without a line, while the last shrinks to Crystal alone and is
  // quoted a second time.
  const auto middle = MarketData::find_best_dex_path(
      cv_realm(), shimmerskin, gold, 2.0,
      {{"Gold"}, {"Nothing", "Shimmerskin"}, {"WJewel"}, {"Crystal"}, {"Bogus", "Crystal", "Gold"}},
      log);
  ASSERT_EQ(middle.size(), 1U);
  EXPECT_EQ(middle[0], wjewel);
  // Selling 2 gives 2 x 3 = 6 directly, 2 x 0.5 x 8 = 8 through WJewel and 2 x 2 x 2 = 8 through
  // Crystal. The first path to reach 8 is kept.
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                "\t\tEst: Shimmerskin -> Gold = 2.0 -> 6.0",
                "\t\tEst: Shimmerskin -> WJewel -> Gold = 2.0 -> 8.0",
                "\t\tEst: Shimmerskin -> Crystal -> Gold = 2.0 -> 8.0",  // a tie keeps WJewel
                "\t\tEst: Shimmerskin -> Crystal -> Gold = 2.0 -> 8.0",
            }));

  // Selling Crystal: a route through Crystal itself is dropped without a line; an equal quote
  // leaves the direct swap.
  set_rate(MarketRealm::CV, Token::Crystal, Token::WJewel, 0.25);  // 0.25 x 8 = 2 Gold, as direct
  const auto crystal = info.get_contract_by_token_label(Token::Crystal.label());
  lines.clear();
  // 1.5 x 2 = 3 directly and 1.5 x 0.25 x 8 = 3 through WJewel: the extra hop gains nothing, so
  // the result stays empty.
  EXPECT_TRUE(
      MarketData::find_best_dex_path(cv_realm(), crystal, gold, 1.5, {{"Crystal"}, {"WJewel"}}, log)
          .empty());
  EXPECT_EQ(lines, (std::vector<std::string>{"\t\tEst: Crystal -> Gold = 1.5 -> 3.0",
                                             "\t\tEst: Crystal -> WJewel -> Gold = 1.5 -> 3.0"}));

  // A path without quotes counts 0; standard output without a log function.
  const support::CapturedOutput output;
  EXPECT_TRUE(
      MarketData::find_best_dex_path(cv_realm(), gold, crystal, 1.0, {{"Milkweed"}}).empty());
  EXPECT_EQ(output.out(),
            "\t\tEst: Gold -> Crystal = 1.0 -> 0.5\n"
            "\t\tEst: Gold -> Milkweed -> Crystal = 1.0 -> 0.0\n");
  // The expected list repeats eth_call as often as there were requests, so one request of another
  // kind fails the comparison.
  EXPECT_EQ(qel_chain->methods(), std::vector<std::string>(qel_chain->methods().size(), "eth_call"))
      << "appraisals only, no transaction";
}

// An ingredient with a recipe of its own is replaced by its ingredients in place, and equal names
// are summed under their first position.
TEST_F(MarketQueries, ShoppingListExpandsRecipesAndUsesTheInventory) {
  using List = qel::ShoppingList;
  // A token without a recipe is its own shopping list.
  EXPECT_EQ(MarketData::build_shopping_list(Token::Bloater, 3), (List{{"Bloater", 3.0}}));
  // Full Health Potion: 2 Shimmerskin, 10 Rockroot, 3 Ambertaffy, 4 Health Vials (each 8
  // Ironscale, 8 Rockroot, 1 Gaia's Tears, 300 Gold), 4 Gaia's Tears, 3000 Gold.
  EXPECT_EQ(MarketData::build_shopping_list(Token::FullHealthPotion, 1), (List{{"Shimmerskin", 2.0},
                                                                               {"Rockroot", 42.0},
                                                                               {"Ambertaffy", 3.0},
                                                                               {"Ironscale", 32.0},
                                                                               {"GaiasTears", 8.0},
                                                                               {"Gold", 4200.0}}));
  EXPECT_EQ(MarketData::build_shopping_list(Token::HealthVial, 2),
            (List{{"Ironscale", 16.0}, {"Rockroot", 16.0}, {"GaiasTears", 2.0}, {"Gold", 600.0}}));

  InventoryMap held;
  // One Health Vial in stock leaves three to craft, so the vial's ingredients count three times
  // instead of four.
  held.set(Token::HealthVial.info_ptr(), eth::uint256(1));
  held.set(Token::Rockroot.info_ptr(), eth::uint256(5));
  held.set(Token::Shimmerskin.info_ptr(), eth::uint256(2));
  // Not const, because the list takes what it uses out of the inventory passed by pointer. Work on
  // a copy if the holdings are needed afterwards.
  InventoryMarketInfo inventory = MarketData::get_inventory_market_info(held, kWallet);
  // The potion's own 10 Rockroot use up the 5 held, then three vials add 24 with no stock left.
  // The 2 Shimmerskin are covered fully and get no line at all.
  EXPECT_EQ(MarketData::build_shopping_list(Token::FullHealthPotion, 1, &inventory),
            (List{{"Rockroot", 5.0 + 24.0},
                  {"Ambertaffy", 3.0},
                  {"Ironscale", 24.0},
                  {"GaiasTears", 3.0 + 4.0},
                  {"Gold", 900.0 + 3000.0}}));
  // What was used is gone, and every ingredient looked at is entered.
  EXPECT_EQ(holdings(inventory), (std::vector<std::pair<std::string, double>>{{"HealthVial", 0.0},
                                                                              {"Rockroot", 0.0},
                                                                              {"Shimmerskin", 0.0},
                                                                              {"Ambertaffy", 0.0},
                                                                              {"Ironscale", 0.0},
                                                                              {"GaiasTears", 0.0},
                                                                              {"Gold", 0.0}}));
}

TEST_F(MarketQueries, GasFeeOfThePendingBlock) {
  // Reads the fee straight from the node as an independent reference. The value is a hex string in
  // wei: 0x3b9aca00 is 1000000000, hence 1 gwei.
  const auto base_fee_gwei = [](::test::LocalChain& chain) {
    const auto block = chain.node.rpc("eth_getBlockByNumber", {"pending", false});
    return static_cast<double>(
               std::stoull(block.at("baseFeePerGas").get<std::string>(), nullptr, 16)) /
           1e9;
  };
  // Before any refresh the gas coins have no Jewel price.
  const auto [cv_fee, cv_jewel] = MarketData::get_gas_fee(qel::Realms::CV());
  EXPECT_DOUBLE_EQ(cv_fee, base_fee_gwei(*qel_chain));
  EXPECT_GT(cv_fee, 0.0);
  EXPECT_EQ(cv_jewel, std::nullopt);
  EXPECT_THAT(qel_chain->methods(), ::testing::Contains("eth_getBlockByNumber"));
  EXPECT_EQ(dex_queries(), 0U) << "no refresh";

  (void)MarketData::get();
  const auto [cv_after, cv_cost] = MarketData::get_gas_fee(qel::Realms::CV());
  EXPECT_DOUBLE_EQ(*cv_cost, cv_after) << "Crystalvale's gas coin is Jewel";
  const auto [sd_fee, sd_cost] = MarketData::get_gas_fee(qel::Realms::SD());
  EXPECT_DOUBLE_EQ(sd_fee, base_fee_gwei(*klaytn));
  // The fee is multiplied by the gas coin's Jewel price; in Crystalvale that factor is 1.
  EXPECT_DOUBLE_EQ(*sd_cost, sd_fee * 0.3) << "WKlay at 0.3 Jewel";
}

}  // namespace
