/*
 * Tests, looks up and cuts the values that a page's filters receive. Argument checks go through
 * the readers of template_values, each called with the filter's own name so that errors point at
 * it. Texts are handled by character rather than by byte: slice_str and the two positional filters
 * cut them with the same helper. The positional filters differ just in how they read the position
 * and then share one lookup.
 */
#include "game/filters/value_filters.hpp"

#include "support/errors.hpp"
#include "support/json.hpp"
#include "support/pytext.hpp"
#include "support/utf8.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <vector>

namespace qel::templatetags {

namespace {

constexpr std::string_view kDefaultMark = ",default=";

// The result is a view into `text`, or an empty view when there is nothing but blanks.
std::string_view trimmed(std::string_view text) noexcept {
  constexpr std::string_view blanks = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The text cut into its characters; a byte that is not UTF-8 counts as one character.
std::vector<std::string_view> characters(std::string_view text) {
  std::vector<std::string_view> found;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = at;
    // A successful decode moves `at` past the whole character. On failure the step is made here,
    // so that the loop moves on and the byte is kept as a piece of its own.
    if (!support::decode_utf8(text, at)) ++at;
    found.push_back(text.substr(start, at - start));
  }
  return found;
}

// Python's sequence[position], for lists and texts.
TemplateValue element_at(std::string_view filter, const TemplateValue& sequence,
                         std::int64_t position) {
  std::vector<std::string_view> chars;
  std::size_t size = 0;
  if (sequence.is_array()) {
    size = sequence.size();
  } else if (sequence.is_string()) {
    // The pieces are views into the string inside `sequence`, so it is taken by reference; views
    // into a temporary copy would dangle.
    chars = characters(sequence.get_ref<const std::string&>());
    size = chars.size();
  } else {
    throw support::ValueError(
        fmt::format("{}: expected a list or a text, got {}", filter, support::py::repr(sequence)));
  }
  const auto count = static_cast<std::int64_t>(size);
  // With 3 elements, position -1 becomes 2, while -4 becomes -1 and is refused below. An empty
  // sequence refuses every position.
  const std::int64_t at = position < 0 ? position + count : position;
  if (at < 0 || at >= count) {
    throw support::KeyError(
        fmt::format("{}: position {} is out of range for {} elements", filter, position, count));
  }
  if (sequence.is_array()) return sequence[static_cast<std::size_t>(at)];
  return std::string(chars[static_cast<std::size_t>(at)]);
}

}  // namespace

bool is_list(const TemplateValue& value) noexcept { return value.is_array(); }

bool is_dict(const TemplateValue& value) noexcept { return value.is_object(); }

bool starts_with(const TemplateValue& text, const TemplateValue& prefix) {
  return as_text("starts_with", text).starts_with(as_text("starts_with", prefix));
}

TemplateValue get_item(const TemplateValue& map, const TemplateValue& key) {
  if (!map.is_object()) {
    throw support::ValueError(
        fmt::format("get_item: expected a map, got {}", support::py::repr(map)));
  }
  // Map keys are texts, so the number 7 is looked up as "7". Fractions and flags reach as_text and
  // are refused.
  const std::string key_text = key.is_number_integer() || support::is_big_integer(key)
                                   ? support::integer_text(key)
                                   : as_text("get_item", key);
  std::string_view wanted = key_text;
  TemplateValue fallback = nullptr;
  // The first mark decides. In "price,default=N/A" it is found at 5 and is 9 long, so the default
  // starts at 14. The default is a text even when it looks like a number, and a key without the
  // mark is not trimmed.
  if (const auto mark = wanted.find(kDefaultMark); mark != std::string_view::npos) {
    fallback = std::string(trimmed(wanted.substr(mark + kDefaultMark.size())));
    wanted = trimmed(wanted.substr(0, mark));
  }
  const auto found = map.find(wanted);
  // An entry that is present but none is returned as none; the default stands in for absent keys
  // alone.
  return found == map.end() ? fallback : *found;
}

std::string slice_str(std::string_view text, std::int64_t n) {
  const auto chars = characters(text);
  const auto count = static_cast<std::int64_t>(chars.size());
  // For "abcde", n = -2 gives an end of 3 and "abc", n = -9 is raised to 0 and gives "", and n = 9
  // is cut to 5.
  const std::int64_t end = n < 0 ? std::max<std::int64_t>(count + n, 0) : std::min(n, count);
  std::string head;
  for (std::int64_t i = 0; i < end; ++i) head += chars[static_cast<std::size_t>(i)];
  return head;
}

TemplateValue attr(const TemplateValue& object, const TemplateValue& name) {
  // The name is checked first, so a name that is not a text is a ValueError whatever the object
  // is.
  const auto& wanted = as_text("attr", name);
  if (!object.is_object()) {
    throw support::KeyError(
        fmt::format("attr: a value of type {} has no attribute '{}'", object.type_name(), wanted));
  }
  const auto found = object.find(wanted);
  if (found == object.end()) {
    throw support::KeyError(fmt::format("attr: no attribute '{}'", wanted));
  }
  return *found;
}

// The position goes through int_value, so "2" and 2.9 both pick position 2.
TemplateValue list_index(const TemplateValue& sequence, const TemplateValue& i) {
  return element_at("list_index", sequence, int_value("list_index", i));
}

// The offset goes through as_whole, so "2" and 2.0 are both refused.
TemplateValue index(const TemplateValue& sequence, const TemplateValue& offset) {
  return element_at("index", sequence, as_whole("index", offset));
}

std::string str_append(const TemplateValue& value, const TemplateValue& argument) {
  return text_of(value) + text_of(argument);
}

}  // namespace qel::templatetags
