/*
 * Reaches the realm's hero core contract through BarkeepInterface, adding the building's own
 * address and chain to each read. Listing a wallet's heroes fetches the ids first, then reads them
 * one by one through the single-hero read. That read logs a failure and returns an empty optional;
 * the other calls have no handler here, so their exceptions reach the caller.
 */
#include "realms/buildings/realm_barkeep.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "realms/interfaces/barkeep.hpp"
#include "realms/interfaces/hero_core_record.hpp"
#include "support/errors.hpp"
#include "support/log.hpp"

namespace qel {

std::vector<eth::uint256> RealmBarkeep::get_hero_ids_by_user(
    std::string_view wallet_address) const {
  return BarkeepInterface::get_hero_ids_by_user(wallet_address, address(), chain());
}

std::vector<std::optional<RealmBarkeep::Json>> RealmBarkeep::get_heroes_by_user(
    std::string_view wallet_address) const {
  std::vector<std::optional<Json>> heroes;
  // Each id costs one read at the default latest block, so the heroes may come from different
  // blocks. A failed read still pushes an empty entry, which keeps positions aligned with the id
  // list.
  for (const eth::uint256& id : get_hero_ids_by_user(wallet_address)) {
    heroes.push_back(get_hero_data(id));
  }
  return heroes;
}

std::optional<RealmBarkeep::Json> RealmBarkeep::get_hero_data(const eth::uint256& hero_id,
                                                              const eth::BlockId& block) const {
  const std::string id = eth::to_decimal(hero_id);
  try {
    const Json nested = BarkeepInterface::get_hero_info(hero_id, address(), chain(), block);
    if (!nested.is_object() || !nested.contains("info")) {
      support::out_line("Failed to find hero");
      return std::nullopt;
    }
    // Flattening stays inside the try block, so a field that throws there also ends as none.
    return flat_hero_map(nested);
  } catch (const support::ContractLogicError& error) {
    // Handlers are tried in order, so this one has to stand before the general one to keep its own
    // message.
    support::out_line(fmt::format("Invalid Hero ID: {}", id));
    support::err_trace(error);
  } catch (const std::exception& error) {
    support::out_line(fmt::format("Error getting data for Hero {}", id));
    support::err_trace(error);
  }
  return std::nullopt;
}

std::int64_t RealmBarkeep::get_latest_hero_id() const {
  return BarkeepInterface::get_latest_hero_id(chain());
}

std::int64_t RealmBarkeep::get_latest_armor_id() const {
  return BarkeepInterface::get_latest_armor_id(chain());
}

std::int64_t RealmBarkeep::get_latest_weapon_id() const {
  return BarkeepInterface::get_latest_weapon_id(chain());
}

std::int64_t RealmBarkeep::get_latest_accessory_id() const {
  return BarkeepInterface::get_latest_accessory_id(chain());
}

bool RealmBarkeep::ensure_hero_sales_approved(const ChainData& chain_data,
                                              std::string_view sale_contract_address) const {
  return BarkeepInterface::ensure_hero_sales_approved(chain_data, sale_contract_address, address());
}

std::optional<eth::Receipt> RealmBarkeep::transfer_hero(const ChainData& chain_data,
                                                        std::string_view recipient_address,
                                                        const eth::uint256& hero_id) const {
  return BarkeepInterface::transfer_hero(chain_data, recipient_address, hero_id, address());
}

}  // namespace qel
