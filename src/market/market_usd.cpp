// USD rates of the currencies, from the last refresh's USD per Jewel.

#include "market/market.hpp"
#include "market/market_state.hpp"

namespace qel {
namespace {

// The held rate, refreshing first when none is held.
std::optional<double> usd_per_jewel() {
  if (const auto rate = market_detail::held_usd_rate()) return rate;
  (void)MarketData::get();
  return market_detail::held_usd_rate();
}

}  // namespace

std::optional<double> MarketData::get_usd_per_jewel() { return usd_per_jewel(); }

double MarketData::get_usd_per_klay() {
  const auto rate = usd_per_jewel();
  const auto klay_in_jewel = item_of(Token::WKlay)->sd.trader.price.jewel;
  if (!rate || !klay_in_jewel) return 0.0;
  return *rate * *klay_in_jewel;
}

double MarketData::get_usd_per_jade() {
  const auto rate = usd_per_jewel();
  const auto jewel_in_jade = item_of(Token::Jewel)->sd.trader.price.jade;
  if (!rate || !jewel_in_jade || *jewel_in_jade == 0) return 0.0;
  return *rate / *jewel_in_jade;
}

double MarketData::get_usd_per_crystal() {
  const auto rate = usd_per_jewel();
  const auto jewel_in_crystal = item_of(Token::Jewel)->cv.trader.price.crystal;
  if (!rate || !jewel_in_crystal || *jewel_in_crystal == 0) return 0.0;
  return *rate / *jewel_in_crystal;
}

}  // namespace qel
