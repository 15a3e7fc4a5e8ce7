/*
 * Checks how a hero from the API is cleaned into a HeroRecord: numbers are scaled, parents and
 * owner are flattened, and genes and name ids are turned into text. Most tests change one member
 * of the sample hero, pass it through cleaned(), and compare the resulting map. Later ones check
 * which errors reach the caller and how deep a value may nest. The last ones check that records
 * share a map until one is edited, so that a change stays with the record it was made on.
 */
#include "realms/graphql/hero_record.hpp"

#include "realms/graphql/game_api_fixture.hpp"
#include "realms/graphql/qel_graphql.hpp"
#include "realms/graphql/values.hpp"
#include "support/errors.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using nlohmann::ordered_json;
using Hero = qel::GraphQlInterface::Hero;
using qel::test::api_hero;
using qel::test::GameApiTest;

// A cleaned map can only be cleaned again by an explicit move out of its record.
static_assert(!std::is_invocable_v<decltype(&qel::clean_hero), ordered_json&>);
// A const map would have to be copied in full to be cleaned, so that call must not compile either.
// The caller has to write the copy or the move.
static_assert(!std::is_invocable_v<decltype(&qel::clean_hero), const ordered_json&>);
// A plain map cannot be wrapped as a record directly, which keeps an uncleaned hero from passing
// for a cleaned one.
static_assert(!std::is_constructible_v<qel::HeroRecord, ordered_json>);

// An emptied gene list keeps its four places, so code that reads an entry by index still finds
// one.
const ordered_json kFourNones = ordered_json::parse("[null, null, null, null]");

// The hero is taken by value, so callers keep their raw map and can clean it again. The result is
// copied out before the temporary record goes away.
ordered_json cleaned(ordered_json hero) { return *Hero::clean(std::move(hero)); }

TEST_F(GameApiTest, CleaningSetsTheRecordKeys) {
  const ordered_json hero = cleaned(api_hero(5));
  // Worked from the sample: mining 57 / 10 = 5.7, strengthGrowthP 7500 / 100 = 75.0, and salePrice
  // 1.5 * 10^18 / 10^18 = 1.5.
  const std::vector<std::pair<std::string, ordered_json>> expected = {
      {"id", 5},
      {"mining", 5.7},  // skills in tenths
      {"gardening", 12.0},
      {"fishing", 0.5},
      {"strengthGrowthP", 75.0},  // growth in hundredths, first and last of the list
      {"luckGrowthS", 25.0},
      {"salePrice", 1.5},
      {"assistingPrice", nullptr},
      {"summonerId", 12},
      {"assistantId", 0},  // a text "0" is a parent id 0
      {"user_address", "0x1111111111111111111111111111111111111111"},
      {"user_name", "Alice"},
      {"alive", true},
      {"xp_needed", 2000},
      {"pet_id", 77},
      {"pet", {{"id", "77"}}},  // stays as sent
      {"firstNameId", 1},
      {"lastNameId", 0},
      {"firstName", "Brom"},  // male list, id 1
      {"lastName", "Ironsteam"},
      {"crafting1", kFourNones},
      {"crafting2", kFourNones},
      {"hp", 150},  // untouched fields stay as sent
      {"network", "qel"},
  };
  for (const auto& [key, value] : expected)
    EXPECT_EQ(hero.value(key, ordered_json("<absent>")), value) << key;
  // The owner map is split into user_address and user_name and must not remain beside them.
  EXPECT_FALSE(hero.contains("owner"));
  // Index 0 is the first of a trait's four genes. The sample sets stat trait 0 to gene 1 and stat
  // trait 2 to gene 2, which read as Knight and Gardening.
  EXPECT_EQ(hero["class"][0], "Knight");
  EXPECT_EQ(hero["profession"][0], "Gardening");
  EXPECT_EQ(hero["gender"][0], "Male");
  EXPECT_EQ(hero["statsUnknown1"][0], "Basic1");
  EXPECT_TRUE(hero.contains("stat_points")) << "stat details added";
  EXPECT_TRUE(hero.contains("classInfo")) << "trait texts added";
}

// The API may send a number either way, so two forms of the same hero must clean to equal maps.
TEST_F(GameApiTest, NumbersAsTextAndAsNumbersCleanAlike) {
  ordered_json as_text = api_hero(5);
  ordered_json as_numbers = api_hero(5);
  as_numbers["id"] = 5;
  as_numbers["summonerId"] = {{"id", 12}};
  as_numbers["salePrice"] = 1500000000000000000ULL;
  as_numbers["pet"] = {{"id", 77}};
  // Gene numbers can exceed 64 bits. The fixture's reply writes this one as bare digits, so the
  // list query has to parse it without losing any.
  as_numbers["statGenes"] = qel::gql::whole_number(as_text["statGenes"]);
  as_text["mining"] = "57";
  as_text["strengthGrowthP"] = "7500";
  reply_data({{"heroes", {as_text, as_numbers}}});
  const auto heroes = Hero::get_list({5, 5});
  ASSERT_TRUE(heroes.has_value());
  ASSERT_EQ(heroes->size(), 2U);
  ordered_json first = *(*heroes)[0];
  ordered_json second = *(*heroes)[1];
  // The pet and the gene text stay as the API sent them; everything cleaned agrees.
  for (auto* hero : {&first, &second}) {
    // These two members are not converted, so they still differ in form and would fail the
    // comparison.
    hero->erase("pet");
    hero->erase("statGenes");
  }
  EXPECT_EQ(first, second);
}

// Prices are divided by 10^18 and rounded to three decimals. The text "0" is a price of 0.0, but
// the number 0 counts as no price, just like an empty text or null.
TEST_F(GameApiTest, PricesInWholeTokens) {
  const std::vector<std::pair<ordered_json, ordered_json>> cases = {
      {"1500000000000000000", 1.5},
      {1500000000000000000ULL, 1.5},
      {"1234500000000000000", 1.234},  // a half rounds to even
      {"1235500000000000000", 1.236},
      {"123000000000000000000000000", 123000000.0},  // above 64 bits
      {"0", 0.0},
      {0, nullptr},
      {"", nullptr},
      {nullptr, nullptr},
  };
  // Both price members go through the same cases, since they must follow the same rule.
  for (const auto& [sent, price] : cases) {
    ordered_json hero = api_hero();
    hero["salePrice"] = sent;
    hero["assistingPrice"] = sent;
    const ordered_json clean = cleaned(hero);
    EXPECT_EQ(clean["salePrice"], price) << sent;
    EXPECT_EQ(clean["assistingPrice"], price) << sent;
  }
  ordered_json hero = api_hero();
  // A price missing from the reply reads as null after cleaning.
  hero.erase("salePrice");
  EXPECT_TRUE(cleaned(hero)["salePrice"].is_null());
}

// As with prices, the text "0" and the number 0 differ: the text is parent id 0, the number means
// no parent. A test for zero after conversion would lose that difference.
TEST_F(GameApiTest, ParentIds) {
  const std::vector<std::pair<ordered_json, ordered_json>> cases = {
      {{{"id", "12"}}, 12},
      {{{"id", 12}}, 12},
      {12, 12},  // already a number
      {{{"id", "0"}}, 0},
      {{{"id", 0}}, nullptr},
      {{{"id", ""}}, nullptr},
      {{{"id", nullptr}}, nullptr},
      {ordered_json::object(), nullptr},
      {nullptr, nullptr},
      {0, nullptr},
  };
  for (const auto& [sent, id] : cases) {
    ordered_json hero = api_hero();
    hero["summonerId"] = sent;
    hero["assistantId"] = sent;
    const ordered_json clean = cleaned(hero);
    EXPECT_EQ(clean["summonerId"], id) << sent;
    EXPECT_EQ(clean["assistantId"], id) << sent;
  }
  ordered_json hero = api_hero();
  // A parent missing from the query's fields stays missing and is not filled in with null.
  hero.erase("assistantId");
  EXPECT_FALSE(cleaned(hero).contains("assistantId"));
}

// A hero counts as dead when its owner is one of the graveyard addresses, compared without regard
// to case. The address itself is kept as sent, so both spellings appear in the results.
TEST_F(GameApiTest, OwnersAndTheGraveyard) {
  const std::vector<std::tuple<ordered_json, ordered_json, ordered_json, bool>> cases = {
      // owner sent, user_address, user_name, alive
      {{{"id", "0x5aaeb6053f3e94c9b9a09f33669435e7ef1beaed"}, {"name", "Grave"}},
       "0x5aaeb6053f3e94c9b9a09f33669435e7ef1beaed",
       "Grave",
       false},  // API's lower case
      {{{"id", "0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed"}},
       "0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed",
       nullptr,
       false},
      {{{"id", "0x000000000000000000000000000000000000dead"}, {"name", ""}},
       "0x000000000000000000000000000000000000dead",
       "",
       false},
      {{{"id", "0x1111111111111111111111111111111111111111"}, {"name", "Alice"}},
       "0x1111111111111111111111111111111111111111",
       "Alice",
       true},
      {nullptr, nullptr, nullptr, true},
  };
  // An owner without a name gives null, while an empty name stays an empty text. A null owner
  // leaves both members null and the hero alive.
  for (const auto& [owner, address, name, alive] : cases) {
    ordered_json hero = api_hero();
    hero["owner"] = owner;
    const ordered_json clean = cleaned(hero);
    EXPECT_EQ(clean["user_address"], address) << owner;
    EXPECT_EQ(clean["user_name"], name) << owner;
    EXPECT_EQ(clean["alive"], alive) << owner;
    EXPECT_FALSE(clean.contains("owner"));
  }
}

// The flag chooses between two readings of the genes: when it is true the statsUnknown lists are
// emptied, and when it is false the crafting lists are.
TEST_F(GameApiTest, CraftingGenesDecideWhichListsAreEmptied) {
  ordered_json hero = api_hero();
  hero["hasValidCraftingGenes"] = true;
  ordered_json clean = cleaned(hero);
  EXPECT_EQ(clean["statsUnknown1"], kFourNones);
  EXPECT_EQ(clean["statsUnknown2"], kFourNones);
  EXPECT_EQ(clean["crafting1"][0], "Blacksmithing");
  EXPECT_EQ(clean["crafting2"][0], "Blacksmithing");

  // The map is still the raw one, because cleaned() worked on a copy. The second result therefore
  // owes nothing to the first.
  hero["hasValidCraftingGenes"] = false;
  clean = cleaned(hero);
  EXPECT_EQ(clean["crafting1"], kFourNones);
  EXPECT_EQ(clean["crafting2"], kFourNones);
  EXPECT_EQ(clean["statsUnknown1"][0], "Basic1");
}

// The first name comes with an id beside it and the last name as text alone. Neither may be looked
// up again, and no lastNameId is made up for a name that had no id.
TEST_F(GameApiTest, NamesAlreadyResolvedStay) {
  ordered_json hero = api_hero();
  hero["firstNameId"] = 1;
  hero["firstName"] = "Kept";
  hero["lastName"] = "As Is";
  const ordered_json clean = cleaned(hero);
  EXPECT_EQ(clean["firstName"], "Kept");
  EXPECT_EQ(clean["lastName"], "As Is");
  EXPECT_FALSE(clean.contains("lastNameId"));
}

// The owner query asks for fewer fields, so cleaning must skip the growth values that are absent
// and still derive names and traits.
TEST_F(GameApiTest, OwnerQueryFieldsCleanWithoutGrowth) {
  ordered_json hero;
  const ordered_json full = api_hero();
  for (const std::string& field : Hero::owner_fields()) {
    // A field with a selection, such as name{id}, is cut at the brace to get its key. With no
    // brace, find gives npos and substr keeps the whole text.
    const std::string key = field.substr(0, field.find('{'));
    hero[key] = full[key];
  }
  hero["owner"] = {{"id", "0x1111111111111111111111111111111111111111"}, {"name", nullptr}};
  const ordered_json clean = cleaned(hero);
  EXPECT_EQ(clean["mining"], 5.7);
  // JSON numbers compare by value across kinds, so this holds for a whole 0 as well as for 0.0.
  EXPECT_EQ(clean["foraging"], 0.0);
  EXPECT_FALSE(clean.contains("strengthGrowthP"));
  EXPECT_EQ(clean["firstName"], "Brom");
  EXPECT_TRUE(clean.contains("classInfo"));
}

// A missing id raises a KeyError that names the key, while an unreadable number raises a
// ValueError. Callers can tell the two apart by type.
TEST_F(GameApiTest, CleaningErrorsReachTheCaller) {
  ordered_json hero = api_hero();
  hero.erase("id");
  try {
    (void)Hero::clean(std::move(hero));
    FAIL() << "a hero without id was cleaned";
  } catch (const support::KeyError& error) {
    EXPECT_STREQ(error.what(), "Hero map without 'id'");
  }
  // The map was moved from above, so it is filled anew before it is used again.
  hero = api_hero();
  hero["mining"] = "lots";
  EXPECT_THROW((void)Hero::clean(std::move(hero)), support::ValueError);
}

// A value whose kind a later step cannot read is the API's value error, not a library error
// that callers would not take for one.
TEST_F(GameApiTest, AValueOfTheWrongKindIsAValueError) {
  // The numeric text "17" is refused for luck although mining accepts "57" as text: not every
  // number member is converted, and a later step needs real numbers here.
  const std::pair<const char*, ordered_json> rows[] = {
      {"level", "x"}, {"strength", ordered_json::array({1})}, {"luck", "17"}};
  for (const auto& [field, value] : rows) {
    ordered_json hero = api_hero();
    hero[field] = value;
    try {
      (void)Hero::clean(std::move(hero));
      ADD_FAILURE() << field << ": cleaned";
    } catch (const support::ValueError& error) {
      const std::string text = error.what();
      // rfind with position 0 tests the start of the message only. What follows the fixed part may
      // differ from field to field.
      EXPECT_EQ(text.rfind("A hero from the game API holds a value of the wrong kind: ", 0), 0U)
          << field << ": " << text;
    }
  }
}

// A hostile reply may nest a field without end; the cleaning neither copies nor prints such a
// value (both recurse once per level) but refuses the hero, up to which depth it still cleans.
TEST_F(GameApiTest, DeeplyNestedFieldsAreAValueErrorNotACrash) {
  // The fields include ones that a step converts and one, network, that is passed through, so the
  // depth must be checked for the whole hero before any step runs.
  const struct {
    const char* field;
    bool maps;
  } rows[] = {{"owner", true},      {"summonerId", true}, {"pet", true},
              {"firstName", false}, {"mining", false},    {"network", false}};
  for (const auto& [field, maps] : rows) {
    ordered_json hero = api_hero();
    hero[field] = qel::test::nested(qel::test::kHostileDepth, maps);
    try {
      (void)Hero::clean(std::move(hero));
      ADD_FAILURE() << field << ": cleaned";
    } catch (const support::ValueError& error) {
      EXPECT_STREQ(error.what(), "A hero from the game API nests deeper than 256 levels") << field;
    }
  }
  ordered_json at_the_cap = api_hero();  // the hero's map is the first of 256 levels
  // The hero's map is level 1 and the 255 lists are levels 2 to 256, which is exactly the limit.
  // One list more makes 257 and is refused below.
  at_the_cap["network"] = qel::test::nested(255, false);
  EXPECT_EQ(Hero::clean(std::move(at_the_cap))->at("network"), qel::test::nested(255, false));
  ordered_json past_it = api_hero();
  past_it["network"] = qel::test::nested(256, false);
  EXPECT_THROW((void)Hero::clean(std::move(past_it)), support::ValueError);
}

// clean_genes changes the map in place and may meet its own output again, so a second run must
// leave both the values and the order of the keys as they were.
TEST_F(GameApiTest, GeneStepAloneRepeatsToTheSameMap) {
  ordered_json hero = api_hero();
  Hero::clean_genes(hero);
  const ordered_json once = hero;
  Hero::clean_genes(hero);
  EXPECT_EQ(hero, once);
  EXPECT_EQ(hero["mining"], 57) << "the gene step scales nothing";
}

// Both heroes have the same genes and differ in id alone, so they may draw on one kept decoding.
// An edit that reached that decoding would show up in the second hero.
TEST_F(GameApiTest, ARecordsOwnChangesNeverReachTheNextHeroOfTheSameGenes) {
  qel::HeroRecord first = Hero::clean(api_hero(1));
  // This is a deep copy taken before the edits. A reference would change along with the record and
  // make the comparison below meaningless.
  const ordered_json as_cleaned = first.json();
  // One edit replaces an entry and the other lengthens a list, so both ways of changing a shared
  // list are tried.
  first.edit().at("class")[0] = "Changed";
  first.edit().at("gender").push_back("extra");
  const qel::HeroRecord second = Hero::clean(api_hero(2));
  EXPECT_EQ(second->at("class"), as_cleaned.at("class"));
  EXPECT_EQ(second->at("gender"), as_cleaned.at("gender"));
  EXPECT_EQ(second->at("class")[0], "Knight");
}

// Copies share one map until one of them changes: the change is its own, in either direction.
TEST_F(GameApiTest, ACopyOfARecordSharesItsMapUntilOneOfThemChanges) {
  qel::HeroRecord original = Hero::clean(api_hero(1));
  // The const references read without any chance of triggering a copy, so the addresses compared
  // below are those of the maps really held.
  const qel::HeroRecord& read_only = original;
  qel::HeroRecord copy = original;
  const qel::HeroRecord& copy_read = copy;
  EXPECT_EQ(&read_only.json(), &copy_read.json()) << "no deep copy";
  // Reading through a record that could be changed copies nothing either.
  EXPECT_EQ(copy->at("class")[0], "Knight");
  // The record is not const here, yet reading through it must not separate it from the original.
  // Only edit() may do that.
  EXPECT_EQ(&(*copy), &read_only.json()) << "a read made a copy";

  // The first edit while the map is shared gives this record a map of its own, and the original
  // keeps "Knight".
  copy.edit().at("class")[0] = "Changed";
  EXPECT_NE(&read_only.json(), &copy_read.json());
  EXPECT_EQ(read_only->at("class")[0], "Knight");
  EXPECT_EQ(copy_read->at("class")[0], "Changed");

  // Sharing starts afresh from the changed copy: later sees "Changed", but the level set
  // afterwards through copy must not reach it.
  qel::HeroRecord later = copy;
  copy.edit()["level"] = 99;
  EXPECT_EQ(later->at("class")[0], "Changed");
  EXPECT_NE(later->at("level"), 99);
  // This is the other direction: an edit of the original leaves the copy's level at 99.
  original.edit()["level"] = 7;
  EXPECT_EQ(copy_read->at("level"), 99);
}

}  // namespace
