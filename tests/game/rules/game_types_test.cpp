/*
 * Checks the enumeration types: their member lists, their lookups by number, label and name, and
 * the ranks and professions derived from them. A lookup that misses gives an empty optional by
 * default; while a scoped guard holds the shared flag on, it throws support::KeyError with a text
 * for the kind of lookup. Two paths throw with the flag off as well: of(), when the number names
 * no member, and the converting lookups, when their text is no number.
 */
#include "game/rules/game_types.hpp"

#include "support/errors.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// A namespace of its own: the using-directives below must not reach the sources compiled
// after this one in its batch.
namespace game_types_test {

using namespace qel::QelTypes;

/// Switches the enumerations' fail-on-miss flag on for one test.
class FailOnMiss {
 public:
  FailOnMiss() { FAIL_ON_NOT_FOUND = true; }
  // Also runs after an exception or when FAIL returns early, so the tests that follow see misses
  // as empty optionals again.
  ~FailOnMiss() { FAIL_ON_NOT_FOUND = false; }
  FailOnMiss(const FailOnMiss&) = delete;
  FailOnMiss& operator=(const FailOnMiss&) = delete;
};

// Collects the member names in iteration order as owned strings, so a test can compare the list
// with literals or look at its ends.
template <class E>
std::vector<std::string> names() {
  std::vector<std::string> out;
  for (const auto& member : E::members()) {
    out.emplace_back(member.name());
  }
  return out;
}

TEST(GameTypes, MembersIterateInDeclarationOrder) {
  EXPECT_EQ(names<ClassEnum>().size(), 22U);
  EXPECT_EQ(names<ClassEnum>().front(), "Warrior");
  EXPECT_EQ(names<ClassEnum>().back(), "DreadKnight");
  EXPECT_EQ(names<StatEnum>(),
            (std::vector<std::string>{"Strength", "Agility", "Intelligence", "Wisdom", "Luck",
                                      "Vitality", "Endurance", "Dexterity"}));
  EXPECT_EQ(names<Pet::EggEnum>(),
            (std::vector<std::string>{"Blue", "Grey", "Green", "Yellow", "Golden"}));
  // Class numbers have gaps, so the 22 members reach up to 28 and a position is not a number. The
  // round trip therefore goes through id().
  for (const auto& member : ClassEnum::members()) {
    EXPECT_EQ(ClassEnum::from_value(member.id()), member) << member.name();
  }
}

// One number means a different stat in each scheme: 1 is Dexterity as a bit value, Intelligence as
// a core value, Agility as a meditation value and nothing as a gene value. A number passed to the
// wrong lookup can thus give a wrong stat without any error.
TEST(GameTypes, StatNumberingsDiffer) {
  struct Case {
    std::function<std::optional<StatEnum>()> look_up;
    std::optional<StatEnum> expected;
  };
  const std::vector<std::pair<std::string, Case>> cases = {
      {"bit value text 5", {[] { return StatEnum::from_bit_value("5"); }, StatEnum::Intelligence}},
      {"bit value 1", {[] { return StatEnum::from_bit_value(1); }, StatEnum::Dexterity}},
      // stat gene values are even: 5 names no stat
      {"gene value 5", {[] { return StatEnum::from_value(5); }, std::nullopt}},
      {"gene value 14", {[] { return StatEnum::from_value(14); }, StatEnum::Dexterity}},
      {"core value 1", {[] { return StatEnum::from_core_value(1); }, StatEnum::Intelligence}},
      {"core value 4", {[] { return StatEnum::from_core_value(4); }, StatEnum::Agility}},
      {"meditation 1", {[] { return StatEnum::from_meditation_value(1); }, StatEnum::Agility}},
      {"meditation text 7",
       {[] { return StatEnum::from_meditation_value(" 7"); }, StatEnum::Dexterity}},
      {"meditation 8", {[] { return StatEnum::from_meditation_value(8); }, std::nullopt}},
      {"label STR", {[] { return StatEnum::from_label("STR"); }, StatEnum::Strength}},
      {"label lower case", {[] { return StatEnum::from_label("str"); }, std::nullopt}},
      {"name", {[] { return StatEnum::from_name("Luck"); }, StatEnum::Luck}},
      {"name is not label", {[] { return StatEnum::from_name("LCK"); }, std::nullopt}},
  };
  for (const auto& [title, row] : cases) {
    EXPECT_EQ(row.look_up(), row.expected) << title;
  }
  EXPECT_EQ(StatEnum(StatEnum::Vitality).repr(), "StatEnum.Vitality");
  EXPECT_EQ(StatEnum(StatEnum::Vitality).key(), "vitality");
}

// Conversion comes before the lookup, so bad text throws even with the flag off, where a number
// without a stat just gives an empty optional.
TEST(GameTypes, ConvertingLookupsRejectTextThatIsNoNumber) {
  // The text as a whole must be a decimal integer: a fraction of zero and a hex prefix are
  // refused, although a leading blank is accepted, as the meditation text " 7" shows.
  for (const char* text : {"", "five", "5.0", "0x5"}) {
    try {
      (void)StatEnum::from_bit_value(text);
      FAIL() << text;
    } catch (const support::ValueError& error) {
      EXPECT_EQ(std::string(error.what()), std::string("Not a whole number: '") + text + "'");
    }
  }
  EXPECT_THROW((void)StatEnum::from_meditation_value("x"), support::ValueError);
}

TEST(GameTypes, LookupsCompareWithoutConverting) {
  EXPECT_EQ(RarityEnum::from_label("Mythic"), RarityEnum::Mythic);
  EXPECT_EQ(RarityEnum::from_label("mythic"), std::nullopt);
  EXPECT_EQ(ProfessionEnum(ProfessionEnum::Mining).label(), "mining");
  EXPECT_EQ(ProfessionEnum::from_value(2), ProfessionEnum::Gardening);
  EXPECT_EQ(ProfessionEnum::from_value(1), std::nullopt);
  EXPECT_EQ(ClassEnum::from_value(12), std::nullopt);
  EXPECT_EQ(ClassEnum::from_label("DarkKnight"), ClassEnum::DarkKnight);
  // name_from_value gives the capitalised name, while label() of the same craft is in lower case.
  EXPECT_EQ(CraftingEnum::name_from_value(14), "Alchemy");
  EXPECT_EQ(CraftingEnum(CraftingEnum::Alchemy).label(), "alchemy");
  EXPECT_EQ(CraftingEnum::name_from_value(15), std::nullopt);
  EXPECT_EQ(Hero::ElementEnum::from_value(2), Hero::ElementEnum::Water);
  EXPECT_EQ(Hero::ElementEnum::from_label("Water"), Hero::ElementEnum::Water);
  EXPECT_EQ(Pet::ElementEnum::from_value(1), Pet::ElementEnum::Water);  // numbered apart
  EXPECT_EQ(Pet::BackgroundEnum::from_value(8), Pet::BackgroundEnum::HaywoodFarmstead);
  EXPECT_EQ(Pet::BackgroundEnum(Pet::BackgroundEnum::HaywoodFarmstead).label(),
            "(Rare) Haywood Farmstead");
  EXPECT_EQ(Pet::CraftBonusEnum::from_value(7), Pet::CraftBonusEnum::Alchemy);
  EXPECT_EQ(RankEnum::from_name("Elite"), RankEnum::Elite);
  EXPECT_EQ(RankEnum::from_value(4), std::nullopt);
}

// get_rank goes by range alone, with ranks starting at 0, 16, 24 and 28, so 12 and 27 get a rank
// although no class has those numbers.
TEST(GameTypes, RanksAtTheirBoundaries) {
  const std::vector<std::pair<int, RankEnum>> cases = {
      {0, RankEnum::Basic},    {11, RankEnum::Basic},    {12, RankEnum::Basic},  // names no class
      {15, RankEnum::Basic},   {16, RankEnum::Advanced}, {23, RankEnum::Advanced},
      {24, RankEnum::Elite},   {27, RankEnum::Elite},  // names no class
      {28, RankEnum::Exalted}, {31, RankEnum::Exalted},
  };
  for (const auto& [value, rank] : cases) {
    EXPECT_EQ(get_rank(value), rank) << value;
  }
  const RankEnum basic = RankEnum::Basic;
  const RankEnum exalted = RankEnum::Exalted;
  // The list includes the rank itself: all four for Basic, one for Exalted.
  EXPECT_EQ(basic.greater_or_equal().size(), 4U);
  // ASSERT ends the test on a wrong size, because front() on an empty container is undefined.
  ASSERT_EQ(exalted.greater_or_equal().size(), 1U);
  EXPECT_EQ(exalted.greater_or_equal().front(), RankEnum::Exalted);
  // 0.125 is a power of two and exact in binary, so the comparison needs no tolerance.
  EXPECT_EQ(RankEnum(RankEnum::Elite).mutation_chance(), 0.125);
  EXPECT_EQ(RankEnum(RankEnum::Advanced).base_summoning_tears(), 40);
  EXPECT_EQ(RankEnum(RankEnum::Exalted).lowest_value_for_rank(), 28);
  EXPECT_EQ(RankColors(RankColors::Basic).color(), std::nullopt);
  EXPECT_EQ(RankColors(RankColors::Elite).color(), "#21ccff");
}

TEST(GameTypes, EggProfessions) {
  EXPECT_EQ(Pet::EggEnum(Pet::EggEnum::Blue).profession(), ProfessionEnum::Fishing);
  EXPECT_EQ(Pet::EggEnum(Pet::EggEnum::Grey).profession(), ProfessionEnum::Foraging);
  EXPECT_EQ(Pet::EggEnum(Pet::EggEnum::Green).profession(), ProfessionEnum::Gardening);
  EXPECT_EQ(Pet::EggEnum(Pet::EggEnum::Yellow).profession(), ProfessionEnum::Mining);
  // Golden has no profession, so callers must handle an empty optional here.
  EXPECT_EQ(Pet::EggEnum(Pet::EggEnum::Golden).profession(), std::nullopt);
  EXPECT_EQ(Pet::EggEnum::from_value(4), Pet::EggEnum::Golden);
}

// of() treats a number without a member as an error even with the flag off, where from_value gives
// an empty optional. 27 lies in the Elite range but names no class.
TEST(GameTypes, DirectConstructionFromANumber) {
  EXPECT_EQ(ClassEnum::of(28), ClassEnum::DreadKnight);
  EXPECT_EQ(Pet::TreatType::of(1), Pet::TreatType::Premium);
  try {
    (void)ClassEnum::of(27);
    FAIL();
  } catch (const support::ValueError& error) {
    EXPECT_STREQ(error.what(), "27 is not a valid ClassEnum");
  }
  EXPECT_THROW((void)Pet::TreatType::of(2), support::ValueError);
}

TEST(GameTypes, FailOnMissRaisesThePartTexts) {
  // The lambdas in the table run in the loop further down, and the guard lives until the test
  // ends, so it covers each call. The bit value text "9" converts well and then finds no stat,
  // which makes it a KeyError and not a ValueError.
  const FailOnMiss on;
  const std::vector<std::pair<std::function<void()>, std::string>> cases = {
      {[] { (void)StatEnum::from_label("XYZ"); }, "Stat label not found"},
      {[] { (void)StatEnum::from_name("Str"); }, "Stat name not found"},
      {[] { (void)StatEnum::from_value(1); }, "Stat value not found"},
      {[] { (void)StatEnum::from_bit_value("9"); }, "Stat Bit value not found"},
      {[] { (void)StatEnum::from_core_value(8); }, "Core value not found"},
      {[] { (void)StatEnum::from_meditation_value(-1); }, "Meditation value not found"},
      {[] { (void)Hero::ElementEnum::from_value(1); }, "Element not found"},
      {[] { (void)Hero::ElementEnum::from_label("fire"); }, "Element not found"},
      {[] { (void)Pet::EggEnum::from_value(5); }, "Pet egg type not found"},
      {[] { (void)Pet::ElementEnum::from_value(8); }, "Pet element not found"},
      {[] { (void)Pet::BackgroundEnum::from_value(11); }, "Pet background not found"},
      {[] { (void)Pet::CraftBonusEnum::from_value(8); }, "Pet craft bonus not found"},
      {[] { (void)RarityEnum::from_value(5); }, "Rarity not found"},
      {[] { (void)RarityEnum::from_label("rare"); }, "Rarity not found"},
      {[] { (void)ClassEnum::from_value(12); }, "Class not found"},
      {[] { (void)ClassEnum::from_label("Dark Knight"); }, "Class not found"},
      {[] { (void)ProfessionEnum::from_value(1); }, "Profession not found"},
      {[] { (void)CraftingEnum::from_value(3); }, "Crafting Gene not found"},
      {[] { (void)CraftingEnum::name_from_value(16); }, "Crafting Gene not found"},
      {[] { (void)RankEnum::from_value(4); }, "Rank value not found"},
      {[] { (void)RankEnum::from_name("basic"); }, "Rank name not found"},
  };
  for (const auto& [look_up, text] : cases) {
    try {
      look_up();
      ADD_FAILURE() << "no error for " << text;
    } catch (const support::KeyError& error) {
      EXPECT_EQ(error.what(), text);
    }
  }
  EXPECT_EQ(StatEnum::from_label("STR"), StatEnum::Strength);  // hits are unaffected
}

// The fields are set by position and three neighbouring ones are stats, so swapping two of them in
// the struct would still compile. Luck is the fifth value and must arrive as secondary_stat.
TEST(GameTypes, MeditationRecordKeepsItsFields) {
  const qel::QelMeditation meditation{
      7, "0xabc", 42, StatEnum::Strength, StatEnum::Luck, StatEnum::Wisdom, "0xdef", 123, 1};
  EXPECT_EQ(meditation.hero_id, 42);
  EXPECT_EQ(meditation.secondary_stat, StatEnum::Luck);
}

}  // namespace game_types_test
