#pragma once
/// The pet-treat recipes of a refresh: the two cheapest of the game's treat ingredients, in
/// whichever realm makes them cheaper.

#include <optional>
#include <string>
#include <vector>

#include "game/tables/recipes.hpp"
#include "market/market_item.hpp"

namespace qel {

class Realm;

/// The candidates of one refresh, priced as the trader's Jewel prices stand when it is made.
class PetTreat {
 public:
  /// Gold and the count one regular treat takes of each candidate.
  static constexpr int kGoldPerTreat = 25;
  /// Every count of the premium treat is this many times the regular one's.
  static constexpr int kPremiumFactor = 4;

  struct Entry {
    std::string name;  ///< the token's member name
    int count;
    double cost;  ///< in Jewel
  };
  /// Two candidates and Gold with their costs, and the sum of the three; no entries when the
  /// realm prices fewer than two candidates (or has no Jewel price of Gold).
  struct Pricing {
    std::vector<Entry> entries;
    double total = 0.0;
  };

  PetTreat();

  /// The realm's two cheapest candidates (or the two dearest), then Gold.
  [[nodiscard]] Pricing get_pricing(MarketRealm realm, bool cheapest = true) const;
  /// As above for the registry's realm object; no entries for any other realm.
  [[nodiscard]] Pricing get_pricing(const Realm& realm, bool cheapest = true) const;
  /// The regular and the premium treat's recipes from the cheaper realm's two cheapest
  /// candidates (Serendale on equal totals); without ingredients when neither realm prices two.
  [[nodiscard]] std::vector<RecipeInfo> get_recipes() const;

 private:
  struct Candidate {
    MarketItemPtr item;
    int count;
    std::optional<double> cv_cost;
    std::optional<double> sd_cost;
  };

  std::vector<Candidate> candidates_;
  MarketItemPtr gold_;
};

}  // namespace qel
