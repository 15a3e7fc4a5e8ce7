/*
 * Loads the graveyard addresses from their data file, normalises them to checksum form and keeps
 * the list cached for the current data folder.
 */
#include "game/tables/graveyard.hpp"

#include "eth/address.hpp"
#include "game/tables/data_files.hpp"
#include "support/errors.hpp"

#include <fmt/format.h>

namespace qel::game_info {

std::vector<std::string> load_graveyard_addresses(const std::filesystem::path& game_dir) {
  const auto file = game_dir / kGraveyardFile;
  std::vector<std::string> lines = read_data_lines(file);
  while (!lines.empty() && lines.back().empty()) {
    lines.pop_back();
  }
  if (lines.size() > kGraveyardCount) {
    raise_data_error(file, kGraveyardCount + 1,
                     fmt::format("more than the game's {} addresses", kGraveyardCount));
  }
  std::vector<std::string> addresses;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    try {
      addresses.push_back(eth::Address::parse_checksummed(lines[i]).checksum());
    } catch (const support::ValueError&) {
      raise_data_error(file, i + 1, "not a checksummed address");
    }
  }
  return addresses;
}

std::vector<std::string> graveyard_addresses() {
  static CachedData<std::vector<std::string>> cache(&load_graveyard_addresses);
  // Returns a copy, so callers may change their list without touching the cached one.
  return *cache.get();
}

}  // namespace qel::game_info
