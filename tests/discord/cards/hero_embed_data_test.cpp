// The alert record, the hero page address, the title and the hero details of the cards.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "discord/cards/hero_cards.hpp"
#include "discord/cards/hero_fixture.hpp"
#include "rig/thrown_message.hpp"
#include "support/errors.hpp"
#include "support/settings.hpp"

namespace qel::discord {
namespace {

using nlohmann::ordered_json;
using test::hero_map;

// Checks the pieces that hero cards are built from. build_hero_embed_data makes the alert record,
// update_hero_embed_data then adds the hero's details to that record in place, and the address and
// title builders return text of their own. The detail tests start from canned_record and hero_map,
// alter the hero, and compare exact values. hero_map decodes its gene text with parse_stat_genes,
// so these tests rely on that decoder too. The address tests set SITE_URL through a ScopedEnv,
// which restores it afterwards.
TEST(HeroEmbedData, RecordCarriesTheAlertKeysInOrder) {
  const ordered_json record = DiscordInterface::build_hero_embed_data(
      "Cheap Knight", 42, Chain::Klaytn, 12.499, 3, std::nullopt);
  // ordered_json dumps keys in insertion order, so comparing the text also fixes the key order.
  // The prices are strings (12.499 gives "12.5"), the id stays a number, and a missing hero to
  // match is an explicit null.
  EXPECT_EQ(record.dump(), R"({"alert_type":"HERO","alert_label":"Cheap Knight","hero_id":42,)"
                           R"("token_name":"Jade","token_price":"12.5","usd_price":"3.0",)"
                           R"("hero_to_match":null})");
  EXPECT_EQ(test::canned_record()["token_name"], "Crystal");
  EXPECT_EQ(test::canned_record()["hero_to_match"], 17);
}

TEST(HeroEmbedData, PricesAreRoundedToCentsAsShortText) {
  // 0.125 has an exact binary form and is a real tie, hence 0.12 and not 0.13. Trailing zeros are
  // dropped down to one decimal: 12.5 and 3.0, not 12.50 and 3.00.
  const std::vector<std::pair<double, std::string>> cases{
      {12.5, "12.5"},         {3, "3.0"}, {0.125, "0.12"},  // halves to even
      {2.675, "2.67"},                                      // 2.675 is a little below the half
      {1234.5678, "1234.57"}, {0, "0.0"}};
  for (const auto& [price, text] : cases) {
    // One value serves as both prices, which shows that the token and the dollar price follow the
    // same rounding.
    const auto record =
        DiscordInterface::build_hero_embed_data("x", 1, Chain::QelChain, price, price, 0);
    EXPECT_EQ(record["token_price"], text) << price;
    EXPECT_EQ(record["usd_price"], text) << price;
  }
  // NaN has no price text, so it must raise an error and not end up in a record.
  EXPECT_THROW(
      (void)DiscordInterface::build_hero_embed_data("x", 1, Chain::QelChain, std::nan(""), 1, 0),
      support::ValueError);
}

TEST(HeroUrl, SiteAddressIsReadAtEachCall) {
  test::ScopedEnv site("SITE_URL", test::kSiteUrl);
  // Ids may be numbers or text. Text is reduced to the plain number, so "0042" and "013" give 42
  // and 13 in the path.
  const std::vector<std::tuple<gql::QueryId, std::optional<gql::QueryId>, std::string>> cases{
      {7, std::nullopt, "http://site.test/heroes/7/"},
      {7, 0, "http://site.test/heroes/7/"},  // no hero to match
      {7, 12, "http://site.test/heroes/7/12/"},
      {"0042", "013", "http://site.test/heroes/42/13/"},
  };
  for (const auto& [id, match, url] : cases) {
    EXPECT_EQ(DiscordInterface::build_hero_url(id, match), url) << id.raw();
  }
  // Changing the variable between two calls would expose an address kept from the first one. The
  // new base has a path of its own, /pelk/, which must stay in front of heroes/.
  site.set("https://other.test/pelk/");
  EXPECT_EQ(DiscordInterface::build_hero_url(7), "https://other.test/pelk/heroes/7/");
}

TEST(HeroUrl, IdsThatAreNoWholeNumbersCannotChangeThePath) {
  test::ScopedEnv site("SITE_URL", test::kSiteUrl);
  // A text id becomes part of the path, so anything but a whole number is refused, and the message
  // quotes the id as it was given.
  EXPECT_EQ(test_rig::thrown_message<support::ValueError>(
                [] { (void)DiscordInterface::build_hero_url("7/../../admin"); }),
            "A hero page needs a whole-number hero id, not '7/../../admin'");
  // The hero to match is held to the same rule as the hero itself; "1?x=2" would otherwise begin a
  // query string.
  EXPECT_THROW((void)DiscordInterface::build_hero_url(7, gql::QueryId("1?x=2")),
               support::ValueError);
}

TEST(HeroUrl, UnsetSiteAddressIsAClearError) {
  // Given no value, ScopedEnv removes the variable for this test, even if the surrounding
  // environment sets it.
  test::ScopedEnv site("SITE_URL", std::nullopt);
  EXPECT_EQ(test_rig::thrown_message<support::SettingError>(
                [] { (void)DiscordInterface::build_hero_url(7); }),
            "SITE_URL is not set in the environment; hero pages need it");
}

TEST(HeroEmbedTitle, LabelIdAndPricesOnTwoLines) {
  // The title takes id and prices as finished text and does no rounding. The optional last
  // argument follows after one space; without it the title ends at the bracket.
  EXPECT_EQ(DiscordInterface::build_hero_embed_title("Watched", "42", "12.5", "Crystal", "3.0"),
            "Watched: #42\n12.5 Crystal ($3.0)");
  EXPECT_EQ(
      DiscordInterface::build_hero_embed_title("Watched", "42", "12.5", "Crystal", "3.0", "(new)"),
      "Watched: #42\n12.5 Crystal ($3.0) (new)");
}

TEST(HeroEmbedDetails, CannedHeroGivesEveryKey) {
  ordered_json record = test::canned_record();
  DiscordInterface::update_hero_embed_data(record, hero_map());
  // Rarity is kept as its number here; the e-mail card is what turns it into a word.
  EXPECT_EQ(record["rarity"], 2);
  EXPECT_EQ(record["gen"], 1);
  EXPECT_EQ(record["level"], 5);
  EXPECT_EQ(record["summons"], "3/10");
  EXPECT_EQ(record["stats"], test::kCannedStats);
  EXPECT_EQ(record["element"], "Water");
  // The four gene values keep their order, dominant one first, which is the order the e-mail
  // prints under D/R1/R2/R3.
  EXPECT_EQ(record["class"], ordered_json({"Wizard", "Priest", "Knight", "Warrior"}));
  EXPECT_EQ(record["subclass"], ordered_json({"Thief", "Archer", "Monk", "Pirate"}));
  EXPECT_EQ(record["profession"], ordered_json({"Mining", "Gardening", "Fishing", "Foraging"}));
  EXPECT_EQ(record["profession_stats"], "Mining:5.0  Gardening:12.0\nFishing:0.5  Foraging:0.0");
  EXPECT_EQ(record["crafting"], "Alchemy/Tailoring");
  // The part before the colon is the slot, the part after it the ability's code: active1 holds
  // gene 2, which is B3, hence A1:B3.
  EXPECT_EQ(record["abilities"], "A1:B3  A2:A1  P1:B1  P2:B2");
  EXPECT_EQ(record["alert_label"], "Watched Wizard");  // the alert keys stay
}

// The first boost gene marks its stat with G-, the second with B-, and both on one stat give P-.
// Unmarked stats get two spaces instead, so the columns stay aligned.
TEST(HeroEmbedDetails, StatBoostMarks) {
  struct Case {
    const char* name;
    std::optional<unsigned> first, second;  // stat-boost gene values; none: key absent
    std::string first_line, wisdom_line;
  };
  const std::vector<Case> cases{
      {"strength and luck", 0, 8, "G-STR:12        DEX:9", "  WIS:13      B-LCK:17"},
      {"both on wisdom", 6, 6, "  STR:12        DEX:9", "P-WIS:13        LCK:17"},
      {"second on dexterity", 4, 14, "  STR:12      B-DEX:9", "  WIS:13        LCK:17"},
      {"no boost keys", std::nullopt, std::nullopt, "  STR:12        DEX:9",
       "  WIS:13        LCK:17"},
  };
  for (const auto& [name, first, second, first_line, wisdom_line] : cases) {
    // The genes need a value even when a case wants no boost, so 0 stands in and the decoded key
    // is erased below. Without the erasing, that 0 would mark strength with G-.
    ordered_json hero = hero_map(
        test::gene_text({{7, {first.value_or(0), 0, 0, 0}}, {8, {second.value_or(0), 0, 0, 0}}}));
    if (!first) hero.erase("statBoost1");
    if (!second) hero.erase("statBoost2");
    // The other traits of these genes are all zero: classes and abilities of value 0.
    ordered_json record = test::canned_record();
    DiscordInterface::update_hero_embed_data(record, hero);
    const std::string stats = record["stats"].get<std::string>();
    // The first line has no line break before it and is cut out; the wisdom line is fourth of
    // five, so a break on each side pins the whole line.
    EXPECT_EQ(stats.substr(0, stats.find('\n')), first_line) << name;
    EXPECT_NE(stats.find("\n" + wisdom_line + "\n"), std::string::npos) << name << "\n" << stats;
    // Two empty optionals are equal as well, so this covers both the shared stat and the hero
    // without boost keys.
    if (first == second) {
      EXPECT_EQ(stats.find("G-"), std::string::npos) << name;
    }
  }
}

TEST(HeroEmbedDetails, SummonsSkillsAndCrafting) {
  struct Case {
    const char* name;
    ordered_json changes;  // merged over the canned hero; null erases the key
    const char* key;
    std::string expected;
  };
  // Without a limit the remaining count is not needed, even when absent. A missing skill shows as
  // a question mark, while 5.75 rounds to 5.8 and 3.04 to 3.0. A false crafting flag hides both
  // names although the genes still decode.
  const std::vector<Case> cases{
      {"no limit", {{"maxSummons", 11}, {"summonsRemaining", 7}}, "summons", "N/A"},
      {"no limit, remaining absent",
       {{"maxSummons", 11}, {"summonsRemaining", nullptr}},
       "summons",
       "N/A"},
      {"three of ten", {{"maxSummons", 10}, {"summonsRemaining", 3}}, "summons", "3/10"},
      {"mining absent",
       {{"mining", nullptr}},
       "profession_stats",
       "Mining:?  Gardening:12.0\nFishing:0.5  Foraging:0.0"},
      {"skills rounded",
       {{"mining", 5.75}, {"gardening", 3.04}},
       "profession_stats",
       "Mining:5.8  Gardening:3.0\nFishing:0.5  Foraging:0.0"},
      {"no valid crafting genes", {{"hasValidCraftingGenes", false}}, "crafting", "?/?"},
  };
  for (const auto& [name, changes, key, expected] : cases) {
    ordered_json hero = hero_map();
    for (const auto& [change, value] : changes.items()) {
      if (value.is_null()) {
        hero.erase(change);
      } else {
        hero[change] = value;
      }
    }
    ordered_json record = test::canned_record();
    DiscordInterface::update_hero_embed_data(record, hero);
    EXPECT_EQ(record[key], expected) << name;
  }
}

TEST(HeroEmbedDetails, UnusableHeroFailsAndLeavesTheRecordAlone) {
  // A missing field is a look-up miss (KeyError); a field that names nothing, a bad value.
  const std::vector<std::tuple<const char*, std::function<void(ordered_json&)>, std::string, bool>>
      cases{
          {"no strength", [](ordered_json& h) { h.erase("strength"); },
           "Hero map without 'strength'", true},
          {"no remaining summons", [](ordered_json& h) { h.erase("summonsRemaining"); },
           "Hero map without 'summonsRemaining'", true},
          {"no crafting flag", [](ordered_json& h) { h.erase("hasValidCraftingGenes"); },
           "Hero map without 'hasValidCraftingGenes'", true},
          {"no decoded class", [](ordered_json& h) { h.erase("class"); },
           "Hero map without 'class'", true},
          {"ability naming none", [](ordered_json& h) { h["active1"][0] = nullptr; },
           "Hero map has no dominant 'active1'", false},
      };
  for (const auto& [name, change, message, missing_key] : cases) {
    ordered_json hero = hero_map();
    change(hero);
    ordered_json record = test::canned_record();
    const ordered_json before = record;
    // update_hero_embed_data writes into the caller's record, so a failure halfway could leave
    // some keys behind. The comparison with the earlier copy demands all or nothing.
    const auto update = [&] { DiscordInterface::update_hero_embed_data(record, hero); };
    // The expected exception type is a template argument, so it is chosen by branch; one branch
    // runs, and the update is called once per case.
    EXPECT_EQ(missing_key ? test_rig::thrown_message<support::KeyError>(update)
                          : test_rig::thrown_message<support::ValueError>(update),
              message)
        << name;
    EXPECT_EQ(record, before) << name;
  }
}

// For pets the builder returns an empty optional, so callers have to test it before using a
// record.
TEST(HeroEmbedData, PetsHaveNoRecord) {
  EXPECT_FALSE(DiscordInterface::build_pet_embed_data().has_value());
}

}  // namespace
}  // namespace qel::discord
