// The hero core binding against our hero core double on a local node.

#include "realms/interfaces/barkeep.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "common/chain/blockchain.hpp"
#include "eth/uint256.hpp"
#include "realms/interfaces/hero_core_fixture.hpp"
#include "support/errors.hpp"
#include "support/json.hpp"

namespace {

using eth::uint256;
using nlohmann::ordered_json;
using qel::BarkeepInterface;
using qel::Blockchain;
using qel::Chain;

// Drives BarkeepInterface against a hero core contract on a local node: sale approvals, hero
// lists, transfers, batched reads and record decoding. Tests set contract state directly with
// put_hero or call, run the interface function, then check its result, the chain state or the
// number of transactions sent. Heroes put without an owner belong to wallet(), which also signs
// the interface's transactions. Other parties come from holder, which pads 0x8000 plus the index
// to 40 hex digits, so holder(1) ends in 8001 and different indexes never collide.
std::string holder(int index) { return fmt::format("0x{:040x}", 0x8000 + index); }

class HeroCore : public test::HeroCoreTest {
 protected:
  // Asks the contract itself instead of the interface under test, so an approval that was reported
  // but never took effect is noticed.
  [[nodiscard]] bool approved_for_all(const std::string& operator_address) const {
    return Blockchain::read(Chain::QelChain, hero_core, qel::contract_abi("HERO_CORE")->text,
                            "isApprovedForAll",
                            {eth::Address::parse(wallet()), eth::Address::parse(operator_address)})
        .as_bool();
  }
};

TEST_F(HeroCore, SaleApprovalIsSentOnlyWhenTheContractIsNotYetApproved) {
  // whether the wallet approved the sale contract beforehand, transactions then sent
  const std::vector<std::tuple<bool, std::uint64_t>> cases = {{true, 0}, {false, 1}};
  // Each case takes a new sale address, holder(0) then holder(1), so the approval made for the
  // first cannot satisfy the second.
  int index = 0;
  for (const auto& [approved_before, sent] : cases) {
    const std::string sale = holder(index++);
    if (approved_before) {
      call(*qel_chain, hero_core, "setApprovalForAll(address,bool)",
           {eth::Address::parse(sale), true});
    }
    // Counted after the set-up approval, which is itself a transaction; counting earlier would
    // make the already approved case show 1 instead of 0.
    const auto before = sent_count(*qel_chain);
    EXPECT_TRUE(BarkeepInterface::ensure_hero_sales_approved(wallet_context(), sale, hero_core));
    EXPECT_EQ(sent_count(*qel_chain) - before, sent) << approved_before;
    EXPECT_TRUE(approved_for_all(sale));
    // A second call finds the approval and sends nothing.
    EXPECT_TRUE(BarkeepInterface::ensure_hero_sales_approved(wallet_context(), sale, hero_core));
    // Still measured from the first count, so the total stays at 0 or 1 after both calls.
    EXPECT_EQ(sent_count(*qel_chain) - before, sent);
  }
}

TEST_F(HeroCore, AnApprovalTheContractRefusesRaisesTheRevert) {
  const std::string sale = holder(1);
  // Makes the contract revert for this operator, which surfaces while gas is estimated, before
  // anything is sent.
  call(*qel_chain, hero_core, "refuseOperator(address)", {eth::Address::parse(sale)});
  const auto before = sent_count(*qel_chain);
  // A try block is used because the revert text matters as well as the type: the contract's own
  // reason must reach the caller.
  try {
    (void)BarkeepInterface::ensure_hero_sales_approved(wallet_context(), sale, hero_core);
    FAIL() << "the refused approval did not raise";
  } catch (const support::ContractLogicError& error) {
    EXPECT_NE(std::string(error.what()).find("operator refused"), std::string::npos)
        << error.what();
  }
  EXPECT_EQ(sent_count(*qel_chain), before) << "a reverting estimate sends nothing";
}

TEST_F(HeroCore, AnApprovalMinedWithStatusZeroIsNotCountedOn) {
  const std::string sale = holder(2);
  // Unlike a refused operator, this one passes the estimate and fails only once mined, so the
  // caller gets false and no exception.
  call(*qel_chain, hero_core, "failOperatorOnChain(address)", {eth::Address::parse(sale)});
  const auto before = sent_count(*qel_chain);
  EXPECT_FALSE(BarkeepInterface::ensure_hero_sales_approved(wallet_context(), sale, hero_core));
  EXPECT_EQ(sent_count(*qel_chain) - before, 1U) << "the approval was sent";
  // The approval is expected in the newest block, so no other transaction may be sent before this
  // read. The false argument asks for transaction hashes, which the receipt lookup needs, instead
  // of whole transaction objects.
  const auto block = qel_chain->node.rpc("eth_getBlockByNumber", {"latest", false});
  const auto receipt =
      qel_chain->node.rpc("eth_getTransactionReceipt", {block["transactions"].at(0)});
  EXPECT_EQ(receipt["status"], "0x0") << "mined and reverted";
  EXPECT_FALSE(approved_for_all(sale));
}

TEST_F(HeroCore, HeroIdsComeInTheContractsOrder) {
  // The ids go in unsorted so that any sorting on the way out would show; hero 40 belongs to
  // someone else and must not leak into the wallet's list.
  for (const std::uint64_t id : {30, 10, 20}) put_hero({.id = id});
  put_hero({.id = 40}, holder(5));
  const std::vector<std::tuple<std::string, std::vector<uint256>>> cases = {
      {wallet(), {30, 10, 20}}, {holder(5), {40}}, {holder(6), {}},  // no heroes
  };
  for (const auto& [owner, ids] : cases) {
    EXPECT_EQ(BarkeepInterface::get_hero_ids_by_user(owner, hero_core, Chain::QelChain), ids)
        << owner;
  }
}

TEST_F(HeroCore, TransferMovesTheHeroAndAForeignHeroIsRefused) {
  put_hero({.id = 7});
  put_hero({.id = 8}, holder(2));
  const auto receipt =
      BarkeepInterface::transfer_hero(wallet_context(), holder(1), uint256(7), hero_core);
  ASSERT_TRUE(receipt.has_value());
  EXPECT_TRUE(receipt->succeeded());
  EXPECT_EQ(BarkeepInterface::get_hero_ids_by_user(holder(1), hero_core, Chain::QelChain),
            std::vector<uint256>{7});
  // The wallet's list is empty because hero 7 has left and hero 8 was never its own.
  EXPECT_TRUE(BarkeepInterface::get_hero_ids_by_user(wallet(), hero_core, Chain::QelChain).empty());

  // The inner catch checks the revert reason and rethrows, so the outer macro can still check the
  // exception type.
  EXPECT_THROW(
      {
        try {
          (void)BarkeepInterface::transfer_hero(wallet_context(), holder(1), uint256(8), hero_core);
        } catch (const support::ContractLogicError& error) {
          EXPECT_NE(std::string(error.what()).find("not the owner"), std::string::npos);
          throw;
        }
      },
      support::ContractLogicError);
}

TEST_F(HeroCore, OwnedIdsBatchIsKeyedByEachWallet) {
  put_hero({.id = 3});
  put_hero({.id = 4}, holder(1));
  put_hero({.id = 5}, holder(1));
  const std::string lower_case = holder(1);  // kept as given in the key
  const auto calls =
      BarkeepInterface::build_get_hero_ids_multicall(hero_core, {wallet(), lower_case});
  // Result names become the keys of the multicall's map, so they must differ per wallet and use
  // the address text exactly as passed in.
  ASSERT_EQ(calls.size(), 2U);
  EXPECT_EQ(calls[0].result_name, wallet() + "_owned");
  EXPECT_EQ(calls[1].result_name, lower_case + "_owned");
  EXPECT_EQ(calls[0].abi, "getUserHeroes(address)(uint256[])");
  const auto values = Blockchain::multicall_read(Chain::QelChain, calls);
  EXPECT_EQ(values.at(wallet() + "_owned"), eth::abi::Value(std::vector<eth::abi::Value>{3}));
  EXPECT_EQ(values.at(lower_case + "_owned"), eth::abi::Value(std::vector<eth::abi::Value>{4, 5}));
}

TEST_F(HeroCore, VersionThreeRecordsDecodeIntoTheHeroMap) {
  put_hero({.id = 5, .generation = 1, .summons = 3, .max_summons = 10});
  // Fills the crafting and equipment parts separately from put_hero. The numbers are all distinct,
  // so a decoder that reads a neighbouring position gives a visibly wrong id: 77 must end up as
  // the pet and 1001 to 1006 as the six equipment slots in order.
  call(*qel_chain, hero_core,
       "setHeroV3Parts(uint256,uint16[2],(uint256,uint256,uint128,uint128,uint128,uint128,"
       "uint128,uint128,uint128,uint128,uint128,uint128,uint128,uint128))",
       {uint256(5), std::vector<eth::abi::Value>{21, 22},
        std::vector<eth::abi::Value>{9, 77, 1001, 1, 1002, 2, 1003, 3, 1004, 4, 1005, 5, 1006, 6}});
  const auto batch = BarkeepInterface::build_get_hero_multicall(hero_core, uint256(5));
  EXPECT_EQ(batch.result_name, "5");
  const auto values = Blockchain::multicall_read(Chain::QelChain, {batch});
  ASSERT_TRUE(values.at("5").has_value());
  const ordered_json hero = BarkeepInterface::parse_get_hero(*values.at("5"));

  const std::vector<std::pair<std::string, ordered_json>> expected = {
      {"id", 5},
      {"summonerId", {{"id", 12}}},
      {"assistantId", {{"id", 0}}},
      {"summons", 3},
      {"summonsRemaining", 7},  // maxSummons - summons
      {"firstName", 1},         // names stay ids
      {"staminaFullAt", 0},
      {"level", 1},
      {"xp", 500},
      {"currentQuest", "0x0000000000000000000000000000000000000000"},
      {"stamina", 25},
      {"strengthGrowthP", 7000},  // raw
      {"dexterityGrowthS", 1000},
      {"mining", 125},
      {"fishing", 5},
      {"craft1", 21},
      {"craft2", 22},
      {"pet", {{"id", 77}}},
      {"weapon1", {{"id", 1001}}},
      {"weapon2", {{"id", 1002}}},
      {"offhand1", {{"id", 1003}}},
      {"offhand2", {{"id", 1004}}},
      {"armor", {{"id", 1005}}},
      {"accessory", {{"id", 1006}}},
  };
  for (const auto& [key, value] : expected) {
    // Reading with a default turns a missing key into an ordinary mismatch naming that key;
    // indexing a const object with an absent key is not allowed.
    EXPECT_EQ(hero.value(key, ordered_json("<absent>")), value) << key;
  }
  for (const char* untaken : {"hpFullAt", "mpFullAt", "status", "hpSmGrowthP", "mpLgGrowthS"}) {
    EXPECT_FALSE(hero.contains(untaken)) << untaken;
  }
  EXPECT_EQ(hero["class"][0], "Knight") << "stat genes decoded";
  EXPECT_EQ(hero["gender"][0], "Male") << "visual genes decoded";
  // An ordered_json keeps insertion order, so the first four keys show whether the map is built in
  // the expected sequence.
  std::vector<std::string> first_keys;
  for (const auto& [key, value] : hero.items()) {
    if (first_keys.size() == 4) break;
    first_keys.push_back(key);
  }
  EXPECT_EQ(first_keys,
            (std::vector<std::string>{"id", "summonedTime", "nextSummonTime", "summonerId"}));
}

TEST_F(HeroCore, GenerationZeroHeroesKeepElevenSummonsInTheVersionThreeMap) {
  // generation, summons, maxSummons, summonsRemaining
  const std::vector<std::tuple<std::uint16_t, std::uint32_t, std::uint32_t, std::int64_t>> cases = {
      {0, 9, 10, 11},  // generation 0: always 11
      {0, 0, 0, 11},
      {1, 0, 10, 10},
      {2, 10, 10, 0},  // all used
  };
  // A new id per row keeps the records apart, and its decimal text is also the key of the batched
  // result.
  std::uint64_t id = 100;
  for (const auto& [generation, summons, max_summons, remaining] : cases) {
    put_hero({.id = id, .generation = generation, .summons = summons, .max_summons = max_summons});
    const auto values = Blockchain::multicall_read(
        Chain::QelChain, {BarkeepInterface::build_get_hero_multicall(hero_core, uint256(id))});
    const ordered_json hero = BarkeepInterface::parse_get_hero(*values.at(std::to_string(id)));
    EXPECT_EQ(hero["summonsRemaining"], remaining) << generation << " " << summons;
    ++id;
  }
}

TEST_F(HeroCore, HeroInfoIsReadAtTheAskedBlock) {
  put_hero({.id = 9, .level = 1});
  // The block number has to be taken between the two writes: hero 9 has level 1 there, and the
  // second write replaces it with level 5 in a later block. Omitting the block argument reads the
  // newest state.
  const std::uint64_t block = Blockchain::get_current_block(Chain::QelChain);
  put_hero({.id = 9, .level = 5});

  const ordered_json then =
      BarkeepInterface::get_hero_info(uint256(9), hero_core, Chain::QelChain, eth::BlockId(block));
  const ordered_json now = BarkeepInterface::get_hero_info(uint256(9), hero_core, Chain::QelChain);
  EXPECT_EQ(then["state"]["level"], 1);
  EXPECT_EQ(now["state"]["level"], 5);
  std::vector<std::string> parts;
  for (const auto& [key, value] : now.items()) parts.push_back(key);
  EXPECT_EQ(parts,
            (std::vector<std::string>{"id", "summoningInfo", "info", "state", "stats",
                                      "primaryStatGrowth", "secondaryStatGrowth", "professions"}));
  // The expected number is built from decimal text because a gene value can exceed 64 bits, where
  // a floating-point conversion would round it.
  EXPECT_EQ(now["info"]["statGenes"],
            support::make_integer(eth::to_decimal(test::knight_stat_genes())))
      << "gene numbers keep every digit";
  EXPECT_EQ(now["primaryStatGrowth"]["hpSm"], 300);
  EXPECT_EQ(now["professions"]["mining"], 125);
}

TEST_F(HeroCore, HeroInfoOfAnUnknownHeroRaisesTheRevert) {
  // Another hero exists, so the revert comes from the missing id 2 and not from an empty contract.
  put_hero({.id = 1});
  try {
    (void)BarkeepInterface::get_hero_info(uint256(2), hero_core, Chain::QelChain);
    FAIL() << "an unknown hero did not raise";
  } catch (const support::ContractLogicError& error) {
    EXPECT_NE(std::string(error.what()).find("hero does not exist"), std::string::npos)
        << error.what();
  }
}

}  // namespace
