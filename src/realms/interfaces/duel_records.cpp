/*
 * Turns duel numbers into enum members, members into names, and duel records into one-line texts.
 * The name tables are indexed by enum value, so the tables, the enums and the range checks that
 * use the table sizes have to change together. The text methods build on these names and on one
 * shared helper that joins ids.
 */
#include "realms/interfaces/duel_records.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/format.h>

#include "support/pytext.hpp"

namespace qel {
namespace {

// Position equals the DuelType value: Ranked = 1 is the second name.
constexpr std::array<std::string_view, 7> kTypeNames = {
    "NoType", "Ranked", "Practice", "Private", "KingOfTheHill", "Deathmatch", "Keepsies"};
// DuelStatus starts at 1, so these names sit one place below their values.
constexpr std::array<std::string_view, 3> kStatusNames = {"Ready", "Waiting", "Complete"};
constexpr std::array<std::string_view, 6> kBonusGroupNames = {
    "Groups1and2", "Groups2and3", "Groups3and4", "Groups4and5", "Groups5and6", "Groups6and1"};
constexpr std::array<std::string_view, 3> kFeeNames = {"Small", "Medium", "Large"};

/// The first seven characters of the address and "...".
std::string short_address(const eth::Address& address) {
  // Seven characters cover "0x" and the first five hex digits.
  return address.checksum().substr(0, 7) + "...";
}

// An empty text marks the first id, which works because a decimal number is never empty; no ids
// give an empty text.
std::string joined(const std::vector<eth::uint256>& ids, std::string_view separator) {
  std::string text;
  for (const auto& id : ids) {
    if (!text.empty()) text += separator;
    text += eth::to_decimal(id);
  }
  return text;
}

}  // namespace

std::string_view duel_type_name(DuelType type) noexcept {
  return kTypeNames.at(static_cast<std::size_t>(type));
}
std::string_view duel_status_name(DuelStatus status) noexcept {
  // Ready = 1 reads slot 0 and Complete = 3 reads slot 2.
  return kStatusNames.at(static_cast<std::size_t>(status) - 1);
}
std::string_view duel_bonus_group_name(DuelBonusGroup group) noexcept {
  return kBonusGroupNames.at(static_cast<std::size_t>(group));
}
std::string_view duel_fee_name(DuelFee fee) noexcept {
  return kFeeNames.at(static_cast<std::size_t>(fee));
}

std::optional<DuelType> duel_type_from_value(const eth::uint256& value) noexcept {
  // The range is checked on the full 256-bit value before narrowing, so a huge number cannot wrap
  // into a valid member.
  if (value >= kTypeNames.size()) return std::nullopt;
  return static_cast<DuelType>(static_cast<unsigned>(value));
}
std::optional<DuelStatus> duel_status_from_value(const eth::uint256& value) noexcept {
  // Zero is no status, and the upper bound is inclusive because values run from 1 to 3.
  if (value < 1 || value > kStatusNames.size()) return std::nullopt;
  return static_cast<DuelStatus>(static_cast<unsigned>(value));
}
std::optional<DuelBonusGroup> duel_bonus_group_from_value(int value) noexcept {
  // The value is signed here, so negatives are rejected before the cast.
  if (value < 0 || value >= static_cast<int>(kBonusGroupNames.size())) return std::nullopt;
  return static_cast<DuelBonusGroup>(value);
}
// The match is exact and case-sensitive: "Medium" is found at position 1, which is the enum value,
// while "medium" gives none.
std::optional<DuelFee> duel_fee_from_name(std::string_view name) noexcept {
  const auto found = std::find(kFeeNames.begin(), kFeeNames.end(), name);
  if (found == kFeeNames.end()) return std::nullopt;
  return static_cast<DuelFee>(found - kFeeNames.begin());
}

std::string DailyDuelInfo::text() const {
  // The cost is printed in Python's notation for floats, unlike the plain integers beside it.
  return fmt::format("DailyDuelInfo(lobby={}, matches={}/{}, recharges={}, cost={})", lobby,
                     matches, match_limit, recharges, support::py::repr(cost));
}

std::string MatchResult::text() const {
  return fmt::format("MatchResult({}, win={}, score={}->{})", eth::to_decimal(match_id),
                     support::py::bool_text(win), starting_score, ending_score);
}

std::size_t DuelSummary::wins() const noexcept {
  return static_cast<std::size_t>(
      std::count_if(matches.begin(), matches.end(), [](const MatchResult& m) { return m.win; }));
}

std::string_view DuelSummary::lobby() const noexcept {
  // The lobby is derived from the number of heroes, so it needs no field of its own.
  switch (hero_ids.size()) {
    case 1:
      return "Solo";
    case 3:
      return "Squad";
    case 5:
      return "Pack";
    case 9:
      return "Warr";
    default:
      return "Unknown";
  }
}

std::string DuelSummary::text() const {
  // Until a match is recorded the outcome is unknown, so the text shows "?/?" and a score such as
  // "1200->?" instead of zeros.
  std::string wins_text = "?/?";
  std::string score = fmt::format("{}->?", starting_score);
  if (!matches.empty()) {
    // The second number is the total, not the losses: one win and one loss read "1/2".
    wins_text = fmt::format("{}/{}", wins(), wins() + losses());
    score = fmt::format("{}->{}", starting_score, ending_score);
  }
  return fmt::format("DuelSummary({}, {}, wins={}, entries={}, score={}, heroes={})",
                     eth::to_decimal(duel_id), lobby(), wins_text, entry_count, score,
                     id_list_text(hero_ids));
}

std::string Duel::text() const {
  // Stays "None" when the winner's address equals neither player's.
  std::string_view winner = "None";
  if (winner_address == player1_address) {
    winner = "P1";
  } else if (winner_address == player2_address) {
    winner = "P2";
  }
  return fmt::format(
      "Duel({}, p1={}, p2={}, winner={}, p1_heroes={}, p2_heroes={}, type={}, status={})",
      eth::to_decimal(id), short_address(player1_address), short_address(player2_address), winner,
      joined(player1_heroes, ","), joined(player2_heroes, ","), duel_type_name(duel_type),
      duel_status_name(status));
}

// Separates ids with a comma and a blank inside brackets, whereas Duel::text joins them with a
// bare comma; an empty list gives "[]".
std::string id_list_text(const std::vector<eth::uint256>& ids) {
  return "[" + joined(ids, ", ") + "]";
}

}  // namespace qel
