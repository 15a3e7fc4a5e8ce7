// Every hero of a set of wallets, read from the hero core contracts of the realms in parallel.
//
// Each realm's read runs on a worker thread, and inside it the game API's values of those
// heroes on a second thread. The caller waits for the workers until its time-out and gives
// what has arrived; a worker waits for the API values three quarters of that time, so that
// heroes read from the contracts still arrive in time when the API is slow (without those
// values then); a worker still running by then is left to finish on its own. So that this
// is safe, a thread touches only state held by shared pointers, copies of its inputs and the
// process-wide realm objects, and each of its requests has a bounded time-out of its own.

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "common/chain/blockchain.hpp"
#include "realms/graphql/names.hpp"
#include "realms/graphql/transport.hpp"
#include "realms/graphql/values.hpp"
#include "realms/realms.hpp"
#include "support/json.hpp"
#include "support/log.hpp"

namespace qel {
namespace {

using nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

// The game API's values the contract records lack.
const std::vector<std::string>& api_value_fields() {
  static const std::vector<std::string> fields{"id", "pjStatus", "hasValidCraftingGenes",
                                               "salePrice", "assistingPrice"};
  return fields;
}

/// A value that one thread sets once and others wait for, up to a deadline.
template <class Value>
class Handoff {
 public:
  void set(Value value) {
    const std::lock_guard lock(mutex_);
    value_ = std::move(value);
    done_ = true;
    signal_.notify_all();
  }
  /// The value, or none when it has not come by the deadline.
  std::optional<Value> wait_until(Clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    if (!signal_.wait_until(lock, deadline, [&] { return done_; })) return std::nullopt;
    return std::move(value_);
  }

 private:
  std::mutex mutex_;
  std::condition_variable signal_;
  bool done_ = false;
  Value value_{};
};

/// What the workers of one call share with it.
struct Gathered {
  std::mutex mutex;
  std::condition_variable signal;
  std::size_t finished = 0;
  std::vector<HeroRecord> heroes;
};

/// Runs `work` on a thread of its own that nothing joins; false when no thread could be had.
template <class Work>
bool start_detached(Work&& work) {
  try {
    std::thread(std::forward<Work>(work)).detach();
    return true;
  } catch (const std::system_error& error) {
    gql::warn(error);
    return false;
  }
}

std::string id_key(const ordered_json& id) { return support::integer_text(id); }

// Hero id text to its wallet, from the batch's answers keyed by wallet and "_owned" or
// "_auction"; ids in answer order.
struct WalletHeroes {
  std::vector<eth::uint256> ids;
  std::map<std::string, std::string> wallet_of;
};

WalletHeroes wallet_heroes(const GameRealm& realm, const std::vector<std::string>& wallets) {
  std::map<std::string, std::string> wallet_of_key;
  for (const std::string& wallet : wallets) {
    wallet_of_key[wallet + "_owned"] = wallet;
    wallet_of_key[wallet + "_auction"] = wallet;  // held by the auction, still the seller's
  }
  WalletHeroes found;
  const auto answers =
      Blockchain::multicall_read(realm.chain(), realm.build_get_all_heroes_multicall(wallets));
  for (const auto& [key, value] : answers) {
    const auto wallet = wallet_of_key.find(key);
    if (!value || wallet == wallet_of_key.end()) continue;
    for (const eth::abi::Value& id : value->items()) {
      const std::string text = eth::to_decimal(id.as_uint());
      if (found.wallet_of.emplace(text, wallet->second).second) found.ids.push_back(id.as_uint());
    }
  }
  return found;
}

// The realm's heroes of the wallets, with owners, names and the game API's values, cleaned.
std::vector<HeroRecord> realm_heroes(const GameRealm& realm,
                                     const std::vector<std::string>& wallets,
                                     const std::optional<gql::Names>& names,
                                     std::chrono::milliseconds timeout,
                                     Clock::time_point values_deadline) {
  WalletHeroes found;
  try {
    found = wallet_heroes(realm, wallets);
  } catch (const std::exception& error) {
    support::err_trace(error);
    return {};
  }
  if (found.ids.empty()) return {};

  auto values = std::make_shared<Handoff<std::optional<std::vector<ordered_json>>>>();
  std::vector<gql::QueryId> query_ids;
  for (const eth::uint256& id : found.ids) query_ids.emplace_back(eth::to_decimal(id));
  const bool started = start_detached([values, query_ids, timeout]() noexcept {
    std::optional<std::vector<ordered_json>> read;
    try {
      read =
          GraphQlInterface::Hero::get_list_values(query_ids, api_value_fields(), timeout * 3 / 4);
    } catch (...) {  // the query warns of its own failures; nothing may escape a thread
    }
    values->set(std::move(read));
  });

  std::vector<ordered_json> records;
  try {
    records = realm.get_heroes_from_list(found.ids);
  } catch (const std::exception& error) {
    support::err_trace(error);
  }
  std::map<std::string, ordered_json> api_values;
  if (started) {
    if (auto arrived = values->wait_until(values_deadline); arrived && *arrived) {
      for (ordered_json& hero : **arrived) {
        try {
          // The key first: the map's assignment takes its value by value, moving it out.
          const std::string id = id_key(gql::member_or_null(hero, "id"));
          api_values[id] = std::move(hero);
        } catch (const std::exception&) {  // an id that is no number names no hero of ours
        }
      }
    }
  }

  std::vector<HeroRecord> heroes;
  for (ordered_json& hero : records) {
    try {
      const std::string id = id_key(hero.at("id"));
      const std::string& wallet = found.wallet_of.at(id);
      ordered_json name = nullptr;
      if (names) {
        if (const auto known = names->find(wallet); known != names->end()) name = known->second;
      }
      hero["owner"] = ordered_json{{"id", wallet}, {"name", std::move(name)}};
      if (const auto api = api_values.find(id); api != api_values.end()) {
        for (const std::string& key : api_value_fields()) {
          if (key != "id" && api->second.contains(key)) hero[key] = std::move(api->second[key]);
        }
      }
      heroes.push_back(clean_hero(std::move(hero)));
    } catch (const std::exception& error) {
      // On a worker thread nothing reaches the caller: the hero is left out, its trace shown.
      support::err_trace(error);
    }
  }
  return heroes;
}

}  // namespace

std::vector<HeroRecord> Realms::get_all_heroes(const std::vector<std::string>& user_addresses,
                                               std::optional<Chain> chain,
                                               std::chrono::milliseconds timeout) {
  std::vector<const GameRealm*> realms;
  if (chain) {
    if (const GameRealm* realm = get_realm_by_chain(chain)) realms.push_back(realm);
  } else {
    for (const auto& member : members()) realms.push_back(&member.realm);
  }
  if (realms.empty() || user_addresses.empty()) return {};

  const auto names = GraphQlInterface::Profile::get_names(user_addresses);
  const auto deadline = Clock::now() + timeout;
  const auto values_deadline = Clock::now() + timeout * 3 / 4;
  const auto gathered = std::make_shared<Gathered>();
  std::size_t started = 0;
  for (const GameRealm* realm : realms) {
    const bool running = start_detached(
        [gathered, realm, user_addresses, names, timeout, values_deadline]() noexcept {
          std::vector<HeroRecord> heroes;
          try {
            heroes = realm_heroes(*realm, user_addresses, names, timeout, values_deadline);
          } catch (const std::exception& error) {
            support::err_trace(error);
          } catch (...) {
          }
          const std::lock_guard lock(gathered->mutex);
          for (HeroRecord& hero : heroes) gathered->heroes.push_back(std::move(hero));
          ++gathered->finished;
          gathered->signal.notify_all();
        });
    if (running) ++started;
  }
  std::unique_lock lock(gathered->mutex);
  gathered->signal.wait_until(lock, deadline, [&] { return gathered->finished == started; });
  return gathered->heroes;
}

}  // namespace qel
