#pragma once
/// One market item: a token with its price records in both realms, its uses and its marks;
/// and a recipe in market terms.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/tokens/tokens.hpp"
#include "game/tables/recipes.hpp"
#include "market/market_records.hpp"

namespace qel {

class Realm;

/// A market item. Items are compared by identity: a catalog item is one shared instance, and
/// one made at run time (a pool token of an inventory) is an item of its own; hence no copies.
class MarketItem {
 public:
  /// The item of a catalog token; the catalog makes all its items this way.
  [[nodiscard]] static std::shared_ptr<MarketItem> build(
      Token token, std::optional<MarketCategory> vendor_category = std::nullopt,
      std::optional<double> vendor_price_gold = std::nullopt, bool rare = false,
      bool high_value = false);

  /// An item of a bare description (no catalog token); both realms start with the same
  /// vendor category and Gold price.
  explicit MarketItem(TokenInfoPtr token_info,
                      std::optional<MarketCategory> vendor_category = std::nullopt,
                      std::optional<double> vendor_price_gold = std::nullopt, bool rare = false,
                      bool high_value = false);
  MarketItem(const MarketItem&) = delete;
  MarketItem& operator=(const MarketItem&) = delete;

  MarketPriceInfo sd;
  MarketPriceInfo cv;
  /// The utility letters ("ACT"); "" until summarised.
  std::string utility_summary;
  bool rare;
  bool high_value;

  /// The catalog token; none for an item made from a bare description.
  [[nodiscard]] std::optional<Token> token() const noexcept { return token_; }
  [[nodiscard]] const TokenInfo& token_info() const noexcept { return *token_info_; }
  [[nodiscard]] const TokenInfoPtr& token_info_ptr() const noexcept { return token_info_; }
  /// The token's member name, else the label.
  [[nodiscard]] std::string name() const;
  [[nodiscard]] const std::string& token_label() const noexcept { return token_info_->label(); }
  [[nodiscard]] const std::string& token_symbol() const noexcept { return token_info_->symbol(); }
  [[nodiscard]] TokenCategory token_category() const noexcept { return token_info_->category(); }
  [[nodiscard]] std::optional<std::string> token_image_url() const {
    return token_info_->image_url();
  }

  /// The record of the realm.
  [[nodiscard]] MarketPriceInfo& record(MarketRealm realm) noexcept {
    return realm == MarketRealm::CV ? cv : sd;
  }
  [[nodiscard]] const MarketPriceInfo& record(MarketRealm realm) const noexcept {
    return realm == MarketRealm::CV ? cv : sd;
  }
  /// `sd` for the registry's Serendale instance, `cv` for its Crystalvale one, else null.
  [[nodiscard]] MarketPriceInfo* get_price_info_by_realm(const Realm* realm) noexcept;

  /// Both realms' supplies added, a missing one counting 0.
  [[nodiscard]] double total_supply() const noexcept;
  /// Both realms' market capitalisations added and cut to a whole number; none without a
  /// token or when a realm's figure is none, except that a realm the token does not exist in
  /// (Serendale for Crystal, Crystalvale for Jade and WKlay) counts 0.
  [[nodiscard]] std::optional<double> market_cap_usd() const;
  [[nodiscard]] bool is_ingredient() const noexcept { return !utility_summary.empty(); }
  /// "Rare" and "HighValue" for the marks set, joined by ",".
  [[nodiscard]] std::string bonus_summary() const;
  /// Recomputes the utility letters from the token utility table: "A" an alchemy ingredient,
  /// "C" a carving ingredient, "H" used in hatching, "T" a pet-treat ingredient.
  void summarize_utility();
  /// Resets both realms' records, Crystalvale first.
  void reset() noexcept;

  /// "MarketItem(name=Shimmerskin, utility=ACT, bonus=Rare, cv=..., sd=...)".
  [[nodiscard]] std::string text() const;

 private:
  MarketItem(std::optional<Token> token, TokenInfoPtr token_info,
             std::optional<MarketCategory> vendor_category, std::optional<double> vendor_price_gold,
             bool rare, bool high_value);

  std::optional<Token> token_;
  TokenInfoPtr token_info_;
};

using MarketItemPtr = std::shared_ptr<MarketItem>;

/// A recipe in market terms: the product's item, the kind and each ingredient's item with
/// its count, in the recipe's order.
struct RecipeMarketInfo {
  MarketItemPtr item;
  RecipeCategory category;
  std::vector<std::pair<MarketItemPtr, int>> ingredients;

  [[nodiscard]] std::string text() const;
};

}  // namespace qel
