#pragma once
/// The figures of one completed quest's results: each hero's yield at the market's trader
/// prices in Jewel and US dollars, its pet cells, and the quest's gas cost in equal shares.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bot/quest_bot/hero_state.hpp"
#include "bot/quests/quest_info.hpp"
#include "bot/quests/quest_result.hpp"
#include "game/rules/pet_info.hpp"
#include "market/market_item.hpp"
#include "realms/realm_buildings.hpp"
#include "support/log.hpp"

namespace qel {

/// The valuation of one completed quest in one realm at one USD rate (none: no US-dollar
/// figures).
class QuestValuation {
 public:
  /// Sends a rare find's text to the wallet's webhook.
  using Announce = std::function<void(const std::string& text)>;

  QuestValuation(const GameRealm& realm, std::optional<double> usd_per_jewel,
                 support::Logger logger, Announce announce)
      : realm_(realm),
        usd_per_jewel_(usd_per_jewel),
        logger_(std::move(logger)),
        announce_(std::move(announce)) {}

  /// Values the hero's cleaned rewards: logs its yield and item lines, announces rare finds
  /// ("<label> Hero <id> found a <name>!") and sets the yields, with profits equal to them.
  /// Gives the hero's Jewel yield.
  double value_hero(quests::QuestResult& result, std::string_view wallet_label);

  /// Charges the quest's gas fees, valued at the gas token's trader price, to the results in
  /// equal shares and logs the cost and profit lines; nothing when the gas token has no price.
  void charge_gas(std::vector<quests::QuestResult>& results, const quests::QuestInfo& quest,
                  double quest_yield) const;

  /// "<Jewel>j|<USD>$", each through format_float.
  [[nodiscard]] std::string money(double jewel) const;
  [[nodiscard]] std::optional<double> usd(double jewel) const;

 private:
  /// The item's trader price in Jewel in the realm, or none.
  [[nodiscard]] std::optional<double> jewel_price(const MarketItemPtr& item) const;

  const GameRealm& realm_;
  std::optional<double> usd_per_jewel_;
  support::Logger logger_;
  Announce announce_;
};

/// The pet cells of a result from its hero's pet: a hungry pet counts as none; a pet whose
/// record was not read keeps its id alone.
void set_pet_cells(quests::QuestResult& result, std::optional<std::int64_t> pet_id,
                   const std::map<std::int64_t, QelPetInfo>& pets, std::int64_t now);

/// True for a reward the webhook hears of every time it is found: eggs, lesser crystals and
/// Moksha runes.
[[nodiscard]] bool is_rare_find(std::string_view name);

}  // namespace qel
