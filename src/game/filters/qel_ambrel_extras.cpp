/*
 * Connects page templates to the filter and tag functions by name. apply_filter and call_tag look
 * the name up in constant tables, and the table entry converts the JSON operands, calls the typed
 * function and wraps its result as JSON again. Small adapters handle the cases where templates
 * expect Python's behaviour, such as empty values or integers that must stay integers. An unknown
 * name is a KeyError, and a missing or surplus filter argument is a ValueError raised before the
 * entry runs.
 */
#include "game/filters/qel_ambrel_extras.hpp"

#include "support/errors.hpp"
#include "support/html.hpp"
#include "support/json.hpp"
#include "support/pytext.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <array>

namespace qel {

std::string format_float(std::optional<double> value, int digits) {
  if (!value) return "";
  auto text = support::py::fixed(*value, digits);
  // Only places are trimmed: with no places the whole number stays as written ("100").
  if (digits > 0 && text.find('.') != std::string::npos) {
    // Cuts trailing zeros but keeps one place: "2.500" becomes "2.5", while "3.00" is cut to "3."
    // and then completed to "3.0". Text without a point never gets here, so its zeros are not
    // touched.
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text += '0';
  }
  return text;
}

namespace templatetags {

namespace {

using V = TemplateValue;

V extras_optional_text(std::optional<std::string_view> text) {
  // A missing colour becomes JSON null, which keeps it distinct from an empty string.
  if (!text) return nullptr;
  return std::string(*text);
}

V class_color_of(const V& value) {
  const auto& name = as_text("class_to_color", value);
  const auto hero_class = QelTypes::ClassEnum::named(name);
  // Unlike rank_color, which gives none for text it does not know, this filter treats an unknown
  // class name as an error.
  if (!hero_class) {
    throw support::ValueError(
        fmt::format("class_to_color: not a class: {}", support::py::str_repr(name)));
  }
  return extras_optional_text(class_to_color(*hero_class));
}

V datetime_of(const V& value) {
  // Python's truth test: none, false and empty text are absent values.
  if (value.is_null() || value == false || value == "") return "N/A";
  // A numeric 0 is not caught above but still ends as "N/A", because to_datetime handles it.
  return to_datetime(int_value("to_datetime", value));
}

V rounded(const V& value, const V& digits_value) {
  // Digits are validated before the integer shortcut below, so a negative count is an error for
  // whole values as well.
  const int digits = digits_of("sig_figs", digits_value);
  if (digits < 0) {
    throw support::ValueError(fmt::format("sig_figs: digits must be at least 0, got {}", digits));
  }
  // Python's round() keeps an integer an integer.
  if (value.is_number_integer()) return value;
  return sig_figs(as_number("sig_figs", value), digits);
}

V formatted_float(const V& value, const V& digits) {
  // Read before the null test, so the digits argument is converted even when the value is absent
  // and the result is empty text.
  const int places = digits_of("format_float", digits);
  if (value.is_null()) return format_float(std::nullopt, places);
  return format_float(as_number("format_float", value), places);
}

V grouped(const V& value) {
  // Whole values, including those beyond 64 bits, are grouped from their decimal text and never
  // pass through a double, which would lose digits.
  if (value.is_number_integer() || support::is_big_integer(value)) {
    return format_big_int(support::integer_text(value));
  }
  // A fraction keeps Python's repr, with only its whole part grouped ("1,234.5", "1e+16").
  const auto text = support::py::repr(as_number("format_big_int", value));
  // Splits at the point: 1234.5 gives "1,234" plus ".5". An exponent stays with the tail, so
  // "1.5e+16" comes out unchanged, and text without a point is returned before grouping.
  const auto point = text.find('.');
  if (point == std::string::npos) return text;
  return format_big_int(text.substr(0, point)) + text.substr(point);
}

// The flag after each name states whether the filter takes an argument. Entries marked true
// dereference the pointer without testing it and rely on apply_filter having refused a null one,
// so flag and lambda must be changed together.
constexpr std::array kFilters{
    FilterEntry{"is_list", false, [](const V& v, const V*) -> V { return is_list(v); }},
    FilterEntry{"is_dict", false, [](const V& v, const V*) -> V { return is_dict(v); }},
    FilterEntry{"starts_with", true,
                [](const V& v, const V* a) -> V { return starts_with(v, *a); }},
    FilterEntry{"get_item", true, [](const V& v, const V* a) -> V { return get_item(v, *a); }},
    FilterEntry{"slice_str", true,
                [](const V& v, const V* a) -> V {
                  return slice_str(as_text("slice_str", v), as_whole("slice_str", *a));
                }},
    FilterEntry{"attr", true, [](const V& v, const V* a) -> V { return attr(v, *a); }},
    FilterEntry{"list_index", true, [](const V& v, const V* a) -> V { return list_index(v, *a); }},
    FilterEntry{"index", true, [](const V& v, const V* a) -> V { return index(v, *a); }},
    FilterEntry{"str_append", true, [](const V& v, const V* a) -> V { return str_append(v, *a); }},
    FilterEntry{"rarity_to_text", false,
                [](const V& v, const V*) -> V {
                  return std::string(rarity_to_text(as_whole("rarity_to_text", v)));
                }},
    FilterEntry{"rarity_to_color", false,
                [](const V& v, const V*) -> V {
                  return std::string(rarity_to_color(as_whole("rarity_to_color", v)));
                }},
    FilterEntry{"class_to_color", false, [](const V& v, const V*) { return class_color_of(v); }},
    FilterEntry{"bonus_to_color", false,
                [](const V& v, const V*) -> V {
                  return std::string(bonus_to_color(as_number("bonus_to_color", v)));
                }},
    FilterEntry{"rank_color", false,
                [](const V& v, const V*) {
                  return extras_optional_text(rank_color(as_text("rank_color", v)));
                }},
    FilterEntry{"to_datetime", false, [](const V& v, const V*) { return datetime_of(v); }},
    FilterEntry{"sig_figs", true, [](const V& v, const V* a) { return rounded(v, *a); }},
    FilterEntry{"format_float", true,
                [](const V& v, const V* a) { return formatted_float(v, *a); }},
    FilterEntry{"format_big_int", false, [](const V& v, const V*) { return grouped(v); }},
    FilterEntry{"less_than", true, [](const V& v, const V* a) -> V { return less_than(v, *a); }},
    FilterEntry{"greater_than", true,
                [](const V& v, const V* a) -> V { return greater_than(v, *a); }},
    FilterEntry{"subtract", true, [](const V& v, const V* a) { return subtract(v, *a); }},
    FilterEntry{"add_float", true,
                [](const V& v, const V* a) -> V {
                  return add_float(as_number("add_float", v), as_number("add_float", *a));
                }},
};

// Tags take a list and a keyword map in place of one value and an optional argument, hence a table
// and entry type of their own.
constexpr std::array kTags{
    TagEntry{"multiply", [](const V& args, const V& kw) { return multiply(args, kw); }},
    TagEntry{"divide", [](const V& args, const V& kw) { return divide(args, kw); }},
};

template <class Entry>
const Entry& entry_named(std::span<const Entry> entries, std::string_view kind,
                         std::string_view name) {
  // Returns a reference to the table entry itself, which stays valid because both tables have
  // static storage. The kind is used just for the error text.
  for (const auto& entry : entries) {
    if (entry.name == name) return entry;
  }
  throw support::KeyError(
      fmt::format("no template {} named {}", kind, support::py::str_repr(name)));
}

}  // namespace

std::span<const FilterEntry> filter_library() noexcept { return kFilters; }

std::span<const TagEntry> tag_library() noexcept { return kTags; }

TemplateValue apply_filter(std::string_view name, const TemplateValue& value,
                           const TemplateValue* argument) {
  const auto& filter = entry_named(filter_library(), "filter", name);
  // A null pointer means no argument was written. An argument that is present but holds JSON null
  // passes this test and is left to the filter.
  if (filter.takes_argument && argument == nullptr) {
    throw support::ValueError(fmt::format("{} requires an argument", filter.name));
  }
  // Refusing a surplus argument keeps it from being ignored silently, since the entries without an
  // argument never look at the pointer.
  if (!filter.takes_argument && argument != nullptr) {
    throw support::ValueError(fmt::format("{} takes no argument", filter.name));
  }
  return filter.call(value, argument);
}

TemplateValue call_tag(std::string_view name, const TemplateValue& arguments,
                       const TemplateValue& keywords) {
  return entry_named(tag_library(), "tag", name).call(arguments, keywords);
}

// Escaping comes last and covers the whole text, so markup characters inside a value are shown as
// characters and not interpreted.
std::string render_html(const TemplateValue& value) { return support::html_escape(text_of(value)); }

}  // namespace templatetags

}  // namespace qel
