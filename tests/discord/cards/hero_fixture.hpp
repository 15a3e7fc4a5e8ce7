#pragma once
/// Canned heroes and alert records for the card tests, and a scoped environment variable.

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "discord/cards/hero_cards.hpp"
#include "game/rules/game_data.hpp"
#include "realms/graphql/game_api_fixture.hpp"

namespace qel::test {

/// Sets (or, given none, unsets) an environment variable and restores it at the end.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old;
    set(value);
  }
  ~ScopedEnv() { set(previous_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  void set(const std::optional<std::string>& value) const {
    if (value) {
      ::setenv(name_, value->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> previous_;
};

inline constexpr const char* kSiteUrl = "http://site.test/";
inline constexpr std::uint64_t kHeroId = 1000000000042;

/// Stat genes of the canned hero: a Wizard/Thief miner of Water with Strength and Luck
/// boosts and Alchemy/Tailoring crafting genes.
inline std::string canned_stat_genes() {
  return gene_text({
      {0, {5, 4, 1, 0}},    // class: Wizard, Priest, Knight, Warrior
      {1, {2, 3, 6, 7}},    // subClass: Thief, Archer, Monk, Pirate
      {2, {0, 2, 4, 6}},    // profession: Mining, Gardening, Fishing, Foraging
      {3, {0, 0, 0, 0}},    // passive1: (B1) Duelist
      {4, {1, 0, 0, 0}},    // passive2: (B2) Clutch
      {5, {2, 0, 0, 0}},    // active1: (B3) Heal
      {6, {16, 0, 0, 0}},   // active2: (A1) Exhaust
      {7, {0, 0, 0, 0}},    // statBoost1: Strength
      {8, {8, 0, 0, 0}},    // statBoost2: Luck
      {9, {14, 0, 0, 0}},   // crafting1: Alchemy
      {10, {2, 0, 0, 0}},   // element: Water
      {11, {10, 0, 0, 0}},  // crafting2: Tailoring
  });
}

/// A cleaned hero map as the cards read it: the API's keys with skills in whole points and the
/// decoded stat genes of `stat_genes`.
inline nlohmann::ordered_json hero_map(const std::string& stat_genes = canned_stat_genes()) {
  auto hero = nlohmann::ordered_json::parse(R"({
    "id": 1000000000042, "rarity": 2, "generation": 1, "level": 5,
    "maxSummons": 10, "summonsRemaining": 3, "hasValidCraftingGenes": true,
    "strength": 12, "dexterity": 9, "agility": 10, "vitality": 15, "endurance": 11,
    "intelligence": 16, "wisdom": 13, "luck": 17, "hp": 150, "mp": 30,
    "mining": 5.0, "gardening": 12.0, "fishing": 0.5, "foraging": 0.0
  })");
  hero["statGenes"] = stat_genes;
  hero.update(QelGame::parse_stat_genes(stat_genes));
  return hero;
}

/// The canned hero as the game API sends it (skills in tenths), for the stand-in's replies.
inline nlohmann::ordered_json api_hero_reply(const std::string& stat_genes = canned_stat_genes()) {
  auto hero = api_hero(static_cast<std::int64_t>(kHeroId));
  const auto canned = hero_map(stat_genes);
  for (const char* key : {"rarity", "generation", "level", "maxSummons", "summonsRemaining",
                          "hasValidCraftingGenes", "strength", "dexterity", "agility", "vitality",
                          "endurance", "intelligence", "wisdom", "luck", "hp", "mp"}) {
    hero[key] = canned[key];
  }
  hero["statGenes"] = stat_genes;
  hero["mining"] = 50;
  hero["gardening"] = 120;
  hero["fishing"] = 5;
  hero["foraging"] = 0;
  return hero;
}

/// The alert record of an offer of the canned hero, compared with hero 17.
inline nlohmann::ordered_json canned_record() {
  return discord::DiscordInterface::build_hero_embed_data("Watched Wizard", kHeroId,
                                                          Chain::QelChain, 12.5, 3.0, 17);
}

/// The stat block of the canned hero.
inline constexpr std::string_view kCannedStats =
    "G-STR:12        DEX:9\n"
    "  AGI:10        VIT:15\n"
    "  END:11        INT:16\n"
    "  WIS:13      B-LCK:17\n"
    "   HP:150        MP:30";

}  // namespace qel::test
