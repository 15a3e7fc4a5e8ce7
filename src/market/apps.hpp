#pragma once
/// The market section's descriptor for the web service's application registry.

#include <string>
#include <string_view>

namespace qel {

/// The market section of the web service: its package, display name, summary and card image.
struct QelMarketAppConfig {
  QelMarketAppConfig() = delete;

  /// The folder that holds the package.
  static constexpr std::string_view name = "qel_market";
  static constexpr std::string_view friendly_name = "Market Data";
  static constexpr std::string_view summary =
      "Check out current QEL item prices. Is it time to buy or sell? You tell me!";
  /// The setting holding the card image's address.
  static constexpr std::string_view kImageSetting = "image_hosts.market_card";

  /// The card image's address, from the setting (a SettingError naming it when not set).
  [[nodiscard]] static std::string image_url();
};

/// What the package offers, under the package's own name so that the sections' descriptors
/// can stand side by side in one registry.
namespace qel_market {
using APP_CLASS = QelMarketAppConfig;
}  // namespace qel_market

}  // namespace qel
