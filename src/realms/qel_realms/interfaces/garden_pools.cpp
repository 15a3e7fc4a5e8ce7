/*
 * Serves garden pools by realm code or pool id from two constant arrays. The spans handed out
 * point at static storage and stay valid. A pool's token address is looked up in its realm's
 * contract table on each call.
 */
#include "qel_realms/interfaces/garden_pools.hpp"

#include <array>

#include <fmt/format.h>

#include "qel_realms/contract_data.hpp"
#include "support/errors.hpp"

namespace qel {
namespace {

// Ids are not positions: JEWEL_KLAY sits at index 3 but has id 6, so look-ups must compare ids.
constexpr std::array kSdPools{SdPoolId::JADE_JEWEL, SdPoolId::JADE_KLAY, SdPoolId::JADE_AVAX,
                              SdPoolId::JEWEL_KLAY, SdPoolId::JEWEL_AVAX};

constexpr std::array kCvPools{
    CvPoolId::CRYSTAL_AVAX, CvPoolId::CRYSTAL_JEWEL, CvPoolId::CRYSTAL_USDC, CvPoolId::ETH_USDC,
    CvPoolId::JEWEL_USDC,   CvPoolId::CRYSTAL_ETH,   CvPoolId::CRYSTAL_BTC,  CvPoolId::CRYSTAL_KLAY,
    CvPoolId::JEWEL_KLAY,   CvPoolId::JEWEL_AVAX,    CvPoolId::JEWEL_BTC,    CvPoolId::JEWEL_ETH,
    CvPoolId::BTC_USDC};

GardenPool find_pool(std::span<const GardenPool> pools, std::string_view enumeration,
                     std::int64_t value) {
  for (const GardenPool& pool : pools) {
    // Compared as signed 64-bit, so a negative or oversized value cannot wrap onto an id: -1
    // matches nothing and reaches the error.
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
