#pragma once
/// Chain tests of the pet, summoning and power-up buildings: our doubles from
/// tests/contracts/PetBuildings.sol on a local node, and readers of their recorded state.

#include <string>
#include <vector>

#include "common/chain/blockchain.hpp"
#include "common/chain/token_fixture.hpp"
#include "eth/abi/value.hpp"
#include "eth/uint256.hpp"

namespace test {

class PetBuildingsTest : public TokenChainTest {
 protected:
  explicit PetBuildingsTest(const std::string& name) : TokenChainTest(name) {
    for (const char* abi : {"NUTRITIONIST", "PET_CORE", "SUMMONER", "POWER_UP"}) {
      data.copy_shipped_abi(abi);
    }
  }

  /// Deploys one of the doubles (PetCore, Summoner, PowerUpManager).
  std::string deploy_double(const std::string& name) {
    return deploy(qel_chain->node, "PetBuildings", name);
  }

  /// Reads a view of a double through its own compiled ABI.
  static eth::abi::Value read_double(const std::string& name, const std::string& address,
                                     const std::string& function,
                                     const std::vector<eth::abi::Value>& args = {}) {
    return qel::Blockchain::read(qel::Chain::QelChain, address,
                                 contract_artifact("PetBuildings", name).abi, function, args);
  }

  /// The pet core's feedings so far, as (pet id, treat number) in order.
  static std::vector<std::pair<eth::uint256, eth::uint256>> feedings(const std::string& core) {
    std::vector<std::pair<eth::uint256, eth::uint256>> fed;
    const auto count = read_double("PetCore", core, "feedingCount").as_u64();
    for (std::uint64_t i = 0; i < count; ++i) {
      fed.emplace_back(read_double("PetCore", core, "fedPetIds", {eth::uint256(i)}).as_uint(),
                       read_double("PetCore", core, "fedTreats", {eth::uint256(i)}).as_uint());
    }
    return fed;
  }

  /// Mints pets to the wallet on the pet core.
  void mint_pets(const std::string& core, const std::vector<eth::uint256>& pet_ids) {
    for (const auto& pet_id : pet_ids) {
      call(*qel_chain, core, "mint(address,uint256)", {eth::Address::parse(wallet()), pet_id});
    }
  }
};

}  // namespace test
