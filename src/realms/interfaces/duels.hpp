#pragma once
/// The duels contract: duels, class bonuses, scores, daily match data, open entries, and
/// entering, match-making and completing ranked duels.

#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "common/chain/chain_data.hpp"
#include "eth/uint256.hpp"
#include "game/rules/game_types.hpp"
#include "realms/interfaces/duel_records.hpp"

namespace qel {

/// Class-level operations on a duels contract given by its address. Reads need a chain only.
class DuelsInterface {
 public:
  DuelsInterface() = delete;

  /// Scores by lobby size.
  using LobbyScores = std::map<unsigned, std::uint64_t>;
  /// The week's bonus group (none outside a season or when unknown) and the wallet's scores.
  using BonusesAndScores = std::pair<std::optional<DuelBonusGroup>, LobbyScores>;
  /// Daily data by hero id.
  using DailyInfos = std::map<eth::uint256, DailyDuelInfo>;
  /// Summaries by hero count.
  using ExistingDuels = std::map<std::size_t, DuelSummary>;

  /// The score every lobby gets while no season runs.
  static constexpr std::uint64_t kNoSeasonScore = 999'999;

  /// Reads one duel, printing the raw result as JSON first. A type or status number that no
  /// member has is a ValueError naming it.
  [[nodiscard]] static Duel get_duel(Chain chain, std::string_view address,
                                     const eth::uint256& duel_id);
  /// The six class groups, in bonus-group order.
  [[nodiscard]] static const std::vector<std::vector<QelTypes::ClassEnum>>& get_class_bonuses();
  /// The bonus group of the contract's current class bonuses, printing the raw result first.
  [[nodiscard]] static std::optional<DuelBonusGroup> get_current_class_bonuses(
      Chain chain, std::string_view address);
  /// The group whose classes equal the first class list (numbers below 33, in order); none
  /// when no group does or a number names no class.
  [[nodiscard]] static std::optional<DuelBonusGroup> bonus_group_of(
      const std::vector<int>& class_numbers);
  /// 10, 30, 50 or 90 for lobbies 1, 3, 5 and 9; a RuntimeError "Invalid Lobby: <n>" else.
  [[nodiscard]] static unsigned get_daily_match_limit(std::size_t lobby);
  /// The bonus group and the wallet's score in every lobby, in one batch.
  [[nodiscard]] static BonusesAndScores get_bonuses_and_scores(Chain chain,
                                                               std::string_view address,
                                                               std::string_view wallet_address);
  /// Each hero's duels today in the lobby.
  [[nodiscard]] static DailyInfos get_daily_duels_info(Chain chain, std::string_view address,
                                                       unsigned lobby,
                                                       const std::vector<eth::uint256>& hero_ids);
  /// The wallet's open entries and active duels, by hero count.
  [[nodiscard]] static ExistingDuels get_existing_duel(Chain chain, std::string_view address,
                                                       std::string_view wallet_address);

  /// Enters the lobby of the heroes' count for `entries` matches; the new entry's summary, or
  /// none when the receipt did not come in time. A chain without a duel currency is a
  /// RuntimeError; a mined but failed entry, or one without its event, is a RuntimeError.
  static std::optional<DuelSummary> enter_ranked_match(const ChainData& chain_data,
                                                       std::string_view address,
                                                       const std::vector<eth::uint256>& hero_ids,
                                                       double fee, unsigned background,
                                                       QelTypes::StatEnum stat, unsigned entries);
  /// Matches the wallet's entries; the matched duel ids in log order, or none without receipt.
  static std::optional<std::vector<eth::uint256>> match_make(const ChainData& chain_data,
                                                             std::string_view address);
  /// Completes up to `count` matched duels; their results in log order, or none without
  /// receipt.
  static std::optional<std::vector<MatchResult>> complete_duel(const ChainData& chain_data,
                                                               std::string_view address,
                                                               unsigned count);
};

}  // namespace qel
