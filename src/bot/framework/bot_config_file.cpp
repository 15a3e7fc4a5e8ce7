// The JSON-file and spreadsheet sources of the configuration tree.

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <system_error>

#include "bot/framework/bot_core.hpp"
#include "bot/sheets/csv_config.hpp"
#include "bot/sheets/sheets.hpp"
#include "support/json.hpp"
#include "support/pytext.hpp"

namespace qel {
namespace {

using Json = nlohmann::ordered_json;

// Loading and saving name the same range, so what _save_config writes is what the next
// _load_config reads.
constexpr std::string_view kSheetRange = "BotConfig";

// The change test compares two texts made here, one at load and one at save. The ordered JSON type
// keeps the keys in their order, so a mere reordering of keys also counts as a change.
std::string config_text(const Json& tree) { return support::py::dumps(tree); }

// Fills the caller's pointer on the first call and reuses it afterwards. When no service comes
// back the pointer stays null, so the next call asks again.
SheetsApi& sheets_service(std::shared_ptr<SheetsApi>& sheet) {
  if (!sheet) sheet = get_sheets_api();
  if (!sheet) throw support::RuntimeError("The Google Sheets service is not available");
  return *sheet;
}

// Through a temporary file in the same folder, so a crash never leaves half a tree.
void write_file_atomically(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::path temporary = path;
  // Appends to the file name without a separator: "bot.json" becomes "bot.json.tmp" beside it, so
  // the rename stays within one folder.
  temporary += ".tmp";
  {
    // The inner block closes the stream before the rename below; truncation drops what an
    // interrupted earlier write may have left.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!(out << text) || !out.flush()) {
      throw support::IoError(fmt::format("Cannot write the configuration file {}", path.string()));
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    throw support::IoError(fmt::format("Cannot write the configuration file {}", path.string()));
  }
}

}  // namespace

// The steps that can refuse the tree, validation and the snapshot text, work on the candidate.
// Only then do the two moves replace the current tree and its snapshot, so both always belong
// together.
void Bot::_set_root_config(Json tree) {
  auto candidate = RootConfig::from_dict(std::move(tree));
  candidate.validate(bot_name);
  std::string snapshot = config_text(candidate.to_dict());
  root_config = std::move(candidate);
  _root_config_str_at_start = std::move(snapshot);
}

void Bot::_load_config() {
  try {
    if (bot_config_sheet_id) {
      const auto rows =
          read_sheet_column(sheets_service(_sheet), *bot_config_sheet_id, std::string(kSheetRange));
      _set_root_config(CsvConfig::to_obj(CsvConfig::csv_from_2d_array(rows)));
      logger.info("Reloaded bot configuration from Google Sheet: {}", *bot_config_sheet_id);
      return;
    }
    std::ifstream in(bot_config_filename, std::ios::binary);
    std::ostringstream text;
    // Inserting an empty buffer sets the stream's fail bit, so an empty file ends in this error
    // too and never reaches the parser.
    if (bot_config_filename.empty() || !in || !(text << in.rdbuf())) {
      throw support::IoError(
          fmt::format("Cannot read the configuration file {}", bot_config_filename.string()));
    }
    _set_root_config(support::parse_json(text.str()));
    logger.info("Reloaded bot configuration from file: {}", bot_config_filename.string());
  } catch (const std::exception& error) {
    _report(error);
  }
}

void Bot::_save_config() {
  const std::string now = config_text(root_config.to_dict());
  if (now == _root_config_str_at_start) return;
  if (bot_config_sheet_id) {
    write_sheet_column(sheets_service(_sheet), *bot_config_sheet_id, std::string(kSheetRange),
                       CsvConfig::csv_to_2d_array(CsvConfig::to_csv(root_config.to_dict())));
  } else {
    write_file_atomically(bot_config_filename,
                          support::py::dumps(root_config.to_dict(), {.indent = 2}));
  }
  // Moves on only after the write returned. If the write throws, the old snapshot stays and the
  // tree still counts as changed.
  _root_config_str_at_start = now;
  logger.info("Updated bot configuration");
}

}  // namespace qel
