#pragma once
/// A realm's duels building: the duel operations at the realm's own contract, the fee and
/// completion tables, allowances, and the ranked-duel routine.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "eth/uint256.hpp"
#include "realms/interfaces/duels.hpp"
#include "realms/realm.hpp"

namespace qel {

/// The duels building of a realm.
class RealmDuels : public RealmBuilding {
 public:
  /// At the realm table's "Duels" entry, or at `address` when given.
  explicit RealmDuels(const Realm* realm, std::optional<std::string> address = std::nullopt)
      : RealmBuilding(realm, "Duels", std::move(address)) {}

  /// What the duels contract may spend of the wallet's currency and of Gold, in whole tokens.
  static constexpr double kCurrencyAllowance = 20;
  static constexpr double kGoldAllowance = 1000;

  [[nodiscard]] Duel get_duel(Chain chain, const eth::uint256& duel_id) const;
  [[nodiscard]] static const std::vector<std::vector<QelTypes::ClassEnum>>& get_class_bonuses() {
    return DuelsInterface::get_class_bonuses();
  }
  [[nodiscard]] std::optional<DuelBonusGroup> get_current_class_bonuses() const;
  [[nodiscard]] DuelsInterface::DailyInfos get_daily_duels_info(
      unsigned lobby, const std::vector<eth::uint256>& hero_ids) const;
  [[nodiscard]] DuelsInterface::ExistingDuels get_existing_duel(
      std::string_view wallet_address) const;
  [[nodiscard]] DuelsInterface::BonusesAndScores get_bonuses_and_scores(
      std::string_view wallet_address) const;
  std::optional<std::vector<eth::uint256>> match_make(const ChainData& chain_data) const;
  std::optional<std::vector<MatchResult>> complete_duel(const ChainData& chain_data,
                                                        unsigned count) const;

  /// The entry fee in whole tokens of the realm's currency; none for a hero count outside the
  /// table.
  [[nodiscard]] static std::optional<double> get_token_fee(std::size_t hero_count, DuelFee fee);
  /// How many entries one completion may settle; a RuntimeError naming the chain and the
  /// count for a pair outside the table.
  [[nodiscard]] static unsigned get_duels_completion_limit(Chain chain, std::size_t hero_count);

  /// Ensures the contract's currency and Gold allowances, then enters the heroes' lobby at the
  /// tier's fee. None when the entry's receipt did not come in time.
  std::optional<DuelSummary> enter_ranked_match(const ChainData& chain_data,
                                                const std::vector<eth::uint256>& hero_ids,
                                                DuelFee fee, unsigned background,
                                                QelTypes::StatEnum stat, unsigned entries) const;
  /// Match-makes when nothing is ready, then completes the ready entries in rounds of at most
  /// `completion_limit`, 20 s apart, collecting the results into the summary. A transaction
  /// without receipt, or two rounds in a row that settle nothing, stop it with an error.
  void complete_ranked_duel(const ChainData& chain_data, DuelSummary& summary,
                            unsigned completion_limit) const;
  /// Enters, waits 20 s and settles with the chain's completion limit.
  [[nodiscard]] DuelSummary run_ranked_duel(const ChainData& chain_data,
                                            const std::vector<eth::uint256>& hero_ids, DuelFee fee,
                                            unsigned background, QelTypes::StatEnum stat,
                                            unsigned entries) const;
};

}  // namespace qel
