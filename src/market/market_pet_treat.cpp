/*
 * Prices a pet treat as two ingredients plus Gold and turns the result into recipes. The
 * constructor works out each candidate's Jewel cost in both realms once; get_pricing() ranks those
 * stored costs for one realm, and get_recipes() picks between the realms. A later price change
 * reaches the ingredients only through a new PetTreat, while Gold's cost is read at each pricing.
 */
#include "market/market_pet_treat.hpp"

#include <algorithm>

#include "market/market.hpp"
#include "realms/realms.hpp"

namespace qel {
namespace {

struct CandidateRow {
  Token token;
  int count;  // per regular treat
};

// The order matters: it settles ties between equal costs in get_pricing().
constexpr CandidateRow kCandidates[] = {
    {Token::Ironscale, 5},    {Token::Lanterneye, 5},   {Token::Rockroot, 5},
    {Token::Redgill, 4},      {Token::SpeckleTail, 4},  {Token::Darkweed, 4},
    {Token::Redleaf, 4},      {Token::Knaproot, 4},     {Token::Bluestem, 4},
    {Token::Ambertaffy, 3},   {Token::Spiderfruit, 3},  {Token::Milkweed, 2},
    {Token::Sailfish, 1},     {Token::Shimmerskin, 1},  {Token::Silverfin, 1},
    {Token::ThreeEyedEel, 1}, {Token::KingPincer, 1},   {Token::Goldvein, 1},
    {Token::ShaggyCaps, 1},   {Token::SwiftThistle, 1}, {Token::SkunkShade, 1},
};

std::optional<double> cost_of(const MarketItem& item, MarketRealm realm, int count) {
  const auto price = item.record(realm).trader.price.jewel;
  // An unknown price gives none rather than 0, which would rank the item as the cheapest. At 0.5
  // Jewel each, 5 pieces cost 2.5.
  if (!price) return std::nullopt;
  return *price * count;
}

}  // namespace

PetTreat::PetTreat() : gold_(MarketData::item_of(Token::Gold)) {
  for (const auto& [token, count] : kCandidates) {
    const MarketItemPtr item = MarketData::item_of(token);
    candidates_.push_back({item, count, cost_of(*item, MarketRealm::CV, count),
                           cost_of(*item, MarketRealm::SD, count)});
  }
}

PetTreat::Pricing PetTreat::get_pricing(MarketRealm realm, bool cheapest) const {
  std::vector<std::pair<const Candidate*, double>> priced;
  for (const Candidate& candidate : candidates_) {
    const auto& cost = realm == MarketRealm::CV ? candidate.cv_cost : candidate.sd_cost;
    if (cost) priced.emplace_back(&candidate, *cost);
  }
  const auto gold_cost = cost_of(*gold_, realm, kGoldPerTreat);
  // Two ingredients and a Gold price are required, and the step back from the end below relies on
  // the two. Callers recognise the failure by the empty entries.
  if (priced.size() < 2 || !gold_cost) return {};
  // Stable, so equal costs keep the table's order.
  std::stable_sort(priced.begin(), priced.end(),
                   [](const auto& a, const auto& b) { return a.second < b.second; });
  // With sorted costs 1, 2, 3, 4 this takes 1 and 2, or 3 and 4 when the dearest are wanted.
  const auto first = cheapest ? priced.begin() : priced.end() - 2;
  Pricing pricing;
  for (auto it = first; it != first + 2; ++it) {
    pricing.entries.push_back({it->first->item->name(), it->first->count, it->second});
  }
  pricing.entries.push_back({"Gold", kGoldPerTreat, *gold_cost});
  for (const Entry& entry : pricing.entries) pricing.total += entry.cost;
  return pricing;
}

PetTreat::Pricing PetTreat::get_pricing(const Realm& realm, bool cheapest) const {
  if (&realm == &Realms::CV()) return get_pricing(MarketRealm::CV, cheapest);
  if (&realm == &Realms::SD()) return get_pricing(MarketRealm::SD, cheapest);
  return {};
}

std::vector<RecipeInfo> PetTreat::get_recipes() const {
  const Pricing cv = get_pricing(MarketRealm::CV);
  const Pricing sd = get_pricing(MarketRealm::SD);
  const bool cv_counts = !cv.entries.empty();
  const bool sd_counts = !sd.entries.empty();
  // Crystalvale is chosen when it alone can be priced or is strictly cheaper: 3.0 against 3.5
  // picks it, 3.0 against 3.0 picks Serendale. If neither can be priced, the recipes come out
  // without ingredients.
  const Pricing& chosen = cv_counts && (!sd_counts || cv.total < sd.total) ? cv : sd;
  std::vector<RecipeInfo> recipes;
  for (const auto& [product, factor] :
       {std::pair{Token::RegularPetTreat, 1}, std::pair{Token::PremiumPetTreat, kPremiumFactor}}) {
    RecipeInfo recipe{product, RecipeCategory::PetTreat, {}};
    for (const Entry& entry : chosen.entries) {
      // The lookup is dereferenced unchecked, so each entry name, "Gold" included, must be a
      // catalog token's name. The factor scales the counts only; the choice of ingredients is the
      // same for both treats.
      recipe.ingredients.emplace_back(*Tokens::get_token_by_name(entry.name), entry.count * factor);
    }
    recipes.push_back(std::move(recipe));
  }
  return recipes;
}

}  // namespace qel
