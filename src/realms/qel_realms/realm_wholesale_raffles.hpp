#pragma once
/// A realm's wholesale raffle contract: payment token, ticket cost, period limits and bulk
/// ticket purchases checked against the realm's raffle ticket token.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "qel_realms/interfaces/wholesale_raffles.hpp"
#include "qel_realms/realm.hpp"

namespace qel {

class RealmWholesaleRaffles : public RealmObject {
 public:
  /// The "WholesaleRaffles" entry of the realm's contract data.
  explicit RealmWholesaleRaffles(const Realm* realm) noexcept : RealmObject(realm) {}
  /// At the given address instead.
  RealmWholesaleRaffles(const Realm* realm, std::string address)
      : RealmObject(realm), address_(std::move(address)) {}

  /// The contract's address; an error naming the entry when the realm's table lacks it.
  [[nodiscard]] std::string address() const override;
  /// The realm's raffle ticket token contract, which each realm supplies.
  [[nodiscard]] virtual std::string raffle_ticket_address() const = 0;

  [[nodiscard]] std::optional<Token> get_payment_token() const;
  [[nodiscard]] double get_cost_per_ticket() const;
  [[nodiscard]] eth::uint256 get_period_limit(std::string_view player_address) const;
  /// Buys tickets for the recipient (see WholesaleRafflesInterface::buy_tickets).
  std::optional<eth::Receipt> buy_tickets(const ChainData& context,
                                          std::string_view recipient_address,
                                          const eth::uint256& tickets) const;

 private:
  std::optional<std::string> address_;
};

}  // namespace qel
