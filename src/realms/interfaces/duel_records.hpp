#pragma once
/// The duel vocabulary and the records of daily duel data, matches, entries and duels.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "eth/address.hpp"
#include "eth/uint256.hpp"

namespace qel {

/// Kinds of duel, valued by the contract's numbers.
enum class DuelType : std::uint8_t {
  NoType = 0,
  Ranked = 1,
  Practice = 2,
  Private = 3,
  KingOfTheHill = 4,
  Deathmatch = 5,
  Keepsies = 6,
};
/// States of a duel, valued by the contract's numbers.
enum class DuelStatus : std::uint8_t { Ready = 1, Waiting = 2, Complete = 3 };
/// The class-group pairings that get a season's weekly bonus, by group position.
enum class DuelBonusGroup : std::uint8_t {
  Groups1and2 = 0,
  Groups2and3 = 1,
  Groups3and4 = 2,
  Groups4and5 = 3,
  Groups5and6 = 4,
  Groups6and1 = 5,
};
/// Entry fee tiers.
enum class DuelFee : std::uint8_t { Small = 0, Medium = 1, Large = 2 };

/// Member names ("KingOfTheHill").
[[nodiscard]] std::string_view duel_type_name(DuelType type) noexcept;
[[nodiscard]] std::string_view duel_status_name(DuelStatus status) noexcept;
[[nodiscard]] std::string_view duel_bonus_group_name(DuelBonusGroup group) noexcept;
[[nodiscard]] std::string_view duel_fee_name(DuelFee fee) noexcept;
/// Members by the contract's number; none for a number no member has.
[[nodiscard]] std::optional<DuelType> duel_type_from_value(const eth::uint256& value) noexcept;
[[nodiscard]] std::optional<DuelStatus> duel_status_from_value(const eth::uint256& value) noexcept;
[[nodiscard]] std::optional<DuelBonusGroup> duel_bonus_group_from_value(int value) noexcept;
[[nodiscard]] std::optional<DuelFee> duel_fee_from_name(std::string_view name) noexcept;

/// One hero's duels today in one lobby.
struct DailyDuelInfo {
  unsigned lobby = 0;         ///< hero count
  std::uint64_t matches = 0;  ///< duels fought today
  unsigned match_limit = 0;   ///< the lobby's daily limit
  std::uint64_t recharges = 0;
  double cost = 0;  ///< recharge cost in whole tokens

  /// "DailyDuelInfo(lobby=3, matches=4/30, recharges=1, cost=0.5)".
  [[nodiscard]] std::string text() const;
  friend bool operator==(const DailyDuelInfo&, const DailyDuelInfo&) = default;
};

/// One completed match.
struct MatchResult {
  eth::uint256 match_id;
  bool win = false;
  std::uint64_t starting_score = 0;
  std::uint64_t ending_score = 0;

  /// "MatchResult(105, win=True, score=1200->1215)".
  [[nodiscard]] std::string text() const;
  friend bool operator==(const MatchResult&, const MatchResult&) = default;
};

/// One duel entry of a wallet in one lobby, followed from entry to its completed matches.
struct DuelSummary {
  DuelSummary(eth::uint256 duel_id, std::vector<eth::uint256> hero_ids,
              std::uint64_t entry_count = 0, std::uint64_t entries_matched = 0,
              std::uint64_t starting_score = 0)
      : duel_id(std::move(duel_id)),
        hero_ids(std::move(hero_ids)),
        entry_count(entry_count),
        entries_matched(entries_matched),
        starting_score(starting_score) {}

  eth::uint256 duel_id;
  std::vector<eth::uint256> hero_ids;
  std::uint64_t entry_count;
  std::uint64_t entries_matched;
  std::uint64_t starting_score;
  std::uint64_t ending_score = 0;
  std::uint64_t entries_ready_to_complete = 0;
  std::vector<MatchResult> matches;

  [[nodiscard]] std::size_t wins() const noexcept;
  [[nodiscard]] std::size_t losses() const noexcept { return matches.size() - wins(); }
  /// "Solo", "Squad", "Pack" or "Warr" for 1, 3, 5 or 9 heroes, else "Unknown".
  [[nodiscard]] std::string_view lobby() const noexcept;
  /// "DuelSummary(7, Squad, wins=1/2, entries=2, score=1200->1203, heroes=[101, 102, 103])".
  [[nodiscard]] std::string text() const;
};

/// One duel between two players.
struct Duel {
  eth::uint256 id;
  eth::Address player1_address;
  eth::Address player2_address;
  eth::Address winner_address;
  std::vector<eth::uint256> player1_heroes;
  std::vector<eth::uint256> player2_heroes;
  DuelType duel_type = DuelType::NoType;
  DuelStatus status = DuelStatus::Ready;

  /// "Duel(9, p1=0xAbCd1..., p2=0x12345..., winner=P1, p1_heroes=1,2, p2_heroes=3,4,
  /// type=Ranked, status=Complete)"; "winner=None" while neither player has won.
  [[nodiscard]] std::string text() const;
};

/// "[101, 102, 103]".
[[nodiscard]] std::string id_list_text(const std::vector<eth::uint256>& ids);

}  // namespace qel
