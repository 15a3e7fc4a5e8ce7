#pragma once
/// The realm's wholesale raffle contract: raffle tickets bought in bulk for a recipient, with
/// its payment token, cost per ticket and per-player period limit.

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/chain/chain_data.hpp"
#include "common/tokens/tokens.hpp"
#include "eth/rpc_types.hpp"
#include "eth/uint256.hpp"

namespace qel {

class RealmInfo;

/// Class-level operations on the wholesale raffle contract; reads go to the current node of
/// the realm's chain.
class WholesaleRafflesInterface {
 public:
  WholesaleRafflesInterface() = delete;

  /// The realm's token of the contract's payment token, or none when the realm has none.
  [[nodiscard]] static std::optional<Token> get_payment_token(std::string_view address,
                                                              const RealmInfo& info);
  /// The cost of one ticket in whole payment tokens; a ValueError naming the payment token's
  /// address when the realm does not know it.
  [[nodiscard]] static double get_cost_per_ticket(std::string_view address, const RealmInfo& info);
  /// How many tickets the player may still buy this period.
  [[nodiscard]] static eth::uint256 get_period_limit(std::string_view address,
                                                     const RealmInfo& info,
                                                     std::string_view player_address);
  /// Buys tickets for the recipient from the context's wallet; the payment token must already
  /// be approved for the contract. Gives the receipt once the ticket token's first log shows
  /// exactly the tickets asked; none (after a printed line) when no receipt came, the
  /// purchase was reverted, no log of the ticket token shows or the count differs.
  static std::optional<eth::Receipt> buy_tickets(std::string_view address, const ChainData& context,
                                                 std::string_view recipient_address,
                                                 const eth::uint256& tickets,
                                                 std::string_view ticket_token_address);
};

}  // namespace qel
