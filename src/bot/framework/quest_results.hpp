#pragma once
/// The results of one completed quest as the bot's reward hook writes and posts them.

#include <nlohmann/json_fwd.hpp>

#include <vector>

#include "common/services/file_io.hpp"

namespace qel {

/// One completed quest's per-hero results in the two forms the reward hook needs. The quest
/// bot's result records provide them; the framework only writes and hands them on.
class QuestRewardResults {
 public:
  virtual ~QuestRewardResults() = default;

  /// One rewards CSV row per hero, in order.
  [[nodiscard]] virtual std::vector<CsvRow> to_csv_rows() const = 0;
  /// The text-keyed form of each hero's result, in order, as one JSON list.
  [[nodiscard]] virtual nlohmann::ordered_json to_dicts() const = 0;
};

}  // namespace qel
