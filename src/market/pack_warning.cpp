/*
 * Gathers the rows of the DEX pair tables that the data pack leaves without pairs and appends them
 * to the pack's other gaps, from which one warning text is made. The pair file is loaded on each
 * call. When loading throws, the row layout stands in for it, so each row able to hold pairs
 * counts as lacking.
 */
#include "market/pack_warning.hpp"

#include <fmt/format.h>

#include <exception>
#include <optional>

#include "game/tables/data_files.hpp"
#include "market/dex/dex_pairs.hpp"

namespace qel {
namespace {

// Every row of the table that can hold pairs, for a file that supplies none.
std::vector<Token> pair_rows(DexEnum dex) {
  std::vector<Token> rows;
  for (const auto& layout : dex_pairs::row_layout(dex)) {
    if (!layout.none) rows.push_back(layout.token);
  }
  return rows;
}

void add_rows(std::vector<DataPackGap>& gaps, DexEnum dex, const std::vector<Token>& rows) {
  if (rows.empty()) return;
  std::vector<std::string> names;
  names.reserve(rows.size());
  for (const Token token : rows) names.emplace_back(token.name());
  // A braced list is evaluated left to right, so the size is read before names is moved from.
  gaps.push_back({fmt::format("game/{}", dex_pairs::kPairsFile),
                  fmt::format("{} pair rows", name(dex)), names.size(), std::move(names)});
}

}  // namespace

std::vector<DataPackGap> dex_pair_gaps() {
  std::optional<dex_pairs::Tables> tables;
  try {
    tables = dex_pairs::load_tables(game_info::game_data_dir());
  } catch (const std::exception&) {
    tables.reset();  // an unreadable file supplies nothing
  }
  std::vector<DataPackGap> gaps;
  add_rows(gaps, DexEnum::CV, tables ? tables->cv_unsupplied : pair_rows(DexEnum::CV));
  add_rows(gaps, DexEnum::SD, tables ? tables->sd_unsupplied : pair_rows(DexEnum::SD));
  return gaps;
}

std::string pack_warning() {
  auto gaps = data_pack_gaps();
  for (auto& gap : dex_pair_gaps()) gaps.push_back(std::move(gap));
  return data_pack_warning(gaps);
}

}  // namespace qel
