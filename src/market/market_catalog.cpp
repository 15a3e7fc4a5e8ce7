// The market catalog: its items in order, their fixed vendor prices and marks, the look-ups by
// name and label, and the return to the catalog's start.

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "market/market.hpp"
#include "market/market_state.hpp"

namespace qel {
namespace {

// The fish and plants the vendor buys for Gold, with their marks.
struct VendorRow {
  Token token;
  // What the vendor pays for one item; it seeds the vendor price of both realms when clear resets
  // the records.
  double gold;
  bool rare = false;
  bool high_value = false;
};

// Found by token, so the order of the rows has no effect. Each token should stand here once,
// because the search stops at the first match.
constexpr VendorRow kVendorRows[] = {
    {Token::Shimmerskin, 60.0, true},
    {Token::Ambertaffy, 12.5},
    {Token::Milkweed, 12.5},
    {Token::Darkweed, 10.0},
    {Token::Spiderfruit, 10.0},
    {Token::Bluestem, 5.0},
    {Token::Ironscale, 5.0},
    {Token::Lanterneye, 5.0},
    {Token::Rockroot, 5.0},
    {Token::Goldvein, 100.0, true, true},
    {Token::Silverfin, 100.0, true, true},
    {Token::KingPincer, 100.0, true, true},
    {Token::ShaggyCaps, 100.0, true, true},
    {Token::SwiftThistle, 75.0, true},
    {Token::SkunkShade, 75.0, true},
    {Token::Sailfish, 50.0, true},
    {Token::ThreeEyedEel, 50.0, true},
    {Token::Redgill, 15.0, false, true},
    {Token::Redleaf, 15.0, false, true},
    {Token::Knaproot, 15.0, false, true},
    {Token::SpeckleTail, 15.0, false, true},
    {Token::Bloater, 2.5},
    {Token::Ragweed, 2.5},
    {Token::FrostBloater, 2.5},
    {Token::FrostDrum, 2.5},
};

// Gives a pointer into the constant table, valid for the whole run, or null for an item the vendor
// does not buy.
const VendorRow* vendor_row(Token token) {
  const auto found = std::find_if(std::begin(kVendorRows), std::end(kVendorRows),
                                  [&](const VendorRow& row) { return row.token == token; });
  return found == std::end(kVendorRows) ? nullptr : found;
}

// The currencies first, then Gold and the items in the token catalog's order.
std::vector<Token> make_catalog_tokens() {
  std::vector<Token> tokens = {Token::WKlay, Token::Jade, Token::Crystal, Token::Jewel,
                               Token::Gold};
  const auto items = Token::all();
  // Starts one past Gold, since Gold is already in the list above and would otherwise appear
  // twice. Tokens that stand before Gold in Token::all() enter the catalog only by being named in
  // that list, so a new item belongs after Gold there.
  const auto first_item = std::find(items.begin(), items.end(), Token::Gold) + 1;
  tokens.insert(tokens.end(), first_item, items.end());
  return tokens;
}

MarketItemPtr make_item(Token token) {
  if (const VendorRow* row = vendor_row(token)) {
    return MarketItem::build(token, MarketCategory::Buy, row->gold, row->rare, row->high_value);
  }
  return MarketItem::build(token);
}

// The list and both maps share the same item objects, so a price written through one of them is
// seen through the others. The set is filled once and not changed afterwards; only the records
// inside the items are.
struct Catalog {
  std::vector<MarketItemPtr> items;
  std::unordered_map<std::string, MarketItemPtr> by_name;
  std::unordered_map<std::string, MarketItemPtr> by_label;

  Catalog() {
    for (const Token token : MarketData::catalog_tokens()) {
      items.push_back(make_item(token));
      by_name.emplace(std::string(token.name()), items.back());
      by_label.emplace(token.label(), items.back());
    }
  }
};

const Catalog& catalog_state() {
  static const Catalog catalog;
  return catalog;
}

MarketItemPtr find_in(const std::unordered_map<std::string, MarketItemPtr>& map,
                      std::string_view key) {
  // The map is keyed by std::string, so the view is copied into one for the search.
  const auto found = map.find(std::string(key));
  return found == map.end() ? nullptr : found->second;
}

}  // namespace

std::span<const Token> MarketData::catalog_tokens() noexcept {
  static const std::vector<Token> tokens = make_catalog_tokens();
  return tokens;
}

std::span<const MarketItemPtr> MarketData::catalog() { return catalog_state().items; }

MarketItemPtr MarketData::get_item_by_name(std::string_view name) {
  // The catalog has no WJewel item of its own; its name is turned into Jewel's here, and item_of
  // gets the same treatment by going through this look-up.
  return find_in(catalog_state().by_name, name == "WJewel" ? "Jewel" : name);
}

MarketItemPtr MarketData::get_item_by_label(std::string_view label) {
  return find_in(catalog_state().by_label, label == Token::WJewel.label() ? "Jewel" : label);
}

MarketItemPtr MarketData::item_of(Token token) { return get_item_by_name(token.name()); }

void MarketData::clear() {
  auto& state = market_detail::market_state();
  // Held to the end of the function, so the records are not reset in the middle of other work done
  // under this mutex. The second mutex is taken after it; code that needs both must keep that
  // order or risk a deadlock.
  const std::lock_guard serial(state.refresh_mutex);
  for (const MarketItemPtr& item : catalog()) {
    const VendorRow* row = vendor_row(*item->token());
    const std::optional<MarketCategory> category =
        row ? std::optional(MarketCategory::Buy) : std::nullopt;
    const std::optional<double> gold = row ? std::optional(row->gold) : std::nullopt;
    // The records are replaced inside the existing items. Item pointers handed out earlier stay
    // valid and show the reset prices.
    item->cv = MarketPriceInfo(category, gold);
    item->sd = MarketPriceInfo(category, gold);
    item->utility_summary.clear();
  }
  const std::lock_guard lock(state.mutex);
  // Drops only the state's share of the list; a caller that still holds a RecipeList keeps it
  // alive.
  state.recipes.reset();
  state.usd_per_jewel.reset();
  state.refreshed = false;
}

}  // namespace qel
