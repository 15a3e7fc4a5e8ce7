// Pet feeding, pet transfers, crystal summoning and power-up reads against our doubles.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "eth/uint256.hpp"
#include "realms/interfaces/nutritionist.hpp"
#include "realms/interfaces/pet.hpp"
#include "realms/interfaces/pet_buildings_fixture.hpp"
#include "realms/interfaces/power_ups.hpp"
#include "realms/interfaces/summoner.hpp"
#include "support/errors.hpp"
#include "support/log.hpp"

namespace {

using eth::uint256;
using qel::NutritionistInterface;
using qel::PetInterface;
using qel::PowerUpInterface;
using qel::SummonerInterface;
using TreatType = NutritionistInterface::TreatType;
using PowerUp = PowerUpInterface::PowerUp;

// Tests here put fresh contract doubles on the local node, act on them through the interfaces'
// static functions, and compare the returned value with what the double recorded. Failures are
// told apart by where the revert strikes: at gas estimation no transaction goes out, while a mined
// revert raises the sent count by one. Output is captured only after the setup calls, so the text
// compared comes from the step under test. The constant is the gas price handed to the doubles'
// failure switch, which lets estimation pass and the mined transaction revert.
constexpr std::uint64_t kGwei = 1000000000;

class PetBuildings : public test::PetBuildingsTest {
 protected:
  PetBuildings() : PetBuildingsTest("pet_buildings") {}
};

TEST_F(PetBuildings, FeedingSendsOneTransactionWithThePetsInOrder) {
  const auto core = deploy_double("PetCore");
  // Cut to 64 bits this id would become 3, so a narrowing anywhere on the way would show in the
  // recorded pairs.
  const uint256 big_id = (uint256(1) << 70) + 3;  // ids stay exact past 64 bits
  mint_pets(core, {7, 9, big_id});
  // Counted after the mints, so the difference below covers the feeding alone.
  const auto before = sent_count(*qel_chain);
  EXPECT_TRUE(NutritionistInterface::feed_pets(
      wallet_context(), core,
      {{7, TreatType::Regular}, {9, TreatType::Premium}, {big_id, TreatType::Premium}}));
  EXPECT_EQ(sent_count(*qel_chain) - before, 1U);
  // The numbers recorded for the treats are 0 for Regular and 1 for Premium, and the list
  // comparison also fixes the order of the pets.
  const std::vector<std::pair<uint256, uint256>> expected = {{7, 0}, {9, 1}, {big_id, 1}};
  EXPECT_EQ(feedings(core), expected);
}

TEST_F(PetBuildings, AFailedFeedingGivesFalse) {
  // what the double is set to, transactions sent, the trace expected on standard error
  const std::vector<std::tuple<std::string, std::uint64_t, std::string>> cases = {
      {"a stranger's pet", 0, "not your pet"},  // reverts at gas estimation: nothing sent
      {"feeding closed", 1, ""},                // mined with status 0
  };
  for (const auto& [setup, sends, trace] : cases) {
    // A new double for each row keeps the gas price switch out of other rows and lets the feedings
    // be checked against an empty list.
    const auto core = deploy_double("PetCore");
    // Only this row owns pet 5. In the other row the wallet feeds an id that was never minted to
    // it, which is what triggers the ownership revert.
    if (setup == "feeding closed") {
      mint_pets(core, {5});
      call(*qel_chain, core, "setFailFromGasPrice(uint256)", {uint256(kGwei)});
    }
    const support::CapturedOutput output;
    const auto before = sent_count(*qel_chain);
    EXPECT_FALSE(
        NutritionistInterface::feed_pets(wallet_context(), core, {{5, TreatType::Regular}}))
        << setup;
    EXPECT_EQ(sent_count(*qel_chain) - before, sends) << setup;
    EXPECT_TRUE(feedings(core).empty()) << setup;
    // The two failures report on different streams: a mined revert leaves standard error empty and
    // logs a line on standard output, while a revert at estimation puts its error kind first on
    // standard error.
    if (trace.empty()) {
      EXPECT_EQ(output.err(), "") << setup;
      EXPECT_NE(output.out().find(" failed on QelChain"), std::string::npos) << output.out();
    } else {
      EXPECT_TRUE(output.err().starts_with("ContractLogicError")) << output.err();
      EXPECT_NE(output.err().find(trace), std::string::npos) << output.err();
    }
  }
}

// False is kept for reverts. A context that cannot be used is an error of the caller, so it must
// come out as an exception and not look like a refused feeding.
TEST_F(PetBuildings, FeedingLetsErrorsOtherThanRevertsThrough) {
  const auto core = deploy_double("PetCore");
  mint_pets(core, {5});
  // A changed copy of the context: the wallet stays usable, and the missing logger is the one
  // difference from a feeding that works.
  qel::ChainData no_logger = wallet_context();
  no_logger.logger.reset();
  EXPECT_THROW((void)NutritionistInterface::feed_pets(no_logger, core, {{5, TreatType::Regular}}),
               support::ValueError);
  EXPECT_TRUE(feedings(core).empty());
}

// Covers the three outcomes of a transfer in turn: a receipt, a revert raised as an exception, and
// a refusal when the context has no wallet. Unlike a feeding, a reverted transfer is not turned
// into a plain result.
TEST_F(PetBuildings, APetTransferMovesThePetFromTheWallet) {
  const auto core = deploy_double("PetCore");
  mint_pets(core, {11});
  const auto recipient = eth::Address::parse("0x0000000000000000000000000000000000007001");
  const auto receipt = PetInterface::transfer_pet(wallet_context(), recipient.checksum(), 11, core);
  ASSERT_TRUE(receipt.has_value());
  EXPECT_TRUE(receipt->succeeded());
  // Ownership is read back from the contract, since a receipt with status 1 alone does not show
  // who got the pet.
  EXPECT_EQ(read_double("PetCore", core, "ownerOf", {uint256(11)}).as_address(), recipient);

  // The pet is no longer the wallet's: the revert reaches the caller.
  try {
    (void)PetInterface::transfer_pet(wallet_context(), recipient.checksum(), 11, core);
    // This records the failure without leaving the test, so the read-only check below still runs.
    ADD_FAILURE() << "nothing thrown";
  } catch (const support::ContractLogicError& error) {
    EXPECT_NE(std::string(error.what()).find("not the owner"), std::string::npos) << error.what();
  }
  // Built from the chain alone, this context has nothing to sign with.
  const qel::ChainData read_only(qel::Chain::QelChain);
  EXPECT_THROW((void)PetInterface::transfer_pet(read_only, recipient.checksum(), 12, core),
               support::ValueError);
}

TEST_F(PetBuildings, ACrystalIsSummonedWithItsTearsAndStone) {
  const std::string stone = "0x0000000000000000000000000000000000005701";
  // summoner tears, assistant tears, stone, the stone the contract records
  const std::vector<
      std::tuple<std::uint16_t, std::uint16_t, std::optional<std::string>, std::string>>
      cases = {
          {0, 0, std::nullopt, "0x0000000000000000000000000000000000000000"},  // no extras
          {10, 40, stone, stone},
          {65535, 1, std::nullopt, "0x0000000000000000000000000000000000000000"},  // uint16 top
      };
  // One summoner serves all the rows, so its crystals pile up and the running index finds the one
  // just made: row 0 reads crystal 0, row 2 reads crystal 2.
  const auto summoner = deploy_double("Summoner");
  std::uint64_t index = 0;
  for (const auto& [tears, assistant_tears, stone_address, recorded] : cases) {
    const support::CapturedOutput output;
    // The optional string is turned into an optional view. The view points into the row's own
    // string, which outlives the call.
    EXPECT_TRUE(SummonerInterface::create_hero_crystal(
        wallet_context(), summoner, 1000000000001, 1000000000002, tears, assistant_tears,
        stone_address ? std::optional<std::string_view>(*stone_address) : std::nullopt));
    EXPECT_TRUE(output.out().starts_with("{'transactionHash': '0x")) << output.out();
    EXPECT_NE(output.out().find("'status': 1,"), std::string::npos) << output.out();
    const auto crystal = read_double("Summoner", summoner, "crystals", {uint256(index++)});
    // The crystal's fields come back by position: the summoning wallet, the two hero ids, the two
    // tear counts and the stone.
    EXPECT_EQ(crystal[std::size_t{0}].as_address(), eth::Address::parse(wallet()));
    EXPECT_EQ(crystal[std::size_t{1}].as_uint(), uint256(1000000000001));
    EXPECT_EQ(crystal[std::size_t{2}].as_uint(), uint256(1000000000002));
    EXPECT_EQ(crystal[std::size_t{3}].as_uint(), uint256(tears));
    EXPECT_EQ(crystal[std::size_t{4}].as_uint(), uint256(assistant_tears));
    // A row without a stone expects the zero address here, so the absent option has to be encoded
    // as that address.
    EXPECT_EQ(crystal[std::size_t{5}].as_address(), eth::Address::parse(recorded));
  }
}

TEST_F(PetBuildings, AFailedSummoningGivesFalse) {
  const auto summoner = deploy_double("Summoner");
  {
    // The same hero twice reverts at gas estimation: traced, nothing sent or printed.
    const support::CapturedOutput output;
    // Taken after the deployment, which must not count as a transaction of the summoning.
    const auto before = sent_count(*qel_chain);
    EXPECT_FALSE(
        SummonerInterface::create_hero_crystal(wallet_context(), summoner, 5, 5, 0, 0, {}));
    EXPECT_EQ(sent_count(*qel_chain), before);
    EXPECT_EQ(output.out(), "");
    EXPECT_NE(output.err().find("same hero"), std::string::npos) << output.err();
  }
  {
    // Mined with status 0: the receipt is printed, the step failed.
    call(*qel_chain, summoner, "setFailFromGasPrice(uint256)", {uint256(kGwei)});
    const support::CapturedOutput output;
    EXPECT_FALSE(
        SummonerInterface::create_hero_crystal(wallet_context(), summoner, 5, 6, 0, 0, {}));
    EXPECT_NE(output.out().find("'status': 0,"), std::string::npos) << output.out();
  }
  // Neither the refused nor the mined but reverted attempt may leave a crystal behind.
  EXPECT_EQ(read_double("Summoner", summoner, "crystalCount").as_uint(), uint256(0));
  // A stone that is no address is refused before anything is sent.
  EXPECT_THROW(
      (void)SummonerInterface::create_hero_crystal(wallet_context(), summoner, 5, 6, 0, 0, "stone"),
      support::ValueError);
}

// A transaction still pending when the wait ends may yet succeed: the step does not fail.
TEST_F(PetBuildings, AReceiptThatDoesNotComeInTimeStillGivesTrue) {
  // Both contracts and the pet have to be mined while the node still mines by itself; after the
  // switch below, new transactions stay pending.
  const auto summoner = deploy_double("Summoner");
  const auto core = deploy_double("PetCore");
  mint_pets(core, {5});
  qel_chain->node.rpc("evm_setAutomine", {false});
  qel::ChainData context = wallet_context();
  // A short wait keeps the test quick, and its length reappears in the printed message as whole
  // seconds.
  context.tx_timeout = 10.0;
  const support::CapturedOutput output;
  EXPECT_TRUE(SummonerInterface::create_hero_crystal(context, summoner, 5, 6, 0, 0, {}));
  // With no receipt to print, the text None stands in its place after the timeout line.
  EXPECT_EQ(output.out(), "Transaction did not complete within 10 seconds!\nNone\n");
  // Feeding follows the same rule: pending is not failed.
  EXPECT_TRUE(NutritionistInterface::feed_pets(context, core, {{5, TreatType::Regular}}));
}

TEST_F(PetBuildings, PowerUpHeroesAreReadByThePowerUpsId) {
  const auto manager = deploy_double("PowerUpManager");
  const auto owner = eth::Address::parse(wallet());
  // power-up, its id on the manager, heroes assigned there
  const std::vector<std::tuple<PowerUp, std::uint64_t, std::vector<uint256>>> cases = {
      {PowerUp::QuickStudy, 1, {30, 10, 20}},  // contract order, not sorted
      {PowerUp::RapidRenewal, 2, {}},          // none assigned
      {PowerUp::Thrifty, 3, {4}},
      {PowerUp::PremiumProvisions, 1001, {5}},
      {PowerUp::BackstagePass, 2001, {6}},
      {PowerUp::MasterMerchant, 3001, {(uint256(1) << 64) + 7}},
  };
  // All the lists are assigned before the first read. With six ids filled on one manager, a read
  // with the wrong id would return another row's heroes.
  for (const auto& [power_up, id, heroes] : cases) {
    std::vector<eth::abi::Value> ids(heroes.begin(), heroes.end());
    call(*qel_chain, manager, "assign(address,uint256,uint256[])",
         {owner, uint256(id), eth::abi::Value(std::move(ids))});
  }
  // A read needs the owner's address but no key, so this context carries the address only.
  const qel::ChainData read_only(qel::Chain::QelChain, owner);
  for (const auto& [power_up, id, heroes] : cases) {
    EXPECT_EQ(PowerUpInterface::get_heroes_using_powerup(read_only, manager, power_up), heroes)
        << id;
  }
  // Without an address there is no owner to ask about, and that is an error, not an empty list.
  EXPECT_THROW((void)PowerUpInterface::get_heroes_using_powerup(
                   qel::ChainData(qel::Chain::QelChain), manager, PowerUp::QuickStudy),
               support::ValueError);
}

}  // namespace
