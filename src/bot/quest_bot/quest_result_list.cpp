/*
 * Converts the viewed quest results, one by one and in their order, into CSV rows or a JSON array
 * for the framework's reward hook.
 */
#include "bot/quest_bot/quest_result_list.hpp"

#include <nlohmann/json.hpp>

namespace qel {

std::vector<CsvRow> QuestResultList::to_csv_rows() const {
  std::vector<CsvRow> rows;
  rows.reserve(results_.size());
  for (const auto& result : results_) rows.push_back(result.to_csv());
  return rows;
}

nlohmann::ordered_json QuestResultList::to_dicts() const {
  auto list = nlohmann::ordered_json::array();
  for (const auto& result : results_) list.push_back(result.to_dict());
  return list;
}

}  // namespace qel
