/*
 * Checks price, order, auction and pet queries against canned replies from the fixture's stub,
 * comparing both the values returned and the exact GraphQL text sent. A test first queues or sets
 * a reply, then calls a static query method, then reads the recorded requests back through
 * query_texts(). Queued replies serve the paged calls, where successive requests need different
 * answers, while reply_data() sets one answer for repeated use. Failed replies are covered too:
 * prices and orders come back empty, auctions and pets as nullopt, which keeps a failure apart
 * from an empty result.
 */
#include "realms/graphql/auctions.hpp"
#include "realms/graphql/game_api_fixture.hpp"
#include "realms/graphql/qel_graphql.hpp"
#include "support/clock.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <string>
#include <vector>

namespace {

using nlohmann::ordered_json;
using Bazaar = qel::GraphQlInterface::Bazaar;
using Pets = qel::GraphQlInterface::Pets;
using qel::GqlAuctions;
using qel::test::GameApiTest;

// The expected price tables are keyed by this mixed-case spelling, so a reply in lower case must
// be mapped back to it before it can match.
const std::string kMarketGold = "0x576C260513204392F0eC0bc865450872025CB1cA";  // checksum form
const std::string kMarketTears = "0x8F655142104478724bbC72664042EA09EBbF7B38";
const std::string kMarketWallet = "0x1111111111111111111111111111111111111111";

// The cast to unsigned char is needed because std::tolower is undefined for negative char values.
std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Quantity and price are decimal text here, and a price counts in units of 10^-30: "1" followed by
// 30 zeros reads as 1.0.
ordered_json order(const std::string& address, const std::string& price) {
  return {{"tokenAddress", address}, {"remainingQuantity", "5"}, {"price", price}};
}

// 10^30 times the price.
std::string price_text(const std::string& whole) { return whole + std::string(30, '0'); }

ordered_json orders_reply(const ordered_json& orders) {
  return {{"data", {{"bazaarOrders", orders}}}};
}

// Gold is offered at 2 under its lower-case address and at 1 under the checksum form. Both must
// fall under one key, and the lower price must win although it comes second, so the code may not
// rely on the order asked for in the query.
TEST_F(GameApiTest, BazaarBuyPricesKeepTheCheapestWithFee) {
  stub_.enqueue(
      "POST", "/graphql",
      ::test::StubReply::json(orders_reply({order(lower(kMarketGold), price_text("2")),
                                            order(kMarketGold, price_text("1")),
                                            order(kMarketTears, "500000000000000000000000000000")})
                                  .dump()));
  const auto table = Bazaar::get_prices(qel::Chain::Klaytn, {}, true, 0.5);
  // The buyer pays the fee on top: 1 * (1 + 0.5) = 1.5 for gold and 0.5 * 1.5 = 0.75 for tears.
  EXPECT_EQ(table, (Bazaar::PriceTable{{kMarketGold, 1.5}, {kMarketTears, 0.75}}));
  const auto texts = query_texts();
  // Three orders are fewer than the 1000 asked for, so no second request may follow.
  ASSERT_EQ(texts.size(), 1U) << "a short page is the last";
  EXPECT_EQ(texts[0],
            "{bazaarOrders(orderBy:price,orderDirection:asc,first:1000,skip:0,where:{open:true,"
            "tokenId:0,network:\"kla\",side:1}){tokenAddress,remainingQuantity,price}}");
}

// Selling turns the rules round: the highest price wins, the fee is taken off, and the query asks
// for side 0 in descending order.
TEST_F(GameApiTest, BazaarSellPricesKeepTheBestAfterFeeAndPageOnFullPages) {
  ordered_json full_page = ordered_json::array();
  for (int i = 0; i < 1000; ++i) full_page.push_back(order(kMarketGold, price_text("1")));
  // The best gold price sits in the middle of the page, so taking the first order seen would give
  // 1 instead of 4.
  full_page[7] = order(kMarketGold, price_text("4"));
  stub_.enqueue("POST", "/graphql", ::test::StubReply::json(orders_reply(full_page).dump()));
  // Exactly 1000 orders make a full page, which forces a second request. Its single order ends the
  // paging.
  stub_.enqueue(
      "POST", "/graphql",
      ::test::StubReply::json(
          orders_reply(ordered_json::array({order(kMarketTears, price_text("2"))})).dump()));
  const auto table = Bazaar::get_prices(qel::Chain::QelChain, {}, false, 0.25);
  // 4 * (1 - 0.25) = 3.0 comes from the first page and 2 * 0.75 = 1.5 from the second, so the
  // table joins both pages.
  EXPECT_EQ(table, (Bazaar::PriceTable{{kMarketGold, 3.0}, {kMarketTears, 1.5}}));
  const auto texts = query_texts();
  ASSERT_EQ(texts.size(), 2U);
  EXPECT_NE(texts[0].find("orderDirection:desc,first:1000,skip:0,"), std::string::npos);
  EXPECT_NE(texts[1].find("skip:1000,"), std::string::npos);
  EXPECT_NE(texts[1].find("network:\"qel\",side:0}"), std::string::npos);
}

// The second page has no "bazaarOrders" member. The good first page is given up with it, because a
// partial table could pass for the full market.
TEST_F(GameApiTest, BazaarPageFailureDropsEverything) {
  ordered_json full_page = ordered_json::array();
  for (int i = 0; i < 1000; ++i) full_page.push_back(order(kMarketGold, price_text("1")));
  stub_.enqueue("POST", "/graphql", ::test::StubReply::json(orders_reply(full_page).dump()));
  stub_.enqueue("POST", "/graphql", ::test::StubReply::json(R"({"data": {}})"));
  EXPECT_TRUE(Bazaar::get_prices(qel::Chain::QelChain, {}, true, 0.0).empty());
}

// One request asks for several tokens, each under its own alias. A label that cannot be a GraphQL
// name is replaced by "token" and its index, here token1, so that it cannot break the query text.
TEST_F(GameApiTest, BazaarPricesByToken) {
  reply_data({{"Gold", {order(kMarketGold, price_text("3"))}}, {"token1", ordered_json::array()}});
  const auto table = Bazaar::get_prices_by_fragment(
      qel::Chain::QelChain, {{"Gold", kMarketGold}, {"x\"){}", kMarketTears}}, true, 0.0);
  // An alias with an empty list gives no entry at all, not a price of zero.
  EXPECT_EQ(table, (Bazaar::PriceTable{{kMarketGold, 3.0}}));
  EXPECT_EQ(
      query_texts().at(0),
      "query {Gold: bazaarOrders(orderBy:price,orderDirection:asc,first:1,where:{open:true,"
      "tokenId:0,network:\"qel\",side:1,tokenAddress:\"" +
          kMarketGold +
          "\"}) {...info} token1: bazaarOrders(orderBy:price,orderDirection:asc,first:1,"
          "where:{open:true,tokenId:0,network:\"qel\",side:1,tokenAddress:\"" +
          kMarketTears +
          "\"}) {...info} } fragment info on BazaarOrder {tokenAddress,remainingQuantity,price}");
}

// In this call true selects side 0 in descending order, whereas true in get_prices selects side 1
// in ascending order. The two flags must not be swapped for one another.
TEST_F(GameApiTest, BazaarOrdersOfOneToken) {
  // The quantity comes once as text and once as a number, and both forms must be read.
  reply_data({{"bazaarOrders",
               {{{"remainingQuantity", "12"}, {"price", price_text("5")}},
                {{"remainingQuantity", 3}, {"price", "1500000000000000000000000000000"}}}}});
  const auto orders = Bazaar::get_orders(true, kMarketGold);
  ASSERT_EQ(orders.size(), 2U);
  EXPECT_TRUE(orders[0].is_buy);
  EXPECT_EQ(orders[0].qty, 12);
  EXPECT_EQ(orders[0].price, 5.0);
  EXPECT_EQ(orders[1].qty, 3);
  EXPECT_EQ(orders[1].price, 1.5);
  EXPECT_EQ(query_texts().at(0),
            "{bazaarOrders(orderBy:price,orderDirection:desc,where:{open:true,side:0,tokenId:0,"
            "tokenAddress:\"" +
                kMarketGold + "\"}){remainingQuantity,price}}");
  // An HTTP error gives an empty list and no exception, so a caller cannot tell it from a token
  // without orders.
  stub_.on("POST", "/graphql", ::test::StubReply::text("down", 503));
  EXPECT_TRUE(Bazaar::get_orders(false, kMarketGold).empty());
}

// Of the three prices only purchasePrice is scaled, by 10^18, from 2500000000000000000 to 2.5. The
// starting and ending prices stay as text.
TEST_F(GameApiTest, AuctionsAreCleaned) {
  reply_data({{"saleAuctions", ordered_json::parse(R"([
      {"id": "100", "winner": {"id": "0xabc"}, "tokenId": {"id": "55"},
       "startingPrice": "3000000000000000000", "endingPrice": "1000000000000000000",
       "startedAt": "1700000000", "endedAt": "1700000600",
       "purchasePrice": "2500000000000000000"},
      {"id": "101", "winner": null, "tokenId": {"id": "56"}, "startingPrice": "1",
       "endingPrice": "1", "startedAt": 1700000000, "endedAt": null, "purchasePrice": null}
    ])")}});
  const auto auctions = GqlAuctions::get_hero_auctions({100, 101});
  ASSERT_TRUE(auctions.has_value());
  ASSERT_EQ(auctions->size(), 2U);
  // The tokenId map is flattened to hero_id, still as text, and duration is 1700000600 -
  // 1700000000 = 600. An ordered_json comparison also takes key order into account, so the added
  // keys belong at the end.
  EXPECT_EQ((*auctions)[0], ordered_json::parse(R"({
      "id": "100", "winner": {"id": "0xabc"}, "startingPrice": "3000000000000000000",
      "endingPrice": "1000000000000000000", "startedAt": 1700000000, "endedAt": 1700000600,
      "purchasePrice": 2.5, "hero_id": "55", "duration": 600})"));
  // An auction still running has no end, so its duration must be null as well and not a number
  // reckoned from a missing time.
  EXPECT_TRUE((*auctions)[1]["endedAt"].is_null());
  EXPECT_TRUE((*auctions)[1]["duration"].is_null());
  EXPECT_TRUE((*auctions)[1]["purchasePrice"].is_null());
  EXPECT_TRUE((*auctions)[1]["winner"].is_null());

  // Data without the "saleAuctions" member counts as an empty result, while a body that is not
  // JSON gives nullopt.
  reply_data(ordered_json::object());
  EXPECT_EQ(GqlAuctions::get_completed_hero_auctions(0).value().size(), 0U);
  stub_.on("POST", "/graphql", ::test::StubReply::text("oops"));
  EXPECT_EQ(GqlAuctions::get_active_hero_auctions(0), std::nullopt);
}

// The hungry limit is the current time plus the window in seconds. Without a window it is 21600
// seconds, so 1700000000 becomes 1700021600.
TEST_F(GameApiTest, HungryPetsWindowAndRealm) {
  // A fixed time makes the limit in the query text exact. The clock is declared before the scope
  // that installs it and so is destroyed after it.
  support::ManualClock clock(support::Clock::WallTime(std::chrono::seconds(1700000000)));
  support::ScopedClock scoped(clock);
  reply_data({{"pets", {{{"id", "9"}, {"hungryAt", 1}}, {{"id", 4}, {"hungryAt", 2}}}}});
  const std::vector<std::tuple<std::optional<qel::Chain>, std::optional<double>, std::string>>
      cases = {
          {std::nullopt, std::nullopt,
           "hungryAt_lte:1700021600,owner:\"" + kMarketWallet +
               "\",currentRealm:\"SER2\""},  // no chain
          {qel::Chain::QelChain, 60.9,
           "hungryAt_lte:1700000060,owner:\"" + kMarketWallet +
               "\",currentRealm:\"CRY\""},  // cut to whole
          {qel::Chain::Harmony, 0.0,
           "hungryAt_lte:1700000000,owner:\"" + kMarketWallet + "\",currentRealm:\"SER1\""},
          {qel::Chain::Klaytn, 1.0,
           "hungryAt_lte:1700000001,owner:\"" + kMarketWallet + "\",currentRealm:\"SER2\""},
      };
  for (const auto& [chain, window, where] : cases) {
    // Without this, query_texts().at(0) would keep giving the first case's query.
    stub_.clear_requests();
    const auto ids = Pets::get_hungry_ids(kMarketWallet, chain, window);
    // Ids sent as the text "9" and the number 4 both become integers, in the order of the reply.
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{9, 4})) << where;
    EXPECT_EQ(query_texts().at(0),
              "{pets(orderBy:hungryAt,orderDirection:asc,where:{hungryAt_not:0," + where +
                  "}){id,hungryAt,currentRealm}}");
  }
  reply_data(ordered_json::object());
  EXPECT_EQ(Pets::get_hungry_ids(kMarketWallet, qel::Chain::QelChain).value().size(), 0U);
  stub_.on("POST", "/graphql", ::test::StubReply::text("oops"));
  EXPECT_EQ(Pets::get_hungry_ids(kMarketWallet, qel::Chain::QelChain), std::nullopt);
}

}  // namespace
