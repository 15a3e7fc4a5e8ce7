// The refresh: when it runs, the order of its steps, the realm workers beside the calling
// thread, and what it leaves behind.

#include <exception>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "market/dex/dex.hpp"
#include "market/market.hpp"
#include "market/market_state.hpp"
#include "realms/realms.hpp"
#include "support/log.hpp"

namespace qel {
namespace market_detail {
namespace {

// The realm workers of one refresh. They are always joined, also when the calling thread's
// steps stop with an error, so that no worker outlives the refresh that started it.
class RealmWorkers {
 public:
  RealmWorkers() = default;
  RealmWorkers(const RealmWorkers&) = delete;
  RealmWorkers& operator=(const RealmWorkers&) = delete;
  ~RealmWorkers() { join(); }

  void start(MarketRealm realm) { threads_.emplace_back(&RealmWorkers::run, realm); }

  /// Waits for the workers in the order they started.
  void join() {
    for (std::thread& thread : threads_) {
      if (thread.joinable()) thread.join();
    }
  }

 private:
  // An error ends this worker only: the refresh goes on without the realm's supplies, vendor
  // or bazaar prices that the worker had not written yet.
  static void run(MarketRealm realm) noexcept {
    try {
      update_realm(realm);
    } catch (const std::exception& error) {
      try {
        support::err_line(fmt::format("Market update of {} stopped:", realm_name(realm)));
        support::err_trace(error);
      } catch (...) {  // nothing left to report with
      }
    }
  }

  std::vector<std::thread> threads_;
};

void store_usd_rate(std::optional<double> rate) {
  // get_price gives 0.0 where the table has no such pair: no rate either.
  if (rate && !(*rate > 0)) rate.reset();
  auto& state = market_state();
  const std::lock_guard lock(state.mutex);
  state.usd_per_jewel = rate;
}

void set_refreshed(bool refreshed, RecipeList recipes = nullptr) {
  auto& state = market_state();
  const std::lock_guard lock(state.mutex);
  state.refreshed = refreshed;
  if (refreshed) state.recipes = std::move(recipes);
}

bool is_fresh() {
  if (!Dex::is_current()) return false;
  auto& state = market_state();
  const std::lock_guard lock(state.mutex);
  return state.refreshed;
}

void refresh() {
  set_refreshed(false);
  for (const MarketItemPtr& item : MarketData::catalog()) {
    item->summarize_utility();
    item->reset();
  }
  // Both realm objects are made here, not first on a worker.
  (void)realm_of(MarketRealm::CV);
  (void)realm_of(MarketRealm::SD);
  {
    RealmWorkers workers;
    workers.start(MarketRealm::CV);
    workers.start(MarketRealm::SD);
    price_from_feed();
    price_by_appraisal(MarketRealm::CV);
    price_by_appraisal(MarketRealm::SD);
    store_usd_rate(Dex::get_price(DexEnum::CV, Token::WJewel, Token::USDC));
    cross_rates(MarketRealm::CV);
    cross_rates(MarketRealm::SD);
    Dex::set_current();
    workers.join();
  }
  convert_prices();
  set_refreshed(true, price_recipes());
}

}  // namespace

MarketState& market_state() {
  static MarketState state;
  return state;
}

std::optional<double> held_usd_rate() {
  auto& state = market_state();
  const std::lock_guard lock(state.mutex);
  return state.usd_per_jewel;
}

const GameRealm& realm_of(MarketRealm realm) {
  if (realm == MarketRealm::CV) return Realms::CV();
  return Realms::SD();
}

std::string_view realm_name(MarketRealm realm) noexcept {
  return realm == MarketRealm::CV ? Cv::kFacts.full_name : Sd::kFacts.full_name;
}

Token currency_of(MarketRealm realm) noexcept {
  return realm == MarketRealm::CV ? Token::Crystal : Token::Jade;
}

double appraise_one(const GameRealm& realm, Token from, Token to) {
  const auto from_contract = realm.info().get_contract_by_token_label(from.label());
  const auto to_contract = realm.info().get_contract_by_token_label(to.label());
  if (!from_contract || !to_contract) return 0.0;
  const TokenContractPtr path[] = {from_contract, to_contract};
  return realm.trader().appraise(1.0, path);
}

}  // namespace market_detail

MarketSnapshot MarketData::get() {
  auto& state = market_detail::market_state();
  const std::lock_guard serial(state.refresh_mutex);
  if (!market_detail::is_fresh()) market_detail::refresh();
  const std::lock_guard lock(state.mutex);
  return {std::vector<MarketItemPtr>(catalog().begin(), catalog().end()), state.recipes};
}

std::vector<MarketItemPtr> MarketData::get_item_market_data() { return get().items; }

RecipeList MarketData::get_recipe_market_data() { return get().recipes; }

}  // namespace qel
