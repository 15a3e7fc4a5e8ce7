#pragma once
/// Gas prices from the gwei numbers users configure to the exact wei amounts transactions carry.

#include <string_view>

#include "eth/uint256.hpp"

namespace qel {

/// An exact non-negative decimal text ("25.5", "1e-05", "3", "1.5e+16") times 10^shift,
/// truncated to an integer. Anything else, or a value above 2^256 - 1, is a ValueError
/// naming the text.
[[nodiscard]] eth::uint256 scaled_decimal(std::string_view text, unsigned shift);

/// Wei of a gwei amount: the number's shortest decimal text times 10^9, truncated, so 25.5
/// gives exactly 25500000000. A negative or non-finite amount is a ValueError.
[[nodiscard]] eth::uint256 gwei_to_wei(double gwei);

/// A wei amount times a multiplier (by the multiplier's shortest decimal text, exactly),
/// truncated: 25500000000 x 1.2 gives 30600000000. A negative or non-finite multiplier is a
/// ValueError.
[[nodiscard]] eth::uint256 scale_wei(const eth::uint256& wei, double multiplier);

}  // namespace qel
