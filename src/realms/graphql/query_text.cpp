/*
 * Turns caller-supplied ids, addresses, names, selections and argument texts into pieces of a
 * GraphQL query, throwing ValueError for those that break their rule. The checks look at form
 * alone and know nothing of the API's schema. Larger pieces are built from smaller ones:
 * fragment_query_text passes its parts through name_text, argument_text and fragment_text, and
 * fragment_text relies on selection_text for what is inside its braces. No state is shared, so
 * calls may come in any order.
 */
#include "realms/graphql/query_text.hpp"

#include "support/errors.hpp"
#include "support/pytext.hpp"

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace qel::gql {
namespace {

// Plain range comparisons do not depend on the locale, and a negative char simply fails them.
bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }
bool is_hex(char c) noexcept {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool is_name_char(char c) noexcept {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// Shown in error texts: short and with its quotes escaped, whatever the caller sent.
std::string excerpt(std::string_view text) {
  // Cut before escaping, so the printed form can be somewhat longer than this.
  constexpr std::size_t kShown = 80;
  return support::py::str_repr(text.substr(0, kShown));
}

}  // namespace

std::string id_text(const QueryId& id) {
  const std::string& text = id.raw();
  // all_of is true for an empty range, hence the separate test. A QueryId made from -5 holds "-5"
  // and is refused for its sign. Digits stay text, so no integer type limits their length.
  if (text.empty() || !std::all_of(text.begin(), text.end(), is_digit)) {
    throw support::ValueError(fmt::format("Invalid id {}: not a whole number", excerpt(text)));
  }
  // For "0042" the first other digit is at 2, leaving "42"; "000" has none and becomes "0" instead
  // of an empty text.
  const auto first = text.find_first_not_of('0');
  return first == std::string::npos ? std::string("0") : text.substr(first);
}

std::string id_list_text(const std::vector<QueryId>& ids) {
  std::vector<std::string> parts;
  parts.reserve(ids.size());
  for (const QueryId& id : ids) parts.push_back(id_text(id));
  return join(parts, ",");
}

std::string address_text(std::string_view address) {
  // The length test comes first because the indexing and the begin() + 2 after it need those
  // characters to exist.
  const bool valid = address.size() == 42 && address[0] == '0' &&
                     (address[1] == 'x' || address[1] == 'X') &&
                     std::all_of(address.begin() + 2, address.end(), is_hex);
  if (!valid) {
    throw support::ValueError(
        fmt::format("Invalid address {}: not 0x and 40 hexadecimal digits", excerpt(address)));
  }
  return std::string(address);
}

std::string quoted(std::string_view text) { return nlohmann::ordered_json(text).dump(); }

std::string quoted_address(std::string_view address) { return "\"" + address_text(address) + "\""; }

bool is_name(std::string_view text) noexcept {
  return !text.empty() && !is_digit(text[0]) && std::all_of(text.begin(), text.end(), is_name_char);
}

std::string selection_text(const std::vector<std::string>& fields) {
  for (const std::string& field : fields) {
    int depth = 0;
    // An entry must start with a name character, so "{id}" or ",id" alone is refused.
    bool valid = !field.empty() && is_name_char(field.front());
    for (const char c : field) {
      if (c == '{') {
        ++depth;
      } else if (c == '}') {
        // Tested at each closing brace, since "id}{name" also ends at depth 0 but dips to -1 on
        // the way.
        valid = valid && --depth >= 0;
      } else if (c != ',' && !is_name_char(c)) {
        valid = false;
      }
    }
    if (!valid || depth != 0) {
      throw support::ValueError(fmt::format("Invalid field selection {}", excerpt(field)));
    }
  }
  return join(fields, ",");
}

std::string fields_text(const std::vector<std::string>& fields,
                        const std::vector<std::string>& extra_fields) {
  std::string text = selection_text(fields);
  if (!extra_fields.empty()) text += "," + selection_text(extra_fields);
  return text;
}

std::string argument_text(std::string_view arguments) {
  bool valid = true;
  // For "where: {id_in: [1,2]}" this grows to "}", then "}]", and shrinks back to empty as each
  // closer arrives.
  std::string open;  // closers still owed, innermost last
  bool in_string = false;
  for (std::size_t i = 0; valid && i < arguments.size(); ++i) {
    const char c = arguments[i];
    if (in_string) {
      // Skips the escaped character, so the inner quote of "a\"b" does not end the string. After a
      // trailing backslash the loop ends with in_string still set, and the text is refused.
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[' || c == '(') {
      open += c == '{' ? '}' : c == '[' ? ']' : ')';
    } else if (c == '}' || c == ']' || c == ')') {
      // The closer must match the innermost opener: "[1}" fails, and so does a ")" with nothing
      // open, which would otherwise end the argument list that fragment_query_text puts around
      // this text.
      valid = !open.empty() && open.back() == c;
      if (valid) open.pop_back();
    }
  }
  if (!valid || in_string || !open.empty()) {
    throw support::ValueError(fmt::format("Invalid argument text {}", excerpt(arguments)));
  }
  return std::string(arguments);
}

std::string filter_text(std::string_view filters) {
  if (filters.empty()) return {};
  if (filters.front() != ',') {
    throw support::ValueError(
        fmt::format("Invalid filter text {}: it must begin with \",\"", excerpt(filters)));
  }
  return argument_text(filters);
}

std::string fragment_text(std::string_view fragment) {
  // More than two characters are required, so "{}" is refused; the inside, "id,name" for
  // "{id,name}", is then checked as a selection.
  const bool braced = fragment.size() > 2 && fragment.front() == '{' && fragment.back() == '}';
  if (!braced) {
    throw support::ValueError(fmt::format("Invalid fragment {}", excerpt(fragment)));
  }
  (void)selection_text({std::string(fragment.substr(1, fragment.size() - 2))});
  return std::string(fragment);
}

std::string name_text(std::string_view name) {
  if (!is_name(name)) throw support::ValueError(fmt::format("Invalid name {}", excerpt(name)));
  return std::string(name);
}

// Filter ("a", "first: 1") with field "heroes", type "Hero" and fragment "{id}" gives "query {a:
// heroes(first: 1) {...info} } fragment info on Hero {id}".
std::string fragment_query_text(const std::vector<std::pair<std::string, std::string>>& filters,
                                std::string_view field, std::string_view field_type,
                                std::string_view fragment) {
  std::string text = "query {";
  const std::string field_name = name_text(field);
  for (const auto& [alias, arguments] : filters) {
    text += name_text(alias) + ": " + field_name + "(" + argument_text(arguments) + ") {...info} ";
  }
  return text + "} fragment info on " + name_text(field_type) + " " + fragment_text(fragment);
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += separator;
    text += parts[i];
  }
  return text;
}

}  // namespace qel::gql
