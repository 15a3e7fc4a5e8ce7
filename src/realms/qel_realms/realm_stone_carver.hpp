#pragma once
/// A realm's stone carver: until when it is away and until when it is working.

#include <optional>
#include <string>
#include <utility>

#include "eth/uint256.hpp"
#include "qel_realms/realm.hpp"

namespace qel {

class RealmStoneCarver : public RealmObject {
 public:
  /// The "StoneCarver" entry of the realm's contract data.
  explicit RealmStoneCarver(const Realm* realm) noexcept : RealmObject(realm) {}
  /// At the given address instead.
  RealmStoneCarver(const Realm* realm, std::string address)
      : RealmObject(realm), address_(std::move(address)) {}

  /// The contract's address; an error naming the entry when the realm's table lacks it.
  [[nodiscard]] std::string address() const override;

  /// The Unix time until which the carver is away; none after printing the trace of any error.
  [[nodiscard]] std::optional<eth::uint256> away_until() const;
  /// The Unix time until which the carver works; none after printing the trace of any error.
  [[nodiscard]] std::optional<eth::uint256> working_until() const;

 private:
  std::optional<std::string> address_;
};

}  // namespace qel
