#include "realms/graphql/hero_record.hpp"

#include "game/heroes/heroes.hpp"
#include "game/rules/game_data.hpp"
#include "game/rules/table_enum.hpp"
#include "game/tables/data_files.hpp"
#include "realms/graphql/gene_cache.hpp"
#include "realms/graphql/kept_heroes.hpp"
#include "realms/graphql/values.hpp"
#include "support/errors.hpp"
#include "support/json.hpp"

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace qel {
namespace {

using nlohmann::ordered_json;

// Skills come in tenths; the growth chances in hundredths, in the order the API lists them.
constexpr std::array<std::string_view, 4> kProfessionSkills{"mining", "gardening", "fishing",
                                                            "foraging"};
constexpr std::array<std::string_view, 16> kGrowthFields{
    "strengthGrowthP",  "strengthGrowthS",  "dexterityGrowthP",    "dexterityGrowthS",
    "agilityGrowthP",   "agilityGrowthS",   "vitalityGrowthP",     "vitalityGrowthS",
    "enduranceGrowthP", "enduranceGrowthS", "intelligenceGrowthP", "intelligenceGrowthS",
    "wisdomGrowthP",    "wisdomGrowthS",    "luckGrowthP",         "luckGrowthS"};

const ordered_json& required_hero_field(const ordered_json& hero, std::string_view key) {
  const auto found = hero.find(key);
  if (found == hero.end()) {
    throw support::KeyError(fmt::format("Hero map without '{}'", key));
  }
  return *found;
}

// Divides each field by the divisor; the first missing field ends the scaling (owner queries
// carry the skills but no growth fields).
template <std::size_t N>
bool scale_fields(ordered_json& hero, const std::array<std::string_view, N>& keys, double divisor) {
  for (const std::string_view key : keys) {
    const auto found = hero.find(key);
    if (found == hero.end()) return false;
    *found = gql::number_value(*found, key) / divisor;
  }
  return true;
}

// A parent arrives as {"id": ...}, null, or already as a number.
void clean_parent(ordered_json& hero, std::string_view key) {
  const auto found = hero.find(key);
  if (found == hero.end()) return;
  const ordered_json& id = found->is_object() ? gql::member_or_null(*found, "id") : *found;
  ordered_json parent = gql::is_blank(id) ? ordered_json(nullptr) : gql::whole_number(id);
  *found = std::move(parent);
}

// The API writes addresses in lower case, the graveyard list in checksum form.
bool is_graveyard(const ordered_json& address) {
  if (!address.is_string()) return false;
  const std::string wanted = gql::address_key(address.get<std::string>());
  const auto graveyard = QelGame::graveyard_addresses();
  return std::any_of(graveyard.begin(), graveyard.end(),
                     [&](const std::string& dead) { return gql::address_key(dead) == wanted; });
}

void split_owner(ordered_json& hero) {
  ordered_json owner = gql::take(hero, "owner");
  hero["user_address"] = gql::take(owner, "id");
  hero["alive"] = !is_graveyard(hero["user_address"]);
  hero["user_name"] = gql::take(owner, "name");
}

// The gene number as decimal text, or empty when the map has none.
std::string gene_text(const ordered_json& hero, std::string_view key) {
  const auto found = hero.find(key);
  if (found == hero.end() || found->is_null() ||
      (found->is_string() && found->get_ref<const std::string&>().empty())) {
    return {};
  }
  return support::integer_text(*found);
}

void merge(ordered_json& hero, const ordered_json& decoded) {
  for (const auto& [key, value] : decoded.items()) hero[key] = value;
}

// Members the gene steps add besides the decoded genes: the crafting or unknown stats, the
// stat details, the name ids and names, the trait infos.
constexpr std::size_t kAddedMembers = 32;

// Room for every member the gene steps add, so that the member list grows once: each growth
// copies every key.
void make_room(ordered_json& hero, const ordered_json* stats, const ordered_json* visuals) {
  auto& members = hero.get_ref<ordered_json::object_t&>();
  members.reserve(members.size() + (stats ? stats->size() : 0) + (visuals ? visuals->size() : 0) +
                  kAddedMembers);
}

void set_names(ordered_json& hero) {
  if (hero.contains("firstNameId")) return;
  const auto id_of = [&](std::string_view key) {
    const ordered_json& id = gql::member_or_null(hero, key);
    return id.is_null() ? ordered_json(nullptr) : gql::whole_number(id);
  };
  hero["firstNameId"] = id_of("firstName");
  hero["lastNameId"] = id_of("lastName");
  const ordered_json& gender = gql::member_or_null(hero, "gender");
  if (hero["firstNameId"].is_null() || hero["lastNameId"].is_null() || !gender.is_array() ||
      gender.empty() || !gender[0].is_string()) {
    return;
  }
  const auto [first, last] =
      QelGame::get_hero_name(hero["firstNameId"].get<std::int64_t>(),
                             hero["lastNameId"].get<std::int64_t>(), gender[0] == "Male");
  hero["firstName"] = first;
  hero["lastName"] = last;
}

// The cleaning steps in their order, in place.
void clean_steps(ordered_json& hero) {
  hero["id"] = gql::whole_number(required_hero_field(hero, "id"));
  if (scale_fields(hero, kProfessionSkills, 10.0)) scale_fields(hero, kGrowthFields, 100.0);
  hero["salePrice"] = gql::wei_price(gql::member_or_null(hero, "salePrice"));
  hero["assistingPrice"] = gql::wei_price(gql::member_or_null(hero, "assistingPrice"));
  clean_parent(hero, "summonerId");
  clean_parent(hero, "assistantId");
  split_owner(hero);
  clean_hero_genes(hero);
  const ordered_json& pet_id = gql::member_or_null(gql::member_or_null(hero, "pet"), "id");
  ordered_json pet_number =
      gql::is_blank(pet_id) ? ordered_json(nullptr) : gql::whole_number(pet_id);
  hero["pet_id"] = std::move(pet_number);
}

}  // namespace

std::optional<std::string> keepable_pack() {
  if (QelGame::FAIL_ON_NOT_FOUND.load() || QelTypes::FAIL_ON_NOT_FOUND.load()) return std::nullopt;
  return game_info::game_data_dir().string();
}

HeroRecord::HeroRecord(std::shared_ptr<ordered_json> cleaned) : map_(std::move(cleaned)) {}
HeroRecord::HeroRecord(const HeroRecord& other) noexcept = default;
HeroRecord::HeroRecord(HeroRecord&& other) noexcept = default;
HeroRecord& HeroRecord::operator=(const HeroRecord& other) noexcept = default;
HeroRecord& HeroRecord::operator=(HeroRecord&& other) noexcept = default;
ordered_json& HeroRecord::edit() {
  if (map_ && map_.use_count() > 1) map_ = std::make_shared<ordered_json>(*map_);
  return *map_;
}
HeroRecord::~HeroRecord() = default;

void clean_hero_genes(ordered_json& hero) {
  add_xp_required_for_next_level(hero);
  const std::string stat_genes = gene_text(hero, "statGenes");
  const std::string visual_genes = gene_text(hero, "visualGenes");
  const auto stats = stat_genes.empty() ? nullptr : gql::decoded_stat_genes(stat_genes);
  const auto visuals = visual_genes.empty() ? nullptr : gql::decoded_visual_genes(visual_genes);
  make_room(hero, stats.get(), visuals.get());
  if (stats) merge(hero, *stats);
  const ordered_json four_nones = ordered_json::array({nullptr, nullptr, nullptr, nullptr});
  const ordered_json& valid = gql::member_or_null(hero, "hasValidCraftingGenes");
  if (valid.is_boolean() && valid.get<bool>()) {
    hero["statsUnknown1"] = four_nones;
    hero["statsUnknown2"] = four_nones;
  } else {
    hero["crafting1"] = four_nones;
    hero["crafting2"] = four_nones;
  }
  if (stats) add_stat_details(hero);
  if (visuals) merge(hero, *visuals);
  set_names(hero);
  if (stats && visuals) QelGame::add_d_r1_r2_r3_info(hero);
}

HeroRecord clean_hero(ordered_json&& hero) {
  if (!hero.is_object()) {
    throw support::ValueError("A hero from the game API is not a map");
  }
  // Before any step copies or prints a value: both recurse once per level.
  gql::check_nesting(hero, "A hero");
  // Taken before the steps change the map; a map without an id fails its first step.
  std::string id;
  std::string raw;
  const auto found = hero.find("id");
  const auto pack = found != hero.end() ? keepable_pack() : std::nullopt;
  if (pack) {
    id = gql::raw_fingerprint(*found);
    raw = gql::raw_fingerprint(hero);
    if (auto kept = gql::kept_heroes().find(*pack, id, raw)) return HeroRecord(std::move(kept));
  }
  try {
    clean_steps(hero);
  } catch (const ordered_json::exception& error) {
    throw gql::wrong_kind("A hero", error);
  }
  auto cleaned = std::make_shared<ordered_json>(std::move(hero));
  if (!raw.empty()) gql::kept_heroes().keep(*pack, id, std::move(raw), cleaned);
  return HeroRecord(std::move(cleaned));
}

void add_xp_required_for_next_level(HeroRecord& hero) {
  const ordered_json& level = gql::member_or_null(*hero, "level");
  const ordered_json& held = gql::member_or_null(*hero, "xp_needed");
  if (level.is_number_integer() && held.is_number_integer() &&
      held.get<std::int64_t>() == xp_needed(level.get<std::int64_t>())) {
    return;
  }
  add_xp_required_for_next_level(hero.edit());
}

}  // namespace qel
