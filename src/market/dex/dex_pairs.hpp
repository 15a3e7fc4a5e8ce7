#pragma once
/// The layout of the two pair tables (rows, slots and their quote tokens) and the reader of the
/// pair file that supplies their addresses.

#include <array>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "market/dex/dex.hpp"

namespace qel::dex_pairs {

inline constexpr std::string_view kPairsFile = "dexPairs.tsv";

/// The quote token of each slot of the source: stable coin, Jewel, realm currency, Gold.
[[nodiscard]] const std::array<Token, 4>& slot_quotes(DexEnum dex) noexcept;

/// The source's rows in order; `none` marks the other realm's currency, which has no pairs.
struct RowLayout {
  Token token;
  bool none = false;
};
[[nodiscard]] std::span<const RowLayout> row_layout(DexEnum dex) noexcept;

/// Both tables, every pair without market data, addresses from the pair file.
struct Tables {
  DexTable sd;
  DexTable cv;
  /// The rows of each table that hold pairs but that the file has no line for, in order.
  std::vector<Token> sd_unsupplied;
  std::vector<Token> cv_unsupplied;

  [[nodiscard]] const DexTable& of(DexEnum dex) const noexcept {
    return dex == DexEnum::SD ? sd : cv;
  }
};

/// Reads "<game_dir>/dexPairs.tsv" (format in data/README.md) into fresh tables. A file that
/// cannot be read is an IoError naming it; a line that breaks the format a ValueError naming
/// the file and line.
[[nodiscard]] Tables load_tables(const std::filesystem::path& game_dir);

}  // namespace qel::dex_pairs
