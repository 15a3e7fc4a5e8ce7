/*
 * Reads the card image's setting afresh on each call.
 */
#include "game/heroes/apps.hpp"

#include "support/settings.hpp"

namespace qel {

std::string QelHeroesAppConfig::image_url() { return support::settings().text(kImageSetting); }

}  // namespace qel
