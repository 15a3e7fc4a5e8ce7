/*
 * Queries armor, weapons and accessories from the game API and turns the item maps into typed
 * records. A shared query template builds the text, sends it and passes each item to the reader's
 * _clean, which checks the map and calls the record builder for that kind. The builders read
 * required fields by name, scale the API's whole numbers, and add name and description from the
 * local catalog. The field lists at the readers and the fields used by the builders must therefore
 * agree. A failed query gives none (or -1 for the latest id), whereas a malformed item raises an
 * error.
 */
#include "realms/graphql/equipment.hpp"

#include "realms/graphql/names.hpp"
#include "realms/graphql/qel_graphql.hpp"
#include "realms/graphql/transport.hpp"
#include "realms/graphql/values.hpp"
#include "support/errors.hpp"
#include "support/json.hpp"
#include "support/pytext.hpp"

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <cmath>
#include <ostream>

namespace qel {
namespace {

using nlohmann::ordered_json;
using QelTypes::AccessoryBonus;
using QelTypes::ArmorBonus;
using QelTypes::OffhandBonus;
using QelTypes::StatEnum;
using QelTypes::WeaponBonus;

// Used by the single-item query; the list and user queries take their timeout from the caller.
constexpr std::chrono::seconds kItemTimeout{10};
// Display ids from here on are the game's placeholders, which the catalog need not name.
constexpr std::int64_t kFirstPlaceholderDisplayId = 50'000;
// This is 2^15, the bit that armor_evasion reads as a minus sign.
constexpr int kEvasionSign = 32'768;

// Numbering starts at 1: "bonus" with a count of 3 gives bonus1, bonus2 and bonus3. Field lists
// and readers both use it, which keeps their names in step.
std::vector<std::string> numbered(std::string_view stem, int count) {
  std::vector<std::string> names;
  for (int i = 1; i <= count; ++i) names.push_back(fmt::format("{}{}", stem, i));
  return names;
}

// Puts the fields shared by the three item kinds first, then each group in turn. Only the name of
// the type field differs between kinds.
std::vector<std::string> with_head(std::string_view type_field,
                                   std::vector<std::vector<std::string>> groups) {
  std::vector<std::string> fields{
      "id",        "owner{id,name}", std::string(type_field), "displayId",
      "salePrice", "currentRealm",   "equippedTo{id}"};
  for (auto& group : groups) fields.insert(fields.end(), group.begin(), group.end());
  return fields;
}

// Only an absent key is an error here; a null value is returned as it is. The reference points
// into the item and lasts no longer than it.
const ordered_json& required_item_field(const ordered_json& item, std::string_view key) {
  const auto found = item.find(key);
  if (found == item.end()) throw support::KeyError(fmt::format("Item map without '{}'", key));
  return *found;
}

double item_number(const ordered_json& item, std::string_view key) {
  return gql::number_value(required_item_field(item, key), key);
}

std::int64_t whole(const ordered_json& item, std::string_view key) {
  const double value = item_number(item, key);
  // The finite check is needed because infinity equals its own floor and would pass the second
  // test. 12.0 is accepted, 12.5 is refused.
  if (!std::isfinite(value) || value != std::floor(value)) {
    throw support::ValueError(fmt::format("Item field '{}' is not a whole number", key));
  }
  return static_cast<std::int64_t>(value);
}

int small(const ordered_json& item, std::string_view key) {
  return static_cast<int>(whole(item, key));
}

// The API sends fractions as scaled whole numbers: bonusScalar1 of 25 with a divisor of 10 becomes
// 2.5.
std::vector<double> scaled(const ordered_json& item, std::string_view stem, int count,
                           double divisor) {
  std::vector<double> values;
  for (const std::string& key : numbered(stem, count))
    values.push_back(item_number(item, key) / divisor);
  return values;
}

std::vector<int> smalls(const ordered_json& item, std::string_view stem, int count) {
  std::vector<int> values;
  for (const std::string& key : numbered(stem, count)) values.push_back(small(item, key));
  return values;
}

// Reads bonus1 up to the count and maps each code through the item kind's own bonus type, since
// the same code may be looked up in different tables.
template <class Bonus>
std::vector<Bonus> bonuses(const ordered_json& item, int count) {
  std::vector<Bonus> codes;
  for (const std::string& key : numbered("bonus", count))
    codes.push_back(Bonus::of(small(item, key)));
  return codes;
}

// 0 is no stat; n is the stat whose bit value is n - 1.
std::vector<std::optional<StatEnum>> scaling_stats(const ordered_json& item,
                                                   std::string_view stem) {
  // Gets an entry for each of the three fields, empty where there is no stat, so positions stay in
  // line with the scalar values and maximums read beside it.
  std::vector<std::optional<StatEnum>> stats;
  for (const std::string& key : numbered(stem, 3)) {
    const int code = small(item, key);
    if (code == 0) {
      stats.emplace_back(std::nullopt);
      continue;
    }
    // Code 1 asks for bit value 0, code 2 for bit value 1. A code without a stat is an error
    // rather than an empty entry.
    const auto stat = StatEnum::from_bit_value(code - 1);
    if (!stat) throw support::ValueError(fmt::format("{} {} names no stat", key, code));
    stats.emplace_back(stat);
  }
  return stats;
}

// The values that open each record's constructor call, plus the catalog texts that close it. Both
// texts stay empty for a placeholder the catalog does not know.
struct Common {
  std::int64_t id;
  int type;
  std::int64_t display_id;
  std::string name;
  std::string description;
};

// The id, type and display id, with the catalog's name and description.
template <class Reader>
Common common_of(const ordered_json& item, std::string_view type_field, std::string_view what) {
  Common common{static_cast<std::int64_t>(gql::id_number(required_item_field(item, "id"))),
                small(item, type_field),
                whole(item, "displayId"),
                {},
                {}};
  const ordered_json info = Reader::_get_info(common.type, common.display_id);
  // A catalog entry wins whatever the display id is. Without one, display id 49999 is an error,
  // while 50000 gives a record with an empty name and description.
  if (!info.empty()) {
    common.name = info.value("name", "");
    common.description = info.value("description", "");
  } else if (common.display_id < kFirstPlaceholderDisplayId) {
    throw support::ValueError(fmt::format("Unknown {}: {}={}, displayId={}", what, type_field,
                                          common.type, common.display_id));
  }
  return common;
}

// Sale price, realm, owner and the hero wearing the item.
void add_common_fields(QelEquipmentInfo& record, const ordered_json& item) {
  const ordered_json price = gql::wei_price(gql::member_or_null(item, "salePrice"));
  // A price of 0 (also sent as the text "0") is no price.
  if (price.is_number() && price.get<double>() != 0.0) record.sale_price = price.get<double>();
  // The key must be present, but a value that is not text is passed on as an empty string, leaving
  // the choice of chain to the lookup.
  const ordered_json& realm = required_item_field(item, "currentRealm");
  record.network =
      Chain::from_equipment_api_value(realm.is_string() ? realm.get<std::string>() : std::string());
  const ordered_json& owner = gql::member_or_null(item, "owner");
  const ordered_json& owner_id = gql::member_or_null(owner, "id");
  const ordered_json& owner_name = gql::member_or_null(owner, "name");
  // Only text values are stored, so an item without an owner leaves both fields as the constructor
  // set them.
  if (owner_id.is_string()) record.owner_address = owner_id.get<std::string>();
  if (owner_name.is_string()) record.owner = owner_name.get<std::string>();
  const ordered_json& hero = gql::member_or_null(gql::member_or_null(item, "equippedTo"), "id");
  if (!hero.is_null()) {
    // The hero id may come as text or as a number and is kept as text. An id of 0 in either form
    // means that no hero wears the item.
    std::string text = hero.is_string() ? hero.get<std::string>() : support::integer_text(hero);
    if (text != "0") record.equipped_to = std::move(text);
  }
}

// "armor" -> "Armor": the API type of the item.
std::string capitalised(std::string_view name) {
  std::string text(name);
  // The cast to unsigned char is required because toupper is undefined for negative char values.
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

template <class Reader, class Record>
std::vector<Record> records_of(ordered_json& data, std::string_view member) {
  std::vector<Record> records;
  const auto list = data.find(member);
  if (list == data.end() || !list->is_array()) return records;
  for (const ordered_json& item : *list) {
    // Null entries are skipped, but an item that fails its checks throws and the whole list is
    // lost.
    if (!item.is_null()) records.push_back(Reader::_clean(item));
  }
  return records;
}

template <class Record>
Record checked_record(const ordered_json& item, Record (*build)(const ordered_json&)) {
  // Both checks come before the builder, which looks up members and would otherwise meet a value
  // that is not a map.
  if (!item.is_object()) throw support::ValueError("An item from the game API is not a map");
  gql::check_nesting(item, "An item");
  // Only errors of the JSON library are reworded here; the errors that the field readers throw
  // themselves pass through unchanged.
  try {
    return build(item);
  } catch (const ordered_json::exception& error) {
    throw gql::wrong_kind("An item", error);
  }
}

QelArmorInfo armor_record(const ordered_json& item) {
  const Common c = common_of<ArmorQuery>(item, "armorType", "Armor");
  // Arguments go by position and many neighbours are plain numbers, so a swapped pair would still
  // compile. The bonus scalars are sent in tenths, while the two defense scalars are taken as they
  // come.
  QelArmorInfo record(c.id, c.type, c.display_id, small(item, "rawPhysDefense"),
                      item_number(item, "physDefScalar"), small(item, "pDefScalarMax"),
                      small(item, "rawMagicDefense"), item_number(item, "magicDefScalar"),
                      small(item, "mDefScalarMax"), armor_evasion(whole(item, "evasion")),
                      bonuses<ArmorBonus>(item, 5), scaled(item, "bonusScalar", 5, 10.0), c.name,
                      c.description);
  add_common_fields(record, item);
  return record;
}

QelWeaponInfo weapon_record(const ordered_json& item) {
  const Common c = common_of<WeaponQuery>(item, "weaponType", "Weapon");
  // Three scales are mixed here: scalar values and bonus scalars are in tenths, the accuracies in
  // thousandths (850 becomes 0.85), and speedModifier is used unscaled.
  QelWeaponInfo record(
      c.id, c.type, c.display_id, small(item, "baseDamage"), small(item, "basePotency"),
      scaling_stats(item, "pScalarStat"), scaled(item, "pScalarValue", 3, 10.0),
      smalls(item, "pScalarMax", 3), scaling_stats(item, "mScalarStat"),
      scaled(item, "mScalarValue", 3, 10.0), smalls(item, "mScalarMax", 3),
      bonuses<WeaponBonus>(item, 4), scaled(item, "bonusScalar", 4, 10.0),
      small(item, "accuracyRequirement"), item_number(item, "pAccuracyAtRequirement") / 1000.0,
      small(item, "focusRequirement"), item_number(item, "mAccuracyAtRequirement") / 1000.0,
      item_number(item, "speedModifier"), c.name, c.description);
  add_common_fields(record, item);
  return record;
}

QelAccessoryInfo accessory_record(const ordered_json& item) {
  const Common c = common_of<AccessoryQuery>(item, "equipmentType", "AccessoryData");
  // Shields share the accessory query but read their bonus codes from the offhand table, so the
  // item type has to be known before any code is mapped.
  const bool shield = c.type == QelTypes::AccessoryType(QelTypes::AccessoryType::Shield).value();
  std::vector<AccessorySlotBonus> slots;
  // Each slot holds one of two bonus types, which is why the generic bonuses helper does not fit
  // here.
  for (const std::string& key : numbered("bonus", 5)) {
    const int code = small(item, key);
    slots.push_back(shield ? AccessorySlotBonus(OffhandBonus::of(code))
                           : AccessorySlotBonus(AccessoryBonus::of(code)));
  }
  QelAccessoryInfo record(c.id, c.type, c.display_id, std::move(slots),
                          scaled(item, "bonusScalar", 5, 10.0), c.name, c.description);
  add_common_fields(record, item);
  return record;
}

}  // namespace

double armor_evasion(std::int64_t api_value) noexcept {
  // The value is a sign bit and a size in hundredths. 250 gives sign 1 and 2.5; 33018 is 32768 +
  // 250, so the quotient is 1, the sign -1 and the result -2.5. This holds for values from 0 to
  // 65535.
  const auto sign = static_cast<double>(1 - 2 * (api_value / kEvasionSign));
  return sign * static_cast<double>(api_value % kEvasionSign) / 100.0;
}

const std::vector<std::string>& ArmorQuery::_default_fields() {
  // Each field that armor_record requires has to be listed here, or cleaning a reply fails with a
  // KeyError. The list is built once and shared by all queries.
  static const std::vector<std::string> fields =
      with_head("armorType", {{"rawPhysDefense", "physDefScalar", "pDefScalarMax",
                               "rawMagicDefense", "magicDefScalar", "mDefScalarMax", "evasion"},
                              numbered("bonus", 5),
                              numbered("bonusScalar", 5)});
  return fields;
}

const std::vector<std::string>& WeaponQuery::_default_fields() {
  // The order of the groups is free because weapon_record finds its values by name, but the counts
  // must match: three scalars of each kind and four bonuses.
  static const std::vector<std::string> fields =
      with_head("weaponType", {{"baseDamage", "basePotency", "speedModifier"},
                               numbered("pScalarStat", 3),
                               numbered("mScalarStat", 3),
                               numbered("pScalarMax", 3),
                               numbered("mScalarMax", 3),
                               numbered("pScalarValue", 3),
                               numbered("mScalarValue", 3),
                               {"accuracyRequirement", "pAccuracyAtRequirement", "focusRequirement",
                                "mAccuracyAtRequirement"},
                               numbered("bonus", 4),
                               numbered("bonusScalar", 4)});
  return fields;
}

const std::vector<std::string>& AccessoryQuery::_default_fields() {
  // Shields come through the same fields, told apart only by the value of equipmentType.
  static const std::vector<std::string> fields =
      with_head("equipmentType", {numbered("bonus", 5), numbered("bonusScalar", 5)});
  return fields;
}

// Gives common_of one name to call for any reader, while each reader looks in its own record
// type's catalog. An empty result means the catalog has no such item.
ordered_json ArmorQuery::_get_info(std::int64_t type, std::int64_t display_id) {
  return QelArmorInfo::get(type, display_id);
}
ordered_json WeaponQuery::_get_info(std::int64_t type, std::int64_t display_id) {
  return QelWeaponInfo::get(type, display_id);
}
ordered_json AccessoryQuery::_get_info(std::int64_t type, std::int64_t display_id) {
  return QelAccessoryInfo::get(type, display_id);
}

// The public way into armor_record, and the call the query templates make for each item, so the
// checks of checked_record apply however an item arrives.
QelArmorInfo ArmorQuery::_clean(const ordered_json& item) {
  return checked_record(item, &armor_record);
}
QelWeaponInfo WeaponQuery::_clean(const ordered_json& item) {
  return checked_record(item, &weapon_record);
}
QelAccessoryInfo AccessoryQuery::_clean(const ordered_json& item) {
  return checked_record(item, &accessory_record);
}

template <class Reader, class Record>
std::optional<Record> _EquipmentQuery<Reader, Record>::get(const gql::QueryId& item_id) {
  const auto text = gql::checked([&] {
    // In a format string a doubled brace prints one brace, so three in a row are a printed brace
    // followed by the start of a placeholder.
    return fmt::format("{{{}(id:{}){{{}}}}}", Reader::_item_name(), gql::id_text(item_id),
                       gql::selection_text(Reader::_default_fields()));
  });
  if (!text) return std::nullopt;
  const auto data = GraphQlInterface::query(
      *text, std::chrono::duration_cast<std::chrono::milliseconds>(kItemTimeout));
  if (!data) return std::nullopt;
  const ordered_json& item = gql::member_or_null(*data, Reader::_item_name());
  // An id the API does not know ends as none, the same as a failed query.
  if (item.is_null()) return std::nullopt;
  return Reader::_clean(item);
}

template <class Reader, class Record>
std::optional<std::vector<Record>> _EquipmentQuery<Reader, Record>::get_list(
    const std::vector<gql::QueryId>& id_list, Timeout timeout,
    const std::optional<std::vector<std::string>>& fields) {
  const auto text = gql::checked([&] {
    const std::string ids = id_list.size() == 1 ? "id: " + gql::id_text(id_list.front())
                                                : "id_in: [" + gql::id_list_text(id_list) + "]";
    // The caller's fields replace the defaults instead of adding to them, so they must still
    // include those the record builder requires; otherwise _clean throws a KeyError.
    return fmt::format("query getItem{{{}(where:{{{}}}){{{}}}}}", Reader::_set_name(), ids,
                       gql::selection_text(fields.value_or(Reader::_default_fields())));
  });
  if (!text) return std::nullopt;
  auto data = GraphQlInterface::query(*text, timeout);
  if (!data) return std::nullopt;
  return records_of<Reader, Record>(*data, Reader::_set_name());
}

template <class Reader, class Record>
std::optional<std::vector<Record>> _EquipmentQuery<Reader, Record>::get_by_users(
    const std::vector<std::string>& user_addresses, std::optional<Chain> chain, Timeout timeout,
    const std::vector<std::string>& extra_fields) {
  // Without this, an empty list would produce a query that selects nothing.
  if (user_addresses.empty()) return std::vector<Record>{};
  const auto text = gql::checked([&] {
    std::string query_text = "{";
    for (std::size_t i = 0; i < user_addresses.size(); ++i) {
      // The same field is asked for once per user with different arguments, which GraphQL allows
      // only under separate aliases: a0, a1 and so on.
      query_text += fmt::format("a{}:{}(where:{{owner:{}", i, Reader::_set_name(),
                                gql::quoted_address(user_addresses[i]));
      // Without a chain the filter is left out, and items are not narrowed by network.
      if (chain) query_text += ",network:" + gql::quoted(chain->api_value());
      query_text += "}){...info}";
    }
    // The field list is written once as a fragment that each sub-query refers to, so the text
    // grows little with each user. The fragment has to name the API type, which is the item name
    // with a capital first letter.
    return query_text + "} fragment info on " + capitalised(Reader::_item_name()) + "{" +
           gql::fields_text(Reader::_default_fields(), extra_fields) + "}";
  });
  if (!text) return std::nullopt;
  const auto items = gql::get_owned_items(*text, user_addresses, timeout);
  if (!items) return std::nullopt;
  std::vector<Record> records;
  records.reserve(items->size());
  // As in get_list, one malformed item throws and no records are returned.
  for (const ordered_json& item : *items) records.push_back(Reader::_clean(item));
  return records;
}

template <class Reader, class Record>
std::optional<std::vector<Record>> _EquipmentQuery<Reader, Record>::get_by_user(
    const std::string& user_address, std::optional<Chain> chain, Timeout timeout,
    const std::vector<std::string>& extra_fields) {
  return get_by_users({user_address}, chain, timeout, extra_fields);
}

template <class Reader, class Record>
std::int64_t _EquipmentQuery<Reader, Record>::get_latest_id(Chain chain) {
  // Sorting by id downwards and taking one row gives the highest id below the chain's ceiling. The
  // result is -1 when the query fails, when no item lies below the ceiling, or when the id cannot
  // be read.
  const auto data = GraphQlInterface::query(
      fmt::format("{{{}(first:1,orderBy:id,orderDirection:desc,where:{{id_lt:{}}}){{id}}}}",
                  Reader::_set_name(), chain.max_hero_id()));
  if (!data) return -1;
  // The return type is spelled out because the literal -1 is an int and the other return is 64
  // bits wide, which type deduction would refuse.
  const auto id = gql::checked([&]() -> std::int64_t {
    const ordered_json& items = gql::member_or_null(*data, Reader::_set_name());
    if (!items.is_array() || items.empty()) return -1;  // none below the ceiling
    return static_cast<std::int64_t>(gql::id_number(gql::member_or_null(items.front(), "id")));
  });
  return id.value_or(-1);
}

// The template bodies are in a source file, so other files can link only against the instances
// created here. A new kind of item needs its own line.
template class _EquipmentQuery<ArmorQuery, QelArmorInfo>;
template class _EquipmentQuery<WeaponQuery, QelWeaponInfo>;
template class _EquipmentQuery<AccessoryQuery, QelAccessoryInfo>;

void print_latest_equipment_ids(std::ostream& out, Chain chain) {
  // Sends one query per kind, in turn; a kind whose query fails is printed as -1 and the others
  // still follow.
  out << "Latest armor id: " << ArmorQuery::get_latest_id(chain) << '\n'
      << "Latest weapon id: " << WeaponQuery::get_latest_id(chain) << '\n'
      << "Latest accessory id: " << AccessoryQuery::get_latest_id(chain) << '\n';
}

}  // namespace qel
