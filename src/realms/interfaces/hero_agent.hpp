#pragma once
/// The hero sale auction contract (the hero agent) and the game API's auction queries.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/chain/chain_data.hpp"
#include "eth/uint256.hpp"
#include "realms/graphql/query_text.hpp"

namespace qel {

/// Class-level operations on a hero sale auction; its address is an argument.
class HeroAgentInterface {
 public:
  HeroAgentInterface() = delete;

  using Auctions = std::vector<nlohmann::ordered_json>;

  /// Whether the hero is on auction, read through a client of the chain's current node;
  /// errors propagate.
  [[nodiscard]] static bool is_for_sale(const ChainData& chain_data, const eth::uint256& hero_id,
                                        std::string_view sale_auction_address);

  // The game API's cleaned auction maps; none when the query fails.

  [[nodiscard]] static std::optional<Auctions> get_hero_auctions(
      const std::vector<gql::QueryId>& auction_ids);
  [[nodiscard]] static std::optional<Auctions> get_active_hero_auctions(
      std::int64_t since_timestamp,
      const std::optional<std::string>& seller_address = std::nullopt);
  [[nodiscard]] static std::optional<Auctions> get_completed_hero_auctions(
      std::int64_t since_timestamp);
};

}  // namespace qel
