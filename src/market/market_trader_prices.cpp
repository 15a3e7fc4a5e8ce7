// The trader prices of a refresh: Crystalvale's from the DEX feed, then every item still
// without a price from one batch of router quotes per realm.

#include <string>
#include <unordered_map>
#include <vector>

#include "market/dex/dex.hpp"
#include "market/market.hpp"
#include "market/market_state.hpp"
#include "realms/realm_buildings.hpp"

namespace qel::market_detail {

void price_from_feed() {
  Dex::update();
  for (const MarketItemPtr& item : MarketData::catalog()) {
    MarketPriceInfo& record = item->cv;
    record.dex_info = Dex::get_info_by_liquidity(DexEnum::CV, *item->token());
    if (!record.dex_info) continue;
    const Token quote = record.dex_info->quote_token;
    const std::optional<double> price = record.dex_info->price;
    if (quote == Token::Crystal) {
      record.trader.price.crystal = price;
    } else if (quote == Token::WJewel) {
      record.trader.price.jewel = price;
    } else if (quote == Token::Gold) {
      record.trader.price.gold = price;
    }
  }
}

void price_by_appraisal(MarketRealm side) {
  const GameRealm& realm = realm_of(side);
  // Crystalvale keeps Jewel as its wrapped Jewel contract, which the label look-up finds.
  const TokenContractPtr jewel = realm.info().get_contract_by_token_label(Token::Jewel.label());
  std::vector<MarketPriceInfo*> queued;
  std::vector<TokenPath> paths;
  for (const MarketItemPtr& item : MarketData::catalog()) {
    if (item->token_category() == TokenCategory::Currency || item->token() == Token::Gold) {
      continue;
    }
    const TokenContractPtr contract = realm.info().get_contract_by_token_label(item->token_label());
    if (!contract) continue;
    MarketPriceInfo& record = item->record(side);
    if (!record.trader.price.is_none()) continue;
    record.dex_info.reset();
    if (!jewel) continue;
    queued.push_back(&record);
    paths.push_back({contract, jewel});
  }
  if (queued.empty()) return;
  const std::vector<double> quantities(paths.size(), 1.0);
  std::unordered_map<std::string, double> quoted;
  for (const auto& [address, amount] : realm.trader().appraise_list(quantities, paths)) {
    quoted[address] = amount;
  }
  for (std::size_t i = 0; i < queued.size(); ++i) {
    const auto found = quoted.find(paths[i].front()->address().checksum());
    // A quote of 0 is a path that failed: the price stays none.
    if (found != quoted.end() && found->second > 0) queued[i]->trader.price.jewel = found->second;
  }
}

}  // namespace qel::market_detail
