#pragma once
/// Pet maps from the game API: cleaning with the appearance tables, and the pet record.

#include "game/rules/pet_info.hpp"

#include <nlohmann/json_fwd.hpp>

namespace qel::gql {

/// Cleans a pet map in place: whole-number id, sale price in whole tokens, the realm as a
/// chain, the owner split up, the egg type, the appearance row merged over the map and the
/// artist. A missing field or an egg type the game does not have raises.
void clean_pet(nlohmann::ordered_json& pet);

/// The record of a cleaned pet map. The picture path is under the "game_api.art_host"
/// setting. A missing field or an unknown element or background raises.
[[nodiscard]] QelPetInfo to_pet_info(const nlohmann::ordered_json& pet);

}  // namespace qel::gql
