// The web service's pet queries: pets by owners and the pet sale search.

#include "realms/graphql/names.hpp"
#include "realms/graphql/pet_record.hpp"
#include "realms/graphql/qel_graphql.hpp"
#include "realms/graphql/query_text.hpp"
#include "realms/graphql/transport.hpp"
#include "realms/graphql/values.hpp"

#include <fmt/core.h>
#include <nlohmann/json.hpp>

namespace qel {
namespace {

using nlohmann::ordered_json;
using Pets = GraphQlInterface::Pets;
using QelTypes::RarityEnum;

// As for heroes: the owners' query gives its names one second once it has its pets.

std::string owners_query_text(const std::vector<std::string>& user_addresses,
                              std::optional<Chain> chain) {
  // Two addresses give query { a0 :pets(...) {...info} a1 :pets(...) {...info}} fragment info on
  // Pet {...}. GraphQL needs aliases when one field is asked for with different arguments, and
  // get_owned_items finds each owner's list by that "a" and index.
  std::string text = "query {";
  for (std::size_t i = 0; i < user_addresses.size(); ++i) {
    text += fmt::format(" a{} :pets(where:{{owner:{}", i, gql::quoted_address(user_addresses[i]));
    if (chain) text += ",currentRealm:" + gql::quoted(chain->pet_api_value());
    text += "}) {...info}";
  }
  return text + "} fragment info on Pet {" + gql::selection_text(Pets::pet_fields()) + "}";
}

// Nothing when every rarity is asked for, the one id, or the list (empty when none is).
std::string rarity_clause(std::uint64_t rarity_mask) {
  // Bit n of the mask stands for the rarity with id n, and bits that match no rarity are ignored.
  // With 0 and 2 among several rarity ids, mask 5 (binary 101) gives ",rarity_in:[0,2]" and mask 4
  // gives ",rarity:2". The leading comma lets the clause follow another condition directly.
  std::vector<std::string> ids;
  for (const RarityEnum rarity : RarityEnum::members()) {
    if (((rarity_mask >> rarity.id()) & 1U) != 0) ids.push_back(std::to_string(rarity.id()));
  }
  if (ids.size() == RarityEnum::count) return {};
  if (ids.size() == 1) return ",rarity:" + ids.front();
  return ",rarity_in:[" + gql::join(ids, ",") + "]";
}

QelPetInfo pet_record(ordered_json& pet) {
  // Cleaning has to come first: the record reads "egg_type", "network", "user_address" and
  // "user_name", which cleaning writes into the map.
  Pets::_clean_pet(pet);
  return Pets::_to_pet_info(pet);
}

}  // namespace

std::optional<std::vector<QelPetInfo>> Pets::get_by_users(
    const std::vector<std::string>& user_addresses, std::optional<Chain> chain, Timeout timeout) {
  // Without owners the query would have an empty selection, which GraphQL does not allow, so the
  // empty answer is given without asking.
  if (user_addresses.empty()) return std::vector<QelPetInfo>{};
  const auto text = gql::checked([&] { return owners_query_text(user_addresses, chain); });
  if (!text) return std::nullopt;
  auto items = gql::get_owned_items(*text, user_addresses, timeout);
  if (!items) return std::nullopt;
  std::vector<QelPetInfo> pets;
  pets.reserve(items->size());
  for (ordered_json& pet : *items) pets.push_back(pet_record(pet));
  return pets;
}

std::optional<std::vector<QelPetInfo>> Pets::get_by_user(const std::string& user_address,
                                                         std::optional<Chain> chain,
                                                         Timeout timeout) {
  return get_by_users({user_address}, chain, timeout);
}

std::optional<std::vector<QelPetInfo>> Pets::get_from_filter(int limit, double /*usd_per_jewel*/,
                                                             double /*usd_per_crystal*/,
                                                             double /*usd_per_jade*/,
                                                             std::uint64_t rarity_mask,
                                                             std::uint64_t /*profession_mask*/) {
  const auto text = gql::checked([&] {
    // A negative limit is refused before anything is posted; 0 is let through.
    if (limit < 0) throw support::ValueError(fmt::format("Invalid limit {}: below 0", limit));
    // Doubled braces come out single. Limit 10 with the lone rarity 1 gives query
    // getPets{pets(first:10,orderDirection:asc,orderBy:salePrice,where:{salePrice_not:null,rarity:1}){...}},
    // which asks for the cheapest pets first.
    return fmt::format(
        "query getPets{{pets(first:{},orderDirection:asc,orderBy:salePrice,where:{{salePrice_not:"
        "null{}}}){{{}}}}}",
        limit, rarity_clause(rarity_mask), gql::selection_text(pet_fields()));
  });
  if (!text) return std::nullopt;
  auto data = query(*text);
  if (!data) return std::nullopt;
  const auto list = data->find("pets");
  // As for pets by id: a search that finds nothing gives none.
  if (list == data->end() || !list->is_array() || list->empty()) return std::nullopt;
  std::vector<QelPetInfo> pets;
  for (ordered_json& pet : *list) {
    if (pet.is_object()) pets.push_back(pet_record(pet));
  }
  // A list that holds no object at all counts as nothing found, too.
  if (pets.empty()) return std::nullopt;
  return pets;
}

}  // namespace qel
