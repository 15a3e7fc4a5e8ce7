#pragma once
/// Crystalvale, the realm on QelChain: its token table and realm object.

#include <span>

#include "realms/realm_buildings.hpp"

namespace qel {

/// Crystalvale's token table: WJewel, Crystal, USDC, Gold, then the game items. Addresses come
/// from the realm's contract table.
class CvTokenContract {
 public:
  /// The 106 members in table order.
  [[nodiscard]] static std::span<const Token> members() noexcept;
};

/// Crystalvale. Its detailed inventory reads the routescan explorer's token list; the explorer's
/// address is the "balance_services.routescan.base_url" setting.
class Cv final : public GameRealm {
 public:
  /// "Jewel" is looked up as the wrapped Jewel contract, which is where Crystalvale keeps it.
  static constexpr RealmFacts kFacts{"Crystalvale", Chain::QelChain, {Token::Jewel, Token::WJewel}};

  Cv();
};

}  // namespace qel
