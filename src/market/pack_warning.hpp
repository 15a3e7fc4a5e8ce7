#pragma once
/// The client's start-up warning about the data pack, the DEX pair file included.

#include <string>
#include <vector>

#include "realms/data_pack.hpp"

namespace qel {

/// The pair rows that "game/dexPairs.tsv" lacks, one gap per table (CV, then SD); a file
/// that cannot be read lacks every row. A row without a line is priced on chain only.
[[nodiscard]] std::vector<DataPackGap> dex_pair_gaps();

/// The warning of data_pack_warning with the pair file's gaps after the others; empty when
/// the pack lacks nothing.
[[nodiscard]] std::string pack_warning();

}  // namespace qel
