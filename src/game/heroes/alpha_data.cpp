/*
 * Stores the alpha model's answer for a hero in that hero's record.
 */
#include "game/heroes/alpha_data.hpp"

#include "game/rules/hero_record_keys.hpp"

#include <nlohmann/json.hpp>

namespace qel {

void add_alpha_data(nlohmann::ordered_json& hero_data, const AlphaModel& alpha_model) {
  // The report is complete before the record is touched, so an error leaves the record unchanged.
  nlohmann::ordered_json report = alpha_model.get_alpha(hero_record::required(hero_data, "id"));
  hero_data["alpha_types"] = std::move(report);
}

}  // namespace qel
