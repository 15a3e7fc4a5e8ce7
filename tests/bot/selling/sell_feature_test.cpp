// Inventory selling on local chains: DEX sales through our router double with their profits
// rows and webhook lines, vendor sales by discount, the report's skip lines, the currency
// overrides, the slippage floor, the failures that leave an item unsold, and the whole step
// of a pass from the wallet's balances through the market's valuation to the sales.

#include "bot/selling/sell_feature.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <regex>
#include <string>
#include <vector>

#include "bot/quest_bot/quest_bot_fixture.hpp"
#include "market/dex/dex.hpp"
#include "market/dex/dex_fixture.hpp"
#include "market/market.hpp"
#include "realms/realms.hpp"
#include "support/csv.hpp"

namespace {

using qel::Chain;
using qel::Dex;
using qel::MarketData;
using qel::Token;
using Json = nlohmann::ordered_json;

// Sales here run against two kinds of state that are set apart. The constructor puts doubles and
// token code on the local chains, which decide what a sale really pays, and writes prices into the
// market's static entries, which decide what the report, the value limits and the slippage floor
// say. A test may change one side without the other. The usual course is to mint the goods, call
// sell() and then compare balances, log lines, webhook texts and the profits file.
class SellFeatureChain : public test::QuestBotChainTest {
 protected:
  SellFeatureChain() : QuestBotChainTest("sell_feature") {
    for (const char* abi : {"TRADER", "VENDOR"}) {
      std::filesystem::copy_file(
          qel::test::shipped_data_dir() / "abi" / (std::string(abi) + ".json"),
          data_dir() / "abi" / (std::string(abi) + ".json"),
          std::filesystem::copy_options::overwrite_existing);
    }
    // Deploys a token only to read its runtime code back, so that the same code can be placed at
    // fixed addresses no deployment would yield. Storage does not travel with the code: nothing
    // the constructor stored is present there, and balances start empty until a test mints.
    const auto token_code = [](test::LocalChain& chain) {
      const auto deployed = deploy_token(chain, "CODE", 0);
      return chain.node.rpc("eth_getCode", {deployed, "latest"}).get<std::string>();
    };
    const auto cv_code = token_code(*qel_chain);
    for (const auto& address : {test::kCvGold, test::kCvShimmerskin, test::kCvBlueEgg,
                                test::kCvWJewel, test::kCvCrystal}) {
      qel_chain->node.set_code(address, cv_code);
    }
    const auto sd_code = token_code(*klaytn);
    for (const auto& address : {test::kSdGold, test::kSdJade, test::kSdWKlay, test::kSdBloater}) {
      klaytn->node.set_code(address, sd_code);
    }
    // The deployments come before the realm tables because the tables carry the addresses they
    // return. Crystalvale gets a trader and a vendor, Serendale a trader alone.
    router = install(*qel_chain, "TestRouter", test::kCvWJewel);
    vendor = install(*qel_chain, "TestVendor", test::kCvGold);
    sd_router = install(*klaytn, "TestRouter", test::kSdWKlay);
    write_realm_tables({{"Trader", router}, {"Vendor", vendor}}, {{"Trader", sd_router}});
    // The router and the vendor pay out of their own Gold.
    mint(test::kCvGold, router, 1'000'000'000);
    mint(test::kCvGold, vendor, 1'000'000'000);
    // Shimmerskin swaps at 2 Gold; the vendor pays 3 Gold for it and 5 for a blue egg.
    call(*qel_chain, router, "setRate(address,address,uint256,uint256)",
         {eth::Address::parse(test::kCvShimmerskin), eth::Address::parse(test::kCvGold),
          eth::uint256(2000), eth::uint256(1)});
    // Gold has three decimals and these items none. The router's 2000 over 1 is therefore 2.0 Gold
    // a unit, and the vendor's 3000 is 3.0 Gold, so six Shimmerskin bring 12000 raw units at the
    // one and 18000 at the other.
    call(*qel_chain, vendor, "addItem(address,uint256,uint256,uint8)",
         {eth::Address::parse(test::kCvShimmerskin), eth::uint256(6000), eth::uint256(3000), 1});
    call(*qel_chain, vendor, "addItem(address,uint256,uint256,uint8)",
         {eth::Address::parse(test::kCvBlueEgg), eth::uint256(10000), eth::uint256(5000), 1});
    // The market's view: Shimmerskin 2 Gold at the trader; the gas token 1 Jewel, 8 Gold.
    // The catalog's fixed vendor prices would outbid the trader's: the vendor pays nothing
    // here unless a test says so.
    for (const Token token : {Token::Shimmerskin, Token::BluePetEgg, Token::Gold}) {
      item(token).cv.vendor.price.gold = std::nullopt;
    }
    item(Token::Bloater).sd.vendor.price.gold = std::nullopt;
    item(Token::Shimmerskin).cv.trader.price.gold = 2.0;
    // This is a market price only. The router has no rate for the egg at this point, so a test
    // that sends one to the DEX sees its report line and then a failed swap unless it sets a rate
    // first.
    item(Token::BluePetEgg).cv.trader.price.gold = 4.0;
    item(Token::WJewel).cv.trader.price.jewel = 1.0;
    item(Token::WJewel).cv.trader.price.gold = 8.0;
  }

  // Hands out a reference into the market's shared entry, so an assignment through it is what the
  // next sale reads. The token must be one the market knows, because the pointer is dereferenced
  // directly.
  static qel::MarketItem& item(Token token) { return *MarketData::item_of(token); }

  // The doubles take one address as their constructor argument. It is ABI-encoded and handed over
  // without its leading "0x", since it is appended to the creation bytecode as plain hex.
  static std::string install(test::LocalChain& chain, const std::string& contract,
                             const std::string& argument) {
    const auto args =
        eth::abi::encode(eth::abi::parse_type("(address)"), {eth::Address::parse(argument)});
    return chain.node.deploy(test::contract_artifact("TradingDoubles", contract).bytecode,
                             eth::to_hex(args).substr(2));
  }
  // Amounts are raw units on Crystalvale: 20'000 of Gold means 20.0 Gold, while 10 of Shimmerskin
  // means ten pieces.
  void mint(const std::string& token, const std::string& to, std::uint64_t raw) {
    call(*qel_chain, token, "mint(address,uint256)", {eth::Address::parse(to), eth::uint256(raw)});
  }
  // Asks the chain itself at the latest block, so the result does not depend on what the bot
  // believes it sold. The 256-bit reply is narrowed to 64 bits, which holds the small Gold and
  // item amounts used here but only about 18.4 units of a token with 18 decimals.
  [[nodiscard]] std::uint64_t balance(const std::string& token, const std::string& owner) const {
    const auto reply = qel_chain->node.rpc(
        "eth_call",
        {{{"to", token},
          {"data", test::call_data("balanceOf(address)", {eth::Address::parse(owner)})}},
         "latest"});
    return static_cast<std::uint64_t>(eth::uint256(reply.get<std::string>()));
  }

  /// The bot with these selling settings, and the feature serving the wallet with them.
  qel::SellFeature& feature(const Json& selling) {
    // The bot is made on first use and then kept, so repeated sales in one test share it and only
    // the selling settings are replaced between them. Log lines, webhook texts and profits rows
    // therefore pile up across those sales.
    if (!bot) make_bot();
    bot->sell_feature.set_sell_config(qel::SellConfig(selling, "QuestBot/selling"));
    return bot->sell_feature;
  }
  /// Sells the holdings on Crystalvale (or Serendale).
  double sell(const Json& selling, std::vector<std::pair<Token, double>> holdings,
              Chain chain = Chain::QelChain) {
    // The counts go straight into the inventory and are not read from the chain. A sale that is
    // meant to succeed needs at least the quantity sold minted to the wallet, though the count
    // given here may be higher than the real balance.
    qel::InventoryMarketInfo::Holdings items;
    for (const auto& [token, count] : holdings)
      items.emplace_back(MarketData::item_of(token), count);
    const qel::InventoryMarketInfo inventory(wallet(), std::move(items));
    auto context = wallet_context(chain);
    // The cast gives both branches of the conditional the common base type GameRealm.
    const auto& realm = chain == Chain::Klaytn
                            ? static_cast<const qel::GameRealm&>(qel::Realms::SD())
                            : qel::Realms::CV();
    return feature(selling).sell_inventory(realm, context, &inventory, webhook.url("/webhook"));
  }
  [[nodiscard]] std::string label(Chain chain = Chain::QelChain) const {
    return std::string(chain.abbreviation()) + "-" + wallet().substr(0, 12);
  }
  // The profits file lies beside the rewards file and carries the same first twelve characters of
  // the wallet as the label.
  [[nodiscard]] std::filesystem::path profits_file() const {
    return rewards_file().parent_path() / ("profits_" + wallet().substr(0, 12) + ".csv");
  }
  // For lines that end in a figure the test cannot know beforehand, such as the gas fee.
  [[nodiscard]] bool logged_prefix(const std::string& prefix) const {
    for (const auto& line : out_lines()) {
      if (line.starts_with(prefix)) return true;
    }
    return false;
  }

  std::string router;
  std::string vendor;
  std::string sd_router;
};

/// The market of a whole pass: prices come from its refresh, which quotes our routers (a pair
/// file without pairs leaves the DEX feed nothing to fetch) and reads the vendor's list.
class SellingStepChain : public SellFeatureChain {
 protected:
  // The base constructor has already entered prices by hand, and clearing the market drops them,
  // so the values in these tests come from the refresh of a pass. The pair file has to be on disk
  // before the reload that reads it.
  SellingStepChain() {
    std::filesystem::create_directories(data_dir() / "game");
    write(data_dir() / "game/dexPairs.tsv", qel::test::kPairHeader + "\n");
    Dex::reload();
    MarketData::clear();  // the catalog's fixed vendor prices back
  }
  // The DEX data is reached through static calls and outlives the fixture, so it is reloaded once
  // more when the test ends instead of leaving this test's pairs behind.
  ~SellingStepChain() override { Dex::reload(); }

  /// A wallet holding 5 blue eggs for the DEX, 10 Shimmerskin for the vendor and 20 Gold, and
  /// a bot that sells them.
  void stock_egg_and_shimmerskin() {
    // One whole token of those with 18 decimals. A rate of 8000 over kWei gives 8000 raw Gold for
    // a full Jewel, which is 8.0 Gold.
    constexpr std::uint64_t kWei = 1'000'000'000'000'000'000ULL;
    // Jewel is worth 8 Gold and Crystal 2 Gold; Shimmerskin a quarter Jewel (2 Gold), a blue
    // egg 1.5 Jewel (12 Gold), which the router also pays in Gold directly.
    set_rate(*qel_chain, router, test::kCvWJewel, test::kCvGold, 8000, kWei);
    set_rate(*qel_chain, router, test::kCvCrystal, test::kCvGold, 2000, kWei);
    set_rate(*qel_chain, router, test::kCvShimmerskin, test::kCvWJewel, kWei / 4, 1);
    // The multiplication comes before the division: 3 / 2 alone would be cut to 1 in integers. The
    // product of 3 * 10^18 still fits in 64 bits.
    set_rate(*qel_chain, router, test::kCvBlueEgg, test::kCvWJewel, 3 * kWei / 2, 1);
    set_rate(*qel_chain, router, test::kCvBlueEgg, test::kCvGold, 12000, 1);
    // Serendale's cross-rates, which every refresh needs.
    set_rate(*klaytn, sd_router, test::kSdJewel, test::kSdGold, 8000, kWei);
    set_rate(*klaytn, sd_router, test::kSdJade, test::kSdGold, 2000, kWei);
    // The vendor lists the egg at 10 Gold, below the router's 12: the egg goes to the DEX. For
    // Shimmerskin the catalog's fixed 60 Gold stands against the router's 2: the vendor buys it
    // (and pays its 3 Gold).
    mint(test::kCvShimmerskin, wallet(), 10);
    mint(test::kCvBlueEgg, wallet(), 5);
    mint(test::kCvGold, wallet(), 20'000);
    add_hero(101, Chain::QelChain, kFishing);
    // After the reserves, 6 Shimmerskin, 5 eggs and 19 Gold are on offer. Gold has no currency
    // override, so it is priced in Crystal, and its trader is switched off, which leaves its
    // report visible without a swap that would disturb the Gold balance checked afterwards.
    make_bot({{"realms", {"CV"}},
              {"selling",
               {{"enabled", true},
                {"reserves", {{"Shimmerskin", 4}, {"BluePetEgg", 0}, {"Gold", 1}}},
                {"minimum_values", {{"Shimmerskin", 1}, {"BluePetEgg", 1}, {"Gold", 0}}},
                {"maximum_values", {{"BluePetEgg", 1000}}},
                {"currency_override", {{"Shimmerskin", "Gold"}, {"BluePetEgg", "Gold"}}},
                {"trader", {{"Gold", false}}}}}});
  }

  /// At the router, `den` raw units of `from` fetch `num` raw units of `to`.
  void set_rate(test::LocalChain& chain, const std::string& at, const std::string& from,
                const std::string& to, std::uint64_t num, std::uint64_t den) {
    call(
        chain, at, "setRate(address,address,uint256,uint256)",
        {eth::Address::parse(from), eth::Address::parse(to), eth::uint256(num), eth::uint256(den)});
  }
};

// Shimmerskin for Gold at the DEX, up to 100 Gold a sale.
const Json kShimmerskinForGold = {{"enabled", true},
                                  {"reserves", {{"Shimmerskin", 4}}},
                                  {"minimum_values", {{"Shimmerskin", 1}}},
                                  {"maximum_values", {{"Shimmerskin", 100}}},
                                  {"currency_override", {{"Shimmerskin", "Gold"}}}};

// Ten held less a reserve of four leaves 6 to sell, worth 12.0 at 2 Gold each. No slippage is
// configured, so the default of 2 % applies: 12.0 * 0.98 = 11.76 is the least the swap may return.
TEST_F(SellFeatureChain, ADexSaleIsReportedAnnouncedAndWrittenToTheProfitsFile) {
  mint(test::kCvShimmerskin, wallet(), 10);
  const double total = sell(kShimmerskinForGold, {{Token::Shimmerskin, 10.0}});
  EXPECT_EQ(total, 0.0) << "paid in Gold, not in the realm's Crystal";
  EXPECT_EQ(balance(test::kCvShimmerskin, wallet()), 4U) << "the reserve stays";
  EXPECT_EQ(balance(test::kCvGold, wallet()), 12000U);

  for (const auto& line :
       {label() + " SELL Shimmerskin: count=10.0, reserves=4.0, quantity=6.0, value=12.0, "
                  "currency=Gold",
        std::string("\tTo Trader: item=Shimmerskin, quantity=6.0, for=Gold, min=11.76"),
        std::string("\t\tGold Received: 12.0")}) {
    EXPECT_TRUE(logged(line)) << line;
  }
  EXPECT_TRUE(logged_prefix("\t\tGas Fee: "));
  const auto texts = webhook_texts();
  ASSERT_EQ(texts.size(), 1U);
  EXPECT_TRUE(
      texts[0].starts_with(label() + " SOLD 6.0 Shimmerskin for 12.0 Gold to Trader, FEE: "))
      << texts[0];
  EXPECT_TRUE(texts[0].ends_with("g"));

  // The first sale left 4 in the wallet. Six more restore the ten that the second call claims, so
  // it sells 6 again and a second row can show that the file is appended to without repeating the
  // header.
  mint(test::kCvShimmerskin, wallet(), 6);
  sell(kShimmerskinForGold, {{Token::Shimmerskin, 10.0}});
  const auto rows = support::csv::parse(read(profits_file()));
  ASSERT_EQ(rows.size(), 3U) << "the header once, then one row per sale";
  EXPECT_EQ(rows[0], (support::csv::Row{"Timestamp", "Item", "Quantity", "Buy Price", "Sell Price",
                                        "Profit", "Currency"}));
  for (std::size_t row = 1; row < rows.size(); ++row) {
    ASSERT_EQ(rows[row].size(), 7U);
    // The six fractional digits are optional, so a timestamp that falls on a whole second matches
    // too.
    EXPECT_TRUE(
        std::regex_match(rows[row][0], std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{6})?)")))
        << rows[row][0];
    // The timestamp varies and is left out of the comparison. The buy price and the profit stay
    // empty in these rows, while quantity and sell price are written as 6.0 and 12.0.
    EXPECT_EQ((support::csv::Row{rows[row].begin() + 1, rows[row].end()}),
              (support::csv::Row{"Shimmerskin", "6.0", "", "12.0", "", "Gold"}));
  }
}

// The discount is a percentage whose negative values mean that the vendor pays more than the
// trader. The comparison is strict: -3.5 goes to the vendor, while -3.0 stays at the DEX along
// with zero and an unknown discount.
TEST_F(SellFeatureChain, TheVendorBuysOnlyWhenItPaysMoreThanTheThresholdAndNeverGold) {
  const struct {
    std::optional<double> discount;
    bool vendor;
  } cases[] = {
      {-3.5, true},   // the vendor pays 3.5 % more
      {-3.0, false},  // exactly the threshold: the DEX
      {0.0, false},   // no discount known
      {std::nullopt, false},
  };
  std::uint64_t sold_to_vendor = 0;
  for (const auto& [discount, to_vendor] : cases) {
    // 999 merely marks the round without a discount in a failure's trace.
    SCOPED_TRACE(discount ? *discount : 999.0);
    item(Token::Shimmerskin).cv.vendor.discount = discount;
    // Each round sells exactly the six minted here and leaves the wallet empty, although the
    // inventory claims ten. The Gold does accumulate, hence the difference taken around each sale.
    mint(test::kCvShimmerskin, wallet(), 6);
    const auto gold_before = balance(test::kCvGold, wallet());
    sell(kShimmerskinForGold, {{Token::Shimmerskin, 10.0}});
    const auto received = balance(test::kCvGold, wallet()) - gold_before;
    EXPECT_EQ(received, to_vendor ? 18000U : 12000U) << "3 Gold a unit at the vendor, 2 at the DEX";
    if (to_vendor) ++sold_to_vendor;
  }
  EXPECT_EQ(count_logged("\tTo Vendor: item=Shimmerskin, quantity=6"), sold_to_vendor);
  // The fee after "FEE: " varies, so announcements are counted by what precedes it. The texts span
  // all four rounds: one vendor sale and three DEX sales.
  const auto starting = [&](const std::string& prefix) {
    const auto texts = webhook_texts();
    return std::count_if(texts.begin(), texts.end(),
                         [&](const std::string& text) { return text.starts_with(prefix); });
  };
  EXPECT_EQ(starting(label() + " SOLD 6.0 Shimmerskin for 18.0 Gold to Vendor, FEE: "), 1);
  EXPECT_EQ(starting(label() + " SOLD 6.0 Shimmerskin for 12.0 Gold to Trader, FEE: "), 3);
  EXPECT_EQ(support::csv::parse(read(profits_file())).size(), 4U)
      << "the header and the three DEX sales; no vendor row";

  // Gold itself goes to the DEX whatever the vendor's discount (its trader is off here).
  item(Token::Gold).cv.trader.price.crystal = 0.5;
  item(Token::Gold).cv.vendor.discount = -50.0;
  // Without an override Gold is valued in Crystal, so it needs the Crystal price set above to get
  // as far as choosing a buyer. The disabled trader's line then shows which way it went, since no
  // swap takes place.
  sell({{"enabled", true},
        {"reserves", {{"Gold", 1}}},
        {"minimum_values", {{"Gold", 0}}},
        {"trader", {{"Gold", false}}}},
       {{Token::Gold, 20.0}});
  EXPECT_TRUE(logged("\tTo Trader: item=Gold, enabled=False"));
  EXPECT_FALSE(logged_prefix("\tTo Vendor: item=Gold"));
}

// The reserve of 2.5 leaves 7.5 on offer, but the vendor takes whole units: 7 are sold for 7 * 5 =
// 35 Gold and 3 stay, still above the reserve. The reported value of 30.0 is the market's 7.5 * 4
// and not what the vendor pays.
TEST_F(SellFeatureChain, AVendorSaleSellsWholeUnitsAndReportsWhatItSold) {
  item(Token::BluePetEgg).cv.vendor.discount = -25.0;
  mint(test::kCvBlueEgg, wallet(), 10);
  const double total = sell({{"enabled", true},
                             {"reserves", {{"BluePetEgg", 2.5}}},
                             {"minimum_values", {{"BluePetEgg", 0}}},
                             {"currency_override", {{"BluePetEgg", "Gold"}}}},
                            {{Token::BluePetEgg, 10.0}});
  EXPECT_EQ(total, 0.0);
  EXPECT_TRUE(logged(label() + " SELL BluePetEgg: count=10.0, reserves=2.5, quantity=7.5, "
                               "value=30.0, currency=Gold"));
  EXPECT_TRUE(logged("\tTo Vendor: item=BluePetEgg, quantity=7"));
  EXPECT_TRUE(logged("\t\tGold Received: 35.0"));
  EXPECT_EQ(balance(test::kCvBlueEgg, wallet()), 3U);
  ASSERT_EQ(webhook_texts().size(), 1U);
  EXPECT_TRUE(
      webhook_texts()[0].starts_with(label() + " SOLD 7.0 BluePetEgg for 35.0 Gold to Vendor"));
  EXPECT_FALSE(std::filesystem::exists(profits_file())) << "vendor sales are not profits rows";
}

// Each case is checked against its complete block of output, so an extra line fails as surely as a
// missing one. When the count does not exceed the reserve, the reserve is not subtracted: 4 held
// against 4 is reported as a quantity of 4.0 worth 8.0 and then skipped. A reserve that is not
// configured shows as -1.0.
TEST_F(SellFeatureChain, ItemsHeldAtTheirReserveOrBelowTheirMinimumAreSkippedWithTheirLine) {
  const struct {
    Json selling;
    double count;
    std::vector<std::string> lines;  // the report block, empty when none is logged
  } cases[] = {
      {{{"reserves", {{"Shimmerskin", 4}}}, {"minimum_values", {{"Shimmerskin", 0}}}},
       4.0,
       {label() +
            " SELL Shimmerskin: count=4.0, reserves=4.0, quantity=4.0, value=8.0, currency=Gold",
        "\tSkipping - not enough in inventory"}},
      // The reserves arithmetic: 10 over 4 offers 6, over 0 all 10, over 2.5 offers 7.5.
      {{{"reserves", {{"Shimmerskin", 4}}}, {"minimum_values", {{"Shimmerskin", 1000}}}},
       10.0,
       {label() +
            " SELL Shimmerskin: count=10.0, reserves=4.0, quantity=6.0, value=12.0, currency=Gold",
        "\tSkipping - not enough in value"}},
      {{{"reserves", {{"Shimmerskin", 0}}}, {"minimum_values", {{"Shimmerskin", 1000}}}},
       10.0,
       {label() +
            " SELL Shimmerskin: count=10.0, reserves=0.0, quantity=10.0, value=20.0, currency=Gold",
        "\tSkipping - not enough in value"}},
      {{{"reserves", {{"Shimmerskin", 2.5}}}, {"minimum_values", {{"Shimmerskin", 1000}}}},
       10.0,
       {label() +
            " SELL Shimmerskin: count=10.0, reserves=2.5, quantity=7.5, value=15.0, currency=Gold",
        "\tSkipping - not enough in value"}},
      // Neither a minimum nor a reserve: disabled, said only with debugging on.
      {{{"debug_enabled", true}},
       3.0,
       {label() +
            " SELL Shimmerskin: count=3.0, reserves=-1.0, quantity=3.0, value=6.0, currency=Gold",
        "\tSkipping - item disabled"}},
      {Json::object(), 3.0, {}},
  };
  const auto sent_before = sent_count(*qel_chain);
  for (const auto& [settings, count, lines] : cases) {
    Json selling = settings;
    selling["enabled"] = true;
    selling["currency_override"] = {{"Shimmerskin", "Gold"}};
    // The output grows from round to round, so only the lines added after this point belong to the
    // case.
    const auto before = out_lines().size();
    sell(selling, {{Token::Shimmerskin, count}});
    const auto all = out_lines();
    const std::vector<std::string> block(all.begin() + static_cast<std::ptrdiff_t>(before),
                                         all.end());
    EXPECT_EQ(block, lines) << selling.dump();
  }
  EXPECT_TRUE(webhook_texts().empty());
  EXPECT_EQ(sent_count(*qel_chain), sent_before) << "nothing sent";
}

// 2.5 eggs at 4.0 are worth 10.0, and 2 % less is 9.8. The floor must print the same whether it
// was rounded at three decimals or at eighteen. The quantity also keeps its half, as a DEX sale is
// not cut down to whole units like a vendor sale.
TEST_F(SellFeatureChain, TheSlippageFloorIsRoundedUpAtTheCurrencysDenominator) {
  // No router rates for the egg: each swap fails after its report line, and nothing is sold.
  item(Token::BluePetEgg).cv.trader.price.crystal = 4.0;
  const struct {
    const char* currency;
    const char* line;
  } cases[] = {
      {"Gold", "\tTo Trader: item=BluePetEgg, quantity=2.5, for=Gold, min=9.8"},        // 10^3
      {"Crystal", "\tTo Trader: item=BluePetEgg, quantity=2.5, for=Crystal, min=9.8"},  // 10^18
  };
  for (const auto& [currency, line] : cases) {
    sell({{"enabled", true},
          {"reserves", {{"BluePetEgg", 0}}},
          {"minimum_values", {{"BluePetEgg", 1}}},
          {"maximum_values", {{"BluePetEgg", 100}}},
          {"currency_override", {{"BluePetEgg", currency}}}},
         {{Token::BluePetEgg, 2.5}});
    EXPECT_TRUE(logged(line)) << line;
  }
  EXPECT_TRUE(webhook_texts().empty());
}

TEST_F(SellFeatureChain, SettingsOfTheWrongTypeLeaveTheItemUnsold) {
  mint(test::kCvShimmerskin, wallet(), 10);
  const struct {
    Json change;
    const char* error;
  } cases[] = {
      {{{"reserves", {{"Shimmerskin", "abc"}}}}, "QuestBot/selling/reserves/Shimmerskin"},
      {{{"max_slippage", "abc"}}, "QuestBot/selling/max_slippage"},
      {{{"max_slippage", 1.0}}, "QuestBot/selling/max_slippage"},  // 1 is past the range
      {{{"max_slippage", -0.1}}, "QuestBot/selling/max_slippage"},
  };
  for (const auto& [change, error] : cases) {
    Json selling = kShimmerskinForGold;
    // The update replaces a top-level key whole, so the first case swaps the entire reserves map
    // for the faulty one while the other settings stay valid.
    selling.update(change);
    sell(selling, {{Token::Shimmerskin, 10.0}});
    bool named = false;
    for (const auto& line : out_lines()) {
      // Only the start of the line and the path of the setting are compared, which leaves the
      // wording of the error free.
      if (line.starts_with("\tError: ") && line.find(error) != std::string::npos) named = true;
    }
    EXPECT_TRUE(named) << change.dump();
  }
  EXPECT_EQ(balance(test::kCvShimmerskin, wallet()), 10U) << "nothing sold";
  EXPECT_TRUE(webhook_texts().empty());
}

// The wallet does hold the ten pieces, so the missing report comes from the missing price in the
// override currency and not from an empty inventory.
TEST_F(SellFeatureChain, AnItemTheMarketCannotPriceIsSkippedWithoutAReport) {
  item(Token::Shimmerskin).cv.trader.price.gold = std::nullopt;
  mint(test::kCvShimmerskin, wallet(), 10);
  sell(kShimmerskinForGold, {{Token::Shimmerskin, 10.0}});
  for (const auto& line : out_lines()) EXPECT_EQ(line.find("SELL Shimmerskin"), std::string::npos);
  EXPECT_EQ(balance(test::kCvShimmerskin, wallet()), 10U);
}

// The failing Shimmerskin swap is listed before the egg, which goes to the vendor and so does not
// touch the reverting router. Its sale for 3 * 5 = 15 Gold shows that one failed item does not
// keep the next from being sold.
TEST_F(SellFeatureChain, ASwapThatRevertsIsLoggedAndNeitherWrittenNorAnnounced) {
  // Mined swaps revert; the gas estimate (made without a gas price) still passes.
  call(*qel_chain, router, "setRevertsFromGasPrice(uint256)", {eth::uint256(1)});
  item(Token::BluePetEgg).cv.vendor.discount = -25.0;
  mint(test::kCvShimmerskin, wallet(), 10);
  mint(test::kCvBlueEgg, wallet(), 3);
  Json selling = kShimmerskinForGold;
  selling["reserves"]["BluePetEgg"] = 0;
  selling["minimum_values"]["BluePetEgg"] = 0;
  selling["currency_override"]["BluePetEgg"] = "Gold";
  sell(selling, {{Token::Shimmerskin, 10.0}, {Token::BluePetEgg, 3.0}});

  EXPECT_TRUE(logged("\tError: The swap of 6.0 Shimmerskin for Gold was not mined successfully"));
  EXPECT_EQ(balance(test::kCvShimmerskin, wallet()), 10U) << "the swap took nothing";
  // Neither item may create the file: the swap failed, and a vendor sale writes no row.
  EXPECT_FALSE(std::filesystem::exists(profits_file()));
  const auto texts = webhook_texts();
  ASSERT_EQ(texts.size(), 1U) << "only the vendor sale";
  EXPECT_TRUE(texts[0].starts_with(label() + " SOLD 3.0 BluePetEgg for 15.0 Gold to Vendor"));
  EXPECT_EQ(count_logged("\tTo Vendor: item=BluePetEgg, quantity=3"), 1U) << "sold once";
  EXPECT_EQ(balance(test::kCvBlueEgg, wallet()), 0U);
}

// The price in WKlay is derived from two Jade prices: 50 / 2 = 25 a unit, so two units are worth
// 50.0. The trader is off in the first call because only the report matters there.
TEST_F(SellFeatureChain, TheGasTokenNamedOnSerendalePricesInGasTokens) {
  item(Token::Bloater).sd.trader.price.jade = 50.0;
  item(Token::WKlay).sd.trader.price.jade = 2.0;
  sell({{"enabled", true},
        {"reserves", {{"Bloater", 0}}},
        {"minimum_values", {{"Bloater", 0}}},
        {"currency_override", {{"Bloater", "WKlay"}}},
        {"trader", {{"Bloater", false}}}},
       {{Token::Bloater, 2.0}}, Chain::Klaytn);
  EXPECT_TRUE(logged(label(Chain::Klaytn) +
                     " SELL Bloater: count=2.0, reserves=0.0, quantity=2.0, value=50.0, "
                     "currency=WKlay"))
      << "25 WKlay a unit";
  EXPECT_TRUE(logged("\tTo Trader: item=Bloater, enabled=False"));
  EXPECT_TRUE(webhook_texts().empty());

  // Without a gas token price there is nothing to price the item in.
  item(Token::WKlay).sd.trader.price.jade = 0.0;
  const auto before = out_lines().size();
  // The trader is left on this time. Even so, a gas token price of zero has to end the item before
  // its report line, so the output must not grow at all.
  sell({{"enabled", true},
        {"reserves", {{"Bloater", 0}}},
        {"minimum_values", {{"Bloater", 0}}},
        {"currency_override", {{"Bloater", "WKlay"}}}},
       {{Token::Bloater, 2.0}}, Chain::Klaytn);
  EXPECT_EQ(out_lines().size(), before);
}

// The "Fetching inventory" line is the sign that the step ran. Counts are compared with those
// taken before each pass because the log is kept across the bots made here. A missing "enabled"
// means off, and the flag may be given as text.
TEST_F(SellFeatureChain, TheStepSellsOnlyWhenEnabledAndFetchesEachConfiguredRealm) {
  add_hero(101, Chain::QelChain, kFishing);
  const struct {
    Json selling;
    bool fetches;
  } cases[] = {
      {{{"enabled", "False"}}, false},  // a text that names false never switches it on
      {Json::object(), false},
      {{{"enabled", "true"}}, true},
  };
  for (const auto& [selling, fetches] : cases) {
    make_bot({{"selling", selling}, {"realms", {"CV"}}});
    const auto before = count_logged(label() + " Fetching inventory");
    run_passes(1);
    EXPECT_EQ(count_logged(label() + " Fetching inventory"), before + (fetches ? 1 : 0))
        << selling.dump();
    EXPECT_EQ(count_logged(label(Chain::Klaytn) + " Fetching inventory"), 0U) << "not configured";
  }
}

TEST_F(SellingStepChain, APassReadsTheInventoryValuesItAndSellsToTheVendorAndTheDex) {
  stock_egg_and_shimmerskin();
  run_passes(1);

  // Shimmerskin is valued at the catalog's price, 6 * 60 = 360, yet the vendor pays its own 6 * 3
  // = 18. The egg is worth 5 * 12 = 60 with a floor of 58.8. A Gold is half a Crystal, as a
  // Crystal is worth 2 Gold, so 19 come to 9.5. Gold's count is the 20 the wallet started with,
  // without the 78 that this pass brings in.
  for (const auto& line : {
           label() + " Fetching inventory",
           label() + " SELL Shimmerskin: count=10.0, reserves=4.0, quantity=6.0, value=360.0, "
                     "currency=Gold",
           std::string("\tTo Vendor: item=Shimmerskin, quantity=6"),
           std::string("\t\tGold Received: 18.0"),
           label() + " SELL BluePetEgg: count=5.0, reserves=0.0, quantity=5.0, value=60.0, "
                     "currency=Gold",
           std::string("\tTo Trader: item=BluePetEgg, quantity=5.0, for=Gold, min=58.8"),
           std::string("\t\tGold Received: 60.0"),
           // Gold is priced in the realm's Crystal and never offered to the vendor.
           label() + " SELL Gold: count=20.0, reserves=1.0, quantity=19.0, value=9.5, "
                     "currency=Crystal",
           std::string("\tTo Trader: item=Gold, enabled=False"),
       }) {
    EXPECT_EQ(count_logged(line), 1U) << line;
  }
  EXPECT_FALSE(logged_prefix("\tTo Vendor: item=Gold"));
  EXPECT_EQ(balance(test::kCvShimmerskin, wallet()), 4U);
  EXPECT_EQ(balance(test::kCvBlueEgg, wallet()), 0U);
  EXPECT_EQ(balance(test::kCvGold, wallet()), 20'000U + 18'000U + 60'000U);

  std::vector<std::string> sold;
  // A pass may announce other things as well, so only the sales are kept, in the order they were
  // sent.
  for (const auto& text : webhook_texts()) {
    if (text.find(" SOLD ") != std::string::npos) sold.push_back(text);
  }
  ASSERT_EQ(sold.size(), 2U) << "in the inventory's label order";
  EXPECT_TRUE(sold[0].starts_with(label() + " SOLD 5.0 BluePetEgg for 60.0 Gold to Trader, FEE: "))
      << sold[0];
  EXPECT_TRUE(sold[1].starts_with(label() + " SOLD 6.0 Shimmerskin for 18.0 Gold to Vendor, FEE: "))
      << sold[1];
  for (const auto& text : sold) EXPECT_FALSE(text.ends_with("FEE: g")) << "the fee is valued";

  const auto rows = support::csv::parse(read(profits_file()));
  ASSERT_EQ(rows.size(), 2U) << "the header and the DEX sale";
  EXPECT_EQ((support::csv::Row{rows[1].begin() + 1, rows[1].end()}),
            (support::csv::Row{"BluePetEgg", "5.0", "", "60.0", "", "Gold"}));
}

TEST_F(SellingStepChain, AStopAfterASaleSellsNothingMoreAndStillWritesThatSalesProfits) {
  stock_egg_and_shimmerskin();
  // The stop comes as the egg's sale is announced, before the vendor buys the Shimmerskin.
  std::atomic<bool> stopped{false};
  std::atomic<std::size_t> requests_at_stop{0};
  // The exchange lets only the first sale's announcement trigger the stop. The number of requests
  // is recorded before the stop is requested, so a transaction sent after the stop cannot fall
  // outside the part inspected later. Both variables are atomic because the webhook's handler and
  // the test may run on different threads.
  webhook.on("POST", "/webhook", [&](const test::RecordedRequest& request) {
    if (request.body.find(" SOLD ") != std::string::npos && !stopped.exchange(true)) {
      requests_at_stop = qel_chain->methods().size();
      bot->request_stop();
    }
    return test::StubReply::text("", 204);
  });
  run_passes(1);

  // Without this the checks below could pass for the wrong reason, since a pass that sold nothing
  // would also leave the Shimmerskin in the wallet.
  ASSERT_TRUE(stopped) << "nothing was sold";
  const auto methods = qel_chain->methods();
  // Looks only at the requests that came after the stop. Reads may still occur there, but no
  // further transaction may be sent.
  EXPECT_EQ(std::count(methods.begin() + static_cast<std::ptrdiff_t>(requests_at_stop.load()),
                       methods.end(), "eth_sendRawTransaction"),
            0);
  EXPECT_EQ(balance(test::kCvBlueEgg, wallet()), 0U);
  EXPECT_EQ(balance(test::kCvShimmerskin, wallet()), 10U) << "not sold after the stop";
  const auto rows = support::csv::parse(read(profits_file()));
  ASSERT_EQ(rows.size(), 2U) << "the header and the DEX sale made before the stop";
  EXPECT_EQ((support::csv::Row{rows[1].begin() + 1, rows[1].end()}),
            (support::csv::Row{"BluePetEgg", "5.0", "", "60.0", "", "Gold"}));
  EXPECT_TRUE(logged("Stop requested: the pass ends before its next step"));
}

}  // namespace
