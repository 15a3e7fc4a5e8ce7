#pragma once
/// Page filters and tags that compare, combine and write numbers, times and counts.

#include "game/filters/template_values.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qel::templatetags {

/// Local date and time of the instant ("2024-03-09 16:00:00"), or "N/A" for none or 0.
/// An instant the calendar cannot hold is a ValueError.
[[nodiscard]] std::string to_datetime(std::optional<std::int64_t> epoch_seconds);

/// The value rounded to that many decimal places, halves to even on the exact double.
[[nodiscard]] double sig_figs(double value, int digits);

/// Decimal integer text with "," between groups of three digits: "-1234567" -> "-1,234,567".
/// Text that is not an integer is a ValueError.
[[nodiscard]] std::string format_big_int(std::string_view decimal);

/// int(value) < int(argument), both converted from numbers or numeric texts (any size).
[[nodiscard]] bool less_than(const TemplateValue& value, const TemplateValue& argument);

/// int(value) > int(argument), both converted from numbers or numeric texts (any size).
[[nodiscard]] bool greater_than(const TemplateValue& value, const TemplateValue& argument);

/// value - argument: a whole number when both are whole (within 64 bits), else a fraction.
[[nodiscard]] TemplateValue subtract(const TemplateValue& value, const TemplateValue& argument);

/// format_float of value + argument with 2 digits: (1, 2) -> "3.0".
[[nodiscard]] std::string add_float(double value, double argument);

/// The product of the arguments (a list), starting from 1.0, none counting as 0. Keyword
/// "digits" in `keywords` (a map): absent or none gives the product as a number, 0 the
/// product cut to a whole number, other values its format_float text.
[[nodiscard]] TemplateValue multiply(const TemplateValue& arguments, const TemplateValue& keywords);

/// numerator / denominator as a fraction, or its format_float text when "digits" is given (by
/// keyword or as a third argument). Division by zero is a ValueError.
[[nodiscard]] TemplateValue divide(const TemplateValue& arguments, const TemplateValue& keywords);

}  // namespace qel::templatetags
