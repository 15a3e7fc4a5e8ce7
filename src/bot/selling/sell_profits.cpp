// The profits CSV of DEX sales: one file per wallet, headed when it is created.

#include <ctime>

#include <fmt/format.h>

#include "bot/client/client_files.hpp"
#include "bot/selling/sell_feature.hpp"

namespace qel {

std::string iso_local_time(support::Clock::WallTime time) {
  const auto since_epoch = time.time_since_epoch();
  // Rounding down keeps the remainder from being negative, even before 1970: -0.25 seconds splits
  // into -1 second and 750000 microseconds.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(since_epoch);
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(since_epoch - seconds).count();
  const std::time_t instant = static_cast<std::time_t>(seconds.count());
  std::tm local{};
  // Fills the caller's own struct, where localtime would use a shared one.
  localtime_r(&instant, &local);
  // tm_year counts from 1900 and tm_mon from 0, hence the two additions.
  std::string text =
      fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  // Padding to six digits keeps the place value: 45 microseconds become .000045.
  if (micros != 0) text += fmt::format(".{:06}", micros);
  return text;
}

const CsvRow& SellFeature::profits_header() {
  // The column order must match the cells of profit_row, which are matched by position alone.
  static const CsvRow header = {"Timestamp",  "Item",   "Quantity", "Buy Price",
                                "Sell Price", "Profit", "Currency"};
  return header;
}

CsvRow SellFeature::profit_row(const ProfitRecord& record) {
  // The empty cells hold the places of Buy Price and Profit, so the amount received lands under
  // Sell Price.
  return {iso_local_time(record.time),
          record.item,
          record.quantity,
          std::nullopt,
          record.received,
          std::nullopt,
          record.currency};
}

void SellFeature::write_profits(const std::string& wallet_address,
                                const std::vector<ProfitRecord>& rows) {
  // Returning on an empty list means that a pass without DEX sales does not create a file.
  if (!profits_filename_ || rows.empty()) return;
  // Writers are kept by the exact wallet text, so two spellings of one address would get separate
  // entries; profits_wallet settles the spelling beforehand.
  auto found = profits_writers_.find(wallet_address);
  if (found == profits_writers_.end()) {
    found = profits_writers_
                .emplace(wallet_address,
                         std::make_unique<CsvFileWriter>(
                             client::wallet_file_name(*profits_filename_, wallet_address),
                             /*delete_existing=*/false, std::vector<CsvRow>{profits_header()}))
                .first;
  }
  std::vector<CsvRow> cells;
  cells.reserve(rows.size());
  for (const auto& row : rows) cells.push_back(profit_row(row));
  found->second->write_data(cells);
}

}  // namespace qel
