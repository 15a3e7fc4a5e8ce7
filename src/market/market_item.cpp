/*
 * Joins a token's description with one price record per realm and derives figures from the pair.
 * Construction seeds both records with the same vendor data; later reads pick a record by realm or
 * combine the two. Market capitalisation and utility letters also depend on the catalog token, so
 * an item without one gets neither. The letters stay empty until summarize_utility() runs, and
 * is_ingredient() relies on them.
 */
#include "market/market_item.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "realms/realms.hpp"

namespace qel {

MarketItem::MarketItem(std::optional<Token> token, TokenInfoPtr token_info,
                       std::optional<MarketCategory> vendor_category,
                       std::optional<double> vendor_price_gold, bool rare, bool high_value)
    : sd(vendor_category, vendor_price_gold),
      cv(vendor_category, vendor_price_gold),
      rare(rare),
      high_value(high_value),
      token_(token),
      token_info_(std::move(token_info)) {}

MarketItem::MarketItem(TokenInfoPtr token_info, std::optional<MarketCategory> vendor_category,
                       std::optional<double> vendor_price_gold, bool rare, bool high_value)
    : MarketItem(std::nullopt, std::move(token_info), vendor_category, vendor_price_gold, rare,
                 high_value) {}

std::shared_ptr<MarketItem> MarketItem::build(Token token,
                                              std::optional<MarketCategory> vendor_category,
                                              std::optional<double> vendor_price_gold, bool rare,
                                              bool high_value) {
  // The constructor taking a token is private, which std::make_shared could not reach, hence the
  // plain new.
  return std::shared_ptr<MarketItem>(new MarketItem(token, token.info_ptr(), vendor_category,
                                                    vendor_price_gold, rare, high_value));
}

std::string MarketItem::name() const {
  return token_ ? std::string(token_->name()) : token_info_->label();
}

MarketPriceInfo* MarketItem::get_price_info_by_realm(const Realm* realm) noexcept {
  if (realm == nullptr) return nullptr;
  // Compares addresses with the registry's instances, so a separate Realm object with equal
  // contents gives null.
  if (realm == &Realms::SD()) return &sd;
  if (realm == &Realms::CV()) return &cv;
  return nullptr;
}

double MarketItem::total_supply() const noexcept {
  return sd.total_supply.value_or(0.0) + cv.total_supply.value_or(0.0);
}

std::optional<double> MarketItem::market_cap_usd() const {
  if (!token_) return std::nullopt;
  auto sd_cap = sd.market_cap_usd();
  auto cv_cap = cv.market_cap_usd();
  // Tokens that exist in one realm only.
  if (!sd_cap && *token_ == Token::Crystal) sd_cap = 0.0;
  // Only a missing figure is replaced, and only on the side where the token does not exist.
  // Crystal with no Serendale figure and 1234.9 in Crystalvale gives 1234; Jade with no Serendale
  // figure still gives none.
  if (!cv_cap && (*token_ == Token::Jade || *token_ == Token::WKlay)) cv_cap = 0.0;
  if (!sd_cap || !cv_cap) return std::nullopt;
  return std::trunc(*sd_cap + *cv_cap);
}

std::string MarketItem::bonus_summary() const {
  if (rare && high_value) return "Rare,HighValue";
  if (rare) return "Rare";
  if (high_value) return "HighValue";
  return "";
}

void MarketItem::summarize_utility() {
  std::string letters;
  const auto* utilities = token_ ? Tokens::get_utility(*token_) : nullptr;
  // A non-null table entry implies that token_ holds a value, so it can be dereferenced here. Gold
  // ends up with no letters whatever its table entry says.
  if (utilities != nullptr && *token_ != Token::Gold) {
    const auto has = [](const std::string& details, std::string_view word) {
      return details.find(word) != std::string::npos;
    };
    for (const TokenUtility& utility : *utilities) {
      if (utility.usage != TokenUsage::Burn) continue;
      const std::string& details = utility.details;
      char letter = 0;
      // The first match decides. An "Ingredient" text that names none of the listed products gets
      // no letter, and "Hatching" is not looked for in it.
      if (has(details, "Ingredient")) {
        if (has(details, "Vial") || has(details, "Potion")) {
          letter = 'A';
        } else if (has(details, "Stone")) {
          letter = 'C';
        } else if (has(details, "Treat")) {
          letter = 'T';
        }
      } else if (has(details, "Hatching")) {
        letter = 'H';
      }
      // Several uses of the same kind add their letter once.
      if (letter != 0 && letters.find(letter) == std::string::npos) letters += letter;
    }
  }
  // Sorting makes the result independent of the table's order: uses found as T, A, C give "ACT".
  // Assigning the whole string replaces the letters of an earlier run.
  std::sort(letters.begin(), letters.end());
  utility_summary = letters;
}

void MarketItem::reset() noexcept {
  cv.reset();
  sd.reset();
}

std::string MarketItem::text() const {
  return fmt::format("MarketItem(name={}, utility={}, bonus={}, cv={}, sd={})", name(),
                     utility_summary, bonus_summary(), cv.text(), sd.text());
}

std::string RecipeMarketInfo::text() const {
  std::string ingredient_text;
  for (const auto& [ingredient, count] : ingredients) {
    if (!ingredient_text.empty()) ingredient_text += ", ";
    ingredient_text += fmt::format("{}: {}", ingredient->name(), count);
  }
  return fmt::format("RecipeMarketInfo(item={}, category={}, ingredients={{{}}})", item->name(),
                     category.value(), ingredient_text);
}

}  // namespace qel
