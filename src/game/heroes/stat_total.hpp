#pragma once
/// The sum of a hero record's stats, keeping the kind of number the record gave.

#include <nlohmann/json.hpp>

#include <span>
#include <string_view>

namespace qel {

/// The stats under the keys added in order: whole while every stat is whole, else a float (as
/// Python's sum gives it). A missing key is a KeyError, a value that is no number a ValueError.
[[nodiscard]] nlohmann::ordered_json stat_total(const nlohmann::ordered_json& hero,
                                                std::span<const std::string_view> keys);

}  // namespace qel
