#pragma once
/// The pairs API client: batched queries with their tries and waits, and the apply step that
/// writes a reply's market data into the pairs it names.

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

#include "market/dex/dex.hpp"

namespace qel::dex_feed {

/// The table's pair addresses in row and slot order, rows of none and pairs without an
/// address skipped; a pair that stands in two rows is listed twice.
[[nodiscard]] std::vector<std::string> pair_addresses(const DexTable& table);

/// The reply elements of every batch of at most Dex::kBatchSize addresses, in order. Each
/// batch is tried at most Dex::kTries times: a null "pairs" is tried again at once, any other
/// failure is printed and tried again after 1 s; a batch that never succeeds adds nothing.
[[nodiscard]] std::vector<nlohmann::ordered_json> fetch(DexEnum dex,
                                                        const std::vector<std::string>& addresses);

/// Writes one reply element into every pair of the table whose tokens it names, directly or
/// crosswise (then price and changes are inverted). An element that cannot be applied (a
/// missing member, text where a number belongs, a price that is not above 0) changes nothing
/// and prints a warning; false then.
bool apply(const DexTable& table, const nlohmann::ordered_json& element);

}  // namespace qel::dex_feed
