/*
 * Turns a page's JSON values into C++ texts and numbers, or throws a ValueError that begins with
 * the calling filter's name. The type checks share one refusal, which quotes the offending value
 * as its repr. Integers of any size travel as canonical decimal text: int_text produces it,
 * int_value narrows it to 64 bits, and compare_integer_texts orders it without parsing. Fractions
 * join that path through one truncation helper, so they follow the same text rules.
 */
#include "game/filters/template_values.hpp"

#include "support/errors.hpp"
#include "support/json.hpp"
#include "support/pytext.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>

namespace qel::templatetags {

namespace {

// Does not return, which is why as_whole can end in a call to it without a return statement.
[[noreturn]] void refuse(std::string_view filter, std::string_view expected,
                         const TemplateValue& value) {
  throw support::ValueError(
      fmt::format("{}: expected {}, got {}", filter, expected, support::py::repr(value)));
}

// Python's int() of a fraction as canonical decimal text.
std::string truncated_text(std::string_view filter, double value) {
  // Infinities and NaN have no integer digits, so they must be stopped before the value is
  // truncated and printed.
  if (!std::isfinite(value)) {
    throw support::ValueError(
        fmt::format("{}: cannot convert {} to an integer", filter, support::py::repr(value)));
  }
  const auto text = support::py::fixed(std::trunc(value), 0);  // whole doubles print exactly
  // Truncating -0.5 leaves a negative zero that prints as "-0". Canonical text has one zero;
  // compare_integer_texts would otherwise put "-0" below "0".
  return text == "-0" ? "0" : text;
}

}  // namespace

std::string text_of(const TemplateValue& value) {
  if (value.is_string()) return value.get<std::string>();
  return support::py::repr(value);
}

// The result refers into `value`, so it must not outlive it.
const std::string& as_text(std::string_view filter, const TemplateValue& value) {
  if (!value.is_string()) refuse(filter, "a text", value);
  return value.get_ref<const std::string&>();
}

double as_number(std::string_view filter, const TemplateValue& value) {
  // Flags are numbers to nlohmann only when asked for; they are refused here on purpose.
  if (!value.is_number()) refuse(filter, "a number", value);
  // Integers beyond 2^53 may be rounded here, since a double cannot hold them all.
  return value.get<double>();
}

std::int64_t as_whole(std::string_view filter, const TemplateValue& value) {
  // nlohmann keeps unsigned numbers as a kind of their own. One above INT64_MAX must not reach the
  // signed read, which would not keep its value.
  if (value.is_number_unsigned() &&
      value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX)) {
    return value.get<std::int64_t>();
  }
  // is_number_integer is also true for unsigned numbers, so the second test keeps the oversized
  // ones on the way to the refusal.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  refuse(filter, "a whole number", value);
}

int digits_of(std::string_view filter, const TemplateValue& value) {
  constexpr std::int64_t most = 1074;
  const auto digits = as_whole(filter, value);
  // The bound on both sides also makes the cast to int below lossless.
  if (digits > most || digits < -most) {
    throw support::ValueError(fmt::format("{}: {} decimal places is out of range", filter, digits));
  }
  return static_cast<int>(digits);
}

std::string int_text(std::string_view filter, const TemplateValue& value) {
  if (value.is_number_float()) return truncated_text(filter, value.get<double>());
  if (!value.is_number() && !value.is_string() && !support::is_big_integer(value)) {
    refuse(filter, "a number or a numeric text", value);
  }
  try {
    return support::integer_text(value);
  } catch (const support::ValueError& error) {
    // integer_text is not told the filter's name, so its error is thrown again with the name in
    // front.
    throw support::ValueError(fmt::format("{}: {}", filter, error.what()));
  }
}

std::int64_t int_value(std::string_view filter, const TemplateValue& value) {
  const auto text = int_text(filter, value);
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // Both tests are needed: the error code catches overflow, such as "9223372036854775808", and the
  // end pointer catches a text read only in part.
  if (error != std::errc() || end != text.data() + text.size()) {
    throw support::ValueError(fmt::format("{}: {} is beyond 64 bits", filter, text));
  }
  return number;
}

int compare_integer_texts(std::string_view a, std::string_view b) noexcept {
  const bool a_negative = a.starts_with('-');
  const bool b_negative = b.starts_with('-');
  if (a_negative != b_negative) return a_negative ? -1 : 1;
  if (a_negative) {
    a.remove_prefix(1);
    b.remove_prefix(1);
  }
  // Canonical texts have no leading zeros: the longer one is the larger magnitude.
  int order = a.size() != b.size() ? (a.size() < b.size() ? -1 : 1) : a.compare(b);
  // compare may return any magnitude, so the order is reduced to -1, 0 or 1 before its sign is
  // turned.
  order = order < 0 ? -1 : (order > 0 ? 1 : 0);
  // For negative numbers the larger magnitude is the smaller number: "-12" against "-9" compares
  // "12" with "9", gives 1, and returns -1.
  return a_negative ? -order : order;
}

TemplateValue truncated_integer(std::string_view filter, double value) {
  return support::make_integer(truncated_text(filter, value));
}

}  // namespace qel::templatetags
