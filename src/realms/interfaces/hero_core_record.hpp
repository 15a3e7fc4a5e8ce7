#pragma once
/// The hero core's hero records as maps: the nested record of getHero, its flat form, and the
/// version-3 record that batched reads decode.

#include <nlohmann/json_fwd.hpp>

#include "eth/abi/value.hpp"

namespace qel {

/// A decoded getHero record as nested maps keyed by the contract's field names (`id`,
/// `summoningInfo`, `info`, `state`, `stats`, `primaryStatGrowth`, `secondaryStatGrowth`,
/// `professions`). Integers keep their exact value, addresses are in checksum form. A record
/// whose tuples carry no component names is a ValueError.
[[nodiscard]] nlohmann::ordered_json nested_hero_map(const eth::abi::Value& record);

/// One flat map of a nested record: `id`, then info, stats, professions, state and summoning
/// fields under their own names, then the growth values with "GrowthP" and "GrowthS" added,
/// then `summonsRemaining`; genes cleaned, skills in whole points and the eight primary stats'
/// growth in percent. A KeyError names a part the nested map lacks.
[[nodiscard]] nlohmann::ordered_json flat_hero_map(const nlohmann::ordered_json& nested);

/// The version-3 hero map of one positional getHeroV3 record (as a batch decodes it), with the
/// stat and visual genes decoded. A record of another shape is a ValueError.
[[nodiscard]] nlohmann::ordered_json parse_hero_v3(const eth::abi::Value& record);

}  // namespace qel
