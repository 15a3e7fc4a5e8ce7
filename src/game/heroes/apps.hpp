#pragma once
/// The hero section's descriptor for the web service's application registry.

#include <string>
#include <string_view>

namespace qel {

/// The hero section of the web service: its package, display name, summary and card image.
struct QelHeroesAppConfig {
  QelHeroesAppConfig() = delete;

  /// The folder that holds the package.
  static constexpr std::string_view name = "qel_heroes";
  static constexpr std::string_view friendly_name = "Hero Data";
  static constexpr std::string_view summary =
      "View Hero Stats, Genetics and Descendants. Compare Heroes to see where Mutations are possible!";
  /// The setting holding the card image's address.
  static constexpr std::string_view kImageSetting = "image_hosts.heroes_card";

  /// The card image's address, from the setting (a SettingError naming it when not set).
  [[nodiscard]] static std::string image_url();
};

/// What the package offers, under the package's own name so that the sections' descriptors
/// can stand side by side in one registry.
namespace qel_heroes {
using APP_CLASS = QelHeroesAppConfig;
}  // namespace qel_heroes

}  // namespace qel
