#pragma once
/// Where the world puts each contract of both realms, and the data pack that tells the client:
/// the repository's data folder with complete realm tables for the doubles the world places.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "common/chain/chain.hpp"
#include "common/tokens/tokens.hpp"

namespace world {

enum class Site { CV, SD };

/// One realm of the world.
struct SitePlan {
  Site site;
  std::string_view code;  ///< "CV", "SD"
  qel::Chain chain;
  int tag;  ///< first byte of the world's made-up addresses in this realm
  std::span<const qel::Token> tokens;
};

[[nodiscard]] const SitePlan& plan(Site site);
[[nodiscard]] inline std::span<const Site> sites() {
  static constexpr Site all[] = {Site::CV, Site::SD};
  return all;
}

/// The token's contract in the realm, or "" where the realm has none (Serendale's Atonement
/// crystals).
[[nodiscard]] std::string token_address(Site site, qel::Token token);
/// The named contract of the realm (one of the pack's contract names), or "" where the realm
/// has none. The quest cores and tavern sale contracts keep the game's addresses.
[[nodiscard]] std::string contract_address(Site site, std::string_view name);
/// The liquidity-pool token of a garden pool, by the pool's member name.
[[nodiscard]] std::string pool_address(Site site, std::string_view pool);

/// The realm's address table as the pack holds it: every token, contract and pool.
[[nodiscard]] nlohmann::ordered_json realm_table(Site site);

/// The repository's data folder.
[[nodiscard]] std::filesystem::path shipped_data_dir();

/// Copies the repository's data folder to `folder` and writes both realm tables into it.
void write_data_pack(const std::filesystem::path& folder);

}  // namespace world
