// Tavern sales of the quest bot: the configured heroes of a set that waits are listed, those of
// a set that is ready are taken off sale, and the wallet's auctions are tracked until sold.

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <optional>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include "bot/quest_bot/quest_bot.hpp"
#include "realms/realms.hpp"
#include "support/clock.hpp"
#include "support/pytext.hpp"

namespace qel {
namespace {

using Json = nlohmann::ordered_json;

/// A hero's entry in the sale settings: the chain of its section and its price, none when
/// the configured value is not a number greater than 0.
struct SaleEntry {
  // The chain picks the auction binding that would sell the hero, through HeroAuction::of_chain.
  Chain chain;
  std::optional<double> price;
  // Full settings path of the hero's value, kept so that a refused price can be named in the
  // warning.
  std::string key;
};

// Pairs a settings section with the chain its heroes are sold on. Two sections may share a chain,
// as SD and SdHeroAuction do for Klaytn.
struct SaleSection {
  std::string_view key;
  Chain chain;
};

// The order in which the sections are searched for a hero.
constexpr SaleSection kSaleSections[] = {{"HY", Chain::Harmony},
                                         {"CV", Chain::QelChain},
                                         {"SD", Chain::Klaytn},
                                         {"SdHeroAuction", Chain::Klaytn},
                                         {"CvHeroAuction", Chain::QelChain}};

// The sale sections of the settings, each looked up when a hero first needs it and then kept
// for the other heroes of the call.
class SaleSections {
 public:
  // Only a reference is kept, so the settings must outlive this object.
  explicit SaleSections(const TavernSalesConfig& config) : config_(config) {}

  // Walks the sections in table order and stops at the first that holds a value for the hero, even
  // if that price turns out unusable: a later section is then not consulted. Returns nothing only
  // when no section has a value for the hero.
  std::optional<SaleEntry> find(HeroId hero_id) {
    const std::string hero_key = std::to_string(hero_id);
    for (std::size_t index = 0; index < std::size(kSaleSections); ++index) {
      auto& section = sections_[index];
      // Built on first use, so a hero found in HY never causes the sections after it to be read.
      if (!section) section.emplace(config_, kSaleSections[index].key);
      const Json& prices = section->to_dict();
      const auto found = prices.find(hero_key);
      // A null value counts as no entry, and the search goes on with the next section.
      if (found == prices.end() || found->is_null()) continue;
      SaleEntry entry{kSaleSections[index].chain, std::nullopt, section->key_path(hero_key)};
      try {
        // A value of 0 leaves the price empty just as text that is no number does. The entry is
        // still returned, so the caller can tell a refused price from a hero that is not
        // configured.
        const double price = to_fraction(*found, entry.key);
        if (price > 0.0) entry.price = price;
      } catch (const support::ValueError&) {
        // Refused below, with the hero named.
      }
      return entry;
    }
    return std::nullopt;
  }

 private:
  const TavernSalesConfig& config_;
  std::array<std::optional<NodeConfig>, std::size(kSaleSections)> sections_;
};

// A hero is on sale while the game API gives it a sale price.
bool shows_sale_price(const HeroRecord& record) {
  // A missing, null, non-numeric or zero price all read as not on sale.
  const auto found = record->find("salePrice");
  return found != record->end() && found->is_number() && found->get<double>() != 0.0;
}

// Ids are 256 bits wide, so each is turned into decimal text before joining.
std::string auction_list(const std::vector<eth::uint256>& ids) {
  std::vector<std::string> texts;
  texts.reserve(ids.size());
  for (const auto& id : ids) texts.push_back(eth::to_decimal(id));
  return fmt::format("[{}]", fmt::join(texts, ", "));
}

// Reads an auction's id, which must be a string holding a number. Anything else gives no id, which
// lets the callers skip that one record and go on with the rest.
std::optional<eth::uint256> auction_id(const Json& auction) {
  const auto found = auction.find("id");
  if (found == auction.end() || !found->is_string()) return std::nullopt;
  try {
    return eth::uint256(found->get<std::string>());
  } catch (const support::ValueError&) {
    return std::nullopt;
  }
}

// Treats an absent field and a null one alike. A present 0 or empty string still counts as set.
bool is_set(const Json& auction, std::string_view key) {
  const auto found = auction.find(key);
  return found != auction.end() && !found->is_null();
}

// Strings are returned as they are because dump() would put quotes around them in the message.
std::string text_of(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "None";
  return value.dump();
}

/// The price an auction ended at, in whole units of its chain's currency.
double ending_price_units(const Json& auction) {
  // The amount is scaled down by 10^18, so "2500000000000000000" gives 2.5. A missing or
  // unreadable price gives 0. The result is a double, good enough for a message but not for exact
  // arithmetic.
  const auto found = auction.find("endingPrice");
  if (found == auction.end()) return 0.0;
  if (found->is_number()) return found->get<double>() / 1e18;
  if (!found->is_string()) return 0.0;
  try {
    return static_cast<double>(eth::uint256(found->get<std::string>())) / 1e18;
  } catch (const support::ValueError&) {
    return 0.0;
  }
}

/// The planned sale steps of one set: each binding with its heroes, bindings in the order
/// they first appear.
template <class Item>
void for_each_by_binding(const std::vector<std::pair<const HeroAuction*, Item>>& items,
                         const std::function<void(const HeroAuction&, const Item&)>& step) {
  // Bindings are compared by address. Steps for (first, 1), (second, 2), (first, 3) run as 1, 3,
  // 2: all work of one binding is done before the next begins, and the items of a binding keep
  // their order.
  std::vector<const HeroAuction*> bindings;
  for (const auto& [binding, item] : items) {
    if (std::find(bindings.begin(), bindings.end(), binding) == bindings.end()) {
      bindings.push_back(binding);
    }
  }
  for (const HeroAuction* binding : bindings) {
    for (const auto& [owner, item] : items) {
      if (owner == binding) step(*binding, item);
    }
  }
}

}  // namespace

// Sorts the set's heroes into those to take off sale, those to list and those that stay with the
// quest, and only then runs the planned steps. A ready set runs the cancellations, a waiting one
// the listings, never both in one call. The returned ids replace the caller's list, in the same
// order as given.
QuestBot::HeroIds QuestBot::update_hero_sales(WalletPass& pass, HeroIds hero_ids, bool ready) {
  HeroIds staying;
  std::vector<std::pair<const HeroAuction*, HeroId>> to_cancel;
  std::vector<std::pair<const HeroAuction*, std::pair<HeroId, double>>> to_start;
  // Shared by the whole loop, so a section is built at most once however many heroes the set has.
  SaleSections sections(pass.tavern_sales);
  for (const HeroId id : hero_ids) {
    const WalletHero* hero = pass.heroes.find(id);
    if (hero == nullptr) {
      logger.warning("WARNING: (sale) Hero {} not owned!", id);
      continue;
    }
    const auto entry = sections.find(id);
    const HeroAuction* binding = nullptr;
    if (entry) {
      // Without a binding for the chain the hero is treated below as if no sale were configured
      // for it.
      binding = HeroAuction::of_chain(entry->chain);
      if (binding == nullptr) logger.warning("WARNING: unsupported chain: {}", entry->chain);
    }
    // A listed hero can quest only once its auction is cancelled. It therefore stays only in a
    // ready set and only if its sale is configured here. One listed without a settings entry keeps
    // its auction and drops out of the set for this pass.
    if (hero->bot.for_sale) {
      logger.info("\t\tHero {} is already listed for sale", id);
      if (ready && binding != nullptr) {
        to_cancel.emplace_back(binding, id);
        staying.push_back(id);
      }
      continue;
    }
    // A hero due for a level up is held back from sale, unless it is level capped.
    if (hero->bot.ready_to_level_up && !hero->bot.level_capped) {
      staying.push_back(id);
      if (binding != nullptr)
        logger.info("\t\tNot listing Hero {} for sale, ready for level up", id);
      continue;
    }
    if (hero->bot.busy()) {
      staying.push_back(id);
      if (binding != nullptr) {
        logger.info("\t\tNot listing Hero {} for sale, hero action: {}", id,
                    action_text(*hero->bot.current_action));
      }
      continue;
    }
    // The binding is set only when an entry was found, so reading the entry here is valid.
    if (binding != nullptr && entry->price) {
      to_start.emplace_back(binding, std::make_pair(id, *entry->price));
      continue;
    }
    if (binding != nullptr) {
      // A price that cannot be asked: the hero is not listed and quests as usual.
      logger.warning("WARNING: Hero {} is not listed for sale: {} is not a number greater than 0",
                     id, entry->key);
    }
    staying.push_back(id);
  }
  if (ready) {
    // The return inside the step skips a single hero, not the whole loop. Gas is asked about again
    // for each one, since every transaction sent before it may have used some up.
    for_each_by_binding<HeroId>(to_cancel, [&](const HeroAuction& binding, const HeroId& id) {
      if (!got_gas(pass.wallet, binding.chain())) return;
      cancel_hero_sale(chain_data_of(pass, binding.chain()), binding, id);
    });
  } else {
    for_each_by_binding<std::pair<HeroId, double>>(
        to_start, [&](const HeroAuction& binding, const std::pair<HeroId, double>& sale) {
          if (!got_gas(pass.wallet, binding.chain())) return;
          create_hero_sale(chain_data_of(pass, binding.chain()), binding, pass.heroes, sale.first,
                           sale.second, pass.wallet);
        });
  }
  return staying;
}

// Lists one hero and returns true only when the game API also shows the sale. False therefore
// covers both a listing that failed and one that went through but was not seen in time. In the
// second case the auction is not tracked here; lookup_active_auctions picks it up once it appears
// among the wallet's open auctions.
bool QuestBot::create_hero_sale(ChainData& chain_data, const HeroAuction& binding,
                                const HeroMap& heroes, HeroId hero_id, double price,
                                const std::string& wallet_address) {
  logger.info("\t\tCreating auction for Hero {} for {}: {}", hero_id, support::py::repr(price),
              binding.name());
  const WalletHero* hero = heroes.find(hero_id);
  // Tested ahead of the gas update and the approval, so a hero on the wrong chain costs no
  // transaction.
  if (hero != nullptr && hero->chain != binding.chain()) {
    logger.warning("WARNING: Hero {} is on {}, {} requires {}", hero_id, hero->chain.name(),
                   binding.name(), binding.chain().name());
    return false;
  }
  // Built before the try block because both the empty result and the exception path report it.
  const std::string failure =
      fmt::format("Failed to Start Auction for Hero {}: {}", hero_id, binding.name());
  eth::uint256 auction;
  try {
    // Written as a negated comparison so that NaN is refused too, which a test for price <= 0
    // would let through.
    if (!(price > 0.0)) {
      throw support::ValueError(fmt::format("Hero {} has no sale price greater than 0", hero_id));
    }
    update_gas_for_chain(chain_data, /*force=*/true);
    const GameRealm* realm = Realms::get_realm_by_chain(binding.chain());
    stop_point();
    // The auction contract must be approved before sell_hero is called. A chain without a realm
    // and a refused approval end in the same error, caught below.
    if (realm == nullptr ||
        !realm->barkeep().ensure_hero_sales_approved(chain_data, binding.contract_address())) {
      throw support::RuntimeError("Failed to approve Hero Sales via Barkeep");
    }
    stop_point();
    const auto listed = binding.sell_hero(eth::uint256(hero_id), price, chain_data);
    // No receipt, or a receipt without a new auction (a reverted listing): nothing is on sale.
    if (!listed || listed->is_zero()) {
      logger.error("{}", failure);
      return false;
    }
    auction = *listed;
  } catch (const std::exception& error) {
    logger.exception(failure, error);
    return false;
  }
  const bool verified = wait_for_sale_price(hero_id, /*listed=*/true);
  if (verified) {
    logger.info("\t\t\tSale Created, Auction ID: {}", eth::to_decimal(auction));
    // The wallet's list is created on its first sale. The search keeps an id from being tracked
    // twice.
    auto& tracked = active_auctions_by_address[wallet_address];
    if (std::find(tracked.begin(), tracked.end(), auction) == tracked.end()) {
      tracked.push_back(auction);
    }
  } else {
    logger.warning("WARNING: Failed to verify Auction Created for Hero {} via API, Auction ID {}",
                   hero_id, eth::to_decimal(auction));
  }
  return verified;
}

// Cancels one hero's auction and returns true only when the game API has stopped showing a sale
// price. The tracked id is not touched here: lookup_active_auctions drops it later, without a sale
// message because a cancelled auction has no winner.
bool QuestBot::cancel_hero_sale(ChainData& chain_data, const HeroAuction& binding, HeroId hero_id) {
  logger.info("\t\tCancelling Auction for Hero {}: {}", hero_id, binding.name());
  const std::string failure =
      fmt::format("Failed to Cancel Auction for Hero {}: {}", hero_id, binding.name());
  try {
    update_gas_for_chain(chain_data, /*force=*/true);
    stop_point();
    if (!binding.cancel_sale(eth::uint256(hero_id), chain_data)) {
      logger.error("{}", failure);
      return false;
    }
  } catch (const std::exception& error) {
    logger.exception(failure, error);
    return false;
  }
  const bool verified = wait_for_sale_price(hero_id, /*listed=*/false);
  if (verified) {
    logger.info("\t\t\tSale Cancelled");
  } else {
    logger.warning("WARNING: Failed to verify Auction Cancelled for Hero {} via API", hero_id);
  }
  return verified;
}

// Polls the game API until the hero's sale price is present or gone, as asked. The first read
// happens at once. A hero the API does not return never counts as a match, even when waiting for
// the price to vanish.
bool QuestBot::wait_for_sale_price(HeroId hero_id, bool listed) {
  auto& clock = support::current_clock();
  const auto deadline = clock.monotonic() + std::chrono::duration_cast<support::Clock::Duration>(
                                                std::chrono::duration<double>(kVerifySeconds));
  const auto step = std::chrono::duration<double>(kVerifyStepSeconds);
  while (true) {
    const auto [hero, reason] = Realms::get_hero_data(hero_id);
    if (hero && shows_sale_price(*hero) == listed) return true;
    // Gives up when the next read would fall after the deadline, so the last wait is not spent in
    // vain. With a limit of 10 seconds and a step of 3, reads would start at about 0, 3, 6 and 9.
    // An interrupted wait also ends the polling.
    if (clock.monotonic() + step > deadline || !_wait(kVerifyStepSeconds)) return false;
  }
}

// Reports tracked auctions that ended in a sale, then brings the tracked ids in line with the
// wallet's open auctions. With 5 and 7 tracked, 7 sold, and 5 and 9 open, it announces 7 and ends
// up tracking 5 and 9.
void QuestBot::lookup_active_auctions(WalletPass& pass) {
  logger.info("Checking for active auctions");
  auto& tracked = active_auctions_by_address[pass.wallet];
  logger.info("\tExisting Hero Auctions: {}", auction_list(tracked));
  if (!tracked.empty()) {
    std::vector<gql::QueryId> ids;
    for (const auto& id : tracked) ids.emplace_back(eth::to_decimal(id));
    for (const Json& auction : Realms::get_hero_auctions(ids)) {
      const auto id = auction_id(auction);
      if (!id || !is_set(auction, "endedAt")) continue;
      // Removed before the winner is looked at, so a cancelled auction is dropped as well and a
      // sale is announced only once.
      std::erase(tracked, *id);
      if (!is_set(auction, "winner")) continue;  // cancelled, not sold
      const Chain chain = Chain::from_auction_id(*id);
      const std::string text = fmt::format(
          "{} Hero {} sold for {} {}!", build_wallet_name(chain.abbreviation(), pass.wallet),
          text_of(auction.value("hero_id", Json())), support::py::repr(ending_price_units(auction)),
          chain.token_name());
      logger.info("\t{}", text);
      send_msg(text, pass.webhook);
    }
  }
  // This must follow the sold check above: run first, the clean-up below would drop a sold auction
  // before its message went out.
  std::vector<eth::uint256> open;
  for (const Json& auction : Realms::get_active_hero_auctions(0, pass.wallet)) {
    const auto id = auction_id(auction);
    if (!id) continue;
    open.push_back(*id);
    if (std::find(tracked.begin(), tracked.end(), *id) == tracked.end()) {
      logger.info("\tFound Auction {}, tracking for completion", eth::to_decimal(*id));
      tracked.push_back(*id);
    }
  }
  // Catches ids the first step left behind, such as those for which the API gave no end time. They
  // go without a sale message.
  std::erase_if(tracked, [&](const eth::uint256& id) {
    if (std::find(open.begin(), open.end(), id) != open.end()) return false;
    logger.info("\tAuction {} no longer active, removed from tracking", eth::to_decimal(id));
    return true;
  });
}

}  // namespace qel
