// The JSON export and the developer reports on the local world's market (the refreshed figures
// in the export, the report lines, the cross-market round trips at the router), and the
// cross-market arithmetic on items made in the test.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "game/filters/qel_ambrel_extras.hpp"
#include "market/market.hpp"
#include "market/market_reports.hpp"
#include "market/market_world.hpp"
#include "rig/thrown_message.hpp"
#include "support/json.hpp"
#include "support/settings.hpp"

namespace {

using nlohmann::ordered_json;
using qel::MarketData;
using qel::MarketItem;
using qel::MarketItemPtr;
using qel::MarketRealm;
using qel::MarketReports;
using qel::Token;

// Has the form of an address, so it passes the check that refuses the malformed wallet further
// down.
const std::string kReportWallet = "0x1111111111111111111111111111111111111111";

// Splits at line breaks and drops them. A final line break adds no empty entry, and empty text
// gives an empty list, so sizes equal the number of lines written.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Fixture for the reports. They read the shared catalog items, so a test can edit prices after a
// refresh and see the edit in the text.
class MarketReportsTest : public qel::test::MarketWorldTest {
 protected:
  // The world's settings with `extra` over them, while the result lives.
  static std::unique_ptr<support::ScopedSettings> with_settings(const ordered_json& extra) {
    const auto& current = support::settings();
    // Starts from copies of the five sections the world needs. Other settings are not carried
    // over, which is how a test gets a tree without a report wallet.
    ordered_json tree = {{"chains", current.json("chains")},
                         {"data_dir", current.text("data_dir")},
                         {"game_api", current.json("game_api")},
                         {"dex_price_api", current.json("dex_price_api")},
                         {"timeouts", current.json("timeouts")}};
    // The second argument merges nested objects key by key, so an extra value inside a section
    // leaves that section's other entries in place.
    tree.update(extra, true);
    // Returned by pointer so that the caller decides how long the settings last; dropping the
    // result would put the old ones back at once.
    return std::make_unique<support::ScopedSettings>(support::Settings(tree));
  }

  // Takes anything callable with a stream, so the report functions can be passed directly and
  // those with more arguments through a lambda.
  template <typename Report>
  static std::string written(Report report) {
    std::ostringstream out;
    report(out);
    return out.str();
  }
};

// Parses the export back and compares figures that passed through the feed, the router and the
// conversions, with the absent ones written as null.
TEST_F(MarketReportsTest, ExportHoldsTheRefreshedPrices) {
  const auto settings = with_settings({{"image_hosts", {{"game_web_app", "http://app.test/"}}}});
  // The first request for data in this test, so the export has to refresh the market itself.
  const ordered_json all = support::parse_json(MarketData::to_json());
  EXPECT_GT(dex_queries(), 0U) << "a stale market refreshes first";

  std::vector<std::string> keys;
  for (const auto& [key, value] : all.items()) keys.push_back(key);
  std::vector<std::string> labels;
  for (const auto& item : MarketData::catalog()) labels.push_back(item->token_label());
  // The parsed object keeps the order of the text, so this checks the order of the keys as well as
  // their names.
  EXPECT_EQ(keys, labels);

  // Crystalvale: 6 Crystal from the feed, Jewel = 4 Crystal = 0.25 USD; Serendale: a fiftieth
  // of its catalog position (5) in Jewel from the router, Jewel = 2 Jade = 10 Gold.
  const ordered_json& shimmerskin = all.at("Shimmerskin");
  // Compares the whole object, so an additional or missing field fails too. The USDC price is the
  // Jewel price times the USD rate: 1.5 x 0.25 = 0.375.
  EXPECT_EQ(shimmerskin.at("trader").at("CV"),
            (ordered_json{{"total_supply", qel::test::world_supply(qel::CvTokenContract::members(),
                                                                   Token::Shimmerskin)},
                          {"price_change", {{"h24", 0.0}}},
                          {"price",
                           {{"Jade", nullptr},
                            {"Crystal", 6.0},
                            {"Jewel", 1.5},
                            {"Gold", 12.0},
                            {"USDC", 1.5 * 0.25}}}}));
  // 5 / 50 = 0.1 Jewel, which makes 0.1 x 2 = 0.2 Jade, 0.1 x 10 = 1 Gold and 0.1 x 0.25 = 0.025
  // USDC.
  EXPECT_EQ(shimmerskin.at("trader").at("SD").at("price"), (ordered_json{{"Jade", 0.2},
                                                                         {"Crystal", nullptr},
                                                                         {"Jewel", 0.1},
                                                                         {"Gold", 1.0},
                                                                         {"USDC", 0.1 * 0.25}}));
  EXPECT_EQ(shimmerskin.at("trader").at("SD").at("price_change"), nullptr) << "no feed there";
  EXPECT_EQ(shimmerskin.at("vendor").at("category"), "Buy") << "a fish keeps its fixed price";
  // The same 60 Gold as in Crystalvale, since the fixed price belongs to the fish and not to a
  // realm's list.
  EXPECT_EQ(shimmerskin.at("vendor").at("SD").at("price").at("Gold"), 60.0);
  // The category is Serendale's: its vendor sells vials, Crystalvale's vendor sells Milkweed.
  EXPECT_EQ(all.at("Health Vial").at("vendor").at("category"), "Sell");
  EXPECT_EQ(all.at("Milkweed").at("vendor").at("category"), "Buy");
  // Crystalvale's list price stands although the shared category reads Buy; the category must not
  // be used to interpret this realm's price.
  EXPECT_EQ(all.at("Milkweed").at("vendor").at("CV").at("price").at("Gold"), 20.0);
  // Jade has no Crystalvale record worth a price, so no USDC either.
  EXPECT_EQ(all.at("Jade").at("trader").at("CV").at("price").at("USDC"), nullptr);
  // The key is present and holds null, as at() throws on a missing key.
  EXPECT_EQ(all.at("wKlay").at("vendor").at("category"), nullptr);
}

// An item gets the warning when its own-currency price is missing in both realms; one price is
// enough to avoid it.
TEST_F(MarketReportsTest, MarketReportFlagsItemsWithoutATradePrice) {
  (void)MarketData::get();
  const auto bloater = MarketData::item_of(Token::Bloater);
  // Removed after the refresh, which would otherwise fill them in again. The market is still
  // fresh, so the report works with the edited item.
  bloater->sd.trader.price.jade.reset();
  bloater->cv.trader.price.crystal.reset();
  const auto lines = lines_of(written(MarketReports::write_market));
  // One line per catalog item. The size is asserted because lines are looked up by catalog
  // position below.
  ASSERT_EQ(lines.size(), 107U);
  EXPECT_EQ(lines.front(), MarketData::item_of(Token::WKlay)->text());
  const auto at = [&](Token token) {
    const auto catalog = MarketData::catalog_tokens();
    // The token's position in the catalog is its line number. A token outside the catalog would
    // give a position past the end, and at() then throws.
    return lines.at(static_cast<std::size_t>(std::find(catalog.begin(), catalog.end(), token) -
                                             catalog.begin()));
  };
  EXPECT_EQ(at(Token::Bloater), "*** Warning: item not found for trade, " + bloater->text());
  EXPECT_EQ(at(Token::Shimmerskin), MarketData::item_of(Token::Shimmerskin)->text());
  // Searching backwards from position 0 matches only at the start of the line, so this means that
  // the line has no warning before the item's text.
  EXPECT_EQ(at(Token::GreaterAtonementCrystal).rfind("MarketItem(", 0), 0U)
      << "priced in Crystalvale only";
}

TEST_F(MarketReportsTest, UsdGasAndRecipeReports) {
  // The last three follow from the first: 0.25 / 4 = 0.0625, 0.25 / 2 = 0.125 and 0.25 x 0.3 =
  // 0.075.
  EXPECT_EQ(written(MarketReports::write_usd),
            "USD: jewel=0.25 crystal=0.0625 jade=0.125 klay=0.075\n");

  // Reads the base fee from the node instead of fixing a number, because it changes as blocks are
  // added.
  const auto fee = [](::test::LocalChain& chain) {
    // The pending block is the one a new transaction would enter; false asks for transaction
    // hashes instead of whole transactions.
    const auto block = chain.node.rpc("eth_getBlockByNumber", {"pending", false});
    // The node answers in hexadecimal wei; base 16 accepts the 0x prefix, and dividing by 1e9
    // gives gwei.
    return static_cast<double>(
               std::stoull(block.at("baseFeePerGas").get<std::string>(), nullptr, 16)) /
           1e9;
  };
  const double cv_fee = fee(*qel_chain);
  const double sd_fee = fee(*klaytn);
  // Crystalvale pays in Jewel itself; Serendale's WKlay is worth 0.3 Jewel.
  EXPECT_EQ(written(MarketReports::write_gas),
            "Gas Prices:\n\tCV: " + qel::format_float(cv_fee, 6) + " (" +
                qel::format_float(cv_fee, 6) + "j)\n\tSD: " + qel::format_float(sd_fee, 6) + " (" +
                qel::format_float(sd_fee * 0.3, 6) + "j)\n");

  const auto recipes = lines_of(written(MarketReports::write_recipes));
  // Guards back(), which must not be called on an empty list.
  ASSERT_FALSE(recipes.empty());
  // The premium treat closes the recipe list, after the regular one.
  EXPECT_EQ(recipes.back(),
            "RecipeMarketInfo(item=PremiumPetTreat, category=Pet Treat, "
            "ingredients={Shimmerskin: 4, Milkweed: 8, Gold: 100})");
}

// The two recipes at the end come from the cheaper of the lo rows, Serendale's 2.88 against
// Crystalvale's 3.405. The premium treat is that row times four: 4 Shimmerskin, 8 Milkweed and 100
// Gold.
TEST_F(MarketReportsTest, PetTreatReportPricesEachRealmsCandidates) {
  // Jewel costs: a hundredth (Crystalvale) or a fiftieth (Serendale) of the catalog position
  // times the count; Crystalvale's Shimmerskin (1.5) and Ambertaffy (2.5) come from the feed.
  // Gold is 0.125 Jewel in Crystalvale and 0.1 in Serendale. Equal costs keep table order.
  EXPECT_EQ(written(MarketReports::write_pet_treats),
            "Pet Treats:\n"
            "\tCV-lo: Milkweed x2 0.14, Goldvein x1 0.14, Gold x25 3.125 = 3.405\n"
            "\tSD-lo: Shimmerskin x1 0.1, Milkweed x2 0.28, Gold x25 2.5 = 2.88\n"
            "\tCV-hi: Shimmerskin x1 1.5, Ambertaffy x3 7.5, Gold x25 3.125 = 12.125\n"
            "\tSD-hi: Knaproot x4 2.08, SpeckleTail x4 2.16, Gold x25 2.5 = 6.74\n"
            "RecipeInfo(token=RegularPetTreat, category=PetTreat, ingredients=\n"
            "\t(token=Token.Shimmerskin, count=1)\n"
            "\t(token=Token.Milkweed, count=2)\n"
            "\t(token=Token.Gold, count=25))\n"
            "RecipeInfo(token=PremiumPetTreat, category=PetTreat, ingredients=\n"
            "\t(token=Token.Shimmerskin, count=4)\n"
            "\t(token=Token.Milkweed, count=8)\n"
            "\t(token=Token.Gold, count=100))\n");
}

// Values a holding made in the test, so no wallet is read from a chain. The category lines have to
// add up to the total.
TEST_F(MarketReportsTest, InventoryReportGivesTheHoldingsAndCategoryValues) {
  qel::InventoryMap held;
  held.set(Token::Gold.info_ptr(), 100.0);
  held.set(Token::Jewel.info_ptr(), 2.0);
  // An integer amount beside two floating ones; the report prints it as 3.0, in the same form as
  // the others.
  held.set(Token::Shimmerskin.info_ptr(), eth::uint256(3));
  // In Jewel: 100 Gold at 0.125, 2 Jewel, 3 Shimmerskin at 1.5.
  const auto inventory = MarketData::get_inventory_market_info(held, kReportWallet);
  // 100 x 0.125 = 12.5, 2 x 1 = 2 and 3 x 1.5 = 4.5 make 19 Jewel. The categories split the same
  // sum, with Gold counted under Mining.
  EXPECT_EQ(written([&](std::ostream& out) { MarketReports::write_inventory(out, inventory); }),
            "InventoryMarketInfo(address=" + kReportWallet +
                ", total_jewel=19.0, items={Gold: 100.0, Jewel: 2.0, Shimmerskin: 3.0})\n"
                "\tCurrency: 2.0\n"
                "\tFishing: 4.5\n"
                "\tMining: 12.5\n");
}

// The wallet is checked before output and before requests, both when passed directly and when read
// from the settings. A missing setting and a malformed value are separate errors.
TEST_F(MarketReportsTest, AWalletThatIsNoAddressIsRefusedBeforeAnyRequest) {
  // Begins like an address but goes on with characters that are not hexadecimal.
  const std::string hostile = "0x1111'; DROP";
  std::ostringstream out;
  // The message has to quote the refused text, so that a reader of the error can see which value
  // was wrong.
  EXPECT_NE(
      test_rig::thrown_message([&] { MarketReports::write_inventory(out, hostile); }).find(hostile),
      std::string::npos);

  // With nothing added, the tree holds just the five copied sections, so the wallet setting is
  // absent and the error has to name it.
  const auto without_wallet = with_settings(ordered_json::object());
  EXPECT_NE(test_rig::thrown_message<support::SettingError>([&] {
              MarketReports::write_all(out);
            }).find(std::string(MarketReports::kInventoryWalletSetting)),
            std::string::npos);
  // Laid over the settings above, which are still in force. Locals are destroyed in reverse order,
  // so this layer comes off first.
  const auto bad_wallet = with_settings({{"market_reports", {{"inventory_wallet", hostile}}}});
  EXPECT_NE(test_rig::thrown_message([&] { MarketReports::write_all(out); }).find(hostile),
            std::string::npos);

  // The same stream went through all three refused calls, so one check covers them.
  EXPECT_EQ(out.str(), "") << "nothing is written before the wallet is known";
  EXPECT_EQ(rpc_calls() + dex_queries() + graphql_posts(), 0U);
}

// The table comes from the items' Gold prices, but the round trips are worked out from router
// quotes. The test sets both, so that the four items each end in a different way.
TEST_F(MarketReportsTest, CrossMarketReportTriesTheRoundTripsThatPay) {
  (void)MarketData::get();
  for (const auto& item : MarketData::catalog()) {
    // Clears the Gold prices left by the refresh, so that the table holds just the four items
    // priced below.
    item->cv.trader.price.gold.reset();
    item->sd.trader.price.gold.reset();
  }
  // Sets the prices the table reads. The router's rates are set separately, and a trip pays only
  // if those agree.
  const auto gold_prices = [](Token token, double cv, double sd) {
    MarketData::item_of(token)->cv.trader.price.gold = cv;
    MarketData::item_of(token)->sd.trader.price.gold = sd;
  };
  // Shimmerskin: bought in Serendale at 1 Gold, sold in Crystalvale at 12.
  gold_prices(Token::Shimmerskin, 12.0, 1.0);
  // The two legs of the trip: Gold into the item where it is cheap, then the item into Gold where
  // it is dear.
  set_rate(MarketRealm::SD, Token::Gold, Token::Shimmerskin, 1.0);
  set_rate(MarketRealm::CV, Token::Shimmerskin, Token::Gold, 12.0);
  // Bloater: the router sells none for Gold, so it is dropped.
  gold_prices(Token::Bloater, 1.6, 4.0);
  // Redgill: a 10% margin makes 412 Gold, too little to show.
  gold_prices(Token::Redgill, 1.0, 1.1);
  // Spends 4120 Gold for 4120 pieces and sells them at 1.1 for 4532, a gain of 412.
  set_rate(MarketRealm::CV, Token::Gold, Token::Redgill, 1.0);
  set_rate(MarketRealm::SD, Token::Redgill, Token::Gold, 1.1);
  set_rate(MarketRealm::SD, Token::Redgill, Token::Jewel, 0.0);  // no better route through Jewel
  // Milkweed: a 4% margin ends the round trips, however well its quotes would pay.
  gold_prices(Token::Milkweed, 1.0, 1.04);
  // These quotes would multiply the Gold a hundredfold, so the item's absence from the trips below
  // is due to its table margin and not to its quotes.
  set_rate(MarketRealm::CV, Token::Gold, Token::Milkweed, 1.0);
  set_rate(MarketRealm::SD, Token::Milkweed, Token::Gold, 100.0);

  // The table comes first, in falling order of margin, then the one trip worth showing. Each leg
  // lists three routes and takes the best: 4120 pieces x 12 = 49440 Gold, less the 4120 spent, is
  // 45320. The route through WJewel gives 4120 x 0.05 x 8 = 1648.
  EXPECT_EQ(lines_of(written(MarketReports::write_cross_market)),
            (std::vector<std::string>{
                "Shimmerskin               SD->CV  11.0         1100.0%    (1.0, 12.0) <<<<<",
                "Bloater                   CV->SD  2.4          150.0%     (1.6, 4.0) <<<<<",
                "Redgill                   CV->SD  0.1          10.0%      (1.0, 1.1) <<<<<",
                "Milkweed                  CV->SD  0.04         4.0%       (1.0, 1.04)",
                "SD Buy: Gold -> Shimmerskin",
                "\tPrice Adjust: 1.0 -> 1.03 <= 12.0",
                "\tGold Quantity: 4120.0",
                "\t\tEst: Gold -> Shimmerskin = 4120.0 -> 4120.0",
                "\t\tEst: Gold -> Jade -> Shimmerskin = 4120.0 -> 0.0",
                "\t\tEst: Gold -> Jewel -> Shimmerskin = 4120.0 -> 0.0",
                "\t4120.0 -> 4120.0",
                "CV Sell: Shimmerskin -> Gold",
                "\t\tEst: Shimmerskin -> Gold = 4120.0 -> 49440.0",
                "\t\tEst: Shimmerskin -> Crystal -> Gold = 4120.0 -> 0.0",
                // a twentieth of a Jewel each, at 8 Gold a Jewel
                "\t\tEst: Shimmerskin -> WJewel -> Gold = 4120.0 -> 1648.0",
                "\t4120.0 -> 49440.0",
                "Profit: 45320.0 Gold",
            }));
}

// Items with these trader Gold prices (none where the realm has none).
std::vector<MarketItemPtr> gold_priced(
    const std::vector<std::tuple<Token, std::optional<double>, std::optional<double>>>& rows) {
  std::vector<MarketItemPtr> items;
  for (const auto& [token, cv, sd] : rows) {
    // Builds a new item instead of taking the catalog's, so these tests need no local world and
    // leave the shared prices alone.
    auto item = MarketItem::build(token);
    // Assigns the optional as it is, so an absent price stays absent and does not become 0.
    item->cv.trader.price.gold = cv;
    item->sd.trader.price.gold = sd;
    items.push_back(item);
  }
  return items;
}

// Ten items go in and six rows come out: a zero price, a missing price, Jade and Gold are dropped.
// The rest run by falling margin, and equal margins keep their input order.
TEST(CrossMarket, RowsBuyInTheCheaperRealmLargestMarginFirst) {
  const auto items = gold_priced({
      {Token::Milkweed, 2.0, 2.0},      // equal: Serendale buys
      {Token::Shimmerskin, 12.0, 1.0},  // Serendale cheaper
      {Token::Redgill, 0.0, 5.0},       // a price of 0: left out, nothing divides by it
      {Token::Redleaf, std::nullopt, 5.0},
      {Token::Jade, 1.0, 2.0},  // currencies and Gold are not traded here
      {Token::Gold, 1.0, 2.0},
      {Token::Bloater, 1.6, 4.0},  // Crystalvale cheaper
      {Token::Ragweed, 4.0, 4.3},
      {Token::Darkweed, 3.0, 3.0},  // the same margin as Milkweed: stays behind it
      {Token::Knaproot, 4.0, 4.29},
  });
  struct Expected {
    std::string name;
    MarketRealm buy;
    MarketRealm sell;
    double delta;
    double margin;
  };
  // The margin is the difference over the lower price: 11 / 1 is 1100 %, 2.4 / 1.6 is 150 % and
  // 0.3 / 4 is 7.5 %. Two deltas are written as subtractions because 4.3 - 4.0 is not exactly 0.3
  // in doubles.
  const std::vector<Expected> expected = {
      {"Shimmerskin", MarketRealm::SD, MarketRealm::CV, 11.0, 1100.0},
      {"Bloater", MarketRealm::CV, MarketRealm::SD, 2.4, 150.0},
      {"Ragweed", MarketRealm::CV, MarketRealm::SD, 4.3 - 4.0, 7.5},
      {"Knaproot", MarketRealm::CV, MarketRealm::SD, 4.29 - 4.0, 7.25},
      {"Milkweed", MarketRealm::SD, MarketRealm::CV, 0.0, 0.0},
      {"Darkweed", MarketRealm::SD, MarketRealm::CV, 0.0, 0.0},
  };
  const auto rows = MarketReports::cross_market_rows(items);
  // Asserted, because the loop uses the same index for both lists.
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].item->name(), expected[i].name);
    EXPECT_EQ(rows[i].buy_realm, expected[i].buy) << expected[i].name;
    EXPECT_EQ(rows[i].sell_realm, expected[i].sell) << expected[i].name;
    EXPECT_DOUBLE_EQ(rows[i].delta, expected[i].delta) << expected[i].name;
    EXPECT_DOUBLE_EQ(rows[i].margin, expected[i].margin) << expected[i].name;
  }
}

TEST(CrossMarket, LinesArePaddedAndMarkedFromAMarginOf7Point5) {
  const auto items = gold_priced({{Token::Shimmerskin, 12.0, 1.0},
                                  {Token::Ragweed, 4.0, 4.3},      // 7.5: marked
                                  {Token::Knaproot, 4.0, 4.29}});  // 7.25: not
  const auto rows = MarketReports::cross_market_rows(items);
  // Three rows must exist before they are read by index; they come in falling order of margin,
  // which is also the input order here.
  ASSERT_EQ(rows.size(), 3U);
  // The brackets hold the buying price and then the selling price, whichever realm they belong to.
  EXPECT_EQ(MarketReports::cross_market_line(rows[0]),
            "Shimmerskin               SD->CV  11.0         1100.0%    (1.0, 12.0) <<<<<");
  // The difference is slightly off 0.3 in doubles, so the text shows a rounded figure. A margin of
  // exactly 7.5 still gets the mark.
  EXPECT_EQ(MarketReports::cross_market_line(rows[1]),
            "Ragweed                   CV->SD  0.3          7.5%       (4.0, 4.3) <<<<<");
  // Just below the limit: 0.29 / 4 = 7.25 %, and the line ends at the bracket without padding.
  EXPECT_EQ(MarketReports::cross_market_line(rows[2]),
            "Knaproot                  CV->SD  0.29         7.25%      (4.0, 4.29)");
}

// A plan buys as many whole units as 4000 Gold covers at the plain price, then allows 3 % more per
// unit. The Gold to spend can therefore exceed 4000.
TEST(CrossMarket, RoundTripPlanOf4000Gold) {
  struct Case {
    double buy;
    double sell;
    double units;
    double adjusted;
    double gold;
  };
  // Second row: 4000 / 3 is cut to 1333 units, 3 x 1.03 = 3.09 is capped at 3.05, and 4065.65
  // becomes 4066. Third row: 0.1234 x 1.03 = 0.127102 is reported, but the Gold uses 0.127: 32414
  // x 0.127 = 4116.58, so 4117; the unrounded price would give 4120. Last row: 4000 / 5000 would
  // be 0 units and is raised to 1.
  const std::vector<Case> cases = {
      {1.0, 12.0, 4000, 1.03, 4120},         // 3% over the buy price
      {3.0, 3.05, 1333, 3.05, 4066},         // never above the sell price: 1333 x 3.05 rounded up
      {0.1234, 1.0, 32414, 0.127102, 4117},  // the price rounded to 0.127 first
      {5000.0, 6000.0, 1, 5150.0, 5150},     // dearer than the Gold: still one unit
  };
  for (const auto& [buy, sell, units, adjusted, gold] : cases) {
    const auto plan = MarketReports::plan_round_trip(buy, sell);
    EXPECT_EQ(plan.units, units) << buy;
    // The adjusted price is a product of fractions, so it is compared with tolerance; units and
    // Gold are whole numbers and must match exactly.
    EXPECT_DOUBLE_EQ(plan.adjusted_price, adjusted) << buy;
    EXPECT_EQ(plan.gold_to_spend, gold) << buy;
  }
}

}  // namespace
