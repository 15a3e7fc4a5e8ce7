#pragma once
/// The configuration tree as comma-separated lines, the form a spreadsheet holds it in: each
/// line is a path of keys followed by a value.

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace qel {

/// A spreadsheet's cell values, row by row, as the Sheets API gives them (texts, numbers,
/// flags).
using SheetRow = std::vector<nlohmann::ordered_json>;
using SheetRows = std::vector<SheetRow>;

/// Rows of cell texts, as they are written back.
using TextRows = std::vector<std::vector<std::string>>;

class CsvConfig {
 public:
  using Json = nlohmann::ordered_json;

  /// The bot section whose rows carry parameters; other bots get an empty section.
  static constexpr std::string_view kQuestBot = "QuestBot";

  /// Each row's cells in their text form ("60", "2.5", "True") joined by ",".
  [[nodiscard]] static std::vector<std::string> csv_from_2d_array(const SheetRows& rows);
  /// Each line split at every ",".
  [[nodiscard]] static TextRows csv_to_2d_array(const std::vector<std::string>& lines);

  /// The tree built from the lines, starting from {"wallets": {}}. Each line is printed as it
  /// is read, addresses in it shown as scheme, host and port only. A cell left empty ends
  /// its line; an empty line is skipped. A line with fewer cells than its form needs, or a
  /// number that cannot be read, is a ValueError naming the line by its number.
  [[nodiscard]] static Json to_obj(const std::vector<std::string>& lines);

  /// The tree flattened depth first: each value gives the line of its key path and itself;
  /// list entries are numbered from 1. A bot section's "quest_sets" are written in the form
  /// `to_obj` reads (quest, set number, field, value), so that they read back.
  [[nodiscard]] static std::vector<std::string> to_csv(const Json& tree);
};

}  // namespace qel
