// The realm registry: members, look-ups, address lists and the queries it answers itself.

#include "realms/realms.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "common/chain/contract_data_files.hpp"
#include "rig/http_stub.hpp"

namespace {

using qel::Chain;
using qel::Realms;

// Lower case, unlike the other two, so the address list can match only if the registry turns it
// into checksum form.
const std::string kCvCircle = "0xd61f7b9a3e9f4e7a4d8f6e0bb1c2d3e4f5a6b7c8";
const std::string kSdCircle = "0x00000000000000000000000000000000000000A2";
const std::string kCvHunts = "0x00000000000000000000000000000000000000A3";

class RealmRegistry : public ::testing::Test {
 protected:
  RealmRegistry() : data("realm_registry", {{"game_api", {{"endpoint", stub.url("/graphql")}}}}) {
    data.write("realms/cv.json",
               nlohmann::ordered_json{{"realm", "CV"},
                                      {"contracts", {{"Wanderer", kCvCircle}, {"Hunts", kCvHunts}}}}
                   .dump());
    data.write("realms/sd.json",
               nlohmann::ordered_json{{"realm", "SD"},
                                      {"contracts", {{"Wanderer", kSdCircle}, {"Hunts", ""}}}}
                   .dump());
  }

  // Must stay declared before `data`: members are initialised in declaration order, and the
  // settings made for `data` contain the stub's URL.
  test::HttpStub stub;
  qel::test::ContractDataDir data;
};

TEST_F(RealmRegistry, MembersAndLookUps) {
  const auto& members = Realms::members();
  EXPECT_EQ(members[0].name, "CV");
  // Addresses are compared, so the registry must hold the very objects that CV() and SD() return,
  // not equal copies.
  EXPECT_EQ(&members[0].realm, &Realms::CV());
  EXPECT_EQ(members[1].name, "SD");
  EXPECT_EQ(&members[1].realm, &Realms::SD());

  for (const auto& [name, expected] : std::vector<std::pair<std::string, const qel::GameRealm*>>{
           {"CV", &Realms::CV()},
           {"SD", &Realms::SD()},
           {"HY", nullptr},  // Harmony has no realm object
           {"cv", nullptr},  // exact, case-sensitive
           {"", nullptr}}) {
    EXPECT_EQ(Realms::get_realm_by_name(name), expected) << name;
  }
  // A chain without a realm and no chain at all both give null, so callers must check before use.
  for (const auto& [chain, expected] :
       std::vector<std::pair<std::optional<Chain>, const qel::GameRealm*>>{
           {Chain::QelChain, &Realms::CV()},
           {Chain::Klaytn, &Realms::SD()},
           {Chain::Harmony, nullptr},
           {std::nullopt, nullptr}}) {
    EXPECT_EQ(Realms::get_realm_by_chain(chain), expected);
  }
}

TEST_F(RealmRegistry, AddressListsLeaveOutMissingBuildings) {
  EXPECT_EQ(Realms::meditation_circle_addresses(),
            (std::vector<std::string>{eth::Address::parse(kCvCircle).checksum(),
                                      eth::Address::parse(kSdCircle).checksum()}));
  // Serendale's Hunts address is "", so one entry remains, with no empty string in second place.
  EXPECT_EQ(Realms::void_hunt_addresses(),
            std::vector<std::string>{eth::Address::parse(kCvHunts).checksum()});
}

TEST_F(RealmRegistry, HeroDataOfAnOlderBlockIsNotAsked) {
  // With a block given, the answer is an empty hero and a reason. The stub is the configured game
  // API endpoint, so its empty request list shows that the API was not queried.
  const auto [hero, reason] = Realms::get_hero_data(7, "12345");
  EXPECT_FALSE(hero.has_value());
  EXPECT_EQ(reason, "Could not find Hero ID 7");
  EXPECT_TRUE(stub.requests().empty());
}

TEST(RealmInventorySums, WrappedJewelCountsAsJewel) {
  using qel::Quantity;
  using qel::Token;
  qel::InventoryMap cv;
  cv.set(Token::WJewel.info_ptr(), Quantity(2.0));
  cv.set(Token::Crystal.info_ptr(), Quantity(1.0));
  qel::InventoryMap sd;
  sd.set(Token::Jewel.info_ptr(), Quantity(0.5));
  qel::InventoryMap total;
  // The third argument is replaced by the fourth as the key: 2.0 WJewel goes in as Jewel, then the
  // 0.5 Jewel of the second realm is added to it, 2.5 in all. The second call has no WJewel to
  // swap.
  qel::add_inventory(total, cv, Token::WJewel.info_ptr(), Token::Jewel.info_ptr());
  qel::add_inventory(total, sd, Token::WJewel.info_ptr(), Token::Jewel.info_ptr());
  ASSERT_EQ(total.size(), 2U);
  EXPECT_EQ(*total.find(Token::Jewel.info_ptr()), Quantity(2.5));
  EXPECT_EQ(*total.find(Token::Crystal.info_ptr()), Quantity(1.0));
  EXPECT_EQ(total.find(Token::WJewel.info_ptr()), nullptr);
  // Without the swap (supplies) each description keeps its own entry.
  qel::InventoryMap supplies;
  qel::add_inventory(supplies, cv);
  qel::add_inventory(supplies, sd);
  // WJewel, Crystal and Jewel, none of them merged.
  EXPECT_EQ(supplies.size(), 3U);
}

}  // namespace
