#pragma once
/// Serendale, the realm on Klaytn: its token table and realm object.

#include <span>

#include "realms/realm_buildings.hpp"

namespace qel {

/// Serendale's token table: WKlay, Jewel, Jade, oUSDT, Gold, then the game items. Addresses
/// come from the realm's contract table; the Atonement crystals have none there.
class SdTokenContract {
 public:
  /// The 107 members in table order.
  [[nodiscard]] static std::span<const Token> members() noexcept;
};

/// Serendale. Its detailed inventory reads the Bitquery balance service (not counting its
/// native KLAY entry: that balance is read from the chain); the service is the
/// "balance_services.bitquery.endpoint" setting, its key "balance_services.bitquery.api_key"
/// (32 letters and digits).
class Sd final : public GameRealm {
 public:
  /// "wJewel" is looked up as Jewel: Serendale has the one Jewel contract.
  static constexpr RealmFacts kFacts{"Serendale", Chain::Klaytn, {Token::WJewel, Token::Jewel}};

  Sd();
};

}  // namespace qel
