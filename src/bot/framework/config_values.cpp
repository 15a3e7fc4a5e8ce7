/*
 * Turns single JSON values into numbers, ids, flags and texts, or throws a ValueError that names
 * the key. Fractions go through a syntax check and strtod, whole numbers and hero ids through an
 * exact digit text and from_chars, so that large integers lose no precision in a double. The list
 * converters call the single ones for each entry with an indexed key. Messages carry the key and
 * the expected kind, not the value.
 */
#include "bot/framework/config_values.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "support/errors.hpp"
#include "support/json.hpp"

namespace qel {
namespace {

using nlohmann::ordered_json;

// The range from tab to carriage return covers tab, line feed, vertical tab, form feed and
// carriage return, whatever the locale.
bool blank(char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view trimmed(std::string_view text) noexcept {
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// A decimal number text: sign, digits with at most one point, an optional exponent. Checked
// before strtod, which would also take hexadecimal, "inf" and "nan".
bool is_decimal_text(std::string_view text) noexcept {
  std::size_t at = 0;
  const auto digits = [&] {
    const std::size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at - start;
  };
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  // Digits on both sides of the point are added up, so "2." and ".5" pass while "." has none and
  // fails. For "-2.5e3" the sum is 2, the exponent has 1 digit, and `at` ends at 6, the length of
  // the text.
  std::size_t mantissa = digits();
  if (at < text.size() && text[at] == '.') {
    ++at;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (digits() == 0) return false;
  }
  return at == text.size();
}

// Infinity and NaN stop here, so callers can compare and cast the result without testing for them.
double finite_or_throw(double number, std::string_view key) {
  if (!std::isfinite(number)) throw_bad_value(key, "a finite number");
  return number;
}

// The copy into a string gives strtod the terminating null that a string_view lacks. A well-formed
// text can still overflow: "1e999" becomes infinity and is refused as not finite.
double parse_decimal(std::string_view text, std::string_view key) {
  const std::string body(trimmed(text));
  if (!is_decimal_text(body)) throw_bad_value(key, "a number");
  return finite_or_throw(std::strtod(body.c_str(), nullptr), key);
}

// The exact decimal text of an integer value, or none of the message's kind.
std::string integer_digits(const ordered_json& value, std::string_view key, std::string_view what) {
  try {
    return support::integer_text(value);
  } catch (const support::ValueError&) {
    throw_bad_value(key, what);
  }
}

// from_chars needs no locale and reports overflow: 9223372036854775808 is one too many for int64_t
// and gives "number out of range". Characters left over after the digits get the same message.
template <class Integer>
Integer parse_integer(const std::string& digits, std::string_view key) {
  Integer result{};
  const char* end = digits.data() + digits.size();
  const auto [ptr, error] = std::from_chars(digits.data(), end, result);
  if (error == std::errc::result_out_of_range || (error == std::errc() && ptr != end)) {
    throw support::ValueError(fmt::format("Configuration key \"{}\": number out of range", key));
  }
  if (error != std::errc()) throw_bad_value(key, "a whole number");
  return result;
}

}  // namespace

std::string join_key(std::string_view parent, std::string_view key) {
  if (parent.empty()) return std::string(key);
  return fmt::format("{}/{}", parent, key);
}

void throw_bad_value(std::string_view key, std::string_view what) {
  throw support::ValueError(fmt::format("Configuration key \"{}\": not {}", key, what));
}

// JSON booleans are not numbers to is_number, so true is not read as 1 by the first test.
double to_fraction(const ordered_json& value, std::string_view key) {
  if (value.is_number()) return finite_or_throw(value.get<double>(), key);
  if (support::is_big_integer(value)) return parse_decimal(support::integer_text(value), key);
  if (value.is_string()) return parse_decimal(value.get_ref<const std::string&>(), key);
  throw_bad_value(key, "a number");
}

std::int64_t to_whole(const ordered_json& value, std::string_view key) {
  if (value.is_number_float()) {
    const double number = finite_or_throw(value.get<double>(), key);
    // Cut toward zero; the range test keeps the cast defined.
    if (!(std::fabs(number) < 9.2e18)) {
      throw support::ValueError(fmt::format("Configuration key \"{}\": number out of range", key));
    }
    return static_cast<std::int64_t>(number);
  }
  if (value.is_boolean()) throw_bad_value(key, "a whole number");
  return parse_integer<std::int64_t>(integer_digits(value, key, "a whole number"), key);
}

HeroId to_hero_id(const ordered_json& value, std::string_view key) {
  if (value.is_boolean()) throw_bad_value(key, "a hero id");
  const std::string digits = integer_digits(value, key, "a hero id");
  // The sign is tested before parsing so that a negative id is reported as no hero id; the
  // unsigned parse would call it no whole number.
  if (digits.front() == '-') throw_bad_value(key, "a hero id");
  return parse_integer<HeroId>(digits, key);
}

std::vector<HeroId> to_hero_ids(const ordered_json& value, std::string_view key) {
  if (!value.is_array()) throw_bad_value(key, "a list of hero ids");
  std::vector<HeroId> ids;
  ids.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    ids.push_back(to_hero_id(value[i], fmt::format("{}[{}]", key, i)));
  }
  return ids;
}

// Texts must match exactly, so "TRUE" or " true" is refused. Integers other than 0 and 1, and
// fractional numbers such as 1.0, also reach the error at the end.
bool to_flag(const ordered_json& value, std::string_view key) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number == 0 || number == 1) return number == 1;
  } else if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    if (text == "True" || text == "true" || text == "1") return true;
    if (text == "False" || text == "false" || text == "0") return false;
  }
  throw_bad_value(key, "a flag (True or False)");
}

std::string to_text(const ordered_json& value, std::string_view key) {
  if (!value.is_string()) throw_bad_value(key, "a text");
  return value.get<std::string>();
}

std::vector<std::string> to_texts(const ordered_json& value, std::string_view key) {
  if (!value.is_array()) throw_bad_value(key, "a list of texts");
  std::vector<std::string> texts;
  texts.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    texts.push_back(to_text(value[i], fmt::format("{}[{}]", key, i)));
  }
  return texts;
}

}  // namespace qel
