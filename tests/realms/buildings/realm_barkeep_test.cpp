// The realm's barkeep and hero agent against our doubles on a local node.

#include "realms/buildings/realm_barkeep.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <tuple>
#include <vector>

#include "common/chain/blockchain.hpp"
#include "eth/uint256.hpp"
#include "realms/buildings/realm_hero_agent.hpp"
#include "realms/interfaces/building_fixture.hpp"
#include "realms/interfaces/hero_agent.hpp"
#include "realms/interfaces/hero_core_fixture.hpp"
#include "support/errors.hpp"
#include "support/log.hpp"

namespace {

using eth::uint256;
using nlohmann::ordered_json;
using qel::Chain;
using qel::RealmBarkeep;
using qel::RealmHeroAgent;

// Index 1 gives 0x9001 padded with zeros to 40 digits. For the indices 1 and 2 used here the text
// holds no letters, so checksum casing cannot change it, and it can serve directly as part of a
// result key.
std::string realm_holder(int index) { return fmt::format("0x{:040x}", 0x9000 + index); }

class RealmBuildings : public test::HeroCoreTest {
 protected:
  // Both buildings keep a pointer to the realm, so it must stay declared before them: members are
  // built in declaration order and destroyed in reverse.
  RealmBuildings()
      : realm(Chain::QelChain, {}, test::TokenAddresses{}), barkeep(&realm), agent(&realm) {}

  test::BuildingRealm realm;
  RealmBarkeep barkeep;
  RealmHeroAgent agent;
};

TEST_F(RealmBuildings, AddressesComeFromTheRealmsTable) {
  // The expected side is put in checksum form first, because the comparison is between texts and
  // letter case would count.
  EXPECT_EQ(barkeep.address(), qel::Blockchain::to_checksum_address(hero_core));
  EXPECT_EQ(agent.address(), qel::Blockchain::to_checksum_address(sale_auction));
}

TEST_F(RealmBuildings, AFlatHeroScalesSkillsAndTheEightStatsGrowth) {
  // Only the named fields are set; expected values such as gardening 12.0 or level 1 come from the
  // fixture's defaults, so changing a default there changes this table too. The scales differ by
  // field: mining 125 reads 12.5, strength growth 7000 reads 70.0, while small hp growth 300 stays
  // 300.
  put_hero({.id = 5, .mining = 125, .strength_growth_p = 7000, .hp_sm_growth_p = 300});
  const auto hero = barkeep.get_hero_data(uint256(5));
  ASSERT_TRUE(hero.has_value());
  const std::vector<std::pair<std::string, ordered_json>> expected = {
      {"id", 5},
      {"mining", 12.5},  // tenths of a point
      {"gardening", 12.0},
      {"fishing", 0.5},
      {"foraging", 0.0},
      {"strengthGrowthP", 70.0},  // hundredths of a percent
      {"dexterityGrowthS", 10.0},
      {"hpSmGrowthP", 300},  // hp and mp growth stay raw
      {"mpLgGrowthS", 2},
      {"summonerId", 12},  // plain numbers
      {"assistantId", 0},
      {"hpFullAt", 0},
      {"status", 0},
      {"level", 1},
      {"xp_needed", 2000},
      {"firstNameId", 1},
      {"firstName", "Brom"},
      {"lastName", "Ironsteam"},
  };
  for (const auto& [key, value] : expected) {
    // The fallback text equals none of the expected values, so a missing key fails as a mismatch
    // named by its key and the loop goes on to the others.
    EXPECT_EQ(hero->value(key, ordered_json("<absent>")), value) << key;
  }
  EXPECT_EQ((*hero)["class"][0], "Knight");
  EXPECT_TRUE(hero->contains("stat_points")) << "stat details added";
  EXPECT_FALSE(hero->contains("info"));
  // An ordered_json keeps its keys in insertion order, so the first two positions show what was
  // put in first.
  EXPECT_EQ(hero->begin().key(), "id");
  EXPECT_EQ(std::next(hero->begin()).key(), "statGenes") << "info comes first";
}

// Remaining summons are the maximum less those used, except that a maximum of exactly 11 gives 11
// whatever was used: 3 of 11 leaves 11, not 8, while 3 of 10 leaves 7 and 0 of 12 leaves 12.
TEST_F(RealmBuildings, FlatHeroesHaveElevenSummonsLeftOnlyWithElevenMaxSummons) {
  // generation, summons, maxSummons, summonsRemaining
  const std::vector<std::tuple<std::uint16_t, std::uint32_t, std::uint32_t, std::int64_t>> cases = {
      {1, 3, 11, 11},  // eleven: unlimited
      {0, 3, 10, 7},   // generation does not matter here
      {1, 10, 10, 0},
      {1, 0, 12, 12},
  };
  // Each case gets an id of its own, from 50 upwards, so no hero is written over by the next one.
  std::uint64_t id = 50;
  for (const auto& [generation, summons, max_summons, remaining] : cases) {
    put_hero({.id = id, .generation = generation, .summons = summons, .max_summons = max_summons});
    const auto hero = barkeep.get_hero_data(uint256(id));
    ASSERT_TRUE(hero.has_value()) << id;
    EXPECT_EQ((*hero)["summonsRemaining"], remaining) << max_summons;
    ++id;
  }
}

TEST_F(RealmBuildings, FailedHeroReadsPrintWhyAndGiveNone) {
  put_hero({.id = 1});
  const support::CapturedOutput output;
  EXPECT_FALSE(barkeep.get_hero_data(uint256(99)).has_value());  // beyond the last hero
  // The whole of stdout is compared, so the trace has to go to stderr and nothing else may be
  // printed here.
  EXPECT_EQ(output.out(), "Invalid Hero ID: 99\n");
  EXPECT_NE(output.err().find("hero does not exist"), std::string::npos) << "trace on stderr";

  // A node that cannot answer is some other error.
  qel::Blockchain::nodes().load(support::Settings(
      nlohmann::ordered_json{{"chains", {{"QelChain", {{"rpc_nodes", {"http://127.0.0.1:9"}}}}}}}));
  // A second capture starts empty, so the message of the first failure does not mix with this one.
  // Hero 1 was put above, so the failure comes from the node and not from the id.
  const support::CapturedOutput unreachable;
  EXPECT_FALSE(barkeep.get_hero_data(uint256(1)).has_value());
  EXPECT_EQ(unreachable.out(), "Error getting data for Hero 1\n");
}

TEST_F(RealmBuildings, HeroesOfAWalletAreReadOneByOneInTheContractsOrder) {
  // Id 8 is put before id 6 so that the contract's order differs from ascending order; sorting the
  // result by id would fail below.
  put_hero({.id = 8, .mining = 10});
  put_hero({.id = 6, .mining = 20});
  const auto heroes = barkeep.get_heroes_by_user(wallet());
  ASSERT_EQ(heroes.size(), 2U);
  EXPECT_EQ((*heroes[0])["id"], 8);
  EXPECT_EQ((*heroes[0])["mining"], 1.0);
  EXPECT_EQ((*heroes[1])["id"], 6);
  EXPECT_TRUE(barkeep.get_heroes_by_user(realm_holder(1)).empty());
}

TEST_F(RealmBuildings, SaleApprovalAndTransferGoToTheRealmsHeroCore) {
  put_hero({.id = 4});
  EXPECT_TRUE(barkeep.ensure_hero_sales_approved(wallet_context(), sale_auction));
  const auto receipt = barkeep.transfer_hero(wallet_context(), realm_holder(2), uint256(4));
  ASSERT_TRUE(receipt.has_value());
  EXPECT_TRUE(receipt->succeeded());
  // Ownership is read back from the chain, so the test rests on the hero having moved and not on
  // the receipt alone.
  EXPECT_EQ(barkeep.get_hero_ids_by_user(realm_holder(2)), std::vector<uint256>{4});
}

TEST_F(RealmBuildings, HeroesOnAuctionAreForSale) {
  call(*qel_chain, sale_auction, "createAuction(uint256,uint256)", {uint256(3), uint256(1000)});
  const std::vector<std::tuple<std::uint64_t, bool>> cases = {{3, true}, {4, false}};
  for (const auto& [id, for_sale] : cases) {
    // The agent finds the auction through its realm, while the interface call below is handed the
    // address; both must agree for hero 3, which is on auction, and hero 4, which is not.
    EXPECT_EQ(agent.is_for_sale(wallet_context(), uint256(id)), for_sale) << id;
    EXPECT_EQ(qel::HeroAgentInterface::is_for_sale(wallet_context(), uint256(id), sale_auction),
              for_sale)
        << id;
  }
}

TEST_F(RealmBuildings, AFailedSaleCheckIsFalseForTheBuildingButRaisesInTheInterface) {
  // The hero core answers no isOnAuction: its reply does not decode.
  write_table(hero_core, hero_core);
  // Built only after the table is rewritten, so that it takes the hero core for its sale auction;
  // the fixture's own agent was built from the earlier table.
  const RealmHeroAgent misplaced(&realm);
  // From the building, false can mean "not for sale" or "could not be read"; a caller who must
  // tell them apart needs the interface call, which throws.
  EXPECT_FALSE(misplaced.is_for_sale(wallet_context(), uint256(3)));
  EXPECT_THROW((void)qel::HeroAgentInterface::is_for_sale(wallet_context(), uint256(3), hero_core),
               support::ContractLogicError);
}

TEST_F(RealmBuildings, AuctionsBatchIsKeyedByEachWallet) {
  call(*qel_chain, sale_auction, "createAuction(uint256,uint256)", {uint256(3), uint256(1)});
  call(*qel_chain, sale_auction, "createAuction(uint256,uint256)", {uint256(5), uint256(1)});
  const auto calls = RealmHeroAgent::build_get_hero_ids_for_sale_multicall(
      sale_auction, {wallet(), realm_holder(1)});
  ASSERT_EQ(calls.size(), 2U);
  EXPECT_EQ(calls[0].abi, "getUserAuctions(address)(uint256[])");
  const auto values = qel::Blockchain::multicall_read(Chain::QelChain, calls);
  // Results are keyed by the wallet text as passed in plus "_auction", so the lookup must spell
  // the wallet the same way.
  EXPECT_EQ(values.at(wallet() + "_auction"), eth::abi::Value(std::vector<eth::abi::Value>{3, 5}));
  // A wallet without auctions still has its key, with an empty list.
  EXPECT_EQ(values.at(realm_holder(1) + "_auction"),
            eth::abi::Value(std::vector<eth::abi::Value>{}));
}

}  // namespace
