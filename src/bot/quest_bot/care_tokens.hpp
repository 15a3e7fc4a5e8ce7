#pragma once
/// The token names of the hero-care settings (crystals, stones, potions) resolved in a chain's
/// realm: the token's contract there and the wallet's balance of it.

#include <optional>
#include <string>
#include <string_view>

#include "common/chain/chain.hpp"
#include "common/tokens/tokens.hpp"
#include "support/log.hpp"

namespace qel {

/// The named token's contract in the chain's realm. None for no name, and, after the warning
/// "WARNING: invalid token name for <chain>: <name>!", for a name that is not a token or one
/// the realm has no contract for. A token the data pack does not supply is the pack's KeyError.
[[nodiscard]] TokenContractPtr care_token_contract(Chain chain,
                                                   const std::optional<std::string>& token_name,
                                                   const support::Logger& logger);

/// The wallet's balance of the named token in whole tokens; 0 where care_token_contract gives
/// none.
[[nodiscard]] Quantity care_token_balance(Chain chain, const std::optional<std::string>& token_name,
                                          std::string_view wallet_address,
                                          const support::Logger& logger);

}  // namespace qel
