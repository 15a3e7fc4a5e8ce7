// Bazaar price lists from the game's API (a local stub), scaled to whole items.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "realms/graphql/game_api_fixture.hpp"
#include "realms/interfaces/bazaar.hpp"

namespace {

using nlohmann::ordered_json;
using qel::BazaarInterface;
using qel::Token;

const std::string kJewel = "0x77f2656d04E158f915bC22f07B779D94c1DC47Ff";
const std::string kGold = "0x576C260513204392F0eC0bc865450872025CB1cA";
const std::string kTears = "0x8F655142104478724bbC72664042EA09EBbF7B38";
const std::string kRune = "0x66F5BfD910cd83d3766c4B39d13730C911b2D286";

qel::TokenContractPtr contract(Token token, const std::string& address) {
  return std::make_shared<const qel::TokenContract>(token.info_ptr(), eth::Address::parse(address));
}

/// One page of orders; prices are 10^30 times Jewel per raw unit, as the API sends them.
std::string orders(const std::vector<std::pair<std::string, std::string>>& prices) {
  ordered_json list = ordered_json::array();
  for (const auto& [address, price] : prices) {
    list.push_back({{"tokenAddress", address},
                    {"remainingQuantity", "5"},
                    {"price", price + std::string(30, '0')}});
  }
  return ordered_json{{"data", {{"bazaarOrders", list}}}}.dump();
}

class BazaarPrices : public qel::test::GameApiTest {};

TEST_F(BazaarPrices, BestPricesPerWholeItemWithTheFee) {
  stub_.enqueue("POST", "/graphql", ::test::StubReply::json(orders({{kGold, "2"}, {kTears, "4"}})));
  stub_.enqueue("POST", "/graphql", ::test::StubReply::json(orders({{kTears, "2"}})));
  const std::vector<qel::TokenContractPtr> contracts = {
      contract(Token::WJewel, kJewel), contract(Token::Gold, kGold),
      contract(Token::GaiasTears, kTears), contract(Token::ShvasRune, kRune)};
  const auto prices = BazaarInterface::get_prices("", qel::Chain::QelChain, contracts);

  ASSERT_EQ(prices.size(), 3U) << "Jewel, a currency, has no entry";
  // Gold counts thousandths: a raw price of 2 Jewel is 2000 per whole Gold, plus 1.5%.
  EXPECT_NEAR(prices.at(Token::Gold).first.value_or(0), 2030.0, 1e-9);
  EXPECT_FALSE(prices.at(Token::Gold).second);
  EXPECT_NEAR(prices.at(Token::GaiasTears).first.value_or(0), 4.06, 1e-9);
  EXPECT_NEAR(prices.at(Token::GaiasTears).second.value_or(0), 1.97, 1e-9);
  EXPECT_FALSE(prices.at(Token::ShvasRune).first);  // no open order either way
  EXPECT_FALSE(prices.at(Token::ShvasRune).second);
}

}  // namespace
