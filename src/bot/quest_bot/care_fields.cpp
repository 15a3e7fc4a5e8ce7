/*
 * Reads whole numbers from a hero record, strictly: a value with a fraction is refused, not
 * rounded. `required_hero_whole` builds on `hero_whole` and turns its empty result into an error.
 */
#include "bot/quest_bot/care_fields.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

#include "support/errors.hpp"

namespace qel {
namespace {

[[noreturn]] void bad_field(const nlohmann::ordered_json& hero, std::string_view key,
                            std::string_view what) {
  // The id is dumped as JSON, so one of any type can be shown; a record without an id shows "?".
  const auto id = hero.find("id");
  throw support::ValueError(fmt::format("Hero {}: '{}' is {}, not a whole number",
                                        id == hero.end() ? std::string("?") : id->dump(), key,
                                        what));
}

}  // namespace

std::optional<std::int64_t> hero_whole(const nlohmann::ordered_json& hero, std::string_view key) {
  const auto found = hero.find(key);
  if (found == hero.end() || found->is_null()) return std::nullopt;
  if (found->is_number_integer()) return found->get<std::int64_t>();
  if (found->is_number_float()) {
    const double value = found->get<double>();
    // 3.0 gives 3, while 3.5 passes the remaining test and ends in the error.
    if (std::isfinite(value) && value == std::floor(value)) return static_cast<std::int64_t>(value);
  }
  if (found->is_string()) {
    const auto& text = found->get_ref<const std::string&>();
    std::size_t used = 0;
    try {
      const long long value = std::stoll(text, &used);
      // stoll stops at the first character it cannot use: for "12.0" it uses 2 of 4, so the text
      // is refused.
      if (used == text.size()) return value;
    } catch (const std::exception&) {
      // falls through to the error below
    }
  }
  bad_field(hero, key, found->dump());
}

std::int64_t required_hero_whole(const nlohmann::ordered_json& hero, std::string_view key) {
  const auto value = hero_whole(hero, key);
  if (!value) bad_field(hero, key, "missing");
  return *value;
}

}  // namespace qel
