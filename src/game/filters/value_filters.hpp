#pragma once
/// Page filters that test, pick from and join the context's dynamic values.

#include "game/filters/template_values.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace qel::templatetags {

/// True for a list (JSON array).
[[nodiscard]] bool is_list(const TemplateValue& value) noexcept;
/// True for a map (JSON object).
[[nodiscard]] bool is_dict(const TemplateValue& value) noexcept;

/// True when the text starts with the prefix; both must be texts (ValueError otherwise).
[[nodiscard]] bool starts_with(const TemplateValue& text, const TemplateValue& prefix);

/// The map's entry for the key, or none. A key of the form "price,default=N/A" splits at
/// ",default=": the trimmed part before is the key, the trimmed part after is the text given
/// when the key is absent. A whole-number key is looked up by its decimal text.
[[nodiscard]] TemplateValue get_item(const TemplateValue& map, const TemplateValue& key);

/// The first n characters (code points) of the text; a negative n drops the last -n.
[[nodiscard]] std::string slice_str(std::string_view text, std::int64_t n);

/// The object's member of that name; a missing one is a KeyError.
[[nodiscard]] TemplateValue attr(const TemplateValue& object, const TemplateValue& name);

/// The element (or character of a text) at position i, i converted from a number or numeric
/// text; negative positions count from the end; out of range is a KeyError.
[[nodiscard]] TemplateValue list_index(const TemplateValue& sequence, const TemplateValue& i);

/// As list_index, but the offset must already be a whole number.
[[nodiscard]] TemplateValue index(const TemplateValue& sequence, const TemplateValue& offset);

/// The text of the value followed by the text of the argument, as Python's str writes them.
[[nodiscard]] std::string str_append(const TemplateValue& value, const TemplateValue& argument);

}  // namespace qel::templatetags
