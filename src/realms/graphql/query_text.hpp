#pragma once
/// Checked pieces of game API query texts: ids, addresses, quoted texts, field selections.

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qel::gql {

/// A hero, pet or auction id as a caller holds it: a number or a text still to be checked.
class QueryId {
 public:
  template <std::integral Integer>
  requires(!std::same_as<Integer, bool>) QueryId(Integer id)
      : text_(std::to_string(id)) {}             // NOLINT: ids convert implicitly
  QueryId(std::string_view id) : text_(id) {}    // NOLINT
  QueryId(const char* id) : text_(id) {}         // NOLINT
  QueryId(const std::string& id) : text_(id) {}  // NOLINT

  /// The id as given, unchecked.
  [[nodiscard]] const std::string& raw() const noexcept { return text_; }

 private:
  std::string text_;
};

// Each check gives the text to put into a query, or throws ValueError naming the bad value.

/// A whole number of decimal digits ("0042" -> "42"); signs, blanks and anything else refused.
[[nodiscard]] std::string id_text(const QueryId& id);
/// The ids checked and joined by ",".
[[nodiscard]] std::string id_list_text(const std::vector<QueryId>& ids);
/// "0x" and 40 hexadecimal digits, given back as written.
[[nodiscard]] std::string address_text(std::string_view address);
/// A text as a JSON string literal in double quotes, escaped.
[[nodiscard]] std::string quoted(std::string_view text);
/// An address checked and put in double quotes.
[[nodiscard]] std::string quoted_address(std::string_view address);
/// A name: a letter or "_" and then letters, digits and "_".
[[nodiscard]] bool is_name(std::string_view text) noexcept;
/// A selection list: names with nested selections in braces, joined by commas.
[[nodiscard]] std::string selection_text(const std::vector<std::string>& fields);
/// The fields, then the extra fields, joined by commas; each checked as a selection.
[[nodiscard]] std::string fields_text(const std::vector<std::string>& fields,
                                      const std::vector<std::string>& extra_fields);
/// Argument text that closes every brace, bracket, parenthesis and string it opens.
[[nodiscard]] std::string argument_text(std::string_view arguments);
/// Argument text to add inside a where object: empty, or beginning with "," and closing every
/// brace, bracket and string it opens.
[[nodiscard]] std::string filter_text(std::string_view filters);
/// A selection in braces ("{id,name}").
[[nodiscard]] std::string fragment_text(std::string_view fragment);
/// A checked name (alias, field or type).
[[nodiscard]] std::string name_text(std::string_view name);

/// "query {", per filter (alias, argument text) "<alias>: <field>(<arguments>) {...info} ",
/// then "} fragment info on <type> <fragment>"; every piece checked.
[[nodiscard]] std::string fragment_query_text(
    const std::vector<std::pair<std::string, std::string>>& filters, std::string_view field,
    std::string_view field_type, std::string_view fragment);

/// The texts joined by the separator.
[[nodiscard]] std::string join(const std::vector<std::string>& parts, std::string_view separator);

}  // namespace qel::gql
