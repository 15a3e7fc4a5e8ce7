#pragma once
/// Ordered JSON that keeps integers of any size exact, and readers of integer values.
///
/// Maps are nlohmann::ordered_json (members keep their order). An integer that fits in 64 bits
/// is an ordinary JSON number (signed or unsigned). A larger one is kept exactly as its decimal
/// text in a binary value of subtype `big_integer_subtype` (bytes: an optional '-' and the
/// digits, no leading zeros). JSON text never yields a binary value, so the mark cannot clash
/// with data. Write such trees with support::py::dumps, which writes the digits as a number;
/// nlohmann's own dump() would write the binary form.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace support {

/// Subtype of the binary value that holds a big integer's decimal text.
inline constexpr std::uint64_t big_integer_subtype = 0xB161;

/// Parses JSON text; integers above 64 bits keep their exact value (up to 308 digits, beyond
/// which the text is refused). Throws ValueError naming what is wrong and where.
[[nodiscard]] nlohmann::ordered_json parse_json(std::string_view text);

/// A JSON value holding the integer written in `decimal` ("-12",
/// "1606938044258990275541962092341162602522202993782792835301376"): an ordinary number when it
/// fits in 64 bits, the big-integer form otherwise. Throws ValueError when the text is not an
/// integer.
[[nodiscard]] nlohmann::ordered_json make_integer(std::string_view decimal);

/// True for a value in the big-integer form.
[[nodiscard]] bool is_big_integer(const nlohmann::ordered_json& value) noexcept;

/// The exact decimal text of an integer read from a JSON number (integer, big integer or a
/// float with a whole value) or from a text of digits with an optional sign and surrounding
/// blanks ("  0042 " -> "42"), as Python's int() reads them. Throws ValueError otherwise.
[[nodiscard]] std::string integer_text(const nlohmann::ordered_json& value);

/// Canonical decimal text of an integer written as text: optional sign, digits, blanks around;
/// leading zeros and a '+' dropped, "-0" -> "0". Throws ValueError naming the text otherwise.
[[nodiscard]] std::string canonical_integer_text(std::string_view text);

}  // namespace support
