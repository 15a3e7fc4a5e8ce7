// The two ways an item is sold: to the realm's vendor for Gold, or to its DEX trader along
// the best route with a floor on what must come back.

#include <cmath>

#include <fmt/format.h>

#include "bot/selling/sell_feature.hpp"
#include "game/filters/qel_ambrel_extras.hpp"
#include "market/market.hpp"
#include "realms/realms.hpp"
#include "support/errors.hpp"
#include "support/pytext.hpp"

namespace qel {
namespace {

constexpr std::string_view kNothingToSell = "\tSkipping - not enough in inventory";

// The least a swap may return: the value less the slippage, rounded up to the currency's
// smallest unit.
double minimum_received(double value, double slippage, const TokenInfo& currency) {
  // With a value of 1.2345 and a slippage of 0.01 the product is 1.222155. A denominator of 1000
  // turns it into 1222.155, ceil makes that 1223 and the division gives 1.223. Rounding down would
  // give 1.222, less than the slippage allows.
  const double minimum = value * (1.0 - slippage);
  const auto denominator = currency.denominator();
  // Without a denominator, or with zero, which could not be divided by, the floor is rounded up to
  // a whole number: 1.2 becomes 2.
  if (!denominator || *denominator == 0.0) return std::ceil(minimum);
  return std::ceil(minimum * *denominator) / *denominator;
}

}  // namespace

// An empty Outcome means that no sale was attempted, while a transaction that failed is an
// exception, so a caller can tell the two apart.
SellFeature::Outcome SellFeature::sell_to_vendor(const Sale& sale, Report& report) {
  // The vendor takes whole units only.
  const double whole = std::floor(sale.quantity);
  // A quantity of 0.8 floors to 0 and ends here, before a transaction is made for it.
  if (whole <= 0.0) {
    report.add(std::string(kNothingToSell));
    return {};
  }
  report.add(fmt::format("\tTo Vendor: item={}, quantity={}", sale.item.name(),
                         static_cast<std::int64_t>(whole)));
  // Keep this ahead of the sale: past the next call the transaction may already be mined, and
  // leaving between it and the return would lose the Outcome.
  stop_point();
  const auto receipt = sale.realm.vendor().sell_for_gold(sale.chain_data, sale.item, whole);
  if (!receipt) {
    // Reverted or never mined: nothing was sold.
    throw support::ValueError(fmt::format("The vendor sale of {} {} was not mined successfully",
                                          format_float(whole, 0), sale.item.name()));
  }
  report.add(fmt::format("\t\tGold Received: {}", format_float(receipt->to_amount, 3)));
  // The quantity reported as sold is the floored one: of 2.9 units 2 are sold, and the other 0.9
  // must not be counted as gone.
  Outcome outcome{receipt->to_amount, log_gas_fee(sale.realm, receipt->gas_fee(), report), whole};
  transaction_delay();
  return outcome;
}

// The checks that end quietly with an empty Outcome come first, then those that throw. The route
// search and the swap run only once all of them have passed.
SellFeature::Outcome SellFeature::sell_to_trader(const Sale& sale,
                                                 const TokenContract& currency_contract,
                                                 Report& report) {
  if (!sell_config_.is_trader_enabled(sale.item, sale.realm)) {
    report.add(fmt::format("\tTo Trader: item={}, enabled={}", sale.item.name(),
                           support::py::bool_text(false)));
    return {};
  }
  const auto currency = Tokens::get_token_by_label(currency_contract.info().label());
  if (!currency) {
    report.add(fmt::format("\tTo Trader: item={} for {} - BAD CURRENCY", sale.item.name(),
                           currency_contract.info().label()));
    return {};
  }
  // Fractions can be swapped, so 0.4 passes here although the vendor sale would skip it.
  if (sale.quantity <= 0.0) {
    report.add(std::string(kNothingToSell));
    return {};
  }
  const double slippage = sell_config_.get_max_slippage();
  // The negated form also refuses NaN, for which both comparisons are false. A slippage of 1 would
  // set the floor to 0 and accept any return; a negative one would demand more than the value.
  if (!(slippage >= 0.0 && slippage < 1.0)) {
    throw support::ValueError(fmt::format("Configuration key \"{}\": {} is not from 0 up to 1",
                                          sell_config_.key_path("max_slippage"),
                                          support::py::repr(slippage)));
  }
  const double minimum = minimum_received(sale.value, slippage, currency->info());
  report.add(fmt::format("\tTo Trader: item={}, quantity={}, for={}, min={}", sale.item.name(),
                         format_float(sale.quantity, 3), currency->name(),
                         format_float(minimum, 5)));

  const TokenContractPtr sell_contract =
      sale.realm.info().get_contract_by_token_label(sale.item.label());
  if (!sell_contract) {
    throw support::KeyError(fmt::format("No {} token contract in realm {}", sale.item.name(),
                                        sale.realm.chain().abbreviation()));
  }
  const auto currency_ptr = sale.realm.info().get_contract_by_token_label(currency->label());
  // The route is searched for the same quantity that is then traded, and the search writes its own
  // lines into the report through the callback.
  const auto hops =
      MarketData::find_best_dex_path(sale.realm, sell_contract, currency_ptr, sale.quantity,
                                     sell_config_.get_dex_routes(sale.realm),
                                     [&report](const std::string& line) { report.add(line); });
  stop_point();
  const auto receipt = sale.realm.trader().trade(sale.chain_data, *sell_contract, sale.quantity,
                                                 currency_contract, minimum, hops);
  if (!receipt) {
    throw support::ValueError(fmt::format("The swap of {} {} for {} was not mined successfully",
                                          format_float(sale.quantity, 3), sale.item.name(),
                                          currency->name()));
  }
  report.add(
      fmt::format("\t\t{} Received: {}", currency->name(), format_float(receipt->to_amount, 5)));
  Outcome outcome{receipt->to_amount, log_gas_fee(sale.realm, receipt->gas_fee(), report),
                  sale.quantity};
  transaction_delay();
  return outcome;
}

// The two prices are looked up separately, so one figure can be known without the other. Only the
// Gold one is returned; the jewel one goes no further than the report. A fee of 0.002 at a Gold
// price of 500 gives 1.
std::optional<double> SellFeature::log_gas_fee(const GameRealm& realm, double fee,
                                               Report& report) const {
  std::optional<double> jewel;
  std::optional<double> gold;
  if (const auto gas_token = realm.gas_token()) {
    if (const MarketItemPtr item = MarketData::get_item_by_label(gas_token->label())) {
      if (const MarketPriceInfo* record = item->get_price_info_by_realm(&realm)) {
        if (const auto price = record->trader.price.jewel) jewel = fee * *price;
        if (const auto price = record->trader.price.gold) gold = fee * *price;
      }
    }
  }
  // A fee that cannot be valued leaves its figures empty; the sale itself still counts.
  report.add(fmt::format("\t\tGas Fee: {} -> {}j, {}g", format_float(fee, 9),
                         format_float(jewel, 6), format_float(gold, 3)));
  return gold;
}

}  // namespace qel
