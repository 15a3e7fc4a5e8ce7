/*
 * Builds one constant array per realm from the same member lists that declare the pools, so a pool
 * added to a list shows up in its realm's array as well. Lookups by realm code or pool id read
 * these arrays, and a pool finds its token address through its realm's contract data.
 */
#include "realms/interfaces/garden_pools.hpp"

#include <array>

#include <fmt/format.h>

#include "realms/contract_data.hpp"
#include "support/errors.hpp"

namespace qel {
namespace {

#define QEL_SD_POOL(member, id) SdPoolId::member,
constexpr std::array kSdPools{QEL_SD_POOL_MEMBERS(QEL_SD_POOL)};
#undef QEL_SD_POOL

#define QEL_CV_POOL(member, id) CvPoolId::member,
constexpr std::array kCvPools{QEL_CV_POOL_MEMBERS(QEL_CV_POOL)};
#undef QEL_CV_POOL

// Ids are compared in 64 bits, so a negative or oversized value matches nothing instead of
// wrapping onto a real id.
GardenPool find_pool(std::span<const GardenPool> pools, std::string_view enumeration,
                     std::int64_t value) {
  for (const GardenPool& pool : pools) {
    if (static_cast<std::int64_t>(pool.id()) == value) {
      return pool;
    }
  }
  throw support::RuntimeError(fmt::format("Invalid {}: {}", enumeration, value));
}

}  // namespace

std::string GardenPool::contract_address() const {
  return RealmAddresses::of(realm_)->garden_pool(name_);
}

std::span<const GardenPool> SdPoolId::all() noexcept { return kSdPools; }
std::span<const GardenPool> CvPoolId::all() noexcept { return kCvPools; }

GardenPool SdPoolId::from_value(std::int64_t value) { return find_pool(kSdPools, kName, value); }
GardenPool CvPoolId::from_value(std::int64_t value) { return find_pool(kCvPools, kName, value); }

std::span<const GardenPool> garden_pools_of(std::string_view realm) noexcept {
  if (realm == "CV") return kCvPools;
  if (realm == "SD") return kSdPools;
  return {};
}

}  // namespace qel
