#pragma once
/// The game's graveyard accounts, which own the heroes that died.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qel::game_info {

inline constexpr std::string_view kGraveyardFile = "graveyardAddresses.txt";
inline constexpr std::size_t kGraveyardCount = 2;

/// Reads and checks the graveyard file: at most two addresses, one a line, each "0x" and 40
/// hexadecimal digits (a mixed-case text must match its checksum). Returns them in checksum
/// form and file order. A ValueError names the file and line of a bad entry.
[[nodiscard]] std::vector<std::string> load_graveyard_addresses(
    const std::filesystem::path& game_dir);

/// The addresses of the current data folder, loaded once.
[[nodiscard]] std::vector<std::string> graveyard_addresses();

}  // namespace qel::game_info
