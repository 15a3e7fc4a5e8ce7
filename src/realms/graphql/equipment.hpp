#pragma once
/// Armour, weapons and accessories (off-hands are accessories of the shield kind) from the game
/// API, as the equipment records of the game model.
///
/// Reads never raise for a failed query: they print "Warning: <error>" and give none (-1 for a
/// latest id). Building a record raises for an item outside the catalog whose display id is
/// below 50,000, a bonus code or scaling stat outside its enumeration, or a missing field: the
/// whole call fails with that error.

#include "common/chain/chain.hpp"
#include "game/equipment/equipment.hpp"
#include "realms/graphql/query_text.hpp"

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

/// The shared operations of the three readers; `Reader` names its item (`_item_name`, one
/// item's field and, capitalised, the API type), its list field (`_set_name`), its field list
/// (`_default_fields`) and builds its record from an item map (`_clean`).
template <class Reader, class Record>
class _EquipmentQuery {  // NOLINT: the readers' common base keeps its game name
 public:
  using Timeout = std::optional<std::chrono::milliseconds>;

  /// One item (time-out 10 s), or none when the query fails or the item does not exist.
  [[nodiscard]] static std::optional<Record> get(const gql::QueryId& item_id);
  /// The listed items in the API's order, in one query (null entries skipped); `fields`
  /// replaces the field list. None when the query fails.
  [[nodiscard]] static std::optional<std::vector<Record>> get_list(
      const std::vector<gql::QueryId>& id_list, Timeout timeout = {},
      const std::optional<std::vector<std::string>>& fields = std::nullopt);
  /// Every item owned by any of the wallets (only on `chain` when given), in owner order, each
  /// with the wallet as given and its profile name (fetched alongside and waited for one
  /// second; none when it has not arrived). None when the query fails.
  [[nodiscard]] static std::optional<std::vector<Record>> get_by_users(
      const std::vector<std::string>& user_addresses, std::optional<Chain> chain = std::nullopt,
      Timeout timeout = {}, const std::vector<std::string>& extra_fields = {});
  [[nodiscard]] static std::optional<std::vector<Record>> get_by_user(
      const std::string& user_address, std::optional<Chain> chain = std::nullopt,
      Timeout timeout = {}, const std::vector<std::string>& extra_fields = {});
  /// The highest item id below the chain's hero id ceiling; -1 when the query fails or finds
  /// none.
  [[nodiscard]] static std::int64_t get_latest_id(Chain chain);
};

class ArmorQuery : public _EquipmentQuery<ArmorQuery, QelArmorInfo> {
 public:
  [[nodiscard]] static std::string_view _item_name() noexcept { return "armor"; }
  [[nodiscard]] static std::string_view _set_name() noexcept { return "armors"; }
  /// The 24 fields of an armour query.
  [[nodiscard]] static const std::vector<std::string>& _default_fields();
  /// The catalog entry {"name", "description"} of (type, display id); empty when absent.
  [[nodiscard]] static nlohmann::ordered_json _get_info(std::int64_t type, std::int64_t display_id);
  [[nodiscard]] static QelArmorInfo _clean(const nlohmann::ordered_json& item);
};

class WeaponQuery : public _EquipmentQuery<WeaponQuery, QelWeaponInfo> {
 public:
  [[nodiscard]] static std::string_view _item_name() noexcept { return "weapon"; }
  [[nodiscard]] static std::string_view _set_name() noexcept { return "weapons"; }
  /// The 40 fields of a weapon query.
  [[nodiscard]] static const std::vector<std::string>& _default_fields();
  [[nodiscard]] static nlohmann::ordered_json _get_info(std::int64_t type, std::int64_t display_id);
  [[nodiscard]] static QelWeaponInfo _clean(const nlohmann::ordered_json& item);
};

class AccessoryQuery : public _EquipmentQuery<AccessoryQuery, QelAccessoryInfo> {
 public:
  [[nodiscard]] static std::string_view _item_name() noexcept { return "accessory"; }
  [[nodiscard]] static std::string_view _set_name() noexcept { return "accessories"; }
  /// The 17 fields of an accessory query.
  [[nodiscard]] static const std::vector<std::string>& _default_fields();
  [[nodiscard]] static nlohmann::ordered_json _get_info(std::int64_t type, std::int64_t display_id);
  /// Shields (type 2) hold off-hand bonuses, other accessories accessory bonuses.
  [[nodiscard]] static QelAccessoryInfo _clean(const nlohmann::ordered_json& item);
};

extern template class _EquipmentQuery<ArmorQuery, QelArmorInfo>;
extern template class _EquipmentQuery<WeaponQuery, QelWeaponInfo>;
extern template class _EquipmentQuery<AccessoryQuery, QelAccessoryInfo>;

/// Armour evasion from the API's sign-and-magnitude number, in percent: 150 gives 1.5, 32,918
/// gives -1.5.
[[nodiscard]] double armor_evasion(std::int64_t api_value) noexcept;

/// Writes the latest armour, weapon and accessory ids of the chain, one line each: a
/// developer aid.
void print_latest_equipment_ids(std::ostream& out, Chain chain = Chain::QelChain);

}  // namespace qel
