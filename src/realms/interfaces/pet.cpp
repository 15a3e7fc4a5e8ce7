/*
 * Forwards pet look-ups to the game API's queries and sends pet transfers to the pet core
 * contract. The look-ups pass the query's optional result on unchanged, so a failed query reaches
 * the caller as none. Only the transfer touches the chain, and only it needs a wallet in the
 * context.
 */
#include "realms/interfaces/pet.hpp"

#include <fmt/format.h>

#include "common/chain/blockchain.hpp"
#include "eth/abi/value.hpp"
#include "eth/address.hpp"
#include "realms/contract_data.hpp"
#include "realms/graphql/qel_graphql.hpp"
#include "support/errors.hpp"

namespace qel {

std::string PetInterface::PET_CORE_ABI() { return contract_abi("PET_CORE")->text; }

std::optional<QelPetInfo> PetInterface::get_pet_data(const gql::QueryId& pet_id) {
  return GraphQlInterface::Pets::get(pet_id);
}

std::optional<std::vector<QelPetInfo>> PetInterface::get_pets(
    const std::vector<gql::QueryId>& pet_ids) {
  return GraphQlInterface::Pets::get_pets(pet_ids);
}

// Time-out and chain come here in the opposite order to the single-wallet look-up and to the query
// itself, so they are swapped on the way through.
std::optional<std::vector<QelPetInfo>> PetInterface::get_pets_by_users(
    const std::vector<std::string>& user_addresses,
    std::optional<std::chrono::milliseconds> timeout, std::optional<Chain> chain) {
  return GraphQlInterface::Pets::get_by_users(user_addresses, chain, timeout);
}

std::optional<std::vector<QelPetInfo>> PetInterface::get_pets_by_user(
    const std::string& user_address, std::optional<Chain> chain,
    std::optional<std::chrono::milliseconds> timeout) {
  return GraphQlInterface::Pets::get_by_user(user_address, chain, timeout);
}

// The three prices share one type, so a swapped pair would compile unnoticed: keep them in the
// order jewel, crystal, jade.
std::optional<std::vector<QelPetInfo>> PetInterface::get_pets_from_filter(
    int limit, double usd_per_jewel, double usd_per_crystal, double usd_per_jade,
    std::uint64_t rarity_mask, std::uint64_t profession_mask) {
  return GraphQlInterface::Pets::get_from_filter(limit, usd_per_jewel, usd_per_crystal,
                                                 usd_per_jade, rarity_mask, profession_mask);
}

std::optional<std::vector<std::uint64_t>> PetInterface::get_pet_ids_by_user(
    std::string_view /*user_address*/, std::optional<Chain> /*chain*/) {
  return std::nullopt;
}

std::optional<eth::Receipt> PetInterface::transfer_pet(const ChainData& chain_data,
                                                       std::string_view recipient_address,
                                                       const eth::uint256& pet_id,
                                                       std::string_view pet_core_address) {
  // The wallet is dereferenced below as the sender, so its absence must be caught before the call
  // is built, and then nothing is sent.
  if (!chain_data.user_address) {
    throw support::ValueError(
        fmt::format("A pet transfer on {} needs a wallet address", chain_data.chain.name()));
  }
  // The arguments follow the ERC-721 order: present owner, new owner, token id.
  return Blockchain::write(
      chain_data, pet_core_address, PET_CORE_ABI(), "transferFrom",
      {*chain_data.user_address, eth::Address::parse(recipient_address), pet_id});
}

}  // namespace qel
