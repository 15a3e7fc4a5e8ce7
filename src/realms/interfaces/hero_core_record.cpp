/*
 * Turns decoded hero records into JSON maps by two separate routes. A record with component names
 * goes through nested_hero_map and then flat_hero_map, which merges the parts by name and scales
 * skills and growth. A positional record goes through parse_hero_v3, which checks the size of each
 * part and then picks values by index, so the field arrays below must keep the tuple order. Both
 * routes convert single values with to_map.
 */
#include "realms/interfaces/hero_core_record.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "eth/bytes.hpp"
#include "eth/uint256.hpp"
#include "game/rules/game_data.hpp"
#include "realms/graphql/hero_record.hpp"
#include "support/errors.hpp"
#include "support/json.hpp"

namespace qel {
namespace {

using eth::abi::Value;
using nlohmann::ordered_json;

// Field names of the record's parts, in the contract's order.
constexpr std::array<std::string_view, 6> kSummoningFields{
    "summonedTime", "nextSummonTime", "summonerId", "assistantId", "summons", "maxSummons"};
// parse_hero_v3 also reads this tuple by number: 0 and 1 for the genes, 4 for the generation. A
// change of order here has to be carried over there.
constexpr std::array<std::string_view, 10> kInfoFields{
    "statGenes", "visualGenes", "rarity",     "shiny", "generation",
    "firstName", "lastName",    "shinyStyle", "class", "subClass"};
constexpr std::array<std::string_view, 11> kStatFields{
    "strength",  "intelligence", "wisdom", "luck", "agility", "vitality",
    "endurance", "dexterity",    "hp",     "mp",   "stamina"};
constexpr std::size_t kStatCount = 8;  // the growth values of the eight stats come first
// Values are paired with these names by position, and foraging comes before fishing. kSkillKeys
// has the two the other way round, which is harmless because it is used for lookups by name.
constexpr std::array<std::string_view, 6> kProfessionFieldsV3{"mining",  "gardening", "foraging",
                                                              "fishing", "craft1",    "craft2"};
// Positions of the equipment ids within the version-3 equipment tuple.
constexpr std::array<std::pair<std::string_view, std::size_t>, 7> kEquipmentSlots{{
    {"pet", 1},
    {"weapon1", 2},
    {"weapon2", 4},
    {"offhand1", 6},
    {"offhand2", 8},
    {"armor", 10},
    {"accessory", 12},
}};
// All fourteen values must be present for a record to be accepted, though only the first
// kStatCount of them are copied.
constexpr std::size_t kGrowthCount = 14;
constexpr std::size_t kEquipmentCount = 14;

// Skills are held in tenths of a point, stat growth chances in hundredths of a percent.
constexpr std::array<std::string_view, 4> kSkillKeys{"mining", "gardening", "fishing", "foraging"};
constexpr double kSkillScale = 10.0;
constexpr double kGrowthScale = 100.0;
// A generation-0 hero (or one with 11 summons at most) is shown with its 11 summons left.
constexpr std::int64_t kUnlimitedSummons = 11;

// Passing through decimal text keeps all 256 bits, where a cast to a built-in integer would cut
// large ids and genes.
ordered_json integer(const eth::uint256& value) {
  return support::make_integer(eth::to_decimal(value));
}

// Scalars are converted directly and whatever remains is walked recursively as a list. It becomes
// an object only when every component has a name; a single empty name turns that level into an
// array.
ordered_json to_map(const Value& value) {
  if (value.is_uint()) return integer(value.as_uint());
  if (value.is_int()) return support::make_integer(eth::to_decimal(value.as_int()));
  if (value.is_bool()) return value.as_bool();
  if (value.is_address()) return value.as_address().checksum();
  if (value.is_bytes()) return eth::to_hex(value.as_bytes());
  if (value.is_string()) return value.as_string();
  const std::vector<std::string> names = value.names();
  // The check for emptiness is needed because all_of is true for an empty range, which would make
  // an object of a list without names.
  const bool named = !names.empty() && std::all_of(names.begin(), names.end(),
                                                   [](const std::string& n) { return !n.empty(); });
  ordered_json out = named ? ordered_json::object() : ordered_json::array();
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (named) {
      out[names[i]] = to_map(value[i]);
    } else {
      out.push_back(to_map(value[i]));
    }
  }
  return out;
}

// The reference points into `nested`, so it is valid only while that map lives and is not changed.
const ordered_json& part(const ordered_json& nested, std::string_view key) {
  const auto found = nested.find(key);
  if (found == nested.end() || !found->is_object()) {
    throw support::KeyError(fmt::format("Hero record without '{}'", key));
  }
  return *found;
}

std::int64_t small_number(const ordered_json& map, std::string_view key) {
  const auto found = map.find(key);
  if (found == map.end() || !found->is_number_integer()) {
    throw support::KeyError(fmt::format("Hero record without a number '{}'", key));
  }
  return found->get<std::int64_t>();
}

// Divides in place and leaves a double, so each key may be scaled only once: a skill of 123
// becomes 12.3, and a second call would make it 1.23.
void scale(ordered_json& hero, std::string_view key, double divisor) {
  ordered_json& value = hero.at(std::string(key));
  value = value.get<double>() / divisor;
}

// The part at `index` of a positional record, checked to hold `count` values.
const Value& record_part(const Value& record, std::size_t index, std::size_t count) {
  const Value& found = record[index];
  if (!found.is_list() || found.size() != count) {
    throw support::ValueError(
        fmt::format("Hero record part {} does not hold {} values", index, count));
  }
  return found;
}

ordered_json id_map(const Value& id) { return ordered_json{{"id", to_map(id)}}; }

}  // namespace

// Only the outermost level is checked here. An inner part without names stays an array and is
// refused later by part(), when the record is flattened.
ordered_json nested_hero_map(const Value& record) {
  ordered_json nested = to_map(record);
  if (!nested.is_object()) {
    throw support::ValueError("Hero record without field names");
  }
  return nested;
}

ordered_json flat_hero_map(const ordered_json& nested) {
  ordered_json hero = ordered_json::object();
  hero["id"] = nested.at("id");
  // Fields are assigned by name, so if two parts share a name the later part in this list wins.
  for (const std::string_view key : {"info", "stats", "professions", "state", "summoningInfo"}) {
    for (const auto& [name, value] : part(nested, key).items()) hero[name] = value;
  }
  // The suffix keeps growth apart from the stats already copied: without it the growth of
  // `strength` would overwrite the stat itself.
  for (const auto& [name, value] : part(nested, "primaryStatGrowth").items()) {
    hero[name + "GrowthP"] = value;
  }
  for (const auto& [name, value] : part(nested, "secondaryStatGrowth").items()) {
    hero[name + "GrowthS"] = value;
  }
  // The maximum decides here, not the generation: 11 gives 11 whatever was used, while a maximum
  // of 5 with 2 summons used gives 3.
  const std::int64_t max_summons = small_number(hero, "maxSummons");
  hero["summonsRemaining"] = max_summons == kUnlimitedSummons
                                 ? kUnlimitedSummons
                                 : max_summons - small_number(hero, "summons");
  clean_hero_genes(hero);
  for (const std::string_view key : kSkillKeys) scale(hero, key, kSkillScale);
  // Only the first eight stat names are scaled, so a growth value of 5500 becomes 55.0. Growth
  // under other names, such as hp, stays as it was read.
  for (std::size_t i = 0; i < kStatCount; ++i) {
    for (const char* suffix : {"GrowthP", "GrowthS"}) {
      scale(hero, std::string(kStatFields[i]) + suffix, kGrowthScale);
    }
  }
  return hero;
}

ordered_json parse_hero_v3(const Value& record) {
  // The outer size is checked first because record_part indexes the record without a bounds check
  // of its own.
  if (!record.is_list() || record.size() != 9) {
    throw support::ValueError("A version-3 hero record holds nine parts");
  }
  const Value& summoning = record_part(record, 1, kSummoningFields.size());
  const Value& info = record_part(record, 2, kInfoFields.size());
  const Value& state = record_part(record, 3, 8);
  const Value& stats = record_part(record, 4, kStatFields.size());
  const Value& primary = record_part(record, 5, kGrowthCount);
  const Value& secondary = record_part(record, 6, kGrowthCount);
  const Value& professions = record_part(record, 7, kProfessionFieldsV3.size());
  const Value& equipment = record_part(record, 8, kEquipmentCount);

  ordered_json hero = ordered_json::object();
  hero["id"] = to_map(record[0]);
  for (std::size_t i = 0; i < kSummoningFields.size(); ++i) {
    // The two parents are wrapped as {"id": n}, the same shape the equipment slots get below; the
    // other summoning fields stay plain values.
    const bool parent = kSummoningFields[i] == "summonerId" || kSummoningFields[i] == "assistantId";
    hero[std::string(kSummoningFields[i])] = parent ? id_map(summoning[i]) : to_map(summoning[i]);
  }
  for (std::size_t i = 0; i < kInfoFields.size(); ++i) {
    hero[std::string(kInfoFields[i])] = to_map(info[i]);
  }
  // Both counts are made signed before the subtraction, so a count above the maximum gives a
  // negative number instead of wrapping to a huge one.
  const std::int64_t summons = static_cast<std::int64_t>(summoning[4].as_u64());
  const std::int64_t max_summons = static_cast<std::int64_t>(summoning[5].as_u64());
  hero["summonsRemaining"] =
      info[4].as_u64() == 0 ? kUnlimitedSummons : max_summons - summons;  // generation 0
  // The state tuple is read by position: 0 and 3 to 6 are copied, while 1, 2 and 7 are left out of
  // the map.
  hero["staminaFullAt"] = to_map(state[0]);
  hero["level"] = to_map(state[3]);
  hero["xp"] = to_map(state[4]);
  hero["currentQuest"] = to_map(state[5]);
  hero["sp"] = to_map(state[6]);
  for (std::size_t i = 0; i < kStatFields.size(); ++i) {
    hero[std::string(kStatFields[i])] = to_map(stats[i]);
  }
  // Growth and professions keep their raw integers on this route; the division done in
  // flat_hero_map is not applied.
  for (std::size_t i = 0; i < kStatCount; ++i) {
    hero[std::string(kStatFields[i]) + "GrowthP"] = to_map(primary[i]);
  }
  for (std::size_t i = 0; i < kStatCount; ++i) {
    hero[std::string(kStatFields[i]) + "GrowthS"] = to_map(secondary[i]);
  }
  for (std::size_t i = 0; i < kProfessionFieldsV3.size(); ++i) {
    hero[std::string(kProfessionFieldsV3[i])] = to_map(professions[i]);
  }
  for (const auto& [slot, index] : kEquipmentSlots) {
    hero[std::string(slot)] = id_map(equipment[index]);
  }
  // Decoded genes are merged last, so a decoded key replaces a field of the same name set above.
  for (const ordered_json& decoded : {QelGame::parse_stat_genes(info[0].as_uint()),
                                      QelGame::parse_visual_genes(info[1].as_uint())}) {
    for (const auto& [key, value] : decoded.items()) hero[key] = value;
  }
  return hero;
}

}  // namespace qel
