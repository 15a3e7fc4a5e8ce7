/*
 * Checks how a pet in the API's JSON becomes a typed pet record, by serving one sample pet, or a
 * changed copy of it, through the fixture's stub. Some values come straight from the reply, others
 * from an appearance row that can override what the API sent. The tests cover a pet with such a
 * row, one without, replies holding no pet, and values that must be refused with a ValueError.
 * Each test changes its own copy of the sample, so no state passes between them.
 */
#include "realms/graphql/game_api_fixture.hpp"
#include "realms/graphql/qel_graphql.hpp"
#include "support/errors.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

using nlohmann::ordered_json;
using Pets = qel::GraphQlInterface::Pets;
using qel::QelTypes::RarityEnum;
using qel::QelTypes::Pet::BackgroundEnum;
using qel::QelTypes::Pet::CraftBonusEnum;
using qel::QelTypes::Pet::EggEnum;
using qel::QelTypes::Pet::ElementEnum;
using qel::test::GameApiTest;

// The single and the list query must both send this field list, in this order, since the tests
// compare the whole query text.
const std::string kPetFields =
    "id,originId,name,season,eggType,rarity,element,appearance,bonusCount,profBonus,"
    "profBonusScalar,craftBonus,craftBonusScalar,combatBonus,combatBonusScalar,background,"
    "shiny,hungryAt,salePrice,owner{id,name},currentRealm,equippedTo{id}";

// A blue-egg pet of appearance 1 as the API sends it.
ordered_json api_pet() {
  // Season 3 and rarity 2 differ on purpose from the values in the appearance row, so a test can
  // tell which source was used.
  return ordered_json::parse(R"({
    "id": "42", "originId": 7, "name": "Fluff", "season": 3, "eggType": 0, "rarity": 2,
    "element": 1, "appearance": 1, "bonusCount": 2, "profBonus": 80, "profBonusScalar": 10,
    "craftBonus": 0, "craftBonusScalar": 0, "combatBonus": 0, "combatBonusScalar": 0,
    "background": 1, "shiny": true, "hungryAt": 1700000000,
    "salePrice": "2000000000000000000",
    "owner": {"id": "0x1111111111111111111111111111111111111111", "name": "Alice"},
    "currentRealm": "CRY", "equippedTo": {"id": "1000000000123"}})");
}

// For this blue egg the row wins over the reply: season 3 becomes 0, and rarity 2 becomes Common.
TEST_F(GameApiTest, PetFromItsAppearanceRow) {
  reply_data({{"pet", api_pet()}});
  const auto pet = Pets::get(42);
  ASSERT_TRUE(pet.has_value());
  EXPECT_EQ(query_texts().at(0), "{pet(id:42){" + kPetFields + "}}");
  EXPECT_EQ(pet->id, 42);
  EXPECT_EQ(pet->origin_id, 7);
  EXPECT_EQ(pet->name, "Fluff");
  // The chain is derived from currentRealm: "CRY" gives QelChain here, and "SER2" gives Klaytn in
  // the yellow pet's test.
  EXPECT_EQ(pet->network, qel::Chain::QelChain);
  EXPECT_EQ(pet->egg_type, EggEnum::Blue);
  EXPECT_EQ(pet->season, 0) << "the row's season";
  EXPECT_EQ(pet->rarity, RarityEnum::Common) << "the row's rarity";
  EXPECT_EQ(pet->element, ElementEnum::Water);
  EXPECT_EQ(pet->background, BackgroundEnum::ForestTrail);
  EXPECT_EQ(pet->prof_bonus_rarity, RarityEnum::Rare);
  EXPECT_TRUE(pet->prof_bonus_type.has_value());
  // A craftBonus of 0 means there is none, so type and rarity are both empty and not the lowest
  // rarity.
  EXPECT_EQ(pet->craft_bonus_type, std::nullopt) << "no crafting bonus";
  EXPECT_EQ(pet->craft_bonus_rarity, std::nullopt);
  EXPECT_EQ(pet->appearance_id, 1);
  EXPECT_EQ(pet->family, "Blubs");
  EXPECT_EQ(pet->display_name, "Blub");
  EXPECT_EQ(pet->variant, "Blue");
  EXPECT_EQ(pet->credits, "https://artist.example/blub");
  EXPECT_EQ(pet->artist, "blub");
  // The start of this path is the art_host setting of the fixture, and the rest is built from the
  // row's family, name and variant.
  EXPECT_EQ(pet->path, "http://art.test/art-assets/pets2/Sheets/Blubs/Blub_Blue_Idle.png");
  EXPECT_TRUE(pet->shiny);
  EXPECT_EQ(pet->hungry_at, 1700000000);
  // This id does not fit in 32 bits, so the field needs a wider integer.
  EXPECT_EQ(pet->equipped_to, 1000000000123);
  EXPECT_EQ(pet->sale_price, 2.0);
  EXPECT_EQ(pet->user_name, "Alice");
  EXPECT_EQ(pet->user_address, "0x1111111111111111111111111111111111111111");
}

// As for heroes: a pet nesting without end is refused before any step copies a value.
TEST_F(GameApiTest, DeeplyNestedPetFieldsAreAValueErrorNotACrash) {
  // The fields differ in the kind of value expected, maps and plain text alike, so the depth check
  // must cover the whole pet and not just the members that are maps.
  const struct {
    const char* field;
    bool maps;
  } rows[] = {{"owner", true}, {"equippedTo", true}, {"currentRealm", false}, {"salePrice", false}};
  for (const auto& [field, maps] : rows) {
    ordered_json pet = api_pet();
    // The nested value is a temporary and is moved into the pet. Copying it would recurse 100000
    // levels in the test itself.
    pet[field] = qel::test::nested(qel::test::kHostileDepth, maps);
    try {
      Pets::_clean_pet(pet);
      ADD_FAILURE() << field << ": cleaned";
    } catch (const support::ValueError& error) {
      EXPECT_STREQ(error.what(), "A pet from the game API nests deeper than 256 levels") << field;
    }
  }
}

// An egg type of 3 finds no appearance row here, so season 3 and rarity 2 (Rare) stay as sent, and
// the family is empty while the names fall back to "Unknown".
TEST_F(GameApiTest, YellowPetKeepsTheApiSeasonAndRarity) {
  ordered_json pet = api_pet();
  pet["eggType"] = 3;
  pet["craftBonus"] = 80;
  pet["currentRealm"] = "SER2";
  // Null in these three members must be accepted: the holder and the price become nullopt, but the
  // owner's name becomes an empty string.
  pet["equippedTo"] = nullptr;
  pet["salePrice"] = nullptr;
  pet["owner"] = nullptr;
  reply_data({{"pets", {pet, pet}}});
  const auto pets = Pets::get_pets({42, 43});
  ASSERT_TRUE(pets.has_value());
  ASSERT_EQ(pets->size(), 2U);
  const qel::QelPetInfo& yellow = pets->front();
  EXPECT_EQ(query_texts().at(0), "{pets(where:{id_in: [42,43]}){" + kPetFields + "}}");
  EXPECT_EQ(yellow.egg_type, EggEnum::Yellow);
  EXPECT_EQ(yellow.network, qel::Chain::Klaytn);
  EXPECT_EQ(yellow.season, 3);
  EXPECT_EQ(yellow.rarity, RarityEnum::Rare);
  EXPECT_EQ(yellow.family, "");
  EXPECT_EQ(yellow.display_name, "Unknown");
  EXPECT_EQ(yellow.prof_bonus_type, "Unknown");
  // Element 1, water, decides the kind of craft, and the bonus value 80 decides its rarity, Rare.
  EXPECT_EQ(yellow.craft_bonus_type, CraftBonusEnum::Goldsmithing) << "by the pet's element";
  EXPECT_EQ(yellow.craft_bonus_rarity, RarityEnum::Rare);
  EXPECT_EQ(yellow.equipped_to, std::nullopt);
  EXPECT_EQ(yellow.sale_price, std::nullopt);
  EXPECT_EQ(yellow.user_name, "");
}

// An empty list and a null pet both mean "not found" and give nullopt. That is an ordinary
// outcome, so nothing may be printed.
TEST_F(GameApiTest, PetQueriesWithoutPetsGiveNone) {
  // The stub gives the same answer to both calls, so one reply carries the list member and the
  // single member together.
  reply_data({{"pets", ordered_json::array()}, {"pet", nullptr}});
  EXPECT_EQ(Pets::get_pets({1, 2}), std::nullopt);
  EXPECT_EQ(Pets::get(1), std::nullopt);
  EXPECT_TRUE(out_lines().empty());

  // A pet that is present but cannot be read is an error and not a missing pet, so the exception
  // must reach the caller.
  ordered_json pet = api_pet();
  pet["eggType"] = 9;
  reply_data({{"pet", pet}});
  try {
    (void)Pets::get(42);
    FAIL() << "an unknown egg type was read";
  } catch (const support::ValueError& error) {
    EXPECT_STREQ(error.what(), "Pet value 'eggType' names nothing: 9");
  }
}

}  // namespace
