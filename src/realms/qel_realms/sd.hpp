#pragma once
/// Serendale, the realm on Klaytn: its token table and realm object.

#include <array>
#include <span>
#include <string_view>

#include "qel_realms/realm_buildings.hpp"

namespace qel {

/// Serendale's token table: WKlay, Jewel, Jade, oUSDT, Gold, then the game items. Addresses
/// come from the realm's contract table; the Atonement crystals have none there.
class SdTokenContract {
 public:
  /// The 107 members in table order.
  [[nodiscard]] static std::span<const Token> members() noexcept;
};

/// Serendale. Its detailed inventory reads the Bitquery balance service.
class Sd final : public GameRealm {
 public:
  /// Serendale's facts; "wJewel" is looked up as Jewel.
  class Info final : public RealmInfo {
   public:
    Info();
    [[nodiscard]] std::string_view get_full_name() const override { return "Serendale"; }
    [[nodiscard]] Chain get_chain() const override { return Chain::Klaytn; }

   protected:
    [[nodiscard]] std::string_view swap_label(std::string_view label) const noexcept override;
  };

  Sd() = default;

  [[nodiscard]] const RealmInfo& info() const override { return info_; }
  /// Service balances (not the native KLAY entry), the native Klay under wKlay and the
  /// garden's pools. The service is the "balance_services.bitquery.endpoint" setting, its key
  /// "balance_services.bitquery.api_key" (32 letters and digits).
  [[nodiscard]] InventoryMap get_user_inventory_detailed(
      std::string_view user_address) const override;

 private:
  Info info_;
};

}  // namespace qel
