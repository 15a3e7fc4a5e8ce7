#pragma once
/// Filters of the web pages' template library: number text and game-value formatting.

#include <optional>
#include <string>

namespace qel {

/// Fixed-point text of the value rounded to `digits` places (halves to even on the exact
/// double), trailing zeros of the places removed but one digit kept after the point:
/// (1.23456, 3) -> "1.235", (3, 2) -> "3.0", (100, 0) -> "100". No value gives "".
/// Throws support::ValueError for negative digits.
[[nodiscard]] std::string format_float(std::optional<double> value, int digits);

}  // namespace qel
