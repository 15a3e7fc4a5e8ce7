#pragma once
/// A realm's DEX trader: quotes, pair look-ups and swaps at the realm's router.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "qel_realms/interfaces/trader.hpp"
#include "qel_realms/realm.hpp"

namespace qel {

class RealmTrader : public RealmObject {
 public:
  /// The router ("Trader") and pair factory ("DexFactory") of the realm's contract data.
  explicit RealmTrader(const Realm* realm) noexcept : RealmObject(realm) {}
  /// At the given router and factory instead.
  RealmTrader(const Realm* realm, std::string router_address, std::string dex_factory_address)
      : RealmObject(realm),
        router_(std::move(router_address)),
        factory_(std::move(dex_factory_address)) {}

  /// The router's address; an error naming the entry when the realm's table lacks it.
  [[nodiscard]] std::string address() const override;
  [[nodiscard]] std::string dex_factory_address() const;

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
  std::optional<std::string> router_;
  std::optional<std::string> factory_;
};

}  // namespace qel
