// The void hunt building against our hunt contract double on a local node.

#include "realms/interfaces/hunts.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "eth/uint256.hpp"
#include "realms/buildings/realm_hunts.hpp"
#include "realms/interfaces/building_fixture.hpp"
#include "support/errors.hpp"

namespace {

using eth::uint256;
using qel::Chain;
using qel::HuntId;
using qel::HuntInterface;
using qel::PotionAmounts;
using qel::Token;
using Slots = std::array<std::uint16_t, 9>;

// Covers the void hunts from potion labels to started hunts. The first tests check, without a
// chain, how labelled amounts become nine numbered slots and how ids map to hunt kinds. The rest
// use a fixture whose contract lists potion tokens in the same slot order, so a start runs from
// potion amounts through allowances to a transaction and the hunt id in its event. Failed
// transactions come back as hunt id 0 with an error text, while a potion without an allowance
// throws.
std::vector<uint256> hunt_ids(std::initializer_list<unsigned> values) {
  return {values.begin(), values.end()};
}

TEST(HuntPotions, LabelsFillTheirSlotsAndOthersAreIgnored) {
  const std::vector<std::tuple<PotionAmounts, Slots>> cases = {
      {{{"Mana Vial", 2}, {"Swiftness Potion", 1}}, {0, 0, 2, 0, 0, 0, 0, 0, 1}},
      {{{"Elixir of Nothing", 5}}, {}},                                    // not a slot: ignored
      {{{"Health Vial", 2.9}, {"Toughness Potion", -0.5}}, {2}},           // truncated toward zero
      {{{"Full Mana Potion", 3}, {"Full Mana Potion", 1}}, {0, 0, 0, 1}},  // the later wins
      {{{"Swiftness Potion", 65535}}, {0, 0, 0, 0, 0, 0, 0, 0, 65535}},    // the slot's limit
  };
  for (const auto& [potions, expected] : cases) {
    // Slots not written out in the table are zero, so {} means nine zeros and {2} means two Health
    // Vials only. An amount of 2.9 becomes 2 and -0.5 becomes 0, so a small negative fraction is
    // accepted.
    EXPECT_EQ(HuntInterface::potion_amounts(potions), expected)
        << ::testing::PrintToString(potions);
  }
  // The first and last labels belong to slots 0 and 8, the ends of the array.
  EXPECT_EQ(HuntInterface::get_potion_options().front(), "Health Vial");
  EXPECT_EQ(HuntInterface::get_potion_options().back(), "Swiftness Potion");
}

TEST(HuntPotions, AnAmountOutsideASlotIsRefusedNamingThePotion) {
  // -1 stays negative after truncation, unlike -0.5, and 65536 is one more than 16 bits hold. NaN
  // compares false with every bound, so a check that only looks for values too low or too high
  // would let it through.
  for (const double amount : {-1.0, 65536.0, std::nan("")}) {
    try {
      (void)HuntInterface::potion_amounts({{"Mana Vial", amount}});
      ADD_FAILURE() << amount << ": nothing thrown";
    } catch (const support::ValueError& error) {
      // Only the part naming the potion is compared, since the printed amount differs from case to
      // case.
      EXPECT_NE(std::string(error.what()).find("of Mana Vial does not fit"), std::string::npos)
          << error.what();
    }
  }
}

TEST(HuntKinds, DataIdsNameTheirKinds) {
  EXPECT_EQ(qel::hunt_id_from_value(1), HuntId::MadBoar);
  EXPECT_EQ(qel::hunt_id_from_value(2), HuntId::BadMotherclucker);
  EXPECT_EQ(qel::hunt_id_from_value(0), std::nullopt);
  EXPECT_EQ(qel::hunt_id_name(HuntId::BadMotherclucker), "BadMotherclucker");
}

// Gives the realm contracts for three potions only, which a later test uses to ask for one it
// lacks. Tokens are created before the contract is told their addresses.
class VoidHunts : public test::BuildingChainTest {
 protected:
  VoidHunts() : BuildingChainTest("void_hunts", {"VOID_HUNT"}) {
    hunts = test::deploy(qel_chain->node, "VoidHunts", "VoidHunts");
    realm = realm_of(Chain::QelChain, *qel_chain,
                     {{Token::HealthVial, 0}, {Token::ManaVial, 0}, {Token::SwiftnessPotion, 0}});
    // Unused slots hold the zero address. The indexes 0, 2 and 8 must agree with the slots that
    // potion_amounts fills, or the contract would take the wrong token.
    std::vector<eth::abi::Value> slots(9, eth::Address());
    slots[0] = eth::Address::parse(tokens[Token::HealthVial]);
    slots[2] = eth::Address::parse(tokens[Token::ManaVial]);
    slots[8] = eth::Address::parse(tokens[Token::SwiftnessPotion]);
    call(*qel_chain, hunts, "setPotions(address[9])", {eth::abi::Value(slots)});
    // The potions have 0 decimals, so 10 units are ten whole potions.
    for (const auto& [token, address] : tokens) {
      call(*qel_chain, address, "mint(address,uint256)", {eth::Address::parse(wallet()), 10});
    }
    building = std::make_unique<qel::RealmHunts>(realm.get(), hunts);
  }

  /// The wallet at 10 gwei.
  [[nodiscard]] qel::ChainData hunter() const {
    auto context = wallet_context();
    context.gas_price = 10.0;
    return context;
  }

  uint256 allowance(Token token) {
    return read_uint(
        Chain::QelChain, tokens[token], "allowance(address,address)(uint256)",
        std::vector<eth::abi::Value>{eth::Address::parse(wallet()), eth::Address::parse(hunts)});
  }

  std::string hunts;
  // Declared before the building, which is given a raw pointer to it, so the realm is destroyed
  // after the building.
  std::unique_ptr<test::BuildingRealm> realm;
  std::unique_ptr<qel::RealmHunts> building;
};

TEST_F(VoidHunts, AHuntStartsWithItsPotionsAtAHigherGasPrice) {
  // Two labels must have no effect: Health Vial has amount 0, and Elixir names no slot.
  const PotionAmounts potions = {
      {"Mana Vial", 2}, {"Swiftness Potion", 1}, {"Health Vial", 0}, {"Elixir", 4}};
  const auto started = building->start_hunt_with_items(hunter(), HuntId::BadMotherclucker,
                                                       hunt_ids({11, 12}), potions);
  EXPECT_EQ(started.error, "");
  EXPECT_EQ(started.hunt_id, 1);

  // Allowances only for the potions carried, granted to the hunt contract, which took them.
  EXPECT_EQ(allowance(Token::ManaVial), (uint256(1) << 128) - 1 - 2);
  // The approval was for 2^128 - 1, and taking the potions lowered it by the amount carried: 2 for
  // Mana Vial above, 1 here.
  EXPECT_EQ(allowance(Token::SwiftnessPotion), (uint256(1) << 128) - 1 - 1);
  // An amount of 0 needs no approval, so none was sent.
  EXPECT_EQ(allowance(Token::HealthVial), 0);
  const auto held = [&](Token token) {
    return read_uint(Chain::QelChain, tokens[token], "balanceOf(address)(uint256)",
                     eth::abi::Value(eth::Address::parse(hunts)));
  };
  EXPECT_EQ(held(Token::ManaVial), 2);
  EXPECT_EQ(held(Token::SwiftnessPotion), 1);

  // 10 gwei times 1.2.
  EXPECT_EQ(read_uint(Chain::QelChain, hunts, "lastGasPrice()(uint256)"), uint256("12000000000"));
  EXPECT_EQ(
      building->get_hero_hunts(wallet()),
      (HuntInterface::HeroHunts{{11, HuntId::BadMotherclucker}, {12, HuntId::BadMotherclucker}}));
}

TEST_F(VoidHunts, EachHeroOfTheWalletsHuntsKeepsItsLatestKind) {
  // Writes a hunt straight into the contract, which also allows kinds that the building has no
  // name for.
  const auto add = [&](unsigned data_id, std::vector<uint256> heroes) {
    std::vector<eth::abi::Value> list(heroes.begin(), heroes.end());
    call(*qel_chain, hunts, "addHunt(address,uint256,uint256[])",
         {eth::Address::parse(wallet()), data_id, eth::abi::Value(list)});
  };
  EXPECT_TRUE(building->get_hero_hunts(wallet()).empty());
  add(1, hunt_ids({5, 6}));
  // Hero 6 is in both hunts, and the later one replaces its kind.
  add(2, hunt_ids({6, 7}));
  EXPECT_EQ(
      building->get_hero_hunts(wallet()),
      (HuntInterface::HeroHunts{
          {5, HuntId::MadBoar}, {6, HuntId::BadMotherclucker}, {7, HuntId::BadMotherclucker}}));
  // One hunt of an unknown kind refuses the whole read, even though the earlier hunts are valid.
  add(3, hunt_ids({8}));
  try {
    (void)building->get_hero_hunts(wallet());
    ADD_FAILURE() << "nothing thrown";
  } catch (const support::ValueError& error) {
    EXPECT_STREQ(error.what(), "3 is not a valid HuntId");
  }
}

TEST_F(VoidHunts, AvailableTimesFollowTheHeroOrderAndARealmWithoutHuntsNeverReads) {
  call(*qel_chain, hunts, "setAvailableAt(uint256,uint256,uint256)", {1, 21, 1700000000});
  call(*qel_chain, hunts, "setAvailableAt(uint256,uint256,uint256)", {2, 22, 1800000000});
  // Times are kept per kind and hero. Hero 22 has one only for kind 2 and so reads 0 here, as does
  // 23, which has none. The answers follow the order asked, not the order of ids.
  EXPECT_EQ(building->get_hero_available_times(HuntId::MadBoar, hunt_ids({22, 21, 23})),
            hunt_ids({0, 1700000000, 0}));
  EXPECT_EQ(building->get_hero_available_times(HuntId::BadMotherclucker, hunt_ids({22})),
            hunt_ids({1800000000}));

  const qel::RealmHunts serendale(realm.get(), "");
  qel_chain->proxy.clear();
  // Every hero gets the placeholder 10^12, which as a time in seconds lies far in the future, so
  // none counts as available.
  EXPECT_EQ(serendale.get_hero_available_times(HuntId::MadBoar, hunt_ids({1, 2, 3})),
            std::vector<uint256>(3, uint256(1000000000000ULL)));
  EXPECT_TRUE(qel_chain->methods().empty());
}

TEST_F(VoidHunts, FailedStartsGiveNoHuntAndTheirReason) {
  const auto decoy = test::deploy(qel_chain->node, "VoidHunts", "VoidHunts");
  // set-up call, heroes, expected error text
  const std::vector<std::tuple<std::string, std::vector<uint256>, std::string>> cases = {
      {"", {}, "no heroes"},  // a revert at gas estimation, without the node's prefix
      {"setEmitter", hunt_ids({1}), "Failed to locate Hunt ID"},  // the event of another contract
      {"setRevertFromGasPrice", hunt_ids({1}), "Hunt start transaction was mined but failed"},
  };
  // The cases share one contract and run in order, so what one sets up is still there for the
  // next.
  for (const auto& [setup, heroes, expected] : cases) {
    if (setup == "setEmitter") {
      call(*qel_chain, hunts, "setEmitter(address)", {eth::Address::parse(decoy)});
    } else if (setup == "setRevertFromGasPrice") {
      // Undoes the emitter of the case before; otherwise two causes of failure would be set at
      // once.
      call(*qel_chain, hunts, "setEmitter(address)", {eth::Address()});
      // 11 gwei lies between the wallet's 10 and the 12 that a start pays after the 1.2 factor, so
      // the raised price is what trips it.
      call(*qel_chain, hunts, "setRevertFromGasPrice(uint256)", {uint256("11000000000")});
    }
    const auto started = building->start_hunt_with_items(hunter(), HuntId::MadBoar, heroes, {});
    EXPECT_EQ(started.hunt_id, 0) << setup;
    EXPECT_EQ(started.error, expected) << setup;
  }
}

TEST_F(VoidHunts, AStartWhoseReceiptDoesNotComeInTimeGivesNoHunt) {
  // Nothing is mined from here on. No potions are carried, so no approval comes first and the
  // start itself is what waits for a receipt.
  qel_chain->node.rpc("evm_setAutomine", {false});
  auto context = hunter();
  context.tx_timeout = 15.0;
  const auto started = building->start_hunt_with_items(context, HuntId::MadBoar, hunt_ids({1}), {});
  EXPECT_EQ(started.hunt_id, 0);
  EXPECT_EQ(started.error, "No receipt for the hunt start within 15.0 seconds");
}

TEST_F(VoidHunts, APotionWhoseAllowanceCannotBeEnsuredStopsTheStart) {
  // The approval is mined with status 0; a potion the realm has no contract for fails too.
  call(*qel_chain, tokens[Token::ManaVial], "setApproveRevertsFromGasPrice(uint256)",
       {uint256("5000000000")});
  // The 5 gwei threshold is below the wallet's 10, so the Mana Vial approval fails. Toughness
  // Potion is a known label but has no token in this realm.
  for (const auto& [label, expected] : std::vector<std::pair<std::string, std::string>>{
           {"Mana Vial", "Failed to ensure Mana Vial allowance!"},
           {"Toughness Potion", "Failed to ensure Toughness Potion allowance!"}}) {
    // Read anew for each potion and compared after the error, to show that no hunt was opened
    // before the allowance failed.
    const auto before = read_uint(Chain::QelChain, hunts, "nextId()(uint256)");
    try {
      (void)building->start_hunt_with_items(hunter(), HuntId::MadBoar, hunt_ids({1}), {{label, 1}});
      ADD_FAILURE() << label << ": nothing thrown";
    } catch (const support::RuntimeError& error) {
      EXPECT_EQ(error.what(), expected);
    }
    EXPECT_EQ(read_uint(Chain::QelChain, hunts, "nextId()(uint256)"), before) << label;
  }
}

}  // namespace
