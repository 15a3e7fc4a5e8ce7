// Tavern hero sales: the exact wei price, the sale contract binding on a local chain, and the
// quest bot listing an idle configured hero, verifying it, taking it off sale when its set is
// ready, reporting sold auctions and refusing prices and chains it cannot use.

#include "bot/tavern/hero_auction.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <vector>

#include "bot/tavern/hero_sales_fixture.hpp"
#include "rig/thrown_message.hpp"
#include "support/errors.hpp"

namespace {

using eth::uint256;
using qel::Chain;
using qel::HeroAuction;

TEST(HeroAuctionPrice, IsTheWholeWeiRoundedToHundredthsWithHalvesToEven) {
  const struct {
    double price;
    const char* wei;
  } cases[] = {
      {12.345, "12340000000000000000"},  // the product is exactly 12345 x 10^15: a half, to even
      {1.5, "1500000000000000000"},
      {0.015, "20000000000000000"},        // 1.5 hundredths: up to the even 2
      {0.005, "0"},                        // half a hundredth: down to the even 0
      {20.0, "20000000000000000000"},      // past 64 bits
      {100.125, "100120000000000000000"},  // exact in binary, a half, to even
      {1234567.891, "1234567890000000000000000"},
      {0.0, "0"},
  };
  for (const auto& [price, wei] : cases) {
    EXPECT_EQ(HeroAuction::wei_price(price), uint256(wei)) << price;
  }
  for (const double bad : {-1.0, std::nan(""), 1e30}) {
    EXPECT_THROW((void)HeroAuction::wei_price(bad), support::ValueError) << bad;
  }
}

TEST(HeroAuctionBindings, SitAtTheGameAddressesOfTheirChains) {
  EXPECT_EQ(HeroAuction::of_chain(Chain::Klaytn), &HeroAuction::sd());
  EXPECT_EQ(HeroAuction::of_chain(Chain::QelChain), &HeroAuction::cv());
  EXPECT_EQ(HeroAuction::of_chain(Chain::Harmony), nullptr);
  EXPECT_EQ(HeroAuction::sd().contract_address(), "0x7F2B66DB2D02f642a9eb8d13Bc998d441DDe17A8");
  EXPECT_EQ(HeroAuction::cv().contract_address(), "0xc390fAA4C7f66E4D62E59C231D5beD32Ff77BEf0");
  EXPECT_EQ(HeroAuction::sd().name(), "SdHeroAuction");
  EXPECT_EQ(HeroAuction::cv().name(), "CvHeroAuction");
}

class HeroAuctionChain : public test::HeroSalesTest {
 protected:
  HeroAuctionChain() : HeroSalesTest("hero_auction_chain") {}
};

TEST_F(HeroAuctionChain, ListsAtTheExactPriceAndCancels) {
  approve_sales(Chain::QelChain);
  const auto context = wallet_context(Chain::QelChain);
  const auto& binding = HeroAuction::cv();
  const auto auction = binding.sell_hero(uint256(7), 12.345, context);
  ASSERT_TRUE(auction.has_value());
  EXPECT_EQ(*auction, uint256(kFirstCvAuction));
  const auto sale = open_auction(Chain::QelChain, 7);
  ASSERT_TRUE(sale.has_value());
  EXPECT_EQ(sale->price, "12340000000000000000");
  EXPECT_TRUE(binding.is_on_auction(uint256(7), context));

  EXPECT_TRUE(binding.cancel_sale(uint256(7), context));
  EXPECT_FALSE(binding.is_on_auction(uint256(7), context));
}

TEST_F(HeroAuctionChain, ACancellationMinedWithStatusZeroIsAFailure) {
  approve_sales(Chain::QelChain);
  const auto context = wallet_context(Chain::QelChain);
  const auto& binding = HeroAuction::cv();
  ASSERT_TRUE(binding.sell_hero(uint256(7), 2.0, context).has_value());
  call(*qel_chain, std::string(binding.contract_address()), "setCancelFailsOnChain(bool)", {true});
  EXPECT_FALSE(binding.cancel_sale(uint256(7), context));
  EXPECT_TRUE(binding.is_on_auction(uint256(7), context)) << "still on sale";
}

TEST_F(HeroAuctionChain, AListingTheContractRefusesRaisesWithItsReason) {
  // Not approved: the contract refuses at the gas estimate.
  const auto context = wallet_context(Chain::QelChain);
  EXPECT_THAT(test_rig::thrown_message<support::ContractLogicError>(
                  [&] { (void)HeroAuction::cv().sell_hero(uint256(7), 2.0, context); }),
              testing::HasSubstr("not approved"));
}

class QuestBotHeroSales : public test::HeroSalesTest {
 protected:
  QuestBotHeroSales() : HeroSalesTest("quest_bot_hero_sales") {}

  /// Heroes 101 and 102 fish on QelChain; 102 is one stamina point short.
  void add_fishers() {
    add_hero(101, Chain::QelChain, kFishing);
    add_hero(102, Chain::QelChain, kFishing);
    set_hero_field(102, "stamina", 25);
    set_hero_field(102, "staminaFullAt", now_seconds() + 600);
    watch_heroes({{Chain::QelChain, 101}});
  }
  [[nodiscard]] std::int64_t now_seconds() const {
    return std::chrono::duration_cast<std::chrono::seconds>(clock_.now().time_since_epoch())
        .count();
  }
};

TEST_F(QuestBotHeroSales, AnIdleHeroIsListedWhileItsSetWaitsAndTakenOffSaleWhenItIsReady) {
  add_fishers();
  make_bot({{"tavern_sales", {{"CV", {{"101", 12.345}}}}}});
  bot->after_pass = [&](int pass) {
    if (pass != 1) return;
    const auto sale = open_auction(Chain::QelChain, 101);
    ASSERT_TRUE(sale.has_value()) << "listed in the first pass";
    EXPECT_EQ(sale->price, "12340000000000000000");
    EXPECT_EQ(bot->active_auctions_by_address[wallet()],
              std::vector<uint256>{uint256(kFirstCvAuction)});
    EXPECT_TRUE(core_quests(Chain::QelChain).empty()) << "the set waits";
    set_hero_field(102, "staminaFullAt", now_seconds() - 10);  // the set is ready now
  };
  run_passes(2);

  for (const char* line :
       {"Checking for active auctions", "\tExisting Hero Auctions: []",
        "\t\tCreating auction for Hero 101 for 12.345: CvHeroAuction",
        "\t\t\tSale Created, Auction ID: 10000000000001",
        "\tExisting Hero Auctions: [10000000000001]", "\t\tHero 101 is already listed for sale",
        "\t\tCancelling Auction for Hero 101: CvHeroAuction", "\t\t\tSale Cancelled",
        "\t\tStarting CvFishing, Heroes: [101, 102]"}) {
    EXPECT_TRUE(logged(line)) << line;
  }
  EXPECT_FALSE(open_auction(Chain::QelChain, 101).has_value()) << "off sale";
  ASSERT_EQ(core_quests(Chain::QelChain).size(), 1U) << "both heroes quest";
  EXPECT_EQ(core_quests(Chain::QelChain)[0].heroes, (std::vector<uint256>{101, 102}));
  EXPECT_EQ(count_logged("\t\tCreating auction for Hero 101 for 12.345: CvHeroAuction"), 1U);
}

TEST_F(QuestBotHeroSales, EndedAuctionsLeaveTrackingAndOnlySoldOnesAreReported) {
  add_hero(101, Chain::QelChain, kFishing);
  add_ended_auction("20000000000001", "5", "12340000000000000000", /*sold=*/true);
  add_ended_auction("10000000000009", "6", "3000000000000000000", /*sold=*/false);
  make_bot();
  bot->active_auctions_by_address[wallet()] = {uint256("20000000000001"), uint256("10000000000009"),
                                               uint256("10000000000010")};
  run_passes(1);

  const std::string sold = fmt::format("SD-{} Hero 5 sold for 12.34 Jade!", wallet().substr(0, 12));
  EXPECT_TRUE(logged("\t" + sold));
  const auto texts = webhook_texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), sold), 1);
  EXPECT_EQ(texts.size(), 2U) << "the start notice and the sale; nothing for the cancelled one";
  EXPECT_TRUE(logged("\tAuction 10000000000010 no longer active, removed from tracking"));
  EXPECT_TRUE(bot->active_auctions_by_address[wallet()].empty());
}

TEST_F(QuestBotHeroSales, APriceThatIsNotANumberAboveZeroIsRefusedAndTheHeroQuests) {
  add_fishers();
  const std::string refused =
      "WARNING: Hero 101 is not listed for sale: QuestBot/tavern_sales/CV/101 is not a number "
      "greater than 0";
  const nlohmann::ordered_json prices[] = {0, "abc", -1, "nan"};
  std::size_t runs = 0;
  for (const auto& price : prices) {
    SCOPED_TRACE(price.dump());
    make_bot({{"tavern_sales", {{"CV", {{"101", price}}}}}});
    run_passes(1);
    EXPECT_EQ(count_logged(refused), ++runs);
    EXPECT_FALSE(open_auction(Chain::QelChain, 101).has_value());
  }
  for (const auto& line : out_lines())
    EXPECT_FALSE(line.starts_with("\t\tCreating auction")) << line;
}

TEST_F(QuestBotHeroSales, AHeroOnAnotherChainThanItsSaleOrOnAChainWithoutOneIsNotListed) {
  add_fishers();
  make_bot({{"tavern_sales", {{"HY", {{"102", 3}}}, {"SdHeroAuction", {{"101", 2}}}}}});
  run_passes(1);
  EXPECT_TRUE(logged("WARNING: unsupported chain: Chain.Harmony"));
  EXPECT_TRUE(logged("WARNING: Hero 101 is on QelChain, SdHeroAuction requires Klaytn"));
  EXPECT_FALSE(open_auction(Chain::QelChain, 101).has_value());
  EXPECT_FALSE(open_auction(Chain::Klaytn, 101).has_value());
}

TEST_F(QuestBotHeroSales, AFailedListingIsLoggedAndNotTracked) {
  add_fishers();
  make_bot({{"tavern_sales", {{"CV", {{"101", 2}}}}}});
  // The hero core refuses the sale contract as an operator.
  call(*qel_chain, cv_hero_core, "refuseOperator(address)",
       {eth::Address::parse(std::string(HeroAuction::cv().contract_address()))});
  run_passes(1);
  EXPECT_TRUE(logged("Failed to Start Auction for Hero 101: CvHeroAuction"));
  EXPECT_TRUE(bot->active_auctions_by_address[wallet()].empty());
  EXPECT_FALSE(open_auction(Chain::QelChain, 101).has_value());
}

}  // namespace
