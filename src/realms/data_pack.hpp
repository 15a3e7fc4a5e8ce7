#pragma once
/// What the data pack lacks, summed up for the client's start-up warning.

#include <cstddef>
#include <string>
#include <vector>

namespace qel {

/// One kind of entry that one file of the pack lacks.
struct DataPackGap {
  /// The file under the data folder ("realms/cv.json", "game/lastNames.txt").
  std::string file;
  /// What it lacks, in the plural ("tokens", "contracts", "garden pools", "names").
  std::string what;
  /// How many are lacking.
  std::size_t missing = 0;
  /// Their names in table order, where entries have names (tokens, contracts, pools, ABIs).
  std::vector<std::string> names;

  friend bool operator==(const DataPackGap&, const DataPackGap&) = default;
};

/// Every gap of the pack in the data folder: the tokens, contracts and garden pools each
/// realm's address table does not supply, the contract ABIs that cannot be read, and the game
/// tables shorter than the game's (hero names, pet appearances, graveyard addresses). A file
/// that cannot be read, or breaks its format, lacks everything it should hold.
[[nodiscard]] std::vector<DataPackGap> data_pack_gaps();

/// The gaps as one line, "Data pack <folder> lacks: realms/cv.json: 2 tokens (Crystal, Gold),
/// 1 contracts (Vendor); game/lastNames.txt: 2006 names", with at most three names per gap;
/// empty when the pack lacks nothing.
[[nodiscard]] std::string data_pack_warning();
/// The same line for the given gaps, in their order.
[[nodiscard]] std::string data_pack_warning(const std::vector<DataPackGap>& gaps);

}  // namespace qel
