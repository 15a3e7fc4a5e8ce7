/*
 * Sells a wallet's inventory realm by realm. check_for_inventory_to_sell stores the settings and
 * the wallet in members, then fetches a valued inventory for each realm that passes its gates and
 * hands it to sell_inventory. There each item is priced, checked against its minimum and reserve,
 * and sent to the vendor or the trader. Profit rows collect in a local list and are written once,
 * when the loop ends or a stop request cuts it short.
 */
#include "bot/selling/sell_feature.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <fmt/format.h>

#include "bot/framework/bot_core.hpp"
#include "game/filters/qel_ambrel_extras.hpp"
#include "market/market.hpp"
#include "realms/realms.hpp"
#include "support/errors.hpp"

namespace qel {
namespace {

// What the item is worth per unit in the sale's currency: the trader's and the vendor's price.
struct UnitPrices {
  // An empty side means that no price was found, which is not the same as a price of 0: an item
  // with both sides empty is passed over without a report.
  std::optional<double> trader;
  std::optional<double> vendor;
};

// The divisor must hold a value other than 0, which unit_prices makes sure of before calling; a
// missing price stays missing.
std::optional<double> divided(std::optional<double> price, std::optional<double> by) {
  if (!price) return std::nullopt;
  return *price / *by;
}

// The realm's gas token on a realm other than Crystalvale may be asked for by name: its prices
// are then the realm-currency prices over the gas token's own trader price.
UnitPrices unit_prices(const GameRealm& realm, const MarketPriceInfo& record, Token currency,
                       const std::string& currency_name) {
  const auto gas_token = realm.gas_token();
  if (realm.chain() != Chain::QelChain && gas_token && currency_name == gas_token->name()) {
    const Token realm_currency = realm.currency_token();
    const MarketItemPtr gas_item = MarketData::get_item_by_label(gas_token->label());
    const MarketPriceInfo* gas_record =
        gas_item ? gas_item->get_price_info_by_realm(&realm) : nullptr;
    const std::optional<double> gas_price =
        gas_record ? gas_record->trader.price.get(realm_currency) : std::nullopt;
    // Without a usable gas price nothing can be converted, so both sides come back empty. With an
    // item at 6 units of realm currency and the gas token at 2, the item is worth 3 gas tokens.
    if (!gas_price || *gas_price == 0.0) return {};
    return {divided(record.trader.price.get(realm_currency), gas_price),
            divided(record.vendor.price.get(realm_currency), gas_price)};
  }
  return {record.trader.price.get(currency), record.vendor.price.get(currency)};
}

std::string trimmed_feature(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  // Text of nothing but whitespace ends here, since substr throws when it starts at npos.
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Compares without regard to letter case. The sizes are checked first because std::equal reads as
// many characters of b as a has, and the casts are needed because tolower is undefined for
// negative char values.
bool same_address(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::string SellFeature::profits_wallet(const eth::Address& address) const {
  // The files are named after the address as the configuration writes it.
  const std::string checksum = address.checksum();
  // A checksum address mixes upper and lower case, so a wallet configured in lower case matches
  // only with case ignored. When the current wallet is another address or still empty, the
  // checksum form is used.
  return same_address(current_wallet_, checksum) ? current_wallet_ : checksum;
}

SellFeature::SellFeature(std::optional<std::filesystem::path> profits_filename, Bot* bot)
    : profits_filename_(std::move(profits_filename)), bot_(bot) {}

const support::Logger& SellFeature::logger() const noexcept {
  return bot_ != nullptr ? bot_->logger : fallback_logger_;
}

void SellFeature::log_report(const Report& report) const {
  std::string text;
  for (const auto& line : report.lines) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  // The text is passed as an argument, not as the format string, so braces in a report are printed
  // as they are.
  logger().info("{}", trimmed_feature(text));
}

void SellFeature::process_exception(const std::exception& error) {
  if (bot_ == nullptr) return;
  (void)bot_->process_exception(error, support::trace_text(error));
}

void SellFeature::transaction_delay() {
  if (bot_ != nullptr) bot_->do_transaction_delay();
}

void SellFeature::stop_point() const {
  if (bot_ != nullptr) bot_->stop_point();
}

void SellFeature::check_for_inventory_to_sell(const BotConfig& bot_config,
                                              const std::string& wallet_address,
                                              const std::optional<std::string>& webhook_url) {
  // Both members are set before the first check: is_enabled must read the new settings, and
  // profits_wallet later compares against current_wallet_.
  set_sell_config(bot_config.get_sell_config());
  current_wallet_ = wallet_address;
  if (!sell_config_.is_enabled() || bot_ == nullptr) return;
  for (const auto& name : bot_config.get_realm_names()) {
    const GameRealm* realm = Realms::get_realm_by_name(name);
    if (realm == nullptr) continue;
    ChainData* chain_data = bot_->get_chain_data(wallet_address, realm->chain());
    if (chain_data == nullptr) continue;
    // An unknown realm, missing chain data or a closed gas gate skips just this realm, before its
    // inventory is fetched.
    if (!bot_->got_gas(wallet_address, realm->chain())) continue;
    const auto inventory = get_inventory(Bot::to_wallet_name(*chain_data), wallet_address, *realm);
    bot_->update_gas_for_chain(*chain_data, /*force=*/true);
    // A failed fetch is passed on as a null pointer, which sell_inventory answers with 0.
    sell_inventory(*realm, *chain_data, inventory ? &*inventory : nullptr, webhook_url);
  }
}

std::optional<InventoryMarketInfo> SellFeature::get_inventory(const std::string& wallet_name,
                                                              const std::string& wallet_address,
                                                              const GameRealm& realm) {
  logger().info("{} Fetching inventory", wallet_name);
  std::optional<InventoryMarketInfo> valued;
  try {
    valued = MarketData::get_inventory_market_info(realm.get_user_inventory_basic(wallet_address),
                                                   wallet_address);
  } catch (const std::exception& error) {
    process_exception(error);
  }
  transaction_delay();
  return valued;
}

double SellFeature::sell_inventory(const GameRealm& realm, ChainData& chain_data,
                                   const InventoryMarketInfo* inventory,
                                   const std::optional<std::string>& webhook_url) {
  if (inventory == nullptr) return 0.0;
  const double threshold = sell_config_.get_vendor_discount();
  const std::string wallet_name = Bot::to_wallet_name(chain_data);
  const std::string realm_currency(realm.currency_token().name());
  double total = 0.0;
  std::vector<ProfitRecord> profits;
  // Shared by the normal end and the stop request. It captures by reference, so it writes the rows
  // gathered up to the moment it is called.
  const auto record_profits = [&] {
    if (chain_data.user_address) write_profits(profits_wallet(*chain_data.user_address), profits);
  };

  for (const auto& [item, count] : inventory->items()) {
    const auto token = item->token();
    if (!token || token->category() == TokenCategory::Currency) continue;

    std::string currency_name;
    std::optional<Token> currency;
    TokenContractPtr currency_contract;
    double reserves = 0.0;
    double minimum = 0.0;
    try {
      currency_name = sell_config_.get_currency_name(*token, realm);
      currency = Tokens::get_token_by_name(currency_name);
      // An unknown currency, or an item that is its own sale currency, leaves nothing to exchange.
      if (!currency || *currency == *token) continue;
      currency_contract = realm.info().get_contract_by_token_label(currency->label());
      if (!currency_contract) continue;
      reserves = sell_config_.get_reserves(*token, realm);
      minimum = sell_config_.get_minimum_value(*token, realm);
    } catch (const std::exception& error) {
      // A setting of the wrong type or a gap in the data: this item is not sold.
      process_exception(error);
      continue;
    }
    // Holding 10 with a reserve of 4 offers 6. With a reserve of 0 the whole count is offered. A
    // negative reserve, or a count not above the reserve, also leaves the full count here, but the
    // checks below turn those items away.
    double quantity = count > reserves && reserves > 0.0 ? count - reserves : count;

    const MarketPriceInfo* record = item->get_price_info_by_realm(&realm);
    if (record == nullptr) continue;
    const UnitPrices prices = unit_prices(realm, *record, *currency, currency_name);
    if (!prices.trader && !prices.vendor) continue;
    // The better of the two prices counts, or the one that exists; the final 0.0 is not reached,
    // because items without either price were skipped above.
    const double market_price = prices.trader && prices.vendor
                                    ? std::max(*prices.trader, *prices.vendor)
                                    : prices.trader.value_or(prices.vendor.value_or(0.0));
    double value = market_price * quantity;

    Report report;
    report.add(fmt::format("{} SELL {}: count={}, reserves={}, quantity={}, value={}, currency={}",
                           wallet_name, token->name(), format_float(count, 3),
                           format_float(reserves, 3), format_float(quantity, 3),
                           format_float(value, 5), currency_name));
    // Both settings default to -1, so an item is sold only when its minimum and its reserve are
    // both configured as 0 or more. This skip is logged just in debug mode, unlike the two below.
    if (minimum < 0.0 || reserves < 0.0) {
      if (sell_config_.is_debug_enabled()) {
        report.add("\tSkipping - item disabled");
        log_report(report);
      }
      continue;
    }
    if (value < minimum) {
      report.add("\tSkipping - not enough in value");
      log_report(report);
      continue;
    }
    // A count equal to the reserve is refused too, as nothing lies above it. The value check comes
    // first, so an item failing both is reported as too low in value.
    if (count <= reserves) {
      report.add("\tSkipping - not enough in inventory");
      log_report(report);
      continue;
    }

    std::string buyer;
    Outcome outcome;
    bool dex_sale = false;
    try {
      if (bot_ != nullptr) bot_->update_gas_for_chain(chain_data, /*force=*/true);
      const auto& discount = record->vendor.discount;
      // With the default threshold of -3, a discount of -5 goes to the vendor and one of -2 to the
      // trader. A missing or zero discount also means the trader, as does selling Gold itself. The
      // vendor branch does not apply the maximum value.
      if (*token != Token::Gold && discount && *discount != 0.0 && *discount < threshold) {
        // The vendor pays in Gold whatever currency was configured, so the name is switched for
        // the total and the message below.
        currency_name = "Gold";
        buyer = "Vendor";
        outcome = sell_to_vendor({realm, chain_data, *token, quantity, value}, report);
      } else {
        const double maximum = sell_config_.get_maximum_value(*token, realm);
        // Guards the division below. The throw is caught in this same iteration, so the item's
        // report is still logged and the loop goes on.
        if (market_price == 0.0) {
          throw support::ValueError(
              fmt::format("The market price of {} in {} is 0", token->name(), currency_name));
        }
        // Caps the sale at the maximum value in whole units: a maximum of 10 at a price of 3
        // allows 3, so a quantity of 8 becomes 3 and the value 9. A quantity within the cap is not
        // rounded.
        const double most = std::floor(maximum / market_price);
        if (most < quantity) {
          quantity = most;
          value = market_price * quantity;
        }
        buyer = "Trader";
        dex_sale = true;
        outcome = sell_to_trader({realm, chain_data, *token, quantity, value}, *currency_contract,
                                 report);
      }
    } catch (const PassStopped&) {
      // A stop request ends the pass before this sale: the sales before it are recorded.
      log_report(report);
      // The rows live in a local list, so they must be written before the rethrow or they would be
      // lost with this call.
      record_profits();
      throw;
    } catch (const std::exception& error) {
      process_exception(error);
      // An empty outcome has received nothing, so a failed sale adds no profits row and sends no
      // message.
      outcome = Outcome{};
    }
    // Amounts in other currencies cannot be summed with the realm's, so those sales are left out
    // of the total.
    if (currency_name == realm_currency) total += outcome.received;

    log_report(report);
    if (outcome.received <= 0.0) continue;
    // Vendor sales are announced through the webhook but get no profits row.
    if (dex_sale) {
      profits.push_back({support::current_clock().now(), std::string(token->name()), outcome.sold,
                         outcome.received, currency_name});
    }
    if (bot_ != nullptr && webhook_url) {
      bot_->send_msg(fmt::format("{} SOLD {} {} for {} {} to {}, FEE: {}g", wallet_name,
                                 format_float(outcome.sold, 3), token->name(),
                                 format_float(outcome.received, 5), currency_name, buyer,
                                 format_float(outcome.fee_gold, 3)),
                     webhook_url);
    }
  }
  record_profits();
  return total;
}

}  // namespace qel
