// The market's JSON export and the section descriptor, on items made in the test (no chain):
// key orders, nulls and the USD column.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "market/apps.hpp"
#include "market/market_item.hpp"
#include "market/market_json.hpp"
#include "support/json.hpp"
#include "support/pytext.hpp"
#include "support/settings.hpp"

namespace {

using nlohmann::ordered_json;
using qel::MarketCategory;
using qel::MarketItem;
using qel::MarketItemPtr;
using qel::Token;

// Builds market items by hand, passes them to market_prices_json with a USD rate per Jewel and
// compares the result either as parsed JSON or as raw text. Parsed comparison covers structure,
// key order and nulls; raw text is used where the form of a number or the indent matters. The
// fixture puts its own settings in place first, because picture addresses are built from
// configured hosts. The last test leaves the items aside and checks the market section's
// descriptor.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Serves as a USD rate as well as an item figure, since either can make the USDC product infinite.
constexpr double kInf = std::numeric_limits<double>::infinity();

class MarketExport : public ::testing::Test {
 protected:
  // The three hosts differ so that an address shows which setting it came from: art_host for item
  // pictures, game_web_app for the wKlay logo, market_card for the section's image.
  MarketExport()
      : settings_(
            support::Settings(ordered_json{{"game_api", {{"art_host", "http://art.test/"}}},
                                           {"image_hosts",
                                            {{"game_web_app", "http://app.test/"},
                                             {"market_card", "http://images.test/market.png"}}}})) {
  }

  // Shimmerskin with a price of every kind in Crystalvale and a trader price in Serendale.
  static MarketItemPtr shimmerskin() {
    // The 60.0 is the vendor's Gold price, which the export shows for both realms. The Crystal and
    // Jewel amounts are added for CV alone further down.
    auto item = MarketItem::build(Token::Shimmerskin, MarketCategory::Buy, 60.0, true);
    // Positions are Jade, Crystal, Jewel, Gold. Jade stays empty in CV, as Crystal does in the SD
    // price below.
    item->cv.trader.price = {std::nullopt, 6.0, 1.5, 12.0};
    item->cv.total_supply = 1200.0;
    item->cv.dex_info =
        std::make_shared<qel::DexInfo>(qel::DexEnum::CV, Token::Shimmerskin, Token::Crystal,
                                       "0x00000000000000000000000000000000000de001");
    // The order matters: the test of non-finite figures reaches h24 as element 1.
    item->cv.dex_info->price_change = qel::PriceChange{{"h1", -0.5}, {"h24", 4.0}};
    item->cv.vendor.price.crystal = 30.0;
    item->cv.vendor.price.jewel = 7.5;
    // Discounts are set by hand and exported as they stand. They fit 100 x (1 - price / trader
    // price): the vendor's 30 against 6 Crystal gives -400, the bazaar's 1.2 against 1.5 Jewel
    // gives 20, and crafting's 3 against 6 Crystal gives 50.
    item->cv.vendor.discount = -400.0;
    item->cv.bazaar.buy_price.jewel = 1.2;
    item->cv.bazaar.buy_discount = 20.0;
    item->cv.craft.price = {std::nullopt, 3.0, 0.75, 6.0};
    item->cv.craft.discount = 50.0;
    item->sd.trader.price = {0.2, std::nullopt, 0.1, 1.0};
    return item;
  }

  // Parses the text back into an ordered object, so key order survives the round trip. A rate of
  // nullopt stands for a feed without a USD price.
  static ordered_json exported(const std::vector<MarketItemPtr>& items,
                               std::optional<double> usd_per_jewel) {
    return support::parse_json(qel::market_prices_json(items, usd_per_jewel));
  }

 private:
  // A member, so that the settings stay in place for the whole test body and not just the
  // constructor.
  support::ScopedSettings settings_;
};

// USDC is the Jewel amount times 0.25, for example 7.5 x 0.25 = 1.875. That rate is a power of
// two, so the products carry no rounding of their own and can be compared exactly. Absent amounts
// are written as null under their keys, never left out.
TEST_F(MarketExport, ItemObjectKeepsItsKeyOrderAndNulls) {
  const ordered_json expected = support::parse_json(R"({
    "image_url": "http://art.test/art-assets/items/shimmerskin.png",
    "category": "Fishing",
    "trader": {
      "SD": {"total_supply": null, "price_change": null,
             "price": {"Jade": 0.2, "Crystal": null, "Jewel": 0.1, "Gold": 1.0, "USDC": 0.025}},
      "CV": {"total_supply": 1200, "price_change": {"h1": -0.5, "h24": 4.0},
             "price": {"Jade": null, "Crystal": 6.0, "Jewel": 1.5, "Gold": 12.0, "USDC": 0.375}}},
    "vendor": {
      "category": "Buy",
      "SD": {"price": {"Jade": null, "Crystal": null, "Jewel": null, "Gold": 60.0, "USDC": null},
             "discount": null},
      "CV": {"price": {"Jade": null, "Crystal": 30.0, "Jewel": 7.5, "Gold": 60.0, "USDC": 1.875},
             "discount": -400.0}},
    "bazaar": {
      "SD": {"buy": {"price": {"Jade": null, "Crystal": null, "Jewel": null, "Gold": null,
                               "USDC": null}, "discount": null},
             "sell": {"price": {"Jade": null, "Crystal": null, "Jewel": null, "Gold": null,
                                "USDC": null}, "discount": null}},
      "CV": {"buy": {"price": {"Jade": null, "Crystal": null, "Jewel": 1.2, "Gold": null,
                               "USDC": 0.3}, "discount": 20.0},
             "sell": {"price": {"Jade": null, "Crystal": null, "Jewel": null, "Gold": null,
                                "USDC": null}, "discount": null}}},
    "craft": {
      "SD": {"price": {"Jade": null, "Crystal": null, "Jewel": null, "Gold": null, "USDC": null},
             "discount": null},
      "CV": {"price": {"Jade": null, "Crystal": 3.0, "Jewel": 0.75, "Gold": 6.0, "USDC": 0.1875},
             "discount": 50.0}}
  })");
  // ordered_json compares members in order, so this checks every key order as well.
  EXPECT_EQ(exported({shimmerskin()}, 0.25).at("Shimmerskin"), expected);
}

// Integers must stay integers and doubles keep their ".0". The comparison is made on text because
// parsed JSON treats 0 and 0.0 as equal and would hide a change of kind.
TEST_F(MarketExport, PriceChangesKeepTheKindOfNumberTheServiceSent) {
  // The texts json.dumps gives for the same windows.
  const struct {
    qel::PriceChange change;
    const char* text;
  } cases[] = {
      {{{"h1", std::int64_t{0}}, {"h24", std::int64_t{4}}}, R"({"h1": 0, "h24": 4})"},
      {{{"h1", 0.0}, {"h24", -4.0}}, R"({"h1": 0.0, "h24": -4.0})"},
  };
  for (const auto& c : cases) {
    auto item = shimmerskin();
    item->cv.dex_info->price_change = c.change;
    // Held by value: exported() returns a temporary, and a reference into it would dangle after
    // this statement.
    const auto change =
        exported({item}, 0.25).at("Shimmerskin").at("trader").at("CV").at("price_change");
    EXPECT_EQ(support::py::dumps(change), c.text);
  }
}

// The items are passed in an order that is neither alphabetical nor that of the token tables, so
// any sorting in the export would show.
TEST_F(MarketExport, ItemsStandUnderTheirLabelsInTheGivenOrder) {
  const auto gold = MarketItem::build(Token::Gold);
  const auto klay = MarketItem::build(Token::WKlay);
  const auto jewel = MarketItem::build(Token::Jewel);
  const ordered_json all = exported({klay, gold, jewel, shimmerskin()}, 0.25);
  std::vector<std::string> keys;
  for (const auto& [key, value] : all.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"wKlay", "Gold", "Jewel", "Shimmerskin"}));
  // An item without a vendor side and a token without a picture.
  EXPECT_EQ(all.at("wKlay").at("vendor").at("category"), nullptr);
  // This picture comes from the web app's host, not from the art host that serves Shimmerskin's.
  EXPECT_EQ(all.at("wKlay").at("image_url"),
            "http://app.test/static/media/klaytn-logo.d26d5c620145352aaf92.png");
  EXPECT_EQ(all.at("Jewel").at("image_url"), nullptr);
  EXPECT_EQ(all.at("Gold").at("category"), "Mining");
  // An empty list gives a bare pair of braces, without a line break or indent.
  EXPECT_EQ(qel::market_prices_json({}, 0.25), "{}");
}

TEST_F(MarketExport, TextIsIndentedByTwoSpacesAndSuppliesAreWhole) {
  auto item = shimmerskin();
  // Set on the SD side because SD is written before CV, which puts this figure within the opening
  // text compared below.
  item->sd.total_supply = 1e30;  // beyond 64 bits: the double's own digits
  const std::string text = qel::market_prices_json(std::vector<MarketItemPtr>{item}, 0.25);
  const std::string start =
      "{\n"
      "  \"Shimmerskin\": {\n"
      "    \"image_url\": \"http://art.test/art-assets/items/shimmerskin.png\",\n"
      "    \"category\": \"Fishing\",\n"
      "    \"trader\": {\n"
      "      \"SD\": {\n"
      "        \"total_supply\": 1000000000000000019884624838656,\n";
  EXPECT_EQ(text.substr(0, start.size()), start);
  EXPECT_NE(text.find("\"total_supply\": 1200,\n"), std::string::npos) << "no \"1200.0\"";
  // The text ends at the closing brace, with no line break after it.
  EXPECT_EQ(text.back(), '}');
}

// A Jewel amount of zero gives 0.0, while null is kept for a missing amount, a missing rate or a
// product that is not finite. 1e300 x 1e10 is beyond the largest double, about 1.8e308, and
// becomes infinite although both factors are finite.
TEST_F(MarketExport, UsdcIsTheJewelAmountAtTheUsdRate) {
  struct Case {
    std::optional<double> jewel;
    std::optional<double> rate;
    ordered_json usdc;
  };
  const std::vector<Case> cases = {
      {1.5, 0.25, 0.375},
      {4.0, 2.5, 10.0},
      {0.0, 0.25, 0.0},
      {1.5, std::nullopt, nullptr},   // no rate from the feed
      {std::nullopt, 0.25, nullptr},  // no Jewel amount
      {1e300, 1e10, nullptr},         // the product overflows
      {1.5, kInf, nullptr},
  };
  for (const auto& [jewel, rate, usdc] : cases) {
    auto item = MarketItem::build(Token::Bloater);
    item->cv.trader.price.jewel = jewel;
    // In the failure message -1 stands for an absent amount or rate.
    EXPECT_EQ(exported({item}, rate).at("Bloater").at("trader").at("CV").at("price").at("USDC"),
              usdc)
        << (jewel ? *jewel : -1) << " x " << (rate ? *rate : -1);
  }
}

// JSON has no form for NaN or infinity, so one such figure must not make the whole export
// unreadable. Each case spoils one figure through its setter and names by JSON pointer the place
// where null is due. The Jewel case points at USDC, to show that the derived value is caught too.
TEST_F(MarketExport, FiguresThatAreNotFiniteAreWrittenAsNull) {
  struct Case {
    const char* what;
    std::function<void(MarketItem&)> set;
    const char* pointer;
  };
  const std::vector<Case> cases = {
      {"price", [](MarketItem& item) { item.cv.trader.price.crystal = kNaN; },
       "/Shimmerskin/trader/CV/price/Crystal"},
      {"price and its USDC", [](MarketItem& item) { item.cv.trader.price.jewel = kInf; },
       "/Shimmerskin/trader/CV/price/USDC"},
      {"discount", [](MarketItem& item) { item.cv.vendor.discount = -kInf; },
       "/Shimmerskin/vendor/CV/discount"},
      {"supply", [](MarketItem& item) { item.cv.total_supply = kNaN; },
       "/Shimmerskin/trader/CV/total_supply"},
      {"change window",
       [](MarketItem& item) { item.cv.dex_info->price_change->at(1).second = kInf; },
       "/Shimmerskin/trader/CV/price_change/h24"},
      {"craft price", [](MarketItem& item) { item.cv.craft.price.gold = kNaN; },
       "/Shimmerskin/craft/CV/price/Gold"},
  };
  for (const auto& [what, set, pointer] : cases) {
    // A new item, with a new pair record behind it, so the figure spoiled in one case is not
    // carried into the next.
    auto item = shimmerskin();
    set(*item);
    const std::string text = qel::market_prices_json(std::vector<MarketItemPtr>{item}, 0.25);
    // Some JSON writers, Python's among them, put these words in place of a number, and strict
    // parsers reject them.
    EXPECT_EQ(text.find("NaN"), std::string::npos) << what;
    EXPECT_EQ(text.find("Infinity"), std::string::npos) << what;
    // Looking up the pointer throws if the key is absent, so the figure has to be present and
    // null; dropping it would fail as well.
    EXPECT_EQ(support::parse_json(text).at(ordered_json::json_pointer(pointer)), nullptr) << what;
  }
}

// The name and texts are constants of the class, while the image address is read from the settings
// on each call.
TEST_F(MarketExport, SectionDescriptor) {
  // Checked at compile time: the section's APP_CLASS must be this very type, not one derived from
  // it.
  static_assert(std::is_same_v<qel::qel_market::APP_CLASS, qel::QelMarketAppConfig>);
  EXPECT_EQ(qel::qel_market::APP_CLASS::name, "qel_market");
  EXPECT_EQ(qel::qel_market::APP_CLASS::friendly_name, "Market Data");
  EXPECT_EQ(qel::qel_market::APP_CLASS::summary,
            "Check out current QEL item prices. Is it time to buy or sell? You tell me!");
  EXPECT_EQ(qel::QelMarketAppConfig::image_url(), "http://images.test/market.png");
  // Replaces the fixture's settings with empty ones for the rest of the test. A missing image host
  // must then raise an error and not yield an empty address.
  const support::ScopedSettings none(support::Settings(ordered_json::object()));
  EXPECT_THROW((void)qel::QelMarketAppConfig::image_url(), support::SettingError);
}

}  // namespace
