// The cross-market report: items that are cheaper in one realm than in the other, and the
// round trips between the realms' traders that would pay.

#include <algorithm>
#include <cmath>
#include <ostream>

#include <fmt/format.h>

#include "game/filters/qel_ambrel_extras.hpp"
#include "market/market.hpp"
#include "market/market_reports.hpp"
#include "market/market_state.hpp"
#include "realms/realm_buildings.hpp"
#include "support/pytext.hpp"

namespace qel {
namespace {

constexpr double kSlippage = 1.03;
constexpr double kMarkedMargin = 7.5;    // lines of at least this margin are marked
constexpr double kTriedMargin = 5.0;     // round trips are tried down to this margin
constexpr double kShownProfit = 3000.0;  // round trips are shown from this profit in Gold

std::string plan_number(double value) { return format_float(value, 6); }

std::string_view code(MarketRealm side) { return side == MarketRealm::CV ? "CV" : "SD"; }

// The routes through each realm's currency and Jewel.
std::vector<std::vector<std::string>> routes(MarketRealm side) {
  if (side == MarketRealm::CV) return {{"Crystal"}, {"WJewel"}};
  return {{"Jade"}, {"Jewel"}};
}

bool tradeable_price(const std::optional<double>& price) {
  return price && std::isfinite(*price) && *price > 0.0;
}

// The quote along the best route of the realm's trader: what `quantity` of `sell` fetches
// of `buy`, 0.0 when either has no contract in the realm or the quotes fail.
double best_quote(MarketRealm side, const std::string& sell_label, const std::string& buy_label,
                  double quantity, std::vector<std::string>& block) {
  const GameRealm& realm = market_detail::realm_of(side);
  const auto sell = realm.info().get_contract_by_token_label(sell_label);
  const auto buy = realm.info().get_contract_by_token_label(buy_label);
  if (!sell || !buy) {
    block.push_back(
        fmt::format("\tNo {} contract of {}", code(side), !sell ? sell_label : buy_label));
    return 0.0;
  }
  const auto hops =
      MarketData::find_best_dex_path(realm, sell, buy, quantity, routes(side),
                                     [&](const std::string& line) { block.push_back(line); });
  std::vector<TokenContractPtr> path = {sell};
  path.insert(path.end(), hops.begin(), hops.end());
  path.push_back(buy);
  return realm.trader().appraise(quantity, path);
}

// The lines of one round trip, or nothing when it buys less than one item or pays too little.
std::vector<std::string> round_trip(const MarketReports::CrossMarketRow& row) {
  const auto plan = MarketReports::plan_round_trip(row.buy_price, row.sell_price);
  const std::string name = row.item->name();
  const std::string& gold = Token::Gold.label();
  const std::string& item = row.item->token_label();
  std::vector<std::string> block = {
      fmt::format("{} Buy: {} -> {}", code(row.buy_realm), "Gold", name),
      fmt::format("\tPrice Adjust: {} -> {} <= {}", plan_number(row.buy_price),
                  plan_number(plan.gold_to_spend / plan.units), plan_number(row.sell_price)),
      fmt::format("\tGold Quantity: {}", plan_number(plan.gold_to_spend))};

  const double received = best_quote(row.buy_realm, gold, item, plan.gold_to_spend, block);
  if (received < 1.0) return {};
  block.push_back(
      fmt::format("\t{} -> {}", plan_number(plan.gold_to_spend), plan_number(received)));
  block.push_back(fmt::format("{} Sell: {} -> {}", code(row.sell_realm), name, "Gold"));
  const double gold_back = best_quote(row.sell_realm, item, gold, received, block);
  block.push_back(fmt::format("\t{} -> {}", plan_number(received), plan_number(gold_back)));
  const double profit = gold_back - plan.gold_to_spend;
  block.push_back(fmt::format("Profit: {} {}", format_float(profit, 3), "Gold"));
  if (profit < kShownProfit) return {};
  return block;
}

}  // namespace

std::vector<MarketReports::CrossMarketRow> MarketReports::cross_market_rows(
    std::span<const MarketItemPtr> items) {
  std::vector<CrossMarketRow> rows;
  for (const MarketItemPtr& item : items) {
    if (item->token_category() == TokenCategory::Currency) continue;
    if (item->token() == Token::Gold) continue;
    const auto& sd = item->sd.trader.price.gold;
    const auto& cv = item->cv.trader.price.gold;
    if (!tradeable_price(sd) || !tradeable_price(cv)) continue;
    const bool buy_in_cv = *cv < *sd;
    const double buy = buy_in_cv ? *cv : *sd;
    const double sell = buy_in_cv ? *sd : *cv;
    rows.push_back({item, buy_in_cv ? MarketRealm::CV : MarketRealm::SD,
                    buy_in_cv ? MarketRealm::SD : MarketRealm::CV, buy, sell, sell - buy,
                    sell / buy * 100.0 - 100.0});
  }
  std::stable_sort(rows.begin(), rows.end(), [](const CrossMarketRow& a, const CrossMarketRow& b) {
    return a.margin > b.margin;
  });
  return rows;
}

std::string MarketReports::cross_market_line(const CrossMarketRow& row) {
  std::string line =
      fmt::format("{:<25} {}->{}  {:<12} {:<10} ({}, {})", row.item->name(), code(row.buy_realm),
                  code(row.sell_realm), plan_number(row.delta), plan_number(row.margin) + "%",
                  plan_number(row.buy_price), plan_number(row.sell_price));
  if (row.margin >= kMarkedMargin) line += " <<<<<";
  return line;
}

MarketReports::RoundTripPlan MarketReports::plan_round_trip(double buy_price, double sell_price) {
  const double units = std::max(1.0, std::floor(kRoundTripGold / buy_price));
  const double adjusted = std::min(buy_price * kSlippage, sell_price);
  return {units, adjusted, std::ceil(units * support::py::round(adjusted, 3))};
}

void MarketReports::write_cross_market(std::ostream& out) {
  const std::vector<MarketItemPtr> items = MarketData::get_item_market_data();
  const std::vector<CrossMarketRow> rows = cross_market_rows(items);
  for (const CrossMarketRow& row : rows) out << cross_market_line(row) << '\n';
  for (const CrossMarketRow& row : rows) {
    if (row.margin < kTriedMargin) break;
    for (const std::string& line : round_trip(row)) out << line << '\n';
  }
}

}  // namespace qel
