#pragma once
/// Numbers, flags and JSON written exactly as a Python program writes them.

#include <nlohmann/json_fwd.hpp>

#include <concepts>
#include <optional>
#include <string>
#include <string_view>

namespace support::py {

/// Python's repr/str of a float: shortest text that reads back to the same double, ".0" on whole
/// values, exponent form below 1e-04 and from 1e+16 ("1e-05", "1e+16"), "inf", "-inf", "nan".
[[nodiscard]] std::string repr(double value);

/// repr of the value, or "None" when there is none.
[[nodiscard]] std::string repr(std::optional<double> value);

/// Python's '%.<digits>f': fixed-point text with exactly `digits` places, rounded halves to
/// even on the exact binary value (0.125 -> "0.12", 2.675 -> "2.67"); the sign of a negative
/// value that rounds to zero stays ("-0.00"). Throws ValueError for negative digits.
[[nodiscard]] std::string fixed(double value, int digits);

/// Python's round(value, digits) for digits >= 0: the double nearest to the correctly rounded
/// decimal (halves to even on the exact binary value). Throws ValueError for negative digits.
[[nodiscard]] double round(double value, int digits);

/// Python's round(value): the nearest whole number, halves to even, as a double.
[[nodiscard]] double round(double value) noexcept;

/// "True" or "False".
[[nodiscard]] constexpr std::string_view bool_text(bool value) noexcept {
  return value ? "True" : "False";
}

/// Python's text of a missing value.
inline constexpr std::string_view none_text = "None";

/// Python's repr of an integer; a flag gives "True" or "False".
template <std::integral Integer>
[[nodiscard]] std::string repr(Integer value) {
  if constexpr (std::same_as<Integer, bool>) {
    return std::string(bool_text(value));
  } else {
    return std::to_string(value);
  }
}

/// Python's repr of a text: in single quotes (double quotes when it holds a single quote and no
/// double quote), with backslash escapes for the quote, backslash, control and unprintable
/// characters ("\n", "\x07", "\xa0", "\u200b"); a byte that is not UTF-8 is written "\xNN".
/// Unassigned code points count as printable.
[[nodiscard]] std::string str_repr(std::string_view text);

/// Python's repr of what the JSON value stands for: {'name': 'Gold', 'ids': [1, 2], 'ok': True,
/// 'price': 0.5, 'none': None}; a big integer gives its digits.
[[nodiscard]] std::string repr(const nlohmann::ordered_json& value);

/// Layout choices of dumps, as json.dumps names them.
struct DumpsOptions {
  /// Without indent: one line with ", " and ": "; with it: one member a line, "," and ": ".
  std::optional<int> indent = std::nullopt;
  /// Escape every character outside ASCII as \uXXXX (surrogate pairs above U+FFFF).
  bool ensure_ascii = true;
};

/// json.dumps of the value: Python's separators and escapes, floats through repr ("NaN",
/// "Infinity" for values JSON cannot hold), integers (big ones included) exactly. Throws
/// ValueError for text that is not UTF-8 and for binary values other than big integers.
[[nodiscard]] std::string dumps(const nlohmann::ordered_json& value,
                                const DumpsOptions& options = {});

}  // namespace support::py
