// The Discord card of a hero alert, with the hero read from a game API stand-in.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "discord/cards/hero_cards.hpp"
#include "discord/cards/hero_fixture.hpp"
#include "rig/thrown_message.hpp"
#include "support/clock.hpp"
#include "support/errors.hpp"

namespace qel::discord {
namespace {

using nlohmann::ordered_json;

// build_hero_card takes the plain json type, while the fixtures use ordered_json; dumping and
// parsing again converts one to the other.
nlohmann::json plain(const ordered_json& value) { return nlohmann::json::parse(value.dump()); }

class HeroCard : public test::GameApiTest {
 protected:
  // A reader that hands out the canned hero, changed as the test says, without the API.
  static DiscordInterface::HeroReader canned_reader(ordered_json changes) {
    // The changes are captured by value because the reader is used after this function has
    // returned. They replace top-level keys of the canned hero before it goes through clean_hero,
    // so the card is built from a cleaned record.
    return [changes](const gql::QueryId&) {
      ordered_json hero = test::api_hero_reply();
      hero.update(changes);
      return std::pair{std::optional<HeroRecord>(clean_hero(std::move(hero))), std::string()};
    };
  }

  // Must stay above scoped_clock_, which is built from it. The card's timestamp comes from this
  // clock, so the tests can expect a fixed text.
  support::ManualClock clock_;  // 2024-01-01T00:00:00Z
  support::ScopedClock scoped_clock_{clock_};
  test::ScopedEnv site_{"SITE_URL", test::kSiteUrl};
};

TEST_F(HeroCard, CannedHeroThroughTheGameApi) {
  reply_data({{"hero", test::api_hero_reply()}});
  // No reader is passed, so the hero is fetched through the game API stub; the query check below
  // depends on that.
  const auto card = DiscordInterface::build_hero_card(plain(test::canned_record()));
  ASSERT_TRUE(card.has_value());
  const auto queries = query_texts();
  ASSERT_EQ(queries.size(), 1U);
  EXPECT_NE(queries[0].find("hero(id:1000000000042)"), std::string::npos) << queries[0];

  EXPECT_EQ(card->title, "**Watched Wizard: #1000000000042\n12.5 Crystal ($3.0)**");
  EXPECT_EQ(card->description, "http://site.test/heroes/1000000000042/17/");
  EXPECT_EQ(card->timestamp, "2024-01-01T00:00:00+00:00");
  EXPECT_EQ(card->colour, 0x3498DBU);  // Rare: blue
  // Name, value and whether the field is inline, in the order shown on the card. The comparison
  // goes by position, so a reordered card fails as well.
  const std::vector<std::tuple<std::string, std::string, bool>> fields{
      {"**Rarity**", "Rare", true},
      {"**Generation**", "1", true},
      {"**Level**", "5", true},
      {"**Class**", "Wizard", true},
      {"**Subclass**", "Thief", true},
      {"**Element**", "Water", true},
      {"**Summons**", "3/10", true},
      {"**Profession**", "Mining", true},
      {"**Crafting**", "Alchemy/Tailoring", true},
      {"**Abilities**", "`A1:B3  A2:A1  P1:B1  P2:B2`", false},
      {"**Stats**", "`" + std::string(test::kCannedStats) + "`", false},
      {"**Profession Stats**", "`Mining:5.0  Gardening:12.0\nFishing:0.5  Foraging:0.0`", false},
      {"**Genetics (D/R1/R2/R3)**",
       "Class: Wizard/Priest/Knight/Warrior\nSubclass: Thief/Archer/Monk/Pirate\n"
       "Profession: Mining/Gardening/Fishing/Foraging",
       false},
  };
  // Stops the test on a different count, since the loop indexes both lists by the same number.
  ASSERT_EQ(card->fields.size(), fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto& [name, value, inline_field] = fields[i];
    EXPECT_EQ(card->fields[i].name, name);
    EXPECT_EQ(card->fields[i].value, value) << name;
    EXPECT_EQ(card->fields[i].inline_field, inline_field) << name;
  }
}

// Passes its own reader, so only the rarity differs between the cases.
TEST_F(HeroCard, ColourAndRarityNameByRarity) {
  const std::vector<std::tuple<int, std::uint32_t, std::string>> cases{
      {0, 0x979C9F, "Common"}, {1, 0x2ECC71, "Uncommon"},
      {2, 0x3498DB, "Rare"},   {3, 0xE67E22, "Legendary"},
      {4, 0x9B59B6, "Mythic"}, {9, 0x9B59B6, "9"},  // no such rarity: purple, the id as it came
  };
  for (const auto& [rarity, colour, name] : cases) {
    const auto card = DiscordInterface::build_hero_card(plain(test::canned_record()),
                                                        canned_reader({{"rarity", rarity}}));
    ASSERT_TRUE(card.has_value()) << rarity;
    EXPECT_EQ(card->colour, colour) << rarity;
    // Rarity is the card's first field.
    EXPECT_EQ(card->fields.at(0).value, name) << rarity;
  }
}

TEST_F(HeroCard, NoHeroToMatchGivesTheShortAddress) {
  // Zero and null both mean that there is no hero to match, so the address ends after the hero's
  // own id; the canned record would add /17/.
  for (const ordered_json& match : {ordered_json(0), ordered_json(nullptr)}) {
    ordered_json record = test::canned_record();
    record["hero_to_match"] = match;
    const auto card =
        DiscordInterface::build_hero_card(plain(record), canned_reader(ordered_json::object()));
    ASSERT_TRUE(card.has_value());
    EXPECT_EQ(card->description, "http://site.test/heroes/1000000000042/") << match;
  }
}

TEST_F(HeroCard, NoCardWithoutAHeroAlert) {
  // A good hero is ready to be served, so a missing card can only be due to the record itself and
  // not to a failed read.
  reply_data({{"hero", test::api_hero_reply()}});
  ordered_json untyped = test::canned_record();
  untyped.erase("alert_type");
  ordered_json pet = test::canned_record();
  pet["alert_type"] = "PET";
  const std::vector<std::pair<const char*, nlohmann::json>> cases{
      {"null record", nlohmann::json()}, {"not a map", nlohmann::json::array({1, 2})},
      {"text", nlohmann::json("HERO")},  {"no alert type", plain(untyped)},
      {"not a hero alert", plain(pet)},
  };
  // None of these is an error: the caller gets an empty result, unlike a hero alert with a missing
  // key, which raises.
  for (const auto& [name, record] : cases) {
    EXPECT_FALSE(DiscordInterface::build_hero_card(record).has_value()) << name;
  }
  EXPECT_TRUE(stub_.requests().empty()) << "no hero is read for records without a card";
}

// A hero alert that lacks what its title needs is broken, not a plain message: the error
// reaches the alert bot, which e-mails it.
TEST_F(HeroCard, AHeroAlertWithoutATitleKeyRaisesForTheCallerToReport) {
  reply_data({{"hero", test::api_hero_reply()}});
  for (const char* key : {"alert_label", "hero_id", "token_price", "token_name", "usd_price"}) {
    // Each of the five keys is tried both absent and null, ten records in all, and both forms must
    // give the same message.
    for (const bool null : {false, true}) {
      ordered_json record = test::canned_record();
      if (null) {
        record[key] = nullptr;
      } else {
        record.erase(key);
      }
      EXPECT_EQ(test_rig::thrown_message<support::KeyError>(
                    [&] { (void)DiscordInterface::build_hero_card(plain(record)); }),
                std::string("Alert record without '") + key + "'")
          << key << (null ? " null" : " absent");
    }
  }
  // The title's keys are checked before the hero is fetched, so a broken alert costs no API call.
  EXPECT_TRUE(stub_.requests().empty()) << "no hero is read for a broken alert";
}

TEST_F(HeroCard, NoCardForAHeroTheGameApiDoesNotHave) {
  // The API answers properly but has no such hero. The result is no card and no exception, after a
  // single query.
  reply_data({{"hero", nullptr}});
  EXPECT_FALSE(DiscordInterface::build_hero_card(plain(test::canned_record())).has_value());
  EXPECT_EQ(query_texts().size(), 1U);
}

TEST_F(HeroCard, NoCardWhenTheGameApiFails) {
  // A 503 is handled like an unknown hero: the result is empty and the caller sees no exception.
  stub_.on("POST", "/graphql", ::test::StubReply::text("down", 503));
  EXPECT_FALSE(DiscordInterface::build_hero_card(plain(test::canned_record())).has_value());
  // One request only, so the failed read is not repeated while building the card.
  EXPECT_EQ(stub_.requests().size(), 1U);
}

// Here the API answers with a hero, but one lacking a value the Summons field needs (3/10 for the
// canned hero). Unlike a failed read, this raises a KeyError, so the two cases must stay apart.
TEST_F(HeroCard, HeroWithoutItsSummonLimitRaisesForTheCallerToReport) {
  ordered_json hero = test::api_hero_reply();
  hero.erase("maxSummons");
  reply_data({{"hero", hero}});
  EXPECT_EQ(test_rig::thrown_message<support::KeyError>(
                [] { (void)DiscordInterface::build_hero_card(plain(test::canned_record())); }),
            "Hero map without 'maxSummons'");
}

}  // namespace
}  // namespace qel::discord
