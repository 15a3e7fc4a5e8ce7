#pragma once
/// Alpha data of a hero from the web service's alpha model.

#include <nlohmann/json_fwd.hpp>

namespace qel {

/// What the service's alpha model reports for a hero; the service supplies the model.
class AlphaModel {
 public:
  AlphaModel() = default;
  AlphaModel(const AlphaModel&) = delete;
  AlphaModel& operator=(const AlphaModel&) = delete;
  virtual ~AlphaModel() = default;

  /// The model's report for the hero of that id.
  [[nodiscard]] virtual nlohmann::ordered_json get_alpha(
      const nlohmann::ordered_json& hero_id) const = 0;
};

/// Sets `alpha_types` to the model's report for the record's `id` (a KeyError without one).
void add_alpha_data(nlohmann::ordered_json& hero_data, const AlphaModel& alpha_model);

}  // namespace qel
