#pragma once
/// A realm's stone carver: until when it is away and until when it is working.

#include <optional>
#include <string>
#include <utility>

#include "eth/uint256.hpp"
#include "realms/realm.hpp"

namespace qel {

class RealmStoneCarver : public RealmBuilding {
 public:
  /// At the realm table's "StoneCarver" entry, or at `address` when given.
  explicit RealmStoneCarver(const Realm* realm, std::optional<std::string> address = std::nullopt)
      : RealmBuilding(realm, "StoneCarver", std::move(address)) {}

  /// The Unix time until which the carver is away; none after printing the trace of any error.
  [[nodiscard]] std::optional<eth::uint256> away_until() const;
  /// The Unix time until which the carver works; none after printing the trace of any error.
  [[nodiscard]] std::optional<eth::uint256> working_until() const;
};

}  // namespace qel
