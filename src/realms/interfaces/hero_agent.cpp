/*
 * Answers whether a hero is on auction by reading the sale auction contract, while the auction
 * lists come from the game API through GqlAuctions. The list queries hand arguments and results
 * through unchanged, so an empty optional reaches the caller as it is.
 */
#include "realms/interfaces/hero_agent.hpp"

#include <nlohmann/json.hpp>

#include "realms/contract_data.hpp"
#include "realms/graphql/auctions.hpp"
#include "realms/interfaces/node_read.hpp"

namespace qel {

bool HeroAgentInterface::is_for_sale(const ChainData& chain_data, const eth::uint256& hero_id,
                                     std::string_view sale_auction_address) {
  // No exception is caught here, so a failed read cannot pass for a hero that is not on sale.
  return read_at_node(chain_data.chain, sale_auction_address, contract_abi("SALE_AUCTION")->text,
                      "isOnAuction", {hero_id})
      .as_bool();
}

std::optional<HeroAgentInterface::Auctions> HeroAgentInterface::get_hero_auctions(
    const std::vector<gql::QueryId>& auction_ids) {
  return GqlAuctions::get_hero_auctions(auction_ids);
}

std::optional<HeroAgentInterface::Auctions> HeroAgentInterface::get_active_hero_auctions(
    std::int64_t since_timestamp, const std::optional<std::string>& seller_address) {
  return GqlAuctions::get_active_hero_auctions(since_timestamp, seller_address);
}

std::optional<HeroAgentInterface::Auctions> HeroAgentInterface::get_completed_hero_auctions(
    std::int64_t since_timestamp) {
  return GqlAuctions::get_completed_hero_auctions(since_timestamp);
}

}  // namespace qel
