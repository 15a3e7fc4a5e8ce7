#pragma once
/// The tavern's fixed-price hero sales: each realm's sale auction contract, bound directly
/// through the chain gateway.

#include <optional>
#include <string>
#include <string_view>

#include "common/chain/chain.hpp"
#include "common/chain/chain_data.hpp"
#include "eth/uint256.hpp"

namespace qel {

/// One realm's sale auction contract. The two bindings are fixed objects (`sd()`, `cv()`) told
/// apart by identity.
class HeroAuction {
 public:
  HeroAuction(const HeroAuction&) = delete;
  HeroAuction& operator=(const HeroAuction&) = delete;

  /// Serendale's sale contract on Klaytn, named "SdHeroAuction".
  [[nodiscard]] static const HeroAuction& sd() noexcept;
  /// Crystalvale's sale contract on QelChain, named "CvHeroAuction".
  [[nodiscard]] static const HeroAuction& cv() noexcept;
  /// The binding of the chain; null for a chain without one (Harmony).
  [[nodiscard]] static const HeroAuction* of_chain(Chain chain) noexcept;

  /// The binding's class name, as log lines and the sale settings name it.
  [[nodiscard]] std::string_view name() const noexcept { return name_; }
  [[nodiscard]] Chain chain() const noexcept { return chain_; }
  [[nodiscard]] std::string_view contract_address() const noexcept { return address_; }

  /// The contract's interface text (AUCTION_CORE of the data pack).
  [[nodiscard]] static std::string abi();

  /// The asking price in wei: the price times 10^18 (a double product, as the setting's
  /// number gives it), its exact whole part, rounded to a multiple of 10^16 with halves to
  /// even. A price that is not a finite number of at least 0, or whose wei do not fit the
  /// contract's 128-bit price, is a ValueError.
  [[nodiscard]] static eth::uint256 wei_price(double price);

  /// Lists the hero at the price for anyone to buy: the auction id of the first AuctionCreated
  /// event of this contract in the receipt, 0 when there is none (a reverted listing among
  /// them), none when no receipt came in time.
  [[nodiscard]] std::optional<eth::uint256> sell_hero(const eth::uint256& hero_id, double price,
                                                      const ChainData& chain_data) const;
  /// Takes the hero off sale; true when the cancellation was mined with status 1.
  bool cancel_sale(const eth::uint256& hero_id, const ChainData& chain_data) const;
  /// Whether the hero is on sale here.
  [[nodiscard]] bool is_on_auction(const eth::uint256& hero_id, const ChainData& chain_data) const;

 private:
  HeroAuction(std::string_view name, Chain chain, std::string_view address) noexcept
      : name_(name), chain_(chain), address_(address) {}

  std::string_view name_;
  Chain chain_;
  std::string_view address_;
};

}  // namespace qel
