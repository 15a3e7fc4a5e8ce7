// The hero score and divine essence, with crystals and stones read from a hero-history
// service stand-in and looked up in realm token tables.

#include "realms/hero_score.hpp"

#include "common/chain/contract_data_files.hpp"
#include "game/heroes/hero_history_fixture.hpp"
#include "realms/contract_data.hpp"
#include "realms/cv.hpp"
#include "realms/realm.hpp"
#include "realms/realms.hpp"
#include "realms/sd.hpp"
#include "support/errors.hpp"
#include "support/pytext.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using nlohmann::ordered_json;
using qel::Token;
using namespace std::chrono_literals;

const std::string kGreaterCrystal = "0x00000000000000000000000000000000000000c3";
const std::string kLesserCrystal = "0x00000000000000000000000000000000000000c1";
const std::string kRegularCrystal = "0x00000000000000000000000000000000000000c2";
const std::string kGreaterStone = "0x00000000000000000000000000000000000000d3";
const std::string kUnknown = "0x00000000000000000000000000000000000000ee";

// A gen-1 Common hero with Basic class and sub-class at level 1 with 10 summons left: the
// score example, 1157.22.
ordered_json scored_hero(int generation = 1) {
  return {{"id", 5},
          {"rarity", 0},
          {"level", 1},
          {"generation", generation},
          {"summonsRemaining", 10},
          {"darkSummoned", false},
          {"raw", {{"class", {0, 0, 0, 0}}, {"subClass", {3, 0, 0, 0}}}}};
}

// Crystalvale knows the greater and lesser crystals, Serendale the regular one and the stone.
class HeroScoreTest : public qel::test::HeroHistoryTest {
 protected:
  HeroScoreTest()
      : cv_(qel::Cv::kFacts, kCvTokens,
            qel::RealmAddresses::parse(ordered_json{{"realm", "CV"},
                                                    {"tokens",
                                                     {{"GreaterMightCrystal", kGreaterCrystal},
                                                      {"LesserWitCrystal", kLesserCrystal}}}}
                                           .dump(),
                                       "CV", "test pack")),
        sd_(qel::Sd::kFacts, kSdTokens,
            qel::RealmAddresses::parse(ordered_json{{"realm", "SD"},
                                                    {"tokens",
                                                     {{"FortuneCrystal", kRegularCrystal},
                                                      {"GreaterMightStone", kGreaterStone}}}}
                                           .dump(),
                                       "SD", "test pack")) {}

  std::string score(ordered_json& hero) { return qel::add_hero_score(hero, {&cv_, &sd_}); }

  static constexpr std::array<Token, 2> kCvTokens{Token::GreaterMightCrystal,
                                                  Token::LesserWitCrystal};
  static constexpr std::array<Token, 2> kSdTokens{Token::FortuneCrystal, Token::GreaterMightStone};
  qel::RealmInfo cv_;
  qel::RealmInfo sd_;
};

TEST(HeroScoreFormula, TheWorkedExampleAndTheLevelBands) {
  EXPECT_NEAR(qel::hero_score(scored_hero()), 1157.221, 0.001);
  // The level score is the experience to the next level in thousands at every level.
  const std::vector<std::pair<int, double>> bands = {
      {5, 6}, {8, 12}, {9, 16}, {15, 40}, {16, 45}, {35, 140}, {36, 147.5}, {55, 290}, {56, 300}};
  for (const auto& [level, level_score] : bands) {
    ordered_json hero = scored_hero();
    hero["summonsRemaining"] = 0;  // base 187.5
    hero["level"] = level;
    EXPECT_NEAR(qel::hero_score(hero), (0.01 + 0.00007 * level) * 187.5 * level_score + 187.5, 1e-9)
        << level;
  }
  // Ranks and rarity: an Exalted (28) hero with an Elite (24) sub-class, Mythic.
  ordered_json exalted = scored_hero();
  exalted["raw"] = {{"class", {28, 0, 0, 0}}, {"subClass", {24, 0, 0, 0}}};
  exalted["rarity"] = 4;
  exalted["summonsRemaining"] = 0;
  const double base = 25000 + 0.25 * 9000 + 16000 * (1.0 + 3 + 0.25 * (1 + 2));
  EXPECT_NEAR(qel::hero_score(exalted), 0.01007 * base * 2 + base, 1e-6);
}

TEST_F(HeroScoreTest, ScoreAndEssenceWithoutItems) {
  reply(5, {life_row(1, "HeroSummoned", kZero)}, {level_up_row(2, kZero, "[]")});
  ordered_json hero = scored_hero();
  EXPECT_EQ(score(hero), "");
  EXPECT_EQ(hero["heroScore"], 1157.22);
  const double raw = qel::hero_score(hero);
  EXPECT_EQ(hero["divineEssence"], support::py::round(raw * 190 / 114000, 2));
  EXPECT_EQ(hero["greaterDivineEssence"], support::py::round(7 * raw / 100000 * 1.452, 2));
  EXPECT_EQ(hero["divineEssence"], 1.93);
  EXPECT_EQ(hero["greaterDivineEssence"], 0.12);
}

TEST_F(HeroScoreTest, GenerationZeroHeroesYieldNoEssenceAndAskNothing) {
  ordered_json hero = scored_hero(0);
  EXPECT_EQ(score(hero), "");
  EXPECT_EQ(hero["divineEssence"], 0.0);
  EXPECT_EQ(hero["greaterDivineEssence"], 0.0);
  EXPECT_TRUE(hero["heroScore"].is_number());
  EXPECT_TRUE(stub_.requests().empty());
}

// Crystals by grade in whichever realm knows them, and the stone of the first life row.
TEST_F(HeroScoreTest, CrystalsAndTheStoneAddTheirEssence) {
  reply(5, {life_row(1, "HeroSummoned", kGreaterStone)},
        {level_up_row(2, kGreaterCrystal, "[]"), level_up_row(3, kLesserCrystal, "[]"),
         level_up_row(4, kRegularCrystal, "[]"), level_up_row(5, kZero, "[]")});
  ordered_json hero = scored_hero();
  EXPECT_EQ(score(hero), "");
  const double raw = qel::hero_score(hero);
  EXPECT_EQ(hero["divineEssence"],
            support::py::round(raw * 190 / 114000 + 3.6 + 0.1 + 0.4 + 17.6, 2));
  EXPECT_EQ(hero["greaterDivineEssence"],
            support::py::round(7 * raw / 100000 * 1.452 + 0.2 + 1.4, 2));
}

TEST_F(HeroScoreTest, ADarkSummonedHeroHalvesItsEssenceAndLosesTheGreater) {
  reply(5, {life_row(1, "HeroSummoned", kZero)}, {level_up_row(2, kGreaterCrystal, "[]")});
  ordered_json hero = scored_hero();
  hero["darkSummoned"] = true;
  EXPECT_EQ(score(hero), "");
  const double raw = qel::hero_score(hero);
  EXPECT_EQ(hero["divineEssence"], support::py::round((raw * 190 / 114000 + 3.6) / 2, 2));
  EXPECT_EQ(hero["greaterDivineEssence"], 0.0);
}

TEST_F(HeroScoreTest, UnknownItemsAreNamedAndTheScoreIsStillWritten) {
  reply(5, {life_row(1, "HeroSummoned", kZero)},
        {level_up_row(2, kUnknown, "[]"), level_up_row(3, kGreaterCrystal, "[]")});
  ordered_json hero = scored_hero();
  EXPECT_EQ(score(hero), "Unknown Attunement Crystal in Hero 5 history: " + kUnknown);
  EXPECT_EQ(hero["heroScore"], 1157.22);
  const double raw = qel::hero_score(hero);
  EXPECT_EQ(hero["divineEssence"], support::py::round(raw * 190 / 114000 + 3.6, 2))
      << "the walk goes on past the unknown crystal";

  reply(5, {life_row(1, "HeroSummoned", kUnknown)}, {});
  EXPECT_EQ(score(hero), "Unknown Enhancement Stone in Hero 5 history: " + kUnknown);
}

// A failed or stalled read is named in the returned text, the stalled one once its time-out
// is up; the last text set is the one given.
TEST_F(HeroScoreTest, FailedReadsAreNamedInTheReturnedText) {
  stub_.on("GET", path(5, "levelup"), ::test::StubReply::text("no", 500));
  stub_.on("GET", path(5, "life"), rows_reply({life_row(1, "HeroSummoned", kZero)}));
  ordered_json hero = scored_hero();
  EXPECT_EQ(score(hero), "Failed to lookup Attunement Crystal usage history for Hero 5!");
  EXPECT_EQ(hero["divineEssence"], 1.93);

  stub_.stall("GET", path(5, "life"));
  stub_.clear_requests();
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(score(hero), "Failed to lookup Enhancement Stone usage history for Hero 5!");
  // The stub never answers: the read returned on a time-out, the setting's rather than the
  // 30 s default (a bound that holds under load).
  EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
  EXPECT_EQ(stub_.requests("GET", path(5, "life")).size(), 1U);
  EXPECT_EQ(hero["heroScore"], 1157.22);
}

TEST_F(HeroScoreTest, AMissingRecordKeyIsAnError) {
  ordered_json hero = scored_hero();
  hero.erase("darkSummoned");
  EXPECT_THROW((void)score(hero), support::KeyError);
  EXPECT_TRUE(stub_.requests().empty());
}

// Through the registry: a crystal that neither realm's table knows.
TEST_F(HeroScoreTest, TheRegistryNamesACrystalNoRealmKnows) {
  const qel::test::ContractDataDir pack("hero_score",
                                        {{"hero_history", {{"base_url", stub_.url("/")}}},
                                         {"timeouts", {{"hero_history", kTimeout}}}});
  pack.write("realms/cv.json", R"({"realm": "CV"})");
  pack.write("realms/sd.json", R"({"realm": "SD"})");
  reply(5, {life_row(1, "HeroSummoned", kZero)}, {level_up_row(2, kUnknown, "[]")});
  ordered_json hero = scored_hero();
  EXPECT_EQ(qel::add_hero_score(hero), "Unknown Attunement Crystal in Hero 5 history: " + kUnknown);
  EXPECT_EQ(hero["heroScore"], 1157.22);
}

}  // namespace
