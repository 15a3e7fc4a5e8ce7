#pragma once
/// The garden (liquidity staking) pools of each realm: pool id and liquidity-pool token.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qel {

/// One pool of a realm's garden contract. Its liquidity-pool token address comes from the
/// realm's contract data ("garden_pools" of data/realms/<realm>.json).
class GardenPool {
 public:
  constexpr GardenPool(std::string_view enumeration, std::string_view realm, std::string_view name,
                       std::uint32_t id) noexcept
      : enumeration_(enumeration), realm_(realm), name_(name), id_(id) {}

  /// "CvPoolId" or "SdPoolId".
  [[nodiscard]] constexpr std::string_view enumeration() const noexcept { return enumeration_; }
  /// The realm code whose data holds the pool's token address ("CV").
  [[nodiscard]] constexpr std::string_view realm() const noexcept { return realm_; }
  /// The member name ("CRYSTAL_JEWEL").
  [[nodiscard]] constexpr std::string_view name() const noexcept { return name_; }
  /// The pool id on the realm's garden contract.
  [[nodiscard]] constexpr std::uint32_t id() const noexcept { return id_; }
  /// The pool's liquidity-pool token address in checksum form; a KeyError naming the pool,
  /// realm and data file when the data does not supply it.
  [[nodiscard]] std::string contract_address() const;

  friend constexpr bool operator==(const GardenPool& a, const GardenPool& b) noexcept {
    return a.enumeration_ == b.enumeration_ && a.id_ == b.id_;
  }

 private:
  std::string_view enumeration_;
  std::string_view realm_;
  std::string_view name_;
  std::uint32_t id_;
};

// Each realm's pools are one list, `X(MEMBER, pool id)`, in declaration order, expanded into
// the realm's members (by QEL_GARDEN_POOL, inside its struct) and into its `all()` list.
#define QEL_GARDEN_POOL(member, id) static constexpr GardenPool member{kName, kRealm, #member, id};

#define QEL_SD_POOL_MEMBERS(X) \
  X(JADE_JEWEL, 0)             \
  X(JADE_KLAY, 1)              \
  X(JADE_AVAX, 2)              \
  X(JEWEL_KLAY, 6)             \
  X(JEWEL_AVAX, 7)

/// Serendale's garden pools, in declaration order.
struct SdPoolId {
  static constexpr std::string_view kName = "SdPoolId";
  static constexpr std::string_view kRealm = "SD";
  QEL_SD_POOL_MEMBERS(QEL_GARDEN_POOL)

  [[nodiscard]] static std::span<const GardenPool> all() noexcept;
  /// The first member whose pool id is `value`; a RuntimeError "Invalid SdPoolId: <value>"
  /// when none is.
  [[nodiscard]] static GardenPool from_value(std::int64_t value);
};

#define QEL_CV_POOL_MEMBERS(X) \
  X(CRYSTAL_AVAX, 1)           \
  X(CRYSTAL_JEWEL, 2)          \
  X(CRYSTAL_USDC, 3)           \
  X(ETH_USDC, 4)               \
  X(JEWEL_USDC, 5)             \
  X(CRYSTAL_ETH, 6)            \
  X(CRYSTAL_BTC, 7)            \
  X(CRYSTAL_KLAY, 8)           \
  X(JEWEL_KLAY, 9)             \
  X(JEWEL_AVAX, 10)            \
  X(JEWEL_BTC, 11)             \
  X(JEWEL_ETH, 12)             \
  X(BTC_USDC, 13)

/// Crystalvale's garden pools, in declaration order.
struct CvPoolId {
  static constexpr std::string_view kName = "CvPoolId";
  static constexpr std::string_view kRealm = "CV";
  QEL_CV_POOL_MEMBERS(QEL_GARDEN_POOL)

  [[nodiscard]] static std::span<const GardenPool> all() noexcept;
  /// As SdPoolId::from_value, with "Invalid CvPoolId: <value>".
  [[nodiscard]] static GardenPool from_value(std::int64_t value);
};

/// The pools of a realm's garden by realm code ("CV", "SD"); empty for any other realm.
[[nodiscard]] std::span<const GardenPool> garden_pools_of(std::string_view realm) noexcept;

}  // namespace qel
