#pragma once
/// A completed quest's per-hero results: the rewards map, the rewards CSV row and the
/// text-keyed form posted to the web service.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "common/services/file_io.hpp"
#include "common/tokens/tokens.hpp"
#include "eth/uint256.hpp"

namespace qel::quests {

/// One hero's rewards by name, in the order they were first entered. The quest core binding
/// enters raw amounts by the reward token's contract address; the valuation replaces them with
/// decimal amounts by token name.
class RewardMap {
 public:
  using Entry = std::pair<std::string, Quantity>;

  /// Adds a raw amount to the entry (made at 0 when new). An entry holding a fractional amount,
  /// or a sum beyond 256 bits, is a ValueError naming the entry.
  void add(std::string_view name, const eth::uint256& amount);
  /// Sets the entry, placing it last when it is new.
  void set(std::string_view name, Quantity amount);
  /// The entry's amount, or null.
  [[nodiscard]] const Quantity* find(std::string_view name) const noexcept;

  [[nodiscard]] const std::vector<Entry>& entries() const noexcept { return entries_; }
  [[nodiscard]] bool empty() const noexcept { return entries_.empty(); }
  [[nodiscard]] std::size_t size() const noexcept { return entries_.size(); }

  /// Python's repr of the map: {'Gold': 12.5, '0xAb..': 3}; {} when empty.
  [[nodiscard]] std::string text() const;

  friend bool operator==(const RewardMap&, const RewardMap&) = default;

 private:
  std::vector<Entry> entries_;
};

/// A figure that is a whole number until it is computed (the record's defaults are 0).
using Figure = std::variant<std::int64_t, double>;

/// One hero's result of one completed quest. The fields are in the order of the record; the
/// valuation fills most of them after the quest core binding has entered the chain's figures.
struct QuestResult {
  explicit QuestResult(eth::uint256 hero_id) : hero_id(std::move(hero_id)) {}

  eth::uint256 hero_id;
  std::int64_t stamina_spent = 0;
  double xp_earned = 0.0;
  bool xp_capped = false;
  double skill = 0.0;
  double skill_increase = 0.0;  ///< in skill points (the core's tenths / 10)
  std::uint64_t block_number = 0;
  std::int64_t timestamp = 0;
  std::string quest_name;
  /// Jewel and US-dollar figures; none where the valuation could not price them.
  std::optional<Figure> jewel_yield = Figure{std::int64_t{0}};
  std::optional<Figure> jewel_cost = Figure{std::int64_t{0}};
  std::optional<Figure> jewel_profit = Figure{std::int64_t{0}};
  std::optional<Figure> usd_yield = Figure{std::int64_t{0}};
  std::optional<Figure> usd_cost = Figure{std::int64_t{0}};
  std::optional<Figure> usd_profit = Figure{std::int64_t{0}};
  bool quick_study = false;
  bool rapid_renewal = false;
  std::optional<std::int64_t> pet_id;
  std::optional<std::int64_t> pet_rarity;
  std::optional<std::string> pet_bonus_type;
  std::optional<std::int64_t> pet_bonus_scalar;
  std::optional<std::int64_t> stat1;
  std::optional<std::int64_t> stat2;

  [[nodiscard]] RewardMap& rewards() noexcept { return rewards_; }
  [[nodiscard]] const RewardMap& rewards() const noexcept { return rewards_; }
  void set_rewards(RewardMap rewards) { rewards_ = std::move(rewards); }

  /// The 24 cells of the rewards CSV row, in the order of `column_headers`.
  [[nodiscard]] CsvRow to_csv() const;
  /// The 24 column titles of the rewards CSV.
  [[nodiscard]] static CsvRow column_headers();

  /// One entry per field, named as the field and in field order, then "rewards"; big
  /// integers stay exact (write it with support::py::dumps).
  [[nodiscard]] nlohmann::ordered_json to_dict() const;
  /// A result from such a map: "hero_id" first, then every other entry on the field of that
  /// name ("rewards" as the rewards map); entries that name no field are left out. A value of
  /// the wrong kind is a ValueError naming the entry.
  [[nodiscard]] static QuestResult from_dict(const nlohmann::ordered_json& map);

  friend bool operator==(const QuestResult&, const QuestResult&) = default;

 private:
  RewardMap rewards_;
};

/// One completed quest: each hero's result in the order the heroes first appear in the
/// completion's events, and the completion's block.
struct QuestSummary {
  std::vector<QuestResult> results;
  std::uint64_t block_number = 0;

  /// The hero's result, made (and placed last) when the hero has none yet.
  QuestResult& result_for(const eth::uint256& hero_id);
  /// The hero's result, or null.
  [[nodiscard]] const QuestResult* find(const eth::uint256& hero_id) const noexcept;
};

}  // namespace qel::quests
