#pragma once
/// One completed quest's per-hero results as the framework's reward hook takes them.

#include <nlohmann/json_fwd.hpp>

#include <span>
#include <vector>

#include "bot/framework/quest_results.hpp"
#include "bot/quests/quest_result.hpp"

namespace qel {

/// A view of the results; they must outlive it.
class QuestResultList final : public QuestRewardResults {
 public:
  explicit QuestResultList(std::span<const quests::QuestResult> results) : results_(results) {}

  [[nodiscard]] std::span<const quests::QuestResult> results() const noexcept { return results_; }
  [[nodiscard]] std::vector<CsvRow> to_csv_rows() const override;
  [[nodiscard]] nlohmann::ordered_json to_dicts() const override;

 private:
  std::span<const quests::QuestResult> results_;
};

}  // namespace qel
