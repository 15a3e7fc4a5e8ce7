#pragma once
/// A wallet's gas balance state on one chain.

#include <cstdint>
#include <string_view>

namespace qel {

/// OK from 1.0 gas tokens, LOW from 0.2 up to 1.0, EMPTY below 0.2 (the chain's gated
/// transactions are held back).
enum class GasState : std::uint8_t { OK = 0, LOW = 1, EMPTY = 2 };

/// The member's name ("LOW").
[[nodiscard]] constexpr std::string_view gas_state_name(GasState state) noexcept {
  switch (state) {
    case GasState::OK:
      return "OK";
    case GasState::LOW:
      return "LOW";
    case GasState::EMPTY:
      return "EMPTY";
  }
  return "?";
}

/// The state of a balance in whole gas tokens.
[[nodiscard]] constexpr GasState gas_state_of(double balance) noexcept {
  if (balance < 0.2) return GasState::EMPTY;
  if (balance < 1.0) return GasState::LOW;
  return GasState::OK;
}

}  // namespace qel
