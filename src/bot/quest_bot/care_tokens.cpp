/*
 * Resolves a configured token name to its contract on a chain, and reads a wallet's balance
 * through that contract.
 */
#include "bot/quest_bot/care_tokens.hpp"

#include "realms/interfaces/user.hpp"
#include "realms/realms.hpp"

namespace qel {

TokenContractPtr care_token_contract(Chain chain, const std::optional<std::string>& token_name,
                                     const support::Logger& logger) {
  // No name means that no token is wanted, so this returns without a warning; it also makes the
  // later uses of `*token_name` valid.
  if (!token_name || token_name->empty()) return nullptr;
  const GameRealm* realm = Realms::get_realm_by_chain(chain);
  const auto token = Tokens::get_token_by_name(*token_name);
  TokenContractPtr contract;
  if (realm != nullptr && token)
    contract = realm->info().get_contract_by_token_label(token->label());
  if (!contract)
    logger.warning("WARNING: invalid token name for {}: {}!", chain.name(), *token_name);
  return contract;
}

Quantity care_token_balance(Chain chain, const std::optional<std::string>& token_name,
                            std::string_view wallet_address, const support::Logger& logger) {
  const auto contract = care_token_contract(chain, token_name, logger);
  // An unset name and an unresolved one both count as zero, so callers cannot tell them from an
  // empty wallet.
  if (!contract) return Quantity(eth::uint256(0));
  return UserInterface::get_balance(*contract, chain, wallet_address);
}

}  // namespace qel
