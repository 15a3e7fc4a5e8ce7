/*
 * Does the arithmetic and number writing behind the page filters and tags. Values arrive as JSON,
 * are converted by shared helpers that take the tag's name for their errors, and leave as numbers
 * or as text depending on the requested digits. Whole numbers take an exact path through 128-bit
 * integers or decimal text, while other values are computed as doubles. The two tags first check
 * their keywords and argument list, then compute.
 */
#include "game/filters/number_filters.hpp"

#include "game/filters/qel_ambrel_extras.hpp"
#include "support/errors.hpp"
#include "support/json.hpp"
#include "support/pytext.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <ctime>
#include <initializer_list>

namespace qel::templatetags {

namespace {

__extension__ using Int128 = __int128;  // exact room for any difference of two 64-bit values

// A whole JSON number of 64 bits, signed or not.
std::optional<Int128> whole_of(const TemplateValue& value) noexcept {
  // Unsigned has to be tested first: the library's is_number_integer is true for unsigned values
  // too, and reading one above the signed maximum as int64 would turn it negative.
  if (value.is_number_unsigned()) return static_cast<Int128>(value.get<std::uint64_t>());
  if (value.is_number_integer()) return static_cast<Int128>(value.get<std::int64_t>());
  return std::nullopt;
}

std::string decimal_of(Int128 value) {
  const bool negative = value < 0;
  // Work on the negative side so that the smallest value needs no special case.
  Int128 rest = negative ? value : -value;
  std::string digits;
  // The remainder of a negative number is zero or negative, so subtracting it from '0' gives the
  // digit: -12 yields '2' and then '1'. The loop runs at least once, so 0 is written as "0".
  do {
    digits.insert(digits.begin(), static_cast<char>('0' - static_cast<int>(rest % 10)));
    rest /= 10;
  } while (rest != 0);
  return negative ? "-" + digits : digits;
}

// The "digits" keyword of a tag: absent or none gives none.
std::optional<int> digits_keyword(std::string_view tag, const TemplateValue& keywords,
                                  std::initializer_list<std::string_view> allowed) {
  if (!keywords.is_null() && !keywords.is_object()) {
    throw support::ValueError(fmt::format("{}: keywords must be a map", tag));
  }
  std::optional<int> digits;
  for (const auto& [key, value] : keywords.items()) {
    // An unknown key is refused even when its value is null; a null under "digits" merely leaves
    // the result empty.
    if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
      throw support::ValueError(fmt::format("{}: unexpected keyword '{}'", tag, key));
    }
    if (key == "digits" && !value.is_null()) {
      digits = digits_of(tag, value);
    }
  }
  return digits;
}

const TemplateValue& arguments_list(std::string_view tag, const TemplateValue& arguments) {
  if (!arguments.is_array()) {
    throw support::ValueError(fmt::format("{}: arguments must be a list", tag));
  }
  return arguments;
}

}  // namespace

std::string to_datetime(std::optional<std::int64_t> epoch_seconds) {
  if (!epoch_seconds || *epoch_seconds == 0) return "N/A";
  const auto instant = static_cast<std::time_t>(*epoch_seconds);
  std::tm local{};
  std::array<char, 64> text{};
  // localtime_r converts by the process's time zone and returns null when the year does not fit;
  // strftime returns 0 when the text does not fit the buffer. Both end in the same error.
  if (localtime_r(&instant, &local) == nullptr ||
      std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M:%S", &local) == 0) {
    throw support::ValueError(
        fmt::format("to_datetime: {} seconds is beyond the calendar", *epoch_seconds));
  }
  return text.data();
}

double sig_figs(double value, int digits) { return support::py::round(value, digits); }

std::string format_big_int(std::string_view decimal) {
  const auto canonical = support::canonical_integer_text(decimal);
  const std::size_t sign = canonical.starts_with('-') ? 1 : 0;
  std::string grouped = canonical.substr(0, sign);
  const std::size_t count = canonical.size() - sign;
  for (std::size_t i = 0; i < count; ++i) {
    // Places a comma wherever the digits still to come are a multiple of three. For "-1234567" the
    // sign is set aside, seven digits remain, and commas fall before the 2 and the 5. Testing i >
    // 0 prevents a leading comma in "123".
    if (i > 0 && (count - i) % 3 == 0) grouped += ',';
    grouped += canonical[sign + i];
  }
  return grouped;
}

bool less_than(const TemplateValue& value, const TemplateValue& argument) {
  return compare_integer_texts(int_text("less_than", value), int_text("less_than", argument)) < 0;
}

bool greater_than(const TemplateValue& value, const TemplateValue& argument) {
  return compare_integer_texts(int_text("greater_than", value),
                               int_text("greater_than", argument)) > 0;
}

TemplateValue subtract(const TemplateValue& value, const TemplateValue& argument) {
  const auto left = whole_of(value);
  const auto right = whole_of(argument);
  // A difference may need more than 64 bits, such as the smallest signed value minus the largest
  // unsigned one, so it is handed on as decimal text. When either side is not whole, both are
  // subtracted as doubles below.
  if (left && right) return support::make_integer(decimal_of(*left - *right));
  return as_number("subtract", value) - as_number("subtract", argument);
}

std::string add_float(double value, double argument) { return format_float(value + argument, 2); }

TemplateValue multiply(const TemplateValue& arguments, const TemplateValue& keywords) {
  const auto digits = digits_keyword("multiply", keywords, {"digits"});
  // An empty list therefore gives 1.0, and a single null factor makes an otherwise finite product
  // 0.
  double product = 1.0;
  for (const auto& factor : arguments_list("multiply", arguments)) {
    product *= factor.is_null() ? 0.0 : as_number("multiply", factor);
  }
  if (!digits) return product;
  // Zero digits cuts the fraction off here, so 2.9 becomes 2; divide has no such case and passes 0
  // to format_float.
  if (*digits == 0) return truncated_integer("multiply", product);
  return format_float(product, *digits);
}

TemplateValue divide(const TemplateValue& arguments, const TemplateValue& keywords) {
  const auto& list = arguments_list("divide", arguments);
  auto digits = digits_keyword("divide", keywords, {"digits"});
  if (list.size() < 2 || list.size() > 3) {
    throw support::ValueError(fmt::format(
        "divide: takes a numerator, a denominator and digits, got {} arguments", list.size()));
  }
  if (list.size() == 3) {
    // The key's presence alone counts as a conflict, even if its value is null. A null third
    // argument, by contrast, just means no digits.
    if (keywords.contains("digits")) {
      throw support::ValueError("divide: digits given both as argument and as keyword");
    }
    if (!list[2].is_null()) digits = digits_of("divide", list[2]);
  }
  const double numerator = as_number("divide", list[0]);
  const double denominator = as_number("divide", list[1]);
  // Checked after conversion, so a denominator given as 0, 0.0 or -0.0 is caught alike.
  if (denominator == 0) throw support::ValueError("divide: division by zero");
  const double quotient = numerator / denominator;
  if (digits) return format_float(quotient, *digits);
  return quotient;
}

}  // namespace qel::templatetags
