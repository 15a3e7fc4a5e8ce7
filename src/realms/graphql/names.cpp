/*
 * Fetches owners' profile names and joins them to lists of what those owners hold. get_names asks
 * for all addresses in one query, where the aliases "a0", "a1" and so on tie each answer to its
 * address by position. NamesLookup runs that on a side thread and passes the result through a
 * shared state guarded by a mutex, while get_owned_items posts the main query. Missing names still
 * leave a usable answer, but without the main data there is none.
 */
#include "realms/graphql/names.hpp"

#include "realms/graphql/qel_graphql.hpp"
#include "realms/graphql/query_text.hpp"
#include "realms/graphql/side_workers.hpp"

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <mutex>
#include <system_error>

namespace qel::gql {

std::optional<Names> get_names(const Endpoint& where,
                               const std::vector<std::string>& user_addresses) {
  const auto text = checked([&] {
    GraphQlInterface::Filters filters;
    for (std::size_t i = 0; i < user_addresses.size(); ++i) {
      filters.emplace_back("a" + std::to_string(i),
                           "first:1,where:{owner:" + quoted_address(user_addresses[i]) + "}");
    }
    return fragment_query_text(filters, "profiles", "Profile", "{id,name}");
  });
  if (!text) return std::nullopt;
  const auto data = post_query(where, *text);
  if (!data) return std::nullopt;
  return checked([&] {
    Names names;
    for (std::size_t i = 0; i < user_addresses.size(); ++i) {
      const auto member = data->find("a" + std::to_string(i));
      std::string name;
      if (member != data->end() && member->is_array() && !member->empty()) {
        const auto& profile = member->front();
        if (profile.is_object() && profile.contains("name") && profile["name"].is_string()) {
          name = profile["name"].get<std::string>();
        }
      }
      // An address without a profile or a name gets "", which differs from the null that
      // get_owned_items writes when the names failed or came too late.
      names[user_addresses[i]] = name;
    }
    return names;
  });
}

struct NamesLookup::State {
  std::mutex mutex;
  std::condition_variable done_signal;
  // True with no names means the lookup failed; false means it is still running.
  bool done = false;
  std::optional<Names> names;
};

NamesLookup::NamesLookup(Endpoint where, std::vector<std::string> user_addresses)
    : state_(std::make_shared<State>()) {
  try {
    // The caller waits one second at most and the query has its own bounded time-out; the
    // work owns everything it touches, so a late answer touches nothing of the caller's.
    run_aside([state = state_, where = std::move(where),
               addresses = std::move(user_addresses)]() noexcept {
      std::optional<Names> names;
      try {
        names = get_names(where, addresses);
      } catch (...) {  // get_names warns of its own failures; nothing else may escape a thread
      }
      const std::lock_guard lock(state->mutex);
      state->names = std::move(names);
      state->done = true;
      state->done_signal.notify_all();
    });
  } catch (const std::system_error& error) {  // no thread to be had: the heroes go without names
    warn(error);
    // With this set, wait_for returns at once instead of sitting out its limit.
    state_->done = true;
  }
}

std::optional<Names> NamesLookup::wait_for(std::chrono::milliseconds limit) const {
  std::unique_lock lock(state_->mutex);
  // The condition is tested before sleeping and after every wake, so an answer that came before
  // this call is not missed and a spurious wake does not end the wait.
  if (!state_->done_signal.wait_for(lock, limit, [&] { return state_->done; })) {
    return std::nullopt;
  }
  return state_->names;
}

std::optional<std::vector<nlohmann::ordered_json>> get_owned_items(
    const std::string& query_text, const std::vector<std::string>& user_addresses,
    std::optional<std::chrono::milliseconds> timeout) {
  constexpr std::chrono::seconds names_wait{1};
  const auto names_where = checked([] { return endpoint(std::nullopt); });
  const auto where = checked([&] { return endpoint(timeout); });
  if (!names_where || !where) return std::nullopt;

  // This has to start before the post below, so that both queries run at the same time. The
  // one-second wait begins only when the main data is there, so the names add at most that second.
  const NamesLookup names_lookup(*names_where, user_addresses);
  auto data = post_query(*where, query_text);
  if (!data) return std::nullopt;
  const auto names = names_lookup.wait_for(names_wait);
  std::vector<nlohmann::ordered_json> items;
  for (std::size_t i = 0; i < user_addresses.size(); ++i) {
    const auto list = data->find("a" + std::to_string(i));
    // An owner without a list is passed over; the index still pairs "a2" with the third address.
    if (list == data->end() || !list->is_array()) continue;
    const std::string& address = user_addresses[i];
    nlohmann::ordered_json name = nullptr;
    if (names) {
      if (const auto known = names->find(address); known != names->end()) name = known->second;
    }
    for (nlohmann::ordered_json& item : *list) {
      if (!item.is_object()) continue;
      item["owner"] = nlohmann::ordered_json{{"id", address}, {"name", name}};
      items.push_back(std::move(item));
    }
  }
  return items;
}

}  // namespace qel::gql
