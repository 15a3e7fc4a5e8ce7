// The plain-text e-mail card of a hero alert.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "discord/cards/hero_cards.hpp"
#include "discord/cards/hero_fixture.hpp"
#include "rig/thrown_message.hpp"
#include "support/errors.hpp"

namespace qel::discord {
namespace {

using nlohmann::ordered_json;

// Checks the plain text that build_hero_embed_email makes from an alert record and a hero map. The
// first test compares the whole card, the second looks for the parts that change with other input,
// and the third expects an error instead of a card. Each test sets SITE_URL through a ScopedEnv
// before building, because the card holds the hero page address and that is read from the
// environment.
TEST(HeroEmailCard, CannedHeroLayout) {
  test::ScopedEnv site("SITE_URL", test::kSiteUrl);
  const ordered_json record = test::canned_record();
  const ordered_json before = record;
  // Table columns are 16 characters wide: "Rarity" is followed by 10 spaces, "Generation" by 6.
  // The whole text is compared, so padding and blank lines count. kCannedStats is a string_view
  // and is converted so that it can be joined.
  const std::string expected = std::string(
                                   "Watched Wizard: #1000000000042\n"
                                   "12.5 Crystal ($3.0)\n"
                                   "\n"
                                   "http://site.test/heroes/1000000000042/17/\n"
                                   "\n"
                                   "Rarity          Generation      Level\n"
                                   "Rare            1               5\n"
                                   "\n"
                                   "Class           Subclass        Element\n"
                                   "Wizard          Thief           Water\n"
                                   "\n"
                                   "Summons         Profession      Crafting\n"
                                   "3/10            Mining          Alchemy/Tailoring\n"
                                   "\n"
                                   "Abilities:\n"
                                   "A1:B3  A2:A1  P1:B1  P2:B2\n"
                                   "\n"
                                   "Stats:\n") +
                               std::string(test::kCannedStats) +
                               "\n"
                               "\n"
                               "Profession Stats:\n"
                               "Mining:5.0  Gardening:12.0\n"
                               "Fishing:0.5  Foraging:0.0\n"
                               "\n"
                               "Genetics (D/R1/R2/R3):\n"
                               "Class: Wizard/Priest/Knight/Warrior\n"
                               "Subclass: Thief/Archer/Monk/Pirate\n"
                               "Profession: Mining/Gardening/Fishing/Foraging\n"
                               "\n";
  EXPECT_EQ(DiscordInterface::build_hero_embed_email(record, test::hero_map()), expected);
  EXPECT_EQ(record, before) << "the caller's record is not changed";
}

TEST(HeroEmailCard, UnlimitedSummonsNoCraftingGenesNoHeroToMatch) {
  test::ScopedEnv site("SITE_URL", test::kSiteUrl);
  // Without a hero to match, the address ends after the one id; the prices 1 and 2 appear as 1.0
  // and 2.0.
  ordered_json record =
      DiscordInterface::build_hero_embed_data("Watched", 7, Chain::Klaytn, 1, 2, std::nullopt);
  ordered_json hero = test::hero_map();
  // A maximum of 11 stands for no limit, so the canned hero's 3 remaining summons are not shown;
  // with 10 the card says 3/10.
  hero["maxSummons"] = 11;
  hero["hasValidCraftingGenes"] = false;
  const std::string text = DiscordInterface::build_hero_embed_email(record, hero);
  EXPECT_NE(text.find("Watched: #7\n1.0 Jade ($2.0)\n\nhttp://site.test/heroes/7/\n\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\nN/A             Mining          ?/?\n"), std::string::npos) << text;
}

TEST(HeroEmailCard, UnknownRarityFails) {
  test::ScopedEnv site("SITE_URL", test::kSiteUrl);
  ordered_json hero = test::hero_map();
  // The canned rarity 2 becomes the word Rare in the card; a number that has no name must stop the
  // card.
  hero["rarity"] = 9;
  EXPECT_EQ(test_rig::thrown_message<support::ValueError>([&] {
              (void)DiscordInterface::build_hero_embed_email(test::canned_record(), hero);
            }),
            "No hero rarity has the id 9");
}

}  // namespace
}  // namespace qel::discord
