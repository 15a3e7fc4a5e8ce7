// Inventories valued at market prices.

#include "market/market.hpp"
#include "realms/realms.hpp"

namespace qel {
namespace {

// Amounts below this are dust left by decoding, not holdings.
constexpr double kSmallestHolding = 1e-18;

}  // namespace

InventoryMarketInfo MarketData::get_inventory_market_info(const InventoryMap& inventory,
                                                          std::string address) {
  (void)get();
  InventoryMarketInfo holdings(std::move(address), {});
  for (const auto& [info, amount] : inventory) {
    const double quantity = amount.to_double();
    if (quantity < kSmallestHolding) continue;
    MarketItemPtr item = get_item_by_label(info->label());
    if (!item) {
      // A pool token has no catalog item: it is held as an item of its own, without prices.
      if (info->category() != TokenCategory::LP) continue;
      item = std::make_shared<MarketItem>(info);
    }
    holdings.set_quantity(item, holdings.quantity_of(*item).value_or(0.0) + quantity);
  }
  return holdings;
}

InventoryMarketInfo MarketData::get_inventory_by_address(const std::string& address,
                                                         const GameRealm* realm) {
  const InventoryMap inventory =
      realm ? realm->get_user_inventory(address) : Realms::get_summarized_user_inventory(address);
  return get_inventory_market_info(inventory, address);
}

}  // namespace qel
