/*
 * Passes ticket reads and purchases to WholesaleRafflesInterface with the raffle contract's own
 * address. The reads work from the realm's info, a purchase from the caller's ChainData, and
 * nothing is caught here.
 */
#include "realms/buildings/realm_wholesale_raffles.hpp"

namespace qel {

std::optional<Token> RealmWholesaleRaffles::get_payment_token() const {
  return WholesaleRafflesInterface::get_payment_token(address(), info());
}

double RealmWholesaleRaffles::get_cost_per_ticket() const {
  return WholesaleRafflesInterface::get_cost_per_ticket(address(), info());
}

eth::uint256 RealmWholesaleRaffles::get_period_limit(std::string_view player_address) const {
  return WholesaleRafflesInterface::get_period_limit(address(), info(), player_address);
}

std::optional<eth::Receipt> RealmWholesaleRaffles::buy_tickets(const ChainData& context,
                                                               std::string_view recipient_address,
                                                               const eth::uint256& tickets) const {
  // Two contracts take part: address() is the raffle contract, raffle_ticket_address() the ticket
  // token.
  return WholesaleRafflesInterface::buy_tickets(address(), context, recipient_address, tickets,
                                                raffle_ticket_address());
}

}  // namespace qel
