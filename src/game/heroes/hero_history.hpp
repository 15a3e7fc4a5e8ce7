#pragma once
/// The hero-history service: a hero's life events and level-ups, as rows read by position.

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace qel {

/// Plain GETs of "<base>/hero/<id>/history/<resource>" under the "hero_history.base_url"
/// setting, bounded by the "timeouts.hero_history" setting (30 s by default). Nothing is kept
/// between calls.
class HeroHistory {
 public:
  HeroHistory() = delete;

  static constexpr std::string_view kBaseUrlSetting = "hero_history.base_url";

  /// The rows of the hero's life events: column 4 the time, 5 the event kind, 6 its details.
  [[nodiscard]] static std::vector<nlohmann::ordered_json> life(
      const nlohmann::ordered_json& hero_id);
  /// The rows of its level-ups, the first reaching level 2: column 8 the time, 14 the
  /// attunement crystal's address, 15 the stat rises.
  [[nodiscard]] static std::vector<nlohmann::ordered_json> level_ups(
      const nlohmann::ordered_json& hero_id);

  /// The `results` rows of a resource. The id must be a whole number (a number or a text of
  /// digits) before it goes into the path. The reply's status is not checked: a reply that is
  /// not a JSON object with a list of lists fails as one that cannot be read. Every failure
  /// (no setting, no connection, time-out, a reply beyond 8 MiB or 256 levels) raises.
  [[nodiscard]] static std::vector<nlohmann::ordered_json> rows(
      const nlohmann::ordered_json& hero_id, std::string_view resource);

  /// The hero id as its path segment: decimal digits, no sign; ValueError otherwise.
  [[nodiscard]] static std::string id_segment(const nlohmann::ordered_json& hero_id);
};

}  // namespace qel
