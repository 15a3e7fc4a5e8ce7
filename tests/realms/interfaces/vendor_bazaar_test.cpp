// The vendor, the bazaar and the realm's trading buildings against our doubles on a local node.

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "realms/buildings/realm_bazaar.hpp"
#include "realms/buildings/realm_trader.hpp"
#include "realms/buildings/realm_vendor.hpp"
#include "realms/interfaces/bazaar.hpp"
#include "realms/interfaces/building_fixture.hpp"
#include "realms/interfaces/trading_fixture.hpp"
#include "realms/interfaces/vendor.hpp"
#include "support/errors.hpp"
#include "support/log.hpp"

namespace {

using eth::uint256;
using qel::BazaarInterface;
using qel::Chain;
using qel::Token;
using qel::VendorInterface;
using test::pow10;

constexpr std::array kMembers = {Token::WJewel, Token::Crystal, Token::Gold, Token::GaiasTears,
                                 Token::ShvasRune};

class Trading : public test::TradingTest {
 protected:
  /// A Gold price as the contract receives it (three decimals).
  static uint256 gold_c_raw(double price) { return Token::Gold.encode_amount(price); }

  Trading()
      : TradingTest("vendor_bazaar"),
        realm(Chain::QelChain, kMembers,
              {{Token::WJewel, wjewel},
               {Token::Crystal, crystal},
               {Token::Gold, gold},
               {Token::GaiasTears, tears},
               {Token::ShvasRune, ""}}) {
    vendor = deploy_double("TestVendor", gold);
    bazaar = deploy_double("TestBazaar");
    // Tears: sold at 2.5 Gold, bought at 1.2 Gold; a rune nobody trades; an item of no token.
    call(*qel_chain, vendor, "addItem(address,uint256,uint256,uint8)",
         {at(tears), uint256(2500), uint256(1200), 1});
    call(*qel_chain, vendor, "addItem(address,uint256,uint256,uint8)",
         {at(crystal), uint256(9000), uint256(100), 0});  // closed
    call(*qel_chain, vendor, "addItem(address,uint256,uint256,uint8)",
         {at(wjewel), uint256(0), uint256(100), 1});  // no price
    call(*qel_chain, vendor, "addItem(address,uint256,uint256,uint8)",
         {at(holder), uint256(7000), uint256(100), 1});  // no token of the realm
    mint(gold, vendor, 1'000'000);
    mint(tears, vendor, 100);
    mint(tears, wallet(), 10);
  }

  const std::string holder = "0x0000000000000000000000000000000000007001";
  test::BuildingRealm realm;
  std::string vendor;
  std::string bazaar;
};

TEST_F(Trading, VendorPricesSkipClosedAndUnpricedItems) {
  const auto prices = VendorInterface::get_prices(vendor, Chain::QelChain);
  const qel::VendorPrices expected = {{at(tears).checksum(), 2.5}, {at(holder).checksum(), 7.0}};
  EXPECT_EQ(prices, expected);

  // The building keys them by the realm's tokens and leaves out addresses it does not know.
  const qel::RealmVendor building(&realm, vendor);
  EXPECT_EQ(building.get_prices(), (std::map<Token, double>{{Token::GaiasTears, 2.5}}));
  const qel::RealmVendor nowhere(&realm, wallet());  // no vendor there
  const support::CapturedOutput output;
  EXPECT_TRUE(nowhere.get_prices().empty());
}

TEST_F(Trading, SellingToTheVendorReportsTheGoldReceived) {
  const qel::RealmVendor building(&realm, vendor);
  const auto receipt = building.sell_for_gold(wallet_context(), Token::GaiasTears, 3);
  ASSERT_TRUE(receipt);
  EXPECT_EQ(receipt->from_token, Token::GaiasTears);
  EXPECT_EQ(receipt->from_amount, 3.0);
  EXPECT_EQ(receipt->to_token, Token::Gold);
  EXPECT_DOUBLE_EQ(receipt->to_amount, 3.6);
  EXPECT_GT(receipt->gas_fee(), 0.0);
  EXPECT_EQ(view(tears, "balanceOf(address)", {at(wallet())}), uint256(7));
  // The vendor, which takes the items, is the one approved; the wallet itself is not.
  EXPECT_GT(view(tears, "allowance(address,address)", {at(wallet()), at(vendor)}), uint256(0));
  EXPECT_EQ(view(tears, "allowance(address,address)", {at(wallet()), at(wallet())}), uint256(0));
}

TEST_F(Trading, VendorSalesThatCannotGoThroughGiveNothingOrRaise) {
  const auto item = contract(Token::GaiasTears, tears);
  const auto gold_c = contract(Token::Gold, gold);
  {  // mined but reverted: a failure, not a sale of nothing
    call(*qel_chain, vendor, "setRevertsFromGasPrice(uint256)", {uint256(1'000'000'000)});
    const support::CapturedOutput output;
    EXPECT_FALSE(VendorInterface::sell_to(wallet_context(), *item, 3, vendor, *gold_c));
    EXPECT_EQ(view(tears, "balanceOf(address)", {at(wallet())}), uint256(10));
    call(*qel_chain, vendor, "setRevertsFromGasPrice(uint256)", {uint256(0)});
  }
  const std::string locked = deploy_token(*qel_chain, "TEARS", 0);
  call(*qel_chain, locked, "setApproveReverts(bool)", {true});
  try {
    (void)VendorInterface::sell_to(wallet_context(), *contract(Token::GaiasTears, locked), 3,
                                   vendor, *gold_c);
    ADD_FAILURE() << "no error";
  } catch (const support::RuntimeError& error) {
    EXPECT_STREQ(error.what(), "Failed to ensure Gaia's Tears allowance for selling to Vendor");
  }
  // A revert at gas estimation propagates: the vendor does not trade this item.
  EXPECT_THROW((void)VendorInterface::sell_to(
                   wallet_context(), *contract(Token::GaiasTears, deploy_token(*qel_chain, "T", 0)),
                   0, vendor, *gold_c),
               support::ContractLogicError);
}

TEST_F(Trading, BuyingFromTheVendorIsTrueOnlyWhenThePurchaseStands) {
  const qel::RealmVendor building(&realm, vendor);
  mint(gold, wallet(), gold_c_raw(100));
  // quantity, maximum price in Gold, gas price from which the vendor reverts, bought
  const std::vector<std::tuple<double, double, uint256, bool>> cases = {
      {2, 5.0, 0, true},                        // 2 x 2.5 exactly at the maximum
      {2, 4.999, 0, false},                     // above the maximum: reverts at estimation
      {1, 3.0, uint256(1'000'000'000), false},  // mined with status 0
  };
  for (const auto& [quantity, max_price, reverts_from, bought] : cases) {
    call(*qel_chain, vendor, "setRevertsFromGasPrice(uint256)", {reverts_from});
    const support::CapturedOutput output;
    EXPECT_EQ(building.buy_with_gold(wallet_context(), Token::GaiasTears, quantity, max_price),
              bought)
        << max_price;
    if (bought) {
      EXPECT_EQ(view(vendor, "lastMaxPrice()"), gold_c_raw(max_price));
    }
  }
  // The vendor took the Gold of the one purchase that stood, which the wallet allowed it.
  EXPECT_EQ(view(gold, "balanceOf(address)", {at(wallet())}), gold_c_raw(95));
  EXPECT_GT(view(gold, "allowance(address,address)", {at(wallet()), at(vendor)}), uint256(0));
  const support::CapturedOutput output;
  EXPECT_FALSE(building.buy_with_gold(wallet_context(), Token::ShvasRune, 1, 1.0));
  EXPECT_NE(output.out().find("KeyError: No ShvasRune token contract in realm Crystalvale"),
            std::string::npos)
      << output.out();
}

TEST_F(Trading, APurchaseWhoseGoldAllowanceCannotBeEnsuredIsNotSent) {
  const std::string locked_gold = deploy_token(*qel_chain, "GOLD", 3);
  call(*qel_chain, locked_gold, "setApproveReverts(bool)", {true});
  const std::string shop = deploy_double("TestVendor", locked_gold);
  call(*qel_chain, shop, "addItem(address,uint256,uint256,uint8)",
       {at(tears), uint256(2500), uint256(1200), 1});
  mint(locked_gold, wallet(), gold_c_raw(100));
  const auto before = sent_count(*qel_chain);
  const support::CapturedOutput output;
  EXPECT_FALSE(VendorInterface::buy_from(wallet_context(), shop,
                                         *contract(Token::GaiasTears, tears), 1,
                                         *contract(Token::Gold, locked_gold), 3.0));
  EXPECT_NE(
      output.out().find("RuntimeError: Failed to ensure Gold allowance for buying from Vendor"),
      std::string::npos)
      << output.out();
  EXPECT_EQ(sent_count(*qel_chain), before);  // neither the approval nor the purchase was mined
}

TEST_F(Trading, BazaarAppraisalsAddOrTakeTheFee) {
  const auto item = contract(Token::GaiasTears, tears);
  const auto jewel = contract(Token::WJewel, wjewel);
  const auto other = contract(Token::Crystal, crystal);
  // Buying costs 100 Jewel per tear from 5 open; selling brings 100 per tear for 2.
  call(*qel_chain, bazaar, "setBook(address,uint8,uint256,uint256)",
       {at(tears), 0, 100 * pow10(18), uint256(5)});
  call(*qel_chain, bazaar, "setBook(address,uint8,uint256,uint256)",
       {at(tears), 1, 100 * pow10(18), uint256(2)});
  // path, quantity, appraisal, printed warning
  const std::vector<std::tuple<qel::TokenPath, double, std::optional<double>, std::string>> cases =
      {
          {{item, jewel}, 1, 101.5, ""},
          {{jewel, item}, 1, 98.5, ""},
          {{item, jewel}, 5, 507.5, ""},  // every open order
          {{item, jewel, other}, 1, std::nullopt, "WARNING: path is not exactly 2 tokens!\n"},
          {{item, other}, 1, std::nullopt, "WARNING: path does not include Jewel!\n"},
          {{jewel, item},
           3,
           std::nullopt,
           "WARNING: quantity not achievable (3 vs 2) for ['wJewel', \"Gaia's Tears\"]!\n"},
      };
  for (const auto& [path, quantity, appraisal, warning] : cases) {
    const support::CapturedOutput output;
    const auto got = BazaarInterface::appraise(bazaar, Chain::QelChain, quantity, path);
    ASSERT_EQ(got.has_value(), appraisal.has_value()) << warning;
    if (appraisal) {
      EXPECT_NEAR(*got, *appraisal, 1e-9);
    }
    EXPECT_EQ(output.out(), warning);
  }

  // The building prices one unit along the path it builds with the realm's Jewel.
  const qel::RealmBazaar building(&realm, bazaar);
  const auto [buy, sell] = building.get_item_prices(Token::GaiasTears);
  EXPECT_NEAR(buy.value_or(0), 101.5, 1e-9);
  EXPECT_NEAR(sell.value_or(0), 98.5, 1e-9);
  const support::CapturedOutput output;
  EXPECT_FALSE(building.get_item_price(Token::ShvasRune, true));
  EXPECT_FALSE(qel::RealmBazaar(&realm, wallet()).get_item_price(Token::GaiasTears, true));
}

TEST_F(Trading, BazaarPriceListsNeedJewelAmongTheContracts) {
  // Without Jewel nothing is asked of the game's API.
  const std::vector<qel::TokenContractPtr> no_jewel = {contract(Token::GaiasTears, tears)};
  EXPECT_TRUE(BazaarInterface::get_prices(bazaar, Chain::QelChain, no_jewel).empty());
  EXPECT_EQ(BazaarInterface::build_path(no_jewel[0], contract(Token::WJewel, wjewel), false)
                .front()
                ->address(),
            at(wjewel));
}

TEST_F(Trading, TheRealmTraderQuotesAndTradesAtItsRouter) {
  const std::string router = deploy_double("TestRouter", wjewel);
  call(*qel_chain, router, "setRate(address,address,uint256,uint256)",
       {at(tears), at(crystal), 2 * pow10(18), uint256(1)});
  mint(crystal, router, 100 * pow10(18));
  const qel::RealmTrader trader(&realm, router, deploy_double("TestPairFactory"));
  const auto tears_c = realm.info().get_contract_by_token_label(Token::GaiasTears.label());
  const auto crystal_c = realm.info().get_contract_by_token_label(Token::Crystal.label());
  const qel::TokenPath path = {tears_c, crystal_c};
  EXPECT_DOUBLE_EQ(trader.appraise(3, path), 6.0);
  EXPECT_EQ(trader.appraise(3, qel::TokenPath{crystal_c, tears_c}), 0.0);
  EXPECT_EQ(trader.get_pair_address(tears, crystal), "0x0000000000000000000000000000000000000000");
  const auto receipt = trader.trade(wallet_context(), *tears_c, 2, *crystal_c, 4);
  ASSERT_TRUE(receipt);
  EXPECT_DOUBLE_EQ(receipt->to_amount, 4.0);
  // A trader outside any realm has no chain to quote on.
  EXPECT_EQ(qel::RealmTrader(nullptr, router, "").appraise(3, path), 0.0);
}

}  // namespace

namespace {

TEST_F(Trading, BuildingsFindTheirContractsInTheRealmsTable) {
  data.write("realms/cv.json",
             fmt::format(R"({{"realm": "CV", "tokens": {{}}, "contracts": {{"Vendor": "{}",
                 "Bazaar": "{}", "Trader": ""}}}})",
                         vendor, bazaar));
  EXPECT_EQ(qel::RealmVendor(&realm).address(), at(vendor).checksum());
  EXPECT_EQ(qel::RealmBazaar(&realm).address(), at(bazaar).checksum());
  EXPECT_EQ(qel::RealmVendor(&realm).get_prices(),
            (std::map<Token, double>{{Token::GaiasTears, 2.5}}));
  EXPECT_EQ(qel::RealmTrader(&realm).address(), "");  // no router in this realm
  try {
    (void)qel::RealmTrader(&realm).dex_factory_address();
    ADD_FAILURE() << "no error for a missing entry";
  } catch (const std::exception& error) {
    EXPECT_NE(std::string(error.what()).find("DexFactory"), std::string::npos) << error.what();
  }
}

}  // namespace
