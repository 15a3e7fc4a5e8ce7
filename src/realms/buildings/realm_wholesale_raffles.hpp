#pragma once
/// A realm's wholesale raffle contract: payment token, ticket cost, period limits and bulk
/// ticket purchases checked against the realm's raffle ticket token.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "realms/interfaces/wholesale_raffles.hpp"
#include "realms/realm.hpp"

namespace qel {

class RealmWholesaleRaffles : public RealmBuilding {
 public:
  /// At the realm table's "WholesaleRaffles" entry with the ticket token at "RaffleTicket",
  /// or at the addresses given.
  explicit RealmWholesaleRaffles(const Realm* realm,
                                 std::optional<std::string> address = std::nullopt,
                                 std::optional<std::string> ticket_address = std::nullopt)
      : RealmBuilding(realm, "WholesaleRaffles", std::move(address)),
        ticket_("RaffleTicket", std::move(ticket_address)) {}

  /// The realm's raffle ticket token contract.
  [[nodiscard]] std::string raffle_ticket_address() const { return ticket_.of(*this); }

  [[nodiscard]] std::optional<Token> get_payment_token() const;
  [[nodiscard]] double get_cost_per_ticket() const;
  [[nodiscard]] eth::uint256 get_period_limit(std::string_view player_address) const;
  /// Buys tickets for the recipient (see WholesaleRafflesInterface::buy_tickets).
  std::optional<eth::Receipt> buy_tickets(const ChainData& context,
                                          std::string_view recipient_address,
                                          const eth::uint256& tickets) const;

 private:
  ContractAddress ticket_;
};

}  // namespace qel
