/*
 * Finds hungry pets through the game API and feeds chosen pets with one contract transaction. The
 * two halves share no state: the caller picks a treat for each pet it passes on.
 */
#include "realms/interfaces/nutritionist.hpp"

#include "common/chain/blockchain.hpp"
#include "eth/abi/value.hpp"
#include "eth/address.hpp"
#include "realms/contract_data.hpp"
#include "realms/graphql/qel_graphql.hpp"
#include "realms/interfaces/transaction_step.hpp"

namespace qel {

std::string NutritionistInterface::ABI() { return contract_abi("NUTRITIONIST")->text; }

std::optional<std::vector<std::uint64_t>> NutritionistInterface::get_hungry_pet_ids(
    std::string_view wallet_address, std::optional<Chain> chain, std::optional<double> window) {
  return GraphQlInterface::Pets::get_hungry_ids(wallet_address, chain, window);
}

// An empty list is not filtered out: it still goes to the transaction step, as a call with no
// tuples.
bool NutritionistInterface::feed_pets(const ChainData& chain_data,
                                      std::string_view nutritionist_address,
                                      const std::vector<Feeding>& pets) {
  std::vector<eth::abi::Value> tuples;
  tuples.reserve(pets.size());
  for (const auto& [pet_id, treat] : pets) {
    tuples.emplace_back(std::vector<eth::abi::Value>{pet_id, treat.value()});
  }
  const auto abi = contract_abi("NUTRITIONIST");
  // The callback moves the tuples into the call, so only its first run has the full list to send.
  return run_transaction_step(chain_data, [&] {
    return Blockchain::write(chain_data, nutritionist_address, abi->text, "feedPets",
                             {eth::abi::Value(std::move(tuples))});
  });
}

}  // namespace qel
