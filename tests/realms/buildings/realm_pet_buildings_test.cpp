// The building objects of pets, item use, summoning and power-ups, each at its own address.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>

#include "realms/buildings/realm_item_consumer.hpp"
#include "realms/buildings/realm_nutritionist.hpp"
#include "realms/buildings/realm_pets.hpp"
#include "realms/buildings/realm_power_ups.hpp"
#include "realms/buildings/realm_summoner.hpp"
#include "realms/interfaces/building_fixture.hpp"
#include "realms/interfaces/pet_buildings_fixture.hpp"
#include "realms/interfaces/user.hpp"
#include "realms/realm.hpp"
#include "support/errors.hpp"
#include "support/log.hpp"

namespace {

using eth::uint256;
using qel::Chain;
using qel::Quantity;
using qel::Token;

// Static storage keeps this list alive for the whole run, so a view of it held by a realm stays
// valid.
constexpr std::array kBuildingTable = {Token::Crystal, Token::StaminaVial};

class RealmPetBuildings : public test::PetBuildingsTest {
 protected:
  // The vial is deployed before the realm is built because its address goes into the realm's token
  // table; this relies on vial_ being declared before realm_.
  RealmPetBuildings()
      : PetBuildingsTest("realm_pet_buildings"),
        vial_(deploy_token(*qel_chain, "VIAL", 0)),
        realm_(Chain::QelChain, kBuildingTable,
               {{Token::StaminaVial, vial_}, {Token::Crystal, ""}}) {}

  std::string vial_;
  test::BuildingRealm realm_;
};

TEST_F(RealmPetBuildings, TheNutritionistAndPetCoreActAtTheirAddress) {
  const auto core = deploy_double("PetCore");
  mint_pets(core, {3, 4});
  const qel::RealmNutritionist nutritionist(&realm_, core);
  EXPECT_TRUE(nutritionist.feed_pets(
      wallet_context(),
      {{4, qel::QelTypes::Pet::TreatType::Premium}, {3, qel::QelTypes::Pet::TreatType::Regular}}));
  // Feedings are recorded in the order given, pet 4 before pet 3, with Premium stored as 1 and
  // Regular as 0.
  const std::vector<std::pair<uint256, uint256>> expected = {{4, 1}, {3, 0}};
  EXPECT_EQ(feedings(core), expected);

  const qel::RealmPets pets(&realm_, core, /*auction_address=*/"");
  const auto recipient = eth::Address::parse("0x0000000000000000000000000000000000007002");
  const auto receipt = pets.transfer_pet(wallet_context(), recipient.checksum(), 3);
  ASSERT_TRUE(receipt.has_value());
  EXPECT_TRUE(receipt->succeeded());
  // Owners are compared as parsed addresses, so the letter case of their texts does not matter.
  EXPECT_EQ(read_double("PetCore", core, "ownerOf", {uint256(3)}).as_address(), recipient);
}

TEST_F(RealmPetBuildings, TheSummonerSendsNoTearsAndNoStoneByDefault) {
  const auto address = deploy_double("Summoner");
  const qel::RealmSummoner summoner(&realm_, address);
  const support::CapturedOutput output;
  // Only the two hero ids are passed; the values checked below come from the default arguments.
  EXPECT_TRUE(summoner.create_hero_crystal(wallet_context(), 21, 22));
  const auto crystal = read_double("Summoner", address, "crystals", {uint256(0)});
  EXPECT_EQ(crystal[std::size_t{3}].as_uint(), uint256(0));
  EXPECT_EQ(crystal[std::size_t{4}].as_uint(), uint256(0));
  // The zero address is how the contract is told that no stone is used.
  EXPECT_EQ(crystal[std::size_t{5}].as_address(),
            eth::Address::parse("0x0000000000000000000000000000000000000000"));
}

TEST_F(RealmPetBuildings, TheItemConsumerUsesTheRealmsTokenContract) {
  data.copy_shipped_abi("ITEM_CONSUMER");
  const auto address = deploy(qel_chain->node, "GameBuildings", "ItemConsumer");
  // Two vials are minted but just one is allowed and consumed, so a balance of 1 at the consumer
  // below means one unit moved, not the wallet's whole holding.
  call(*qel_chain, vial_, "mint(address,uint256)", {eth::Address::parse(wallet()), uint256(2)});
  const auto vial = realm_.info().get_contract_by_token_label(Token::StaminaVial.label());
  const auto context = wallet_context();
  // The allowance must be in place before consuming, since an ERC-20 contract can pull tokens from
  // a wallet only up to the approved amount.
  qel::UserInterface::require_allowance(context, *vial, address, Quantity(uint256(1)));

  const qel::RealmItemConsumer consumer(&realm_, address);
  EXPECT_TRUE(consumer.consume_item(Token::StaminaVial, 1000000000005, context));
  EXPECT_EQ(qel::UserInterface::get_balance(*vial, Chain::QelChain, address), Quantity(uint256(1)));

  // A token the realm has no contract for names the token and the realm.
  try {
    (void)consumer.consume_item(Token::Crystal, 1000000000005, context);
    // Reached only if the call returns; it records the failure without throwing, so the handler
    // below cannot mistake it for the expected error.
    ADD_FAILURE() << "nothing thrown";
  } catch (const support::KeyError& error) {
    EXPECT_STREQ(error.what(), "No Crystal token contract in realm Crystalvale");
  }
}

TEST_F(RealmPetBuildings, PowerUpsAreReadForAWalletWithoutItsKey) {
  const auto address = deploy_double("PowerUpManager");
  const std::string owner = "0x0000000000000000000000000000000000007003";
  // Power-up 2 is assigned to heroes 8 and 9, and is the one read back below as RapidRenewal.
  call(*qel_chain, address, "assign(address,uint256,uint256[])",
       {eth::Address::parse(owner), uint256(2),
        eth::abi::Value(std::vector<eth::abi::Value>{uint256(8), uint256(9)})});
  // Reading takes the owner's address as plain text, with no wallet context, so wallets whose key
  // is not at hand can be queried.
  const qel::RealmPowerUps power_ups(&realm_, address);
  const std::vector<uint256> expected = {8, 9};
  EXPECT_EQ(power_ups.get_heroes_using_powerup(owner, qel::RealmPowerUps::PowerUp::RapidRenewal),
            expected);
  // The same owner has nothing under QuickStudy, which shows that the lookup separates power-ups
  // and does not return every hero the owner assigned.
  EXPECT_TRUE(
      power_ups.get_heroes_using_powerup(owner, qel::RealmPowerUps::PowerUp::QuickStudy).empty());
}

}  // namespace
