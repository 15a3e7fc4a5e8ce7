/*
 * Reads the stone carver's two time marks with a separate contract call for each and returns the
 * numbers as they come, so a pair of reads need not reflect the same block.
 */
#include "realms/interfaces/stone_carver.hpp"

#include "common/chain/blockchain.hpp"
#include "eth/abi/value.hpp"
#include "realms/contract_data.hpp"

namespace qel {
namespace {

const std::string& stone_carver_abi() { return contract_abi("STONE_CARVER")->text; }

}  // namespace

eth::uint256 StoneCarverInterface::away_until(std::string_view address, Chain chain) {
  return Blockchain::read(chain, address, stone_carver_abi(), "awayUntil").as_uint();
}

eth::uint256 StoneCarverInterface::working_until(std::string_view address, Chain chain) {
  return Blockchain::read(chain, address, stone_carver_abi(), "workingUntil").as_uint();
}

}  // namespace qel
