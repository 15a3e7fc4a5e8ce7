#pragma once
/// Conversions of configuration values to the types their readers give. Every failure is a
/// support::ValueError naming the key; a text's content is never echoed (the tree holds
/// webhook addresses, whose path is a token).

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

/// A hero id as the configuration gives it (a number or a numeric text).
using HeroId = std::uint64_t;

/// A finite fractional number: a JSON number (big integers included) or a numeric text such
/// as " 2.5" or "1e3".
[[nodiscard]] double to_fraction(const nlohmann::ordered_json& value, std::string_view key);

/// A whole number in the 64-bit range: an integer, a fractional number cut toward zero, or a
/// text of digits.
[[nodiscard]] std::int64_t to_whole(const nlohmann::ordered_json& value, std::string_view key);

/// A hero id: a non-negative integer, a whole-valued number or a text of digits.
[[nodiscard]] HeroId to_hero_id(const nlohmann::ordered_json& value, std::string_view key);

/// A list of hero ids; each entry is named by its position in errors ("key[2]").
[[nodiscard]] std::vector<HeroId> to_hero_ids(const nlohmann::ordered_json& value,
                                              std::string_view key);

/// A flag: a JSON boolean, the integers 0 and 1, or one of the texts "True", "False",
/// "true", "false", "1", "0" (the spreadsheet source writes every value as text).
[[nodiscard]] bool to_flag(const nlohmann::ordered_json& value, std::string_view key);

/// A text, as it stands.
[[nodiscard]] std::string to_text(const nlohmann::ordered_json& value, std::string_view key);

/// A list of texts.
[[nodiscard]] std::vector<std::string> to_texts(const nlohmann::ordered_json& value,
                                                std::string_view key);

/// The key path of a member: "gas" and "Harmony" give "gas/Harmony"; an empty parent gives
/// the key alone.
[[nodiscard]] std::string join_key(std::string_view parent, std::string_view key);

/// The ValueError of a value that cannot be read as `what` ("a number", "a map").
[[noreturn]] void throw_bad_value(std::string_view key, std::string_view what);

}  // namespace qel
