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

/// Serendale's garden pools, in declaration order.
struct SdPoolId {
  static constexpr std::string_view kName = "SdPoolId";
  static constexpr GardenPool JADE_JEWEL{kName, "SD", "JADE_JEWEL", 0};
  static constexpr GardenPool JADE_KLAY{kName, "SD", "JADE_KLAY", 1};
  static constexpr GardenPool JADE_AVAX{kName, "SD", "JADE_AVAX", 2};
  static constexpr GardenPool JEWEL_KLAY{kName, "SD", "JEWEL_KLAY", 6};
  static constexpr GardenPool JEWEL_AVAX{kName, "SD", "JEWEL_AVAX", 7};

  [[nodiscard]] static std::span<const GardenPool> all() noexcept;
  /// The first member whose pool id is `value`; a RuntimeError "Invalid SdPoolId: <value>"
  /// when none is.
  [[nodiscard]] static GardenPool from_value(std::int64_t value);
};

/// Crystalvale's garden pools, in declaration order.
struct CvPoolId {
  static constexpr std::string_view kName = "CvPoolId";
  static constexpr GardenPool CRYSTAL_AVAX{kName, "CV", "CRYSTAL_AVAX", 1};
  static constexpr GardenPool CRYSTAL_JEWEL{kName, "CV", "CRYSTAL_JEWEL", 2};
  static constexpr GardenPool CRYSTAL_USDC{kName, "CV", "CRYSTAL_USDC", 3};
  static constexpr GardenPool ETH_USDC{kName, "CV", "ETH_USDC", 4};
  static constexpr GardenPool JEWEL_USDC{kName, "CV", "JEWEL_USDC", 5};
  static constexpr GardenPool CRYSTAL_ETH{kName, "CV", "CRYSTAL_ETH", 6};
  static constexpr GardenPool CRYSTAL_BTC{kName, "CV", "CRYSTAL_BTC", 7};
  static constexpr GardenPool CRYSTAL_KLAY{kName, "CV", "CRYSTAL_KLAY", 8};
  static constexpr GardenPool JEWEL_KLAY{kName, "CV", "JEWEL_KLAY", 9};
  static constexpr GardenPool JEWEL_AVAX{kName, "CV", "JEWEL_AVAX", 10};
  static constexpr GardenPool JEWEL_BTC{kName, "CV", "JEWEL_BTC", 11};
  static constexpr GardenPool JEWEL_ETH{kName, "CV", "JEWEL_ETH", 12};
  static constexpr GardenPool BTC_USDC{kName, "CV", "BTC_USDC", 13};

  [[nodiscard]] static std::span<const GardenPool> all() noexcept;
  /// As SdPoolId::from_value, with "Invalid CvPoolId: <value>".
  [[nodiscard]] static GardenPool from_value(std::int64_t value);
};

/// The pools of a realm's garden by realm code ("CV", "SD"); empty for any other realm.
[[nodiscard]] std::span<const GardenPool> garden_pools_of(std::string_view realm) noexcept;

}  // namespace qel
