/*
 * Builds sample heroes and turns a hero into the JSON record a game API query returns. The gene
 * builders choose four values for each of twelve traits, and encode_genes packs them into one
 * number that the hero makers store in WorldHero. demo_heroes supplies the models that the hunting
 * and tired variants copy and adjust. api_record writes a hero out, mixing its own values with
 * fixed ones, while the current quest and the owner's name come from the caller.
 */
#include "world_heroes.hpp"

#include <algorithm>
#include <cctype>

#include "game/rules/game_data.hpp"
#include "game/rules/game_types.hpp"

namespace world {
namespace {

using Json = nlohmann::ordered_json;
using qel::QelTypes::ProfessionEnum;
using qel::QelTypes::StatEnum;

std::string lower(std::string text) {
  // The lambda takes an unsigned char because std::tolower is undefined for the negative values a
  // plain char can hold.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The enum's id serves directly as the gene value; encode_genes keeps its low five bits, so ids
// above 31 would wrap.
unsigned gene(ProfessionEnum profession) { return static_cast<unsigned>(profession.id()); }
unsigned gene(StatEnum stat) { return static_cast<unsigned>(stat.id()); }

// Stat genes in trait order: class, subClass, profession, passive1, passive2, active1,
// active2, statBoost1, statBoost2, statsUnknown1, element, statsUnknown2.
eth::uint256 fisher_stat_genes(unsigned hero_class, StatEnum green, StatEnum blue) {
  // Fishing is the dominant profession and also the first and third recessive, with mining as the
  // second. The two boosted stats likewise lead their own rows, so green and blue are what a
  // reader of the dominant genes sees.
  const unsigned fishing = gene(ProfessionEnum::Fishing);
  return encode_genes({{{hero_class, hero_class, 1, 2},
                        {1, 0, 2, 3},
                        {fishing, fishing, gene(ProfessionEnum::Mining), fishing},
                        {0, 1, 2, 3},
                        {1, 2, 3, 4},
                        {0, 1, 2, 3},
                        {1, 0, 3, 2},
                        {gene(green), gene(green), 4, 6},
                        {gene(blue), 2, gene(blue), 8},
                        {0, 2, 4, 6},
                        {4, 2, 0, 6},
                        {2, 4, 6, 8}}});
}

// Visual genes in trait order: gender, headAppendage, backAppendage, background, hairStyle,
// hairColor, visualUnknown1, eyeColor, skinColor, appendageColor, backAppendageColor,
// visualUnknown2.
eth::uint256 visual_genes(unsigned gender) {
  // The gender value fills all four positions, so the dominant gene and the recessives agree.
  return encode_genes({{{gender, gender, gender, gender},
                        {1, 2, 3, 4},
                        {2, 3, 4, 5},
                        {2, 4, 6, 8},
                        {3, 4, 5, 6},
                        {0, 1, 2, 3},
                        {0, 0, 0, 0},
                        {0, 2, 4, 6},
                        {0, 1, 2, 3},
                        {0, 1, 2, 3},
                        {1, 2, 3, 4},
                        {0, 0, 0, 0}}});
}

// An empty text becomes JSON null; any other text, the zero address included, stays a string.
Json address_json(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

}  // namespace

// Each gene takes 5 bits and each trait 20, so the twelve traits fill the low 240 bits and the top
// 16 stay zero.
eth::uint256 encode_genes(const std::array<TraitGenes, 12>& genes) {
  eth::uint256 number = 0;
  for (unsigned trait = 0; trait < 12; ++trait) {
    for (unsigned position = 0; position < 4; ++position) {
      // Trait 0 sits highest, but within a trait the dominant gene sits lowest. For trait 0 the
      // shifts are 220, 225, 230 and 235; for trait 11 they are 0, 5, 10 and 15. The mask stops an
      // oversized value from spilling into its neighbour: 33 is stored as 1.
      number |= eth::uint256(genes[trait][position] & 31U) << (20 * (11 - trait) + 5 * position);
    }
  }
  return number;
}

std::string network_of(Site site) { return std::string(plan(site).chain.api_value()); }

std::vector<WorldHero> demo_heroes(const std::string& owner, std::int64_t now) {
  WorldHero first;
  first.id = 1001;
  first.owner = owner;
  first.stat_genes = fisher_stat_genes(0, StatEnum::Agility, StatEnum::Luck);  // Warrior
  first.visual_genes = visual_genes(qel::QelGame::MALE);
  first.xp = 420;
  first.stamina_full_at = now - 3600;
  first.mining = 31;
  first.gardening = 12;
  first.fishing = 57;
  first.foraging = 24;
  first.stats = {11, 9, 8, 6, 7, 10, 5, 9};

  // Starting from a copy, the second hero keeps the first one's owner, stamina time, gardening 12
  // and foraging 24; a later change to those in the first hero changes both.
  WorldHero second = first;
  second.id = 1002;
  second.stat_genes = fisher_stat_genes(3, StatEnum::Dexterity, StatEnum::Agility);  // Archer
  second.visual_genes = visual_genes(qel::QelGame::FEMALE);
  second.xp = 130;
  second.mining = 8;
  second.fishing = 44;
  second.stats = {6, 12, 7, 8, 11, 7, 6, 10};
  return {first, second};
}

std::vector<WorldHero> hunting_heroes(const std::string& owner, std::int64_t now) {
  std::vector<WorldHero> hunters;
  for (const std::uint64_t id : {1101, 1102, 1103}) {
    // Each hunter is the first demo hero under another id, so all three share class, genes, stats
    // and a stamina time already past.
    WorldHero hunter = demo_heroes(owner, now).front();
    hunter.id = id;
    hunters.push_back(hunter);
  }
  return hunters;
}

std::vector<WorldHero> tired_heroes(const std::vector<std::string>& owners, std::size_t count,
                                    std::int64_t now) {
  // The owner is left empty here because the loop below sets it on every copy.
  const auto models = demo_heroes("", now);
  std::vector<WorldHero> heroes;
  std::uint64_t next_id = 2001;
  for (const auto& owner : owners) {
    for (std::size_t i = 0; i < count; ++i) {
      // The index restarts for each owner, so everyone's list begins with the first model and
      // alternates, while ids run on. Two owners with a count of 3 get 2001 to 2003 and 2004 to
      // 2006.
      WorldHero hero = models[i % models.size()];
      hero.id = next_id++;
      hero.owner = owner;
      // Only this time marks the hero as tired; its stamina field keeps the copied 25.
      hero.stamina_full_at = now + 3600;
      heroes.push_back(std::move(hero));
    }
  }
  return heroes;
}

Json api_record(const WorldHero& hero, const std::string& current_quest,
                const std::string& owner_name) {
  const auto& s = hero.stats;
  Json record = Json::object();
  record["id"] = std::to_string(hero.id);
  // The id is written in lower case although the hero holds the checksum form, so compare the two
  // without regard to case.
  record["owner"] = {{"id", lower(hero.owner)}, {"name", owner_name}};
  record["summonedTime"] = 1650000000;
  record["summonerId"] = {{"id", "0"}};
  record["assistantId"] = {{"id", "0"}};
  // Genes go out as decimal strings, since numbers of up to 240 bits do not fit a JSON number
  // without loss in common parsers.
  record["statGenes"] = eth::to_decimal(hero.stat_genes);
  record["visualGenes"] = eth::to_decimal(hero.visual_genes);
  record["pjStatus"] = nullptr;
  record["rarity"] = 1;
  record["shiny"] = false;
  record["shinyStyle"] = 0;
  record["xp"] = hero.xp;
  record["generation"] = 1;
  record["summons"] = 0;
  record["summonsRemaining"] = 10;
  record["level"] = hero.level;
  record["mining"] = hero.mining;
  record["gardening"] = hero.gardening;
  record["fishing"] = hero.fishing;
  record["foraging"] = hero.foraging;
  // These indices follow the order documented at WorldHero::stats; reordering that array would
  // silently swap stats here.
  record["strength"] = s[0];
  record["agility"] = s[1];
  record["endurance"] = s[2];
  record["wisdom"] = s[3];
  record["dexterity"] = s[4];
  record["vitality"] = s[5];
  record["intelligence"] = s[6];
  record["luck"] = s[7];
  record["maxSummons"] = 10;
  for (const char* stat : {"strength", "dexterity", "agility", "vitality", "endurance",
                           "intelligence", "wisdom", "luck"}) {
    record[std::string(stat) + "GrowthP"] = 5500;
    record[std::string(stat) + "GrowthS"] = 1250;
  }
  record["hp"] = 150;
  record["hpFullAt"] = 0;
  record["mp"] = 30;
  record["mpFullAt"] = 0;
  record["sp"] = 7;
  record["firstName"] = hero.first_name;
  record["lastName"] = hero.last_name;
  record["network"] = network_of(hero.site);
  record["stamina"] = hero.stamina;
  record["staminaFullAt"] = hero.stamina_full_at;
  record["currentQuest"] = address_json(current_quest);
  record["salePrice"] = nullptr;
  record["assistingPrice"] = nullptr;
  record["hasValidCraftingGenes"] = false;
  record["nextSummonTime"] = 1650000000;
  record["status"] = nullptr;
  record["darkSummoned"] = false;
  record["pet"] = nullptr;
  return record;
}

}  // namespace world
