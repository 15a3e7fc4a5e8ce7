// libFuzzer entry point for the cleaning of hero and pet maps from the game API. The first
// byte picks the map (bit 0: hero or pet) and how the rest, a JSON text, makes it (bit 1: the
// text's members laid over a complete map, so that single odd fields reach the later steps;
// or the text alone). A pet that cleans becomes its record. Any input may be refused with a
// ValueError; nothing may crash, however deep or large the text.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "realms/graphql/hero_record.hpp"
#include "realms/graphql/pet_record.hpp"
#include "support/errors.hpp"
#include "support/json.hpp"
#include "support/settings.hpp"

namespace {

using nlohmann::ordered_json;

// A hero as the API sends it for the default fields.
const ordered_json& base_hero() {
  static const ordered_json hero = ordered_json::parse(R"({
    "id": "1", "owner": {"id": "0x1111111111111111111111111111111111111111", "name": "Alice"},
    "summonedTime": 1650000000, "summonerId": {"id": "12"}, "assistantId": {"id": "0"},
    "statGenes": "1684996666699979978248420220655443611156622144776023258313342844928",
    "visualGenes": "56995012251023149440913236582402437970986025630777179010833101042483200",
    "pjStatus": null, "rarity": 2, "shiny": false,
    "shinyStyle": 0, "xp": 500, "generation": 1, "summons": 0, "summonsRemaining": 10,
    "level": 3, "mining": 57, "gardening": 120, "fishing": 5, "foraging": 0, "strength": 10,
    "agility": 11, "endurance": 12, "wisdom": 13, "dexterity": 14, "vitality": 15,
    "intelligence": 16, "luck": 17, "maxSummons": 10, "strengthGrowthP": 7500,
    "strengthGrowthS": 1250, "dexterityGrowthP": 5000, "dexterityGrowthS": 1000,
    "agilityGrowthP": 6000, "agilityGrowthS": 1500, "vitalityGrowthP": 5500,
    "vitalityGrowthS": 1750, "enduranceGrowthP": 6500, "enduranceGrowthS": 1250,
    "intelligenceGrowthP": 4000, "intelligenceGrowthS": 750, "wisdomGrowthP": 3000,
    "wisdomGrowthS": 500, "luckGrowthP": 7000, "luckGrowthS": 2500, "hp": 150, "hpFullAt": 0,
    "mp": 30, "mpFullAt": 0, "sp": 0, "firstName": 1, "lastName": 0, "network": "qel",
    "stamina": 25, "staminaFullAt": 0,
    "currentQuest": "0x0000000000000000000000000000000000000000",
    "salePrice": "1500000000000000000", "assistingPrice": null, "hasValidCraftingGenes": true,
    "nextSummonTime": 0, "status": "OK", "darkSummoned": false, "pet": {"id": "77"}})");
  return hero;
}

// A blue-egg pet of appearance 1 as the API sends it.
const ordered_json& base_pet() {
  static const ordered_json pet = ordered_json::parse(R"({
    "id": "42", "originId": 7, "name": "Fluff", "season": 3, "eggType": 0, "rarity": 2,
    "element": 1, "appearance": 1, "bonusCount": 2, "profBonus": 80, "profBonusScalar": 10,
    "craftBonus": 1, "craftBonusScalar": 0, "combatBonus": 0, "combatBonusScalar": 0,
    "background": 1, "shiny": true, "hungryAt": 1700000000,
    "salePrice": "2000000000000000000",
    "owner": {"id": "0x1111111111111111111111111111111111111111", "name": "Alice"},
    "currentRealm": "CRY", "equippedTo": {"id": "1000000000123"}})");
  return pet;
}

// The map to clean: the parsed text, or its members moved over a copy of the base map.
ordered_json map_of(std::string_view text, bool over_base, const ordered_json& base) {
  ordered_json parsed = support::parse_json(text);
  if (!over_base || !parsed.is_object()) return parsed;
  ordered_json map = base;
  for (auto& [key, value] : parsed.items()) map[key] = std::move(value);
  return map;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The shipped data pack: name lists and pet appearance rows as the program reads them.
  static const auto settings = std::make_unique<support::ScopedSettings>(
      support::Settings(ordered_json{{"data_dir", PELK_SOURCE_DIR "/data"},
                                     {"game_api", {{"art_host", "http://art.fuzz/"}}}}));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool pet = (data[0] & 1) != 0;
  const bool over_base = (data[0] & 2) != 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    ordered_json map = map_of(text, over_base, pet ? base_pet() : base_hero());
    if (pet) {
      qel::gql::clean_pet(map);
      (void)qel::gql::to_pet_info(map);
    } else {
      (void)qel::clean_hero(std::move(map));
    }
  } catch (const support::ValueError&) {
    // Refused input: the expected outcome for most of it.
  } catch (const support::LookupError&) {
    // A record that lacks a field the cleaning needs.
  } catch (const support::TypeError&) {
    // A field of the wrong kind.
  }
  return 0;
}
