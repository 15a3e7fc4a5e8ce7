#pragma once
/// The JSON export of market prices that the web service's pages read.

#include <optional>
#include <span>
#include <string>

#include "market/market_item.hpp"

namespace qel {

/// The items' prices as JSON text indented by two spaces, one member per item under its token
/// label, in the given order. Each item gives "image_url", "category" and the "trader",
/// "vendor", "bazaar" and "craft" blocks of both realms (Serendale first); every price object
/// adds "USDC", its Jewel amount at `usd_per_jewel`. A missing amount, a missing rate and any
/// figure that is not finite are written as null, so the text always parses as JSON.
[[nodiscard]] std::string market_prices_json(std::span<const MarketItemPtr> items,
                                             std::optional<double> usd_per_jewel);

}  // namespace qel
