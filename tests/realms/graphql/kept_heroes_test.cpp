/*
 * Checks that a hero cleaned once can be handed out again without a second cleaning, and that the
 * result is the same either way. The fixture tests go through Hero::clean and the one store that
 * kept_heroes() returns, so each starts from a cleared store. The KeptHeroes tests build small
 * stores of their own and call find and keep directly, where a map comes back for the pack, id and
 * raw text it was kept under. Sharing is judged by address: two records whose json() is the same
 * object hold one kept map.
 */
#include "realms/graphql/kept_heroes.hpp"

#include "realms/graphql/game_api_fixture.hpp"
#include "realms/graphql/hero_record.hpp"
#include "realms/graphql/qel_graphql.hpp"
#include "support/errors.hpp"
#include "support/json.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using nlohmann::ordered_json;
using qel::HeroRecord;
using qel::gql::kept_heroes;
using qel::gql::KeptHeroes;
using qel::gql::raw_fingerprint;
using qel::test::api_hero;
using qel::test::GameApiTest;
using Hero = qel::GraphQlInterface::Hero;

TEST(RawFingerprint, TellsApartEveryTwoDifferentTrees) {
  const std::string digits = "123456789012345678901234567890";
  // Thirty digits do not fit a 64-bit integer, so this value takes the special form that the pairs
  // with `big` below are about.
  const ordered_json big = support::make_integer(digits);
  // The library's own text of the big integer: a map of its bytes and subtype.
  const ordered_json spelled = {{"bytes", std::vector<int>(digits.begin(), digits.end())},
                                {"subtype", support::big_integer_subtype}};
  // Each pair holds two trees that a careless fingerprint could merge: by comparing numbers by
  // value, by joining texts without their lengths (["ab","c"] and ["a","bc"] both join to "abc"),
  // or by ignoring nesting or member order.
  const std::vector<std::pair<ordered_json, ordered_json>> pairs = {
      {1, 1.0},  // equal as JSON numbers, cleaned differently
      {1, 1U},   // signed and unsigned
      {1, "1"},
      {0.0, -0.0},  // equal as doubles
      {nullptr, false},
      {"", nullptr},
      {ordered_json::array({"ab", "c"}), ordered_json::array({"a", "bc"})},
      {ordered_json::array({1, 2}), ordered_json::array({2, 1})},
      {ordered_json::array(), ordered_json::object()},
      {ordered_json::array({ordered_json::array()}), ordered_json::array()},
      {{{"a", 1}, {"b", 2}}, {{"b", 2}, {"a", 1}}},  // the same members in another order
      {{{"a", 1}}, {{"a", ordered_json::array({1})}}},
      {{{"ab", "c"}}, {{"a", "bc"}}},
      {{{"a", nullptr}}, ordered_json::object()},
      {big, spelled},
      {big, support::make_integer("123456789012345678901234567891")},
      {big, digits},
  };
  // Both directions matter. Different trees must differ, or a hero would get another raw map's
  // cleaning; a copy must match, or nothing kept would be found again.
  for (const auto& [left, right] : pairs) {
    EXPECT_NE(raw_fingerprint(left), raw_fingerprint(right)) << left << " / " << right;
    EXPECT_EQ(raw_fingerprint(left), raw_fingerprint(ordered_json(left))) << left;
  }
  const ordered_json hero = api_hero(7);
  EXPECT_EQ(raw_fingerprint(hero), raw_fingerprint(ordered_json(hero)));
}

// The map cleaning gives afresh, with nothing kept.
ordered_json cleaned_afresh(ordered_json raw) {
  // Cleared before, so that the cleaning really runs, and after, so that its map is not there for
  // the test that compares against it.
  kept_heroes().clear();
  // The map is copied out of the record, so the caller's value does not depend on the store.
  ordered_json map = *Hero::clean(std::move(raw));
  kept_heroes().clear();
  return map;
}

TEST_F(GameApiTest, AKeptCleaningIsWhatCleaningAfreshGives) {
  // Hero 5 with one field replaced, so each raw map differs from the plain hero in a single value.
  const auto variant = [](const char* key, ordered_json value) {
    ordered_json hero = api_hero(5);
    hero[key] = std::move(value);
    return hero;
  };
  const std::vector<ordered_json> raws = {
      api_hero(5),
      variant("level", 12),
      variant("mining", 58),
      variant("firstName", 2),
      variant("owner", {{"id", "0x000000000000000000000000000000000000dead"}, {"name", "X"}}),
      variant("hasValidCraftingGenes", true),
      variant("id", 5),  // the same hero id as a number
      variant("salePrice", "0"),
      variant("currentQuest", "0x00000000000000000000000000000000000000aa"),
  };
  std::vector<ordered_json> afresh;
  // All fresh cleanings are made before the loop below, because cleaned_afresh empties the shared
  // store. Called inside the loop it would wipe the maps whose number is checked at the end.
  for (const ordered_json& raw : raws) afresh.push_back(cleaned_afresh(raw));
  for (std::size_t i = 0; i < raws.size(); ++i) {
    // The first cleaning may store a map and the second must find it. `first` stays alive during
    // the comparison, so an equal address cannot be a freed map's memory used again.
    const HeroRecord first = Hero::clean(ordered_json(raws[i]));
    const HeroRecord again = Hero::clean(ordered_json(raws[i]));
    EXPECT_EQ(&again.json(), &first.json()) << "not kept: " << raws[i].dump();
    EXPECT_EQ(again.json(), afresh[i]) << raws[i].dump();
    // JSON equality takes 1 and 1.0 as equal, so the line above would miss a number that changed
    // its kind. The fingerprint tells them apart.
    EXPECT_EQ(raw_fingerprint(again.json()), raw_fingerprint(afresh[i])) << "kinds differ";
  }
  // Every variant in turn replaced the one kept map of hero 5 (its id text and its number are
  // two ids).
  EXPECT_EQ(kept_heroes().size(), 2U);
}

TEST_F(GameApiTest, AHeroCleanedUnderAnotherDataPackIsCleanedAfresh) {
  // The fixture pack with the owner of the test heroes in place of the graveyard's last
  // account (the game has two).
  const qel::test::ScratchDataDir pack("kept_heroes_graveyard");
  // A full copy of the game files, so that the graveyard file written below is the only difference
  // between the two packs.
  for (const auto& file :
       std::filesystem::directory_iterator(qel::test::fixture_data_dir() / "game")) {
    std::filesystem::copy_file(file.path(), pack.game_dir() / file.path().filename());
  }
  std::ifstream graveyard(qel::test::fixture_data_dir() / "game/graveyardAddresses.txt");
  std::string first;
  std::getline(graveyard, first);
  // The first account stays as it is and the second line becomes the test heroes' owner, which
  // turns the same raw hero from alive to not alive.
  pack.write("graveyardAddresses.txt", first + "\n0x1111111111111111111111111111111111111111\n");
  // The raw hero is the same on each call, so only the data pack can change the answer. The lambda
  // returns the value by copy, which outlives the temporary record.
  const auto alive = [] { return Hero::clean(api_hero(9))->at("alive"); };
  kept_heroes().clear();
  EXPECT_EQ(alive(), true);
  {
    // The scratch pack is in use only inside this block. The check after it shows that going back
    // to the first pack does not return the map cleaned under the scratch one.
    const qel::test::GameDataScope scratch(pack.root());
    EXPECT_EQ(alive(), false);
  }
  EXPECT_EQ(alive(), true);
}

TEST_F(GameApiTest, AChangeToARecordNeverReachesTheKeptMap) {
  kept_heroes().clear();
  HeroRecord first = Hero::clean(api_hero(3));
  // A copy taken before the edits; a reference would follow the record and prove nothing.
  const ordered_json as_cleaned = first.json();
  first.edit()["level"] = 40;
  // A change inside a nested array, which would leak into the kept map if only the outer level
  // were copied on edit.
  first.edit().at("class")[0] = "Changed";
  const HeroRecord again = Hero::clean(api_hero(3));
  EXPECT_EQ(again.json(), as_cleaned);
  // After edit() the first record holds a map of its own, while a new cleaning still gets the kept
  // one.
  EXPECT_NE(&again.json(), &first.json());
}

TEST_F(GameApiTest, AHeroThatFailsToCleanFailsEveryTime) {
  kept_heroes().clear();
  // The second attempt shows that a failure is not remembered as a result: the same raw hero
  // throws again, and the store stays empty.
  for (int attempt = 0; attempt < 2; ++attempt) {
    ordered_json hero = api_hero(4);
    hero["luck"] = "17";
    EXPECT_THROW((void)Hero::clean(std::move(hero)), support::ValueError) << attempt;
  }
  EXPECT_EQ(kept_heroes().size(), 0U);
}

TEST_F(GameApiTest, TheExperienceStepCopiesARecordOnlyWhenItChangesIt) {
  kept_heroes().clear();
  HeroRecord hero = Hero::clean(api_hero(6));
  // Shares its map with `hero`, so it serves both as the address to compare with and as the
  // witness that later edits stay out of the kept map.
  const HeroRecord kept = Hero::clean(api_hero(6));
  // The record already has the right xp_needed, so the step must leave it alone. Writing the same
  // value through edit() would split off a needless copy.
  qel::add_xp_required_for_next_level(hero);
  EXPECT_EQ(&hero.json(), &kept.json()) << "copied though nothing changed";

  // The edit detaches `hero` from the kept map. From here its xp_needed follows level 10 (20000),
  // while `kept` still reads 2000.
  hero.edit()["level"] = 10;  // a level the record's xp_needed is not for
  qel::add_xp_required_for_next_level(hero);
  EXPECT_EQ(hero->at("xp_needed"), 20000);
  EXPECT_EQ(kept->at("xp_needed"), 2000);

  // A missing xp_needed is filled in like a wrong one, but a missing level leaves nothing to work
  // it out from and is a KeyError.
  hero.edit().erase("xp_needed");
  qel::add_xp_required_for_next_level(hero);
  EXPECT_EQ(hero->at("xp_needed"), 20000);
  hero.edit().erase("level");
  EXPECT_THROW(qel::add_xp_required_for_next_level(hero), support::KeyError);
}

// A bare number is enough in place of a cleaned map: the store tests only need to tell which map
// came back.
std::shared_ptr<ordered_json> map_of(int n) { return std::make_shared<ordered_json>(n); }

TEST(KeptHeroes, KeepsOneMapPerIdUpToItsCapacity) {
  KeptHeroes kept(3);
  EXPECT_EQ(kept.find("pack", "a", "raw a"), nullptr);
  kept.keep("pack", "a", "raw a", map_of(1));
  EXPECT_EQ(*kept.find("pack", "a", "raw a"), 1);
  EXPECT_EQ(kept.find("pack", "a", "raw a changed"), nullptr) << "another raw map of the id";
  kept.keep("pack", "a", "raw a changed", map_of(2));
  EXPECT_EQ(kept.find("pack", "a", "raw a"), nullptr) << "replaced";
  EXPECT_EQ(*kept.find("pack", "a", "raw a changed"), 2);
  EXPECT_EQ(kept.size(), 1U);

  // With "a" already held, "b" and "c" fill the three places, and "d" and "e" are turned away
  // without an error.
  for (const char* id : {"b", "c", "d", "e"})
    kept.keep("pack", id, std::string("raw ") + id, map_of(3));
  EXPECT_EQ(kept.size(), 3U);
  // Full, the ones kept stay: heroes beyond the capacity do not push them out.
  EXPECT_NE(kept.find("pack", "a", "raw a changed"), nullptr);
  EXPECT_NE(kept.find("pack", "b", "raw b"), nullptr);
  EXPECT_NE(kept.find("pack", "c", "raw c"), nullptr);
  EXPECT_EQ(kept.find("pack", "d", "raw d"), nullptr);
}

TEST(KeptHeroes, AMapNoReadAskedForMakesRoomForANewHero) {
  KeptHeroes kept(2);
  EXPECT_EQ(kept.find("pack", "gone", "raw"), nullptr);
  kept.keep("pack", "gone", "raw", map_of(1));
  kept.keep("pack", "stays", "raw", map_of(2));
  // Reads of the one that stays, up to the boundary since the other one's last read.
  const std::size_t boundary = qel::gql::kIdleReadsPerEntry * 2;
  for (std::size_t read = 0; read < boundary; ++read) {
    ASSERT_NE(kept.find("pack", "stays", "raw"), nullptr);
  }
  kept.keep("pack", "new", "raw", map_of(3));
  // This lookup misses, yet it counts as a read. It is the one that carries "gone" past the
  // boundary, so without it the next keep would be refused too.
  EXPECT_EQ(kept.find("pack", "new", "raw"), nullptr) << "at the boundary: not yet";
  kept.keep("pack", "new", "raw", map_of(3));
  EXPECT_NE(kept.find("pack", "new", "raw"), nullptr) << "one read past it: replaced";
  EXPECT_EQ(kept.find("pack", "gone", "raw"), nullptr);
  EXPECT_NE(kept.find("pack", "stays", "raw"), nullptr);
  EXPECT_EQ(kept.size(), 2U);
}

TEST(KeptHeroes, AnotherDataPackForgetsEveryKeptMap) {
  KeptHeroes kept(4);
  EXPECT_EQ(kept.find("pack one", "a", "raw"), nullptr);
  kept.keep("pack one", "a", "raw", map_of(1));
  // The lookup under the new pack is what makes the switch: it drops the maps of the old pack at
  // once, as the size shows.
  EXPECT_EQ(kept.find("pack two", "a", "raw"), nullptr);
  EXPECT_EQ(kept.size(), 0U);
  // A cleaning begun before the switch can end after it. Its map must not enter the store, since
  // it was made with the old pack's data.
  kept.keep("pack one", "a", "raw", map_of(1));
  EXPECT_EQ(kept.size(), 0U) << "cleaned under a pack no longer in use";
  kept.keep("pack two", "a", "raw", map_of(2));
  EXPECT_EQ(*kept.find("pack two", "a", "raw"), 2);
}

}  // namespace
