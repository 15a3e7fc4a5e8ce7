/*
 * Looks the market card's image address up in the settings.
 */
#include "market/apps.hpp"

#include "support/settings.hpp"

namespace qel {

std::string QelMarketAppConfig::image_url() { return support::settings().text(kImageSetting); }

}  // namespace qel
