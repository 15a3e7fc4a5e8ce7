#pragma once
/// Readers of the game API's values, which come as numbers or as numeric texts.

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "support/errors.hpp"

namespace qel::gql {

/// How deep a map from the game API may nest: deeper data is refused before anything copies
/// or prints it, since copies and texts of JSON values recurse once per level.
inline constexpr std::size_t kMaxNesting = 256;

/// Refuses a value nested deeper than kMaxNesting maps and lists (the value itself counts as
/// one) with a ValueError naming `what`. Walks with a stack of its own: any depth is safe.
void check_nesting(const nlohmann::ordered_json& value, std::string_view what);

/// The member of a map, or a null value when the map lacks it or is no map; never a copy.
[[nodiscard]] const nlohmann::ordered_json& member_or_null(const nlohmann::ordered_json& map,
                                                           std::string_view key) noexcept;

/// Takes a member out of a map without copying it (null when absent) and removes the key.
[[nodiscard]] nlohmann::ordered_json take(nlohmann::ordered_json& map, std::string_view key);

/// The ValueError for a value of the wrong kind that a cleaning step read (a level sent as
/// text, say): the library's own error is no kind of ours.
[[nodiscard]] support::ValueError wrong_kind(std::string_view what, const std::exception& error);

/// A value as error texts show it: scalars as Python writes them, maps and lists by kind
/// only (their content may be hostile in size and depth).
[[nodiscard]] std::string shown(const nlohmann::ordered_json& value);

/// An address text in lower case: the API writes addresses so, callers and data files often
/// in checksum form; comparing keys compares the addresses.
[[nodiscard]] std::string address_key(std::string_view address);

/// A whole number from a number or a text of digits, kept exact at any size; ValueError
/// otherwise.
[[nodiscard]] nlohmann::ordered_json whole_number(const nlohmann::ordered_json& value);

/// An id that fits in 64 bits, from a number or a text of digits; ValueError otherwise.
[[nodiscard]] std::uint64_t id_number(const nlohmann::ordered_json& value);

/// A number from a number or a numeric text; ValueError naming the key otherwise.
[[nodiscard]] double number_value(const nlohmann::ordered_json& value, std::string_view key);

/// True for the values that mean "nothing here": null, "", 0, an empty map or list.
[[nodiscard]] bool is_blank(const nlohmann::ordered_json& value) noexcept;

/// An integer amount divided by 10^decimals, correctly rounded to the nearest double.
[[nodiscard]] double shifted(const nlohmann::ordered_json& integer, int decimals);

/// A wei amount (number or text) as whole tokens rounded to 3 places (halves to even); null
/// when the value is null, "" or the number 0.
[[nodiscard]] nlohmann::ordered_json wei_price(const nlohmann::ordered_json& value);

}  // namespace qel::gql
