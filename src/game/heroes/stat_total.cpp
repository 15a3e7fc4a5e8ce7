/*
 * Adds up chosen stats of a hero record, stopping with an exception at the first one that is not a
 * number.
 */
#include "game/heroes/stat_total.hpp"

#include <fmt/format.h>

#include <cstdint>

#include "game/rules/hero_record_keys.hpp"
#include "support/errors.hpp"

namespace qel {

nlohmann::ordered_json stat_total(const nlohmann::ordered_json& hero,
                                  std::span<const std::string_view> keys) {
  using nlohmann::ordered_json;
  ordered_json total = 0;
  for (const std::string_view stat : keys) {
    const ordered_json& value = hero_record::required(hero, stat);
    if (!value.is_number()) {
      throw support::ValueError(fmt::format("Hero stat '{}' is not a number", stat));
    }
    // One float makes the total a float for good: 2, 3, 0.5 gives 5, then 5.5. No keys leave the
    // integer 0.
    total = total.is_number_integer() && value.is_number_integer()
                ? ordered_json(total.get<std::int64_t>() + value.get<std::int64_t>())
                : ordered_json(total.get<double>() + value.get<double>());
  }
  return total;
}

}  // namespace qel
