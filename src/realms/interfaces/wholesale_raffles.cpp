/*
 * Reads a raffle contract's payment token, ticket cost and player limit, and buys tickets from it.
 * The cost depends on the token: the contract names its address, the realm's lookup turns that
 * into a Token, and the Token scales the raw cost. buy_tickets uses none of these reads and grants
 * no allowance itself. It goes beyond the receipt's status and accepts a purchase only when the
 * ticket token's log confirms the count.
 */
#include "realms/interfaces/wholesale_raffles.hpp"

#include <string>

#include <fmt/format.h>

#include "common/chain/blockchain.hpp"
#include "eth/abi/value.hpp"
#include "eth/address.hpp"
#include "realms/contract_data.hpp"
#include "realms/realm.hpp"
#include "support/errors.hpp"
#include "support/log.hpp"

namespace qel {
namespace {

using eth::abi::Value;

const std::string& wholesale_abi() { return contract_abi("WHOLESALE_RAFFLE")->text; }

std::string payment_token_address(std::string_view address, const RealmInfo& info) {
  return Blockchain::read(info.get_chain(), address, wholesale_abi(), "powerToken")
      .as_address()
      .checksum();
}

}  // namespace

std::optional<Token> WholesaleRafflesInterface::get_payment_token(std::string_view address,
                                                                  const RealmInfo& info) {
  return info.get_token_by_contract_address(payment_token_address(address, info));
}

double WholesaleRafflesInterface::get_cost_per_ticket(std::string_view address,
                                                      const RealmInfo& info) {
  const std::string token_address = payment_token_address(address, info);
  const auto token = info.get_token_by_contract_address(token_address);
  // Without a known token there is no scale for the raw cost, so this throws rather than return a
  // misleading number.
  if (!token) {
    throw support::ValueError(fmt::format("{} has no token at the raffle payment address {}",
                                          info.get_full_name(), token_address));
  }
  const eth::uint256 cost =
      Blockchain::read(info.get_chain(), address, wholesale_abi(), "costPerTicket").as_uint();
  // With a token of 18 decimals, a raw cost of 2500000000000000000 becomes 2.5.
  return token->decode_amount(cost).to_double();
}

eth::uint256 WholesaleRafflesInterface::get_period_limit(std::string_view address,
                                                         const RealmInfo& info,
                                                         std::string_view player_address) {
  const auto player = eth::Address::parse(Blockchain::to_checksum_address(player_address));
  return Blockchain::read(info.get_chain(), address, wholesale_abi(), "periodLimit",
                          {Value(player)})
      .as_uint();
}

std::optional<eth::Receipt> WholesaleRafflesInterface::buy_tickets(
    std::string_view address, const ChainData& context, std::string_view recipient_address,
    const eth::uint256& tickets, std::string_view ticket_token_address) {
  const auto recipient = eth::Address::parse(Blockchain::to_checksum_address(recipient_address));
  // Parsed ahead of the write, so an address that does not parse ends the call before any
  // transaction goes out.
  const auto ticket_token = eth::Address::parse(ticket_token_address);
  const auto receipt = Blockchain::write(context, address, wholesale_abi(), "purchaseTickets",
                                         {Value(recipient), Value(tickets)});
  if (!receipt) {
    support::out_line("Invalid TxReceipt!");
    return std::nullopt;
  }
  if (!receipt->succeeded()) {
    support::out_line(
        fmt::format("Purchase of {} raffle tickets failed: the transaction was reverted", tickets));
    return std::nullopt;
  }
  for (const eth::Log& log : receipt->logs) {
    // Skips logs of other contracts, such as the payment token's; the first log of the ticket
    // token then decides the outcome, and later ones are not looked at.
    if (log.address != ticket_token) continue;
    const eth::uint256 received = Blockchain::get_raw_amount(log);
    // Compares the raw amount with the ticket count unscaled, so buying 10 tickets must log
    // exactly 10.
    if (received != tickets) {
      support::out_line(
          fmt::format("Attempted to buy {} tickets, but got {} instead!", tickets, received));
      return std::nullopt;
    }
    return receipt;
  }
  // Reached after a transaction that succeeded, as is the count mismatch above, so none does not
  // mean that nothing was paid.
  support::out_line("Failed to verify ticket purchase via logs!");
  return std::nullopt;
}

}  // namespace qel
