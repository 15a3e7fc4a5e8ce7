// The registry's equipment look-ups and a hero's gear set.

#include <nlohmann/json.hpp>

#include "game/heroes/combat_gear.hpp"
#include "realms/graphql/values.hpp"
#include "realms/realms.hpp"
#include "support/errors.hpp"
#include "support/json.hpp"

namespace qel {
namespace {

using nlohmann::ordered_json;

// The worn item's id, or none for an empty slot (null, no id, or id 0).
std::optional<std::string> worn_id(const ordered_json& hero, std::string_view slot) {
  // The result refers into `hero`, so the map must outlive its use here.
  const ordered_json& id = gql::member_or_null(gql::member_or_null(hero, slot), "id");
  if (gql::is_blank(id)) return std::nullopt;
  // Ids may come as text or as numbers; both become text, so the zero check below needs only one
  // form. An id of 17 or "17" gives "17", while 0 or "0" counts as an empty slot.
  std::string text = id.is_string() ? id.get<std::string>() : support::integer_text(id);
  if (text == "0") return std::nullopt;
  return text;
}

// The worn item, or the default when the slot is empty; none when the worn item's read fails.
template <class Record, class Read, class Default>
std::optional<Record> slot_record(const ordered_json& hero, std::string_view slot, Read read,
                                  Default fallback) {
  const auto id = worn_id(hero, slot);
  // The fallback runs only for an empty slot, and no query is made then. A failed read is passed
  // on as none instead of being covered by the default, so callers can tell the two apart.
  if (!id) return Record(fallback());
  return read(*id);
}

}  // namespace

std::optional<QelArmorInfo> Realms::get_armor_data(const gql::QueryId& armor_id) {
  return BarkeepInterface::get_armor_data(armor_id);
}

std::optional<QelWeaponInfo> Realms::get_weapon_data(const gql::QueryId& weapon_id) {
  return BarkeepInterface::get_weapon_data(weapon_id);
}

std::optional<QelAccessoryInfo> Realms::get_accessory_data(const gql::QueryId& accessory_id) {
  return BarkeepInterface::get_accessory_data(accessory_id);
}

std::optional<QelAccessoryInfo> Realms::get_offhand_data(const gql::QueryId& offhand_id) {
  return BarkeepInterface::get_offhand_data(offhand_id);
}

std::vector<QelArmorInfo> Realms::get_armor_from_list(
    const std::vector<gql::QueryId>& id_list, Timeout timeout,
    const std::optional<std::vector<std::string>>& fields) {
  // Failure becomes an empty list here and in the two list look-ups below, so callers cannot tell
  // it from a list without matches.
  return BarkeepInterface::get_armor_from_list(id_list, timeout, fields)
      .value_or(std::vector<QelArmorInfo>{});
}

std::vector<QelWeaponInfo> Realms::get_weapons_from_list(
    const std::vector<gql::QueryId>& id_list, Timeout timeout,
    const std::optional<std::vector<std::string>>& fields) {
  return BarkeepInterface::get_weapons_from_list(id_list, timeout, fields)
      .value_or(std::vector<QelWeaponInfo>{});
}

std::vector<QelAccessoryInfo> Realms::get_accessories_from_list(
    const std::vector<gql::QueryId>& id_list, Timeout timeout,
    const std::optional<std::vector<std::string>>& fields) {
  return BarkeepInterface::get_accessories_from_list(id_list, timeout, fields)
      .value_or(std::vector<QelAccessoryInfo>{});
}

// Settles the hero's class first, then fills the six slots one after another, with one query for
// each worn item.
GearSet Realms::get_gear(const HeroRecord& hero_data) {
  const ordered_json& hero = *hero_data;
  const ordered_json& classes = gql::member_or_null(hero, "class");
  // The order of these tests matters: indexing is valid only on an array that has a first element,
  // and `get` needs a string. Each failed test ends in the same empty result as a name the enum
  // does not know.
  const auto main_class = classes.is_array() && !classes.empty() && classes[0].is_string()
                              ? QelTypes::ClassEnum::named(classes[0].get<std::string>())
                              : std::nullopt;
  // Thrown before any item is read, even for a hero whose slots are all filled and who would need
  // no default.
  if (!main_class) throw support::ValueError("The hero's dominant class names no class");
  const QelTypes::ClassEnum hero_class = *main_class;

  GearSet gear;
  // The record type is given explicitly because it appears only in the return type, where it
  // cannot be deduced from the arguments. For example, armor with id 0 yields the class default,
  // while armor with id 17 whose read fails leaves this field none.
  gear.armor = slot_record<QelArmorInfo>(
      hero, "armor", [](const std::string& id) { return get_armor_data(id); },
      [&] { return SquireArmor::get_default(hero_class).value(); });
  gear.accessory = slot_record<QelAccessoryInfo>(
      hero, "accessory", [](const std::string& id) { return get_accessory_data(id); },
      [&] { return SquireAccessory::get_default(hero_class).value(); });
  gear.weapon1 = slot_record<QelWeaponInfo>(
      hero, "weapon1", [](const std::string& id) { return get_weapon_data(id); },
      [&] { return SquireWeapons::get_default(hero_class).value(); });
  // An empty second hand gets the NoWeapon record, whatever the class. The field therefore has a
  // value, and none still means that a worn weapon could not be read.
  gear.weapon2 = slot_record<QelWeaponInfo>(
      hero, "weapon2", [](const std::string& id) { return get_weapon_data(id); },
      [] { return SquireWeapons(SquireWeapons::NoWeapon).value(); });
  // Off-hands share the accessory record type but have their own query. Calling
  // `get_accessory_data` here would compile and yet send the id to the wrong look-up.
  gear.offhand1 = slot_record<QelAccessoryInfo>(
      hero, "offhand1", [](const std::string& id) { return get_offhand_data(id); },
      [&] { return SquireOffhand::get_default(hero_class).value(); });
  // As with the second weapon, an empty slot holds the NoOffhand record and does not depend on the
  // class.
  gear.offhand2 = slot_record<QelAccessoryInfo>(
      hero, "offhand2", [](const std::string& id) { return get_offhand_data(id); },
      [] { return SquireOffhand(SquireOffhand::NoOffhand).value(); });
  return gear;
}

}  // namespace qel
