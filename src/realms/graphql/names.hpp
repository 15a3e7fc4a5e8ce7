#pragma once
/// Profile names of owners, fetched on the caller's thread or alongside another query.

#include "realms/graphql/transport.hpp"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qel::gql {

using Names = std::map<std::string, std::string>;

/// Each address's first profile name, "" without one; none when the query fails or an address
/// is refused.
[[nodiscard]] std::optional<Names> get_names(const Endpoint& where,
                                             const std::vector<std::string>& user_addresses);

/// The profile query running on a side thread (run_aside). The work shares only this object's
/// state (held by a shared pointer) and copies of its inputs, so a caller that stops waiting
/// leaves nothing behind that the thread could touch.
class NamesLookup {
 public:
  NamesLookup(Endpoint where, std::vector<std::string> user_addresses);

  /// Waits at most `limit` for the names; none when they failed or have not arrived.
  [[nodiscard]] std::optional<Names> wait_for(std::chrono::milliseconds limit) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

/// Posts an owners' query whose lists are aliased "a0", "a1", ... (one per address, in order)
/// while the owners' profile names are read alongside (waited for at most a second). Every
/// listed object comes back with its "owner" ({"id", "name"}, the name null when unknown),
/// owner by owner. None when the query or its endpoint fails.
[[nodiscard]] std::optional<std::vector<nlohmann::ordered_json>> get_owned_items(
    const std::string& query_text, const std::vector<std::string>& user_addresses,
    std::optional<std::chrono::milliseconds> timeout);

}  // namespace qel::gql
