// The developer reports on prices, rates, gas, pet treats and one wallet's inventory.

#include "market/market_reports.hpp"

#include <ostream>

#include <fmt/format.h>

#include "eth/address.hpp"
#include "game/filters/qel_ambrel_extras.hpp"
#include "market/market.hpp"
#include "market/market_pet_treat.hpp"
#include "market/market_state.hpp"
#include "support/settings.hpp"

namespace qel {
namespace {

std::string report_number(std::optional<double> value) { return format_float(value, 6); }

void write_gas_line(std::ostream& out, MarketRealm side, std::string_view code) {
  // Fetched before the line is written, so an error from the node leaves no half-written line
  // behind.
  const auto [gwei, jewel] = MarketData::get_gas_fee(market_detail::realm_of(side));
  out << fmt::format("\t{}: {} ({}j)\n", code, report_number(gwei), report_number(jewel));
}

// "Ironscale x5 0.25, Rockroot x5 0.3, Gold x25 3.125 = 3.675", or "none" when unpriced.
std::string pricing_text(const PetTreat::Pricing& pricing) {
  // Without this test an unpriced realm would print as a total of 0, which reads like a real
  // price.
  if (pricing.entries.empty()) return "none";
  std::string text;
  for (const PetTreat::Entry& entry : pricing.entries) {
    if (!text.empty()) text += ", ";
    text += fmt::format("{} x{} {}", entry.name, entry.count, report_number(entry.cost));
  }
  return text + " = " + report_number(pricing.total);
}

}  // namespace

void MarketReports::write_all(std::ostream& out) {
  // Checked first: a missing or bad setting stops before any request.
  const std::string wallet =
      eth::Address::parse(support::settings().text(kInventoryWalletSetting)).checksum();
  // The market report comes first and goes through MarketData::get(), which refreshes stale prices
  // before the USD rates and the inventory are read.
  write_market(out);
  out << '\n';
  write_usd(out);
  out << '\n';
  write_inventory(out, wallet);
}

void MarketReports::write_market(std::ostream& out) {
  for (const MarketItemPtr& item : MarketData::get_item_market_data()) {
    // One realm's price is enough, and the test is for a held value, so an item priced at 0 still
    // counts as traded.
    const bool traded = item->sd.trader.price.jade || item->cv.trader.price.crystal;
    if (!traded) out << "*** Warning: item not found for trade, ";
    out << item->text() << '\n';
  }
}

void MarketReports::write_recipes(std::ostream& out) {
  const RecipeList recipes = MarketData::get_recipe_market_data();
  // The list is a shared pointer that starts out null and is filled when a refresh completes.
  if (!recipes) return;
  for (const RecipeMarketInfo& recipe : *recipes) out << recipe.text() << '\n';
}

void MarketReports::write_usd(std::ostream& out) {
  // Fetched in its own statement, so it runs before the other three rates, whose order among the
  // call's arguments the language leaves open.
  const auto jewel = MarketData::get_usd_per_jewel();
  out << fmt::format("USD: jewel={} crystal={} jade={} klay={}\n", report_number(jewel),
                     report_number(MarketData::get_usd_per_crystal()),
                     report_number(MarketData::get_usd_per_jade()),
                     report_number(MarketData::get_usd_per_klay()));
}

void MarketReports::write_gas(std::ostream& out) {
  out << "Gas Prices:\n";
  write_gas_line(out, MarketRealm::CV, "CV");
  write_gas_line(out, MarketRealm::SD, "SD");
}

void MarketReports::write_pet_treats(std::ostream& out) {
  (void)MarketData::get();  // the candidates are priced as the last refresh left them
  // Must be made after the refresh, because the candidates' costs are fixed at construction. The
  // same object then serves the four pricing lines and the recipes, so they agree with one
  // another.
  const PetTreat treats;
  out << "Pet Treats:\n";
  // The lines come out as CV-lo, SD-lo, CV-hi, SD-hi, which puts the two realms side by side for
  // comparison.
  for (const bool cheapest : {true, false}) {
    for (const MarketRealm side : {MarketRealm::CV, MarketRealm::SD}) {
      out << fmt::format("\t{}-{}: {}\n", side == MarketRealm::CV ? "CV" : "SD",
                         cheapest ? "lo" : "hi", pricing_text(treats.get_pricing(side, cheapest)));
    }
  }
  for (const RecipeInfo& recipe : treats.get_recipes()) out << recipe.text() << '\n';
}

void MarketReports::write_inventory(std::ostream& out, const std::string& address) {
  // Checked before it goes into any request.
  const std::string wallet = eth::Address::parse(address).checksum();
  // The lookup gets the checksum form, so the caller may pass the address in another accepted
  // spelling. From write_all the text is already in that form, and parsing it again changes
  // nothing.
  write_inventory(out, MarketData::get_inventory_by_address(wallet));
}

void MarketReports::write_inventory(std::ostream& out, const InventoryMarketInfo& inventory) {
  out << inventory.text() << '\n';
  const auto labels = inventory.category_subtotal_labels();
  const auto values = inventory.category_subtotal_values();
  // Labels and values are parallel lists matched by position; stopping at the shorter one keeps
  // both indexes in range.
  for (std::size_t i = 0; i < labels.size() && i < values.size(); ++i) {
    out << fmt::format("\t{}: {}\n", labels[i], report_number(values[i]));
  }
}

}  // namespace qel
