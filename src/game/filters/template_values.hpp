#pragma once
/// Reading the dynamic values that page templates hand to filters, the way Python reads them.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace qel::templatetags {

/// A value of a page's context: texts, numbers, flags, none, lists and maps.
using TemplateValue = nlohmann::ordered_json;

/// Python's str of the value: a text as it is, anything else as its repr ("None", "3.0",
/// "[1, 'a']").
[[nodiscard]] std::string text_of(const TemplateValue& value);

/// The value as text; any other value is a ValueError naming the filter.
[[nodiscard]] const std::string& as_text(std::string_view filter, const TemplateValue& value);

/// The value as a number (integer or fraction); none, flags, texts and the rest are a
/// ValueError naming the filter.
[[nodiscard]] double as_number(std::string_view filter, const TemplateValue& value);

/// The value as a JSON integer within 64 bits, taken as it is (no conversion from fractions or
/// texts); anything else is a ValueError naming the filter.
[[nodiscard]] std::int64_t as_whole(std::string_view filter, const TemplateValue& value);

/// A count of decimal places: a whole number up to 1074 (the most places a double can need),
/// so that a page cannot ask for a text of unbounded size; negative counts are left to the
/// callee to refuse.
[[nodiscard]] int digits_of(std::string_view filter, const TemplateValue& value);

/// Python's int() of a number (fractions cut towards zero) or of a numeric text ("  42 "), as
/// canonical decimal text of any size; anything else is a ValueError naming the filter.
[[nodiscard]] std::string int_text(std::string_view filter, const TemplateValue& value);

/// int_text of the value, which must fit in 64 bits.
[[nodiscard]] std::int64_t int_value(std::string_view filter, const TemplateValue& value);

/// Orders two canonical decimal integer texts: negative, zero or positive like a <=> b.
[[nodiscard]] int compare_integer_texts(std::string_view a, std::string_view b) noexcept;

/// Python's int() of a fraction as a JSON integer (any size); infinities and NaN are a
/// ValueError naming the filter.
[[nodiscard]] TemplateValue truncated_integer(std::string_view filter, double value);

}  // namespace qel::templatetags
