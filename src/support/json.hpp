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

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/errors.hpp"

namespace support {

/// Subtype of the binary value that holds a big integer's decimal text.
inline constexpr std::uint64_t big_integer_subtype = 0xB161;

/// The most a JSON text from outside may hold unless its reader says otherwise.
inline constexpr std::size_t max_json_bytes = std::size_t{8} << 20;
/// The deepest nesting of arrays and objects a JSON text may have: deeper trees would
/// overflow the stack of every recursive walk (copy, dump, comparison) later on.
inline constexpr std::size_t max_json_depth = 256;

/// Caps on one JSON text; beyond either it is refused before a tree is built.
struct JsonLimits {
  std::size_t max_bytes = max_json_bytes;
  std::size_t max_depth = max_json_depth;
};

/// A JSON text that was refused, with what and where, so that a reader can name the place in
/// its own words (the settings name the file and key). Its kind is ValueError.
class JsonTextError : public ValueError {
 public:
  enum class Problem { too_large, too_deep, nul_byte, number_out_of_range, syntax };

  JsonTextError(Problem problem, const std::string& message, std::string reason, std::size_t line,
                std::size_t column, std::string member);

  [[nodiscard]] Problem problem() const noexcept { return problem_; }
  /// What is wrong, without the position ("nested deeper than 256 levels").
  [[nodiscard]] const std::string& reason() const noexcept { return reason_; }
  /// Position of the refused byte, both from 1; 0 for a text refused as a whole.
  [[nodiscard]] std::size_t line() const noexcept { return line_; }
  [[nodiscard]] std::size_t column() const noexcept { return column_; }
  /// Dotted names of the object members around the refused value ("numbers.big"); empty at
  /// the top level and for syntax and size faults. Array levels add no name.
  [[nodiscard]] const std::string& member() const noexcept { return member_; }

 private:
  Problem problem_;
  std::string reason_;
  std::size_t line_;
  std::size_t column_;
  std::string member_;
};

/// Throws JsonTextError when the text is longer than the limit, holds a NUL byte (JSON has
/// none but escaped inside a string), or nests arrays and objects deeper than the limit
/// (brackets inside strings do not count). Cheap: one pass, no allocation.
void check_json_limits(std::string_view text, const JsonLimits& limits = {});

/// Parses JSON text within the limits; integers above 64 bits keep their exact value (up to
/// 308 digits, beyond which the text is refused). Throws JsonTextError (a ValueError) naming
/// what is wrong and where. Every JSON text from outside is read through this or
/// parse_plain_json.
[[nodiscard]] nlohmann::ordered_json parse_json(std::string_view text,
                                                const JsonLimits& limits = {});

/// As parse_json, into the library's plain JSON type with its own number rules (integers
/// above 64 bits become doubles), for readers written against that type.
[[nodiscard]] nlohmann::json parse_plain_json(std::string_view text, const JsonLimits& limits = {});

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
