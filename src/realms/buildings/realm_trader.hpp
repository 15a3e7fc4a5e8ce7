#pragma once
/// A realm's DEX trader: quotes, pair look-ups and swaps at the realm's router.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "realms/interfaces/trader.hpp"
#include "realms/realm.hpp"

namespace qel {

class RealmTrader : public RealmBuilding {
 public:
  /// The router at the realm table's "Trader" entry and the pair factory at "DexFactory", or
  /// at the addresses given.
  explicit RealmTrader(const Realm* realm, std::optional<std::string> router_address = std::nullopt,
                       std::optional<std::string> dex_factory_address = std::nullopt)
      : RealmBuilding(realm, "Trader", std::move(router_address)),
        factory_("DexFactory", std::move(dex_factory_address)) {}

  /// The realm's DEX pair factory.
  [[nodiscard]] std::string dex_factory_address() const { return factory_.of(*this); }

  /// The router's quote; 0.0 on any error.
  [[nodiscard]] double appraise(double quantity, std::span<const TokenContractPtr> path,
                                std::optional<eth::BlockId> block = std::nullopt) const;
  /// One batch of quotes at the router; a failure of the whole batch propagates.
  [[nodiscard]] Quotes appraise_list(std::span<const double> quantities,
                                     std::span<const TokenPath> paths) const;
  /// The pair of the two tokens at the realm's factory.
  [[nodiscard]] std::string get_pair_address(std::string_view token_a,
                                             std::string_view token_b) const;
  /// The two tokens of a pool token, or none when a read fails.
  [[nodiscard]] std::optional<std::pair<std::string, std::string>> get_tokens_from_lp_pair(
      std::string_view pair_address) const;
  /// A swap at the router (see TraderInterface::trade).
  std::optional<TradeReceipt> trade(const ChainData& chain_data, const TokenContract& sell,
                                    double sell_quantity, const TokenContract& buy,
                                    double min_buy_quantity,
                                    std::span<const TokenContractPtr> middle_hops = {}) const;

 private:
  ContractAddress factory_;
};

}  // namespace qel
