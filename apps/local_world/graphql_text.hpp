#pragma once
/// Just enough of GraphQL's query syntax for the game API stand-in: the top-level fields of
/// a query with their aliases, argument texts and selections (fragments resolved).

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace world::gql {

/// One selected field: `alias: name(arguments) { selection }`.
struct Field {
  std::string alias;  ///< the name when no alias is given
  std::string name;
  std::string arguments;  ///< the text between the parentheses, as sent
  std::vector<Field> selection;
};

/// The top-level fields of a query text; a text it cannot read throws std::invalid_argument.
[[nodiscard]] std::vector<Field> parse_query(std::string_view text);

/// The value of `value` restricted to a selection: objects keep the selected keys (null for
/// a key they lack), lists are restricted item by item; an empty selection keeps it whole.
[[nodiscard]] nlohmann::ordered_json project(const nlohmann::ordered_json& value,
                                             const std::vector<Field>& selection);

/// Argument readers over an argument text such as `where:{id_in: [1,2],network:"qel"}`:
/// the first occurrence of `key:` anywhere in it.
[[nodiscard]] std::optional<std::string> text_argument(std::string_view arguments,
                                                       std::string_view key);
[[nodiscard]] std::optional<std::string> word_argument(std::string_view arguments,
                                                       std::string_view key);
/// A bracketed list: numbers or double-quoted texts, given as texts.
[[nodiscard]] std::optional<std::vector<std::string>> list_argument(std::string_view arguments,
                                                                    std::string_view key);

}  // namespace world::gql
