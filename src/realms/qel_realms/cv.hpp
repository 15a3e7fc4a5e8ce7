#pragma once
/// Crystalvale, the realm on QelChain: its token table and realm object.

#include <array>
#include <span>
#include <string_view>

#include "qel_realms/realm_buildings.hpp"

namespace qel {

/// Crystalvale's token table: WJewel, Crystal, USDC, Gold, then the game items. Addresses come
/// from the realm's contract table.
class CvTokenContract {
 public:
  /// The 106 members in table order.
  [[nodiscard]] static std::span<const Token> members() noexcept;
};

/// Crystalvale. Its detailed inventory reads the routescan explorer's token list.
class Cv final : public GameRealm {
 public:
  /// Crystalvale's facts; "Jewel" is looked up as the wrapped Jewel contract.
  class Info final : public RealmInfo {
   public:
    Info();
    [[nodiscard]] std::string_view get_full_name() const override { return "Crystalvale"; }
    [[nodiscard]] Chain get_chain() const override { return Chain::QelChain; }

   protected:
    [[nodiscard]] std::string_view swap_label(std::string_view label) const noexcept override;
  };

  Cv() = default;

  [[nodiscard]] const RealmInfo& info() const override { return info_; }
  /// Explorer balances, the native Jewel under wJewel and the garden's pools. The explorer
  /// address is the "balance_services.routescan.base_url" setting.
  [[nodiscard]] InventoryMap get_user_inventory_detailed(
      std::string_view user_address) const override;

 private:
  Info info_;
};

}  // namespace qel
