/*
 * Turns a pet map from the game API into a pet record in two stages. clean_pet rewrites the map in
 * place, and to_pet_info then reads the rewritten map, so the stages must run in that order: the
 * chain number, the egg type and the owner's fields are written by the first and required by the
 * second. Helpers decide how strict each field is, some throwing when it is missing and some
 * giving an empty text. Both entry functions turn the JSON library's exceptions into the error
 * that wrong_kind makes.
 */
#include "realms/graphql/pet_record.hpp"

#include "realms/graphql/values.hpp"
#include "support/errors.hpp"
#include "support/settings.hpp"

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include <string>

namespace qel::gql {
namespace {

using nlohmann::ordered_json;
using QelTypes::Pet::BackgroundEnum;
using QelTypes::Pet::CraftBonusEnum;
using QelTypes::Pet::EggEnum;
using QelTypes::Pet::ElementEnum;

constexpr std::string_view kArtHostSetting = "game_api.art_host";
constexpr std::string_view kPetSheets = "art-assets/pets2/Sheets/";

const ordered_json& required(const ordered_json& pet, std::string_view key) {
  const auto found = pet.find(key);
  if (found == pet.end()) throw support::KeyError(fmt::format("Pet map without '{}'", key));
  return *found;
}

std::int64_t pet_integer(const ordered_json& pet, std::string_view key) {
  const ordered_json number = whole_number(required(pet, key));
  if (!number.is_number_integer()) {
    throw support::ValueError(fmt::format("Pet value '{}' does not fit in 64 bits", key));
  }
  return number.get<std::int64_t>();
}

std::string text_or_empty(const ordered_json& pet, std::string_view key) {
  const auto found = pet.find(key);
  return found != pet.end() && found->is_string() ? found->get<std::string>() : std::string();
}

template <typename Enum>
Enum member(const ordered_json& pet, std::string_view key) {
  const std::int64_t value = pet_integer(pet, key);
  // Narrowing to int can turn a large number into a valid one: with a 32-bit int, 4294967297
  // becomes 1. The comparison with the full value below refuses it even if 1 names a member.
  const auto found = Enum::from_value(static_cast<int>(value));
  if (!found || value != static_cast<int>(value)) {
    throw support::ValueError(fmt::format("Pet value '{}' names nothing: {}", key, value));
  }
  return *found;
}

// The chain that cleaning wrote as its number.
Chain chain_of(const ordered_json& pet) {
  const auto number = required(pet, "network").get<std::size_t>();
  // The number serves as an index, so what cleaning stores must be the chain's position in
  // Chain::all().
  if (number >= Chain::all().size()) {
    throw support::ValueError(fmt::format("Pet value 'network' names no chain: {}", number));
  }
  return Chain::all()[number];
}

// The cleaning steps in their order, in place.
void pet_clean_steps(ordered_json& pet) {
  pet["id"] = whole_number(required(pet, "id"));
  // The right side is evaluated first, so the old price has been read before pet["salePrice"] can
  // add a member. Adding one may move the others, because an ordered map keeps its members in a
  // vector.
  pet["salePrice"] = wei_price(member_or_null(pet, "salePrice"));

  (void)required(pet, "currentRealm");
  const ordered_json realm = take(pet, "currentRealm");
  // Maps hold the chain by its number; the record turns it back into the chain.
  pet["network"] =
      Chain::from_equipment_api_value(realm.is_string() ? realm.get<std::string>() : std::string())
          .value();

  ordered_json owner = take(pet, "owner");
  pet["user_address"] = take(owner, "id");
  pet["user_name"] = take(owner, "name");

  const EggEnum egg = member<EggEnum>(pet, "eggType");
  pet["egg_type"] = egg.value();
  // Appearances count from 1 and the rows from 0, so appearance 1 reads row 0.
  const ordered_json row = egg.get_data(pet_integer(pet, "appearance") - 1);
  // The row wins over a member of the same name. The merge has to come before the artist step,
  // since "credits" is not among the fields the pet queries ask for and comes from the row.
  for (const auto& [key, value] : row.items()) pet[key] = value;

  const std::string credits = text_or_empty(pet, "credits");
  // The artist is what follows the last slash: "art/by/fox" gives "fox". Without a slash rfind
  // gives npos, npos + 1 wraps to 0 and the whole text is kept.
  pet["artist"] = credits.substr(credits.rfind('/') + 1);
}

// The record of a cleaned map.
QelPetInfo record_of(const ordered_json& pet) {
  const EggEnum egg = member<EggEnum>(pet, "egg_type");
  const ElementEnum element = member<ElementEnum>(pet, "element");
  const std::int64_t prof_bonus = pet_integer(pet, "profBonus");
  const std::int64_t craft_bonus = pet_integer(pet, "craftBonus");
  const auto rarity = member<QelTypes::RarityEnum>(pet, "rarity");
  std::optional<CraftBonusEnum> craft_type;
  // The craft type shares its number with the pet's element. A pet without a craft bonus gets no
  // type, though it has an element.
  if (craft_bonus != 0) craft_type = CraftBonusEnum::from_value(element.value());
  const std::string display_name = text_or_empty(pet, "displayName");
  const ordered_json& equipped_id = member_or_null(member_or_null(pet, "equippedTo"), "id");
  const ordered_json& sale_price = member_or_null(pet, "salePrice");
  // The member must be there, but a null counts as "": get_owned_items leaves the owner's name
  // null when the names did not arrive.
  const auto text_of = [&](std::string_view key) {
    const ordered_json& value = required(pet, key);
    return value.is_string() ? value.get<std::string>() : std::string();
  };
  std::string art_host = support::settings().text(kArtHostSetting);
  // Exactly one slash has to stand between host and folder when the setting lacks it: "host"
  // becomes "host/".
  if (art_host.empty() || art_host.back() != '/') art_host += '/';
  // The values are matched to the record's fields by position alone. Many neighbours are plain
  // integers, so two swapped lines would still compile and fill the wrong fields. "shiny" must be
  // present, but a value that is not a boolean counts as false.
  return QelPetInfo{
      QelEggInfo{pet_integer(pet, "season"), pet_integer(pet, "appearance"),
                 text_or_empty(pet, "family"),
                 display_name.empty() ? std::string("Unknown") : display_name,
                 text_or_empty(pet, "variant"), rarity, text_or_empty(pet, "pool"),
                 text_or_empty(pet, "credits"),
                 art_host + std::string(kPetSheets) + text_or_empty(pet, "path"),
                 text_or_empty(pet, "artist")},
      pet_integer(pet, "id"),
      pet_integer(pet, "originId"),
      text_or_empty(pet, "name"),
      chain_of(pet),
      egg,
      element,
      pet_integer(pet, "bonusCount"),
      prof_bonus,
      QelPetInfo::parse_prof_bonus(egg, prof_bonus),
      QelPetInfo::parse_bonus_rarity(prof_bonus),
      pet_integer(pet, "profBonusScalar"),
      craft_bonus,
      craft_type,
      QelPetInfo::parse_bonus_rarity(craft_bonus),
      pet_integer(pet, "craftBonusScalar"),
      pet_integer(pet, "combatBonus"),
      pet_integer(pet, "combatBonusScalar"),
      member<BackgroundEnum>(pet, "background"),
      required(pet, "shiny").is_boolean() && required(pet, "shiny").get<bool>(),
      pet_integer(pet, "hungryAt"),
      is_blank(equipped_id)
          ? std::nullopt
          : std::optional<std::int64_t>(whole_number(equipped_id).get<std::int64_t>()),
      sale_price.is_number() ? std::optional<double>(sale_price.get<double>()) : std::nullopt,
      text_of("user_name"),
      text_of("user_address")};
}

}  // namespace

void clean_pet(ordered_json& pet) {
  if (!pet.is_object()) throw support::ValueError("A pet from the game API is not a map");
  // Before any step copies or prints a value: both recurse once per level.
  check_nesting(pet, "A pet");
  try {
    // A throw midway leaves the map partly rewritten, so it must not be cleaned again or made into
    // a record.
    pet_clean_steps(pet);
  } catch (const ordered_json::exception& error) {
    throw wrong_kind("A pet", error);
  }
}

QelPetInfo to_pet_info(const ordered_json& pet) {
  try {
    return record_of(pet);
  } catch (const ordered_json::exception& error) {
    throw wrong_kind("A pet", error);
  }
}

}  // namespace qel::gql
