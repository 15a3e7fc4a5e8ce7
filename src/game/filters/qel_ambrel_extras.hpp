#pragma once
/// The web pages' template library: number text, the page filters and tags, and the registry
/// through which a page renderer finds them by name.

#include "game/filters/color_filters.hpp"
#include "game/filters/number_filters.hpp"
#include "game/filters/template_values.hpp"
#include "game/filters/value_filters.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qel {

/// Fixed-point text of the value rounded to `digits` places (halves to even on the exact
/// double), trailing zeros of the places removed but one digit kept after the point:
/// (1.23456, 3) -> "1.235", (3, 2) -> "3.0", (100, 0) -> "100". No value gives "".
/// Throws support::ValueError for negative digits.
[[nodiscard]] std::string format_float(std::optional<double> value, int digits);

namespace templatetags {

/// A filter as the renderer calls it: the value and the argument (null pointer for none).
using FilterCall = TemplateValue (*)(const TemplateValue& value, const TemplateValue* argument);
/// A simple tag as the renderer calls it: a list of arguments and a map of keyword arguments.
using TagCall = TemplateValue (*)(const TemplateValue& arguments, const TemplateValue& keywords);

struct FilterEntry {
  std::string_view name;
  bool takes_argument;  // filters take the value and either no argument or exactly one
  FilterCall call;
};

struct TagEntry {
  std::string_view name;
  TagCall call;
};

/// Every filter of the library, each under its registered name.
[[nodiscard]] std::span<const FilterEntry> filter_library() noexcept;
/// Every simple tag of the library, each under its registered name.
[[nodiscard]] std::span<const TagEntry> tag_library() noexcept;

/// Applies the filter registered under `name`. An unknown name is a KeyError; an argument given
/// to a filter that takes none, or missing for one that needs it, is a ValueError; the filter's
/// own errors pass through.
[[nodiscard]] TemplateValue apply_filter(std::string_view name, const TemplateValue& value,
                                         const TemplateValue* argument = nullptr);

/// Calls the simple tag registered under `name`; an unknown name is a KeyError.
[[nodiscard]] TemplateValue call_tag(std::string_view name, const TemplateValue& arguments,
                                     const TemplateValue& keywords);

/// The text a page inserts for a filter's or tag's result: Python's str of it with "&", "<",
/// ">", '"' and "'" escaped for HTML. Filters return raw values; escaping happens here, once.
[[nodiscard]] std::string render_html(const TemplateValue& value);

}  // namespace templatetags

}  // namespace qel
