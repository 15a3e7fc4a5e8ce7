/*
 * Answers questions about pets by id and about an owner's hungry pets. Each query builds its text
 * inside gql::checked, posts it and gives none when either step fails. The lookups by id ask for
 * the full field list and pass each pet through _clean_pet and then _to_pet_info; this happens
 * outside checked, so what those two throw reaches the caller. The hungry search needs only ids
 * and skips the cleaning.
 */
#include "realms/graphql/pet_record.hpp"
#include "realms/graphql/qel_graphql.hpp"
#include "realms/graphql/query_text.hpp"
#include "realms/graphql/transport.hpp"
#include "realms/graphql/values.hpp"
#include "support/clock.hpp"

#include <nlohmann/json.hpp>

#include <cmath>

namespace qel {
namespace {

using nlohmann::ordered_json;
using Pets = GraphQlInterface::Pets;

// Six hours: pets that get hungry within a quest pass are fed in that pass.
constexpr double kDefaultHungryWindow = 21600;

// How pet records name the realm; a missing chain counts as the second realm.
std::string_view realm_text(std::optional<Chain> chain) {
  if (chain == Chain::QelChain) return "CRY";
  if (chain == Chain::Harmony) return "SER1";
  // An empty optional compares unequal to both chains above, so it ends here together with the
  // remaining chains.
  return "SER2";
}

}  // namespace

const std::vector<std::string>& Pets::pet_fields() {
  // Cleaning and the record read these members by name, and most of them raise when absent, so
  // dropping a name here breaks pets that were fine before. Texts such as "displayName" and "path"
  // are not asked for, because the appearance row supplies them.
  static const std::vector<std::string> fields{"id",
                                               "originId",
                                               "name",
                                               "season",
                                               "eggType",
                                               "rarity",
                                               "element",
                                               "appearance",
                                               "bonusCount",
                                               "profBonus",
                                               "profBonusScalar",
                                               "craftBonus",
                                               "craftBonusScalar",
                                               "combatBonus",
                                               "combatBonusScalar",
                                               "background",
                                               "shiny",
                                               "hungryAt",
                                               "salePrice",
                                               "owner{id,name}",
                                               "currentRealm",
                                               "equippedTo{id}"};
  return fields;
}

void Pets::_clean_pet(Json& pet) { gql::clean_pet(pet); }

QelPetInfo Pets::_to_pet_info(const Json& pet) { return gql::to_pet_info(pet); }

std::optional<QelPetInfo> Pets::get(const gql::QueryId& pet_id) {
  const auto text = gql::checked([&] {
    return "{pet(id:" + gql::id_text(pet_id) + "){" + gql::selection_text(pet_fields()) + "}}";
  });
  if (!text) return std::nullopt;
  auto data = query(*text);
  if (!data) return std::nullopt;
  const auto pet = data->find("pet");
  // A null pet means the query worked but found no pet with this id.
  if (pet == data->end() || pet->is_null()) return std::nullopt;
  _clean_pet(*pet);
  return _to_pet_info(*pet);
}

std::optional<std::vector<QelPetInfo>> Pets::get_pets(const std::vector<gql::QueryId>& pet_ids) {
  const auto text = gql::checked([&] {
    return "{pets(where:{id_in: [" + gql::id_list_text(pet_ids) + "]}){" +
           gql::selection_text(pet_fields()) + "}}";
  });
  if (!text) return std::nullopt;
  auto data = query(*text);
  if (!data) return std::nullopt;
  const auto pets = data->find("pets");
  // An empty reply looks the same as a failed one to callers: both give none.
  if (pets == data->end() || !pets->is_array() || pets->empty()) return std::nullopt;
  std::vector<QelPetInfo> records;
  records.reserve(pets->size());
  for (ordered_json& pet : *pets) {
    // Skipped entries make the result shorter than the reply, so callers must match records by
    // their id and not by their place in pet_ids.
    if (pet.is_null()) continue;
    _clean_pet(pet);
    records.push_back(_to_pet_info(pet));
  }
  return records;
}

std::optional<std::vector<std::uint64_t>> Pets::get_hungry_ids(
    std::string_view user_address, std::optional<Chain> chain,
    std::optional<double> max_time_remaining) {
  const auto text = gql::checked([&] {
    const double window = max_time_remaining.value_or(kDefaultHungryWindow);
    // The cut-off is an absolute time in whole seconds, the fraction dropped: at clock time
    // 1000000.5 the default window gives 1021600, and a window of 3600 gives 1003600. Pets that
    // are hungry already lie below it and are included, while the query leaves out a hungryAt of
    // 0.
    const auto end = static_cast<std::int64_t>(support::current_clock().unix_time() + window);
    return "{pets(orderBy:hungryAt,orderDirection:asc,where:{hungryAt_not:0,hungryAt_lte:" +
           std::to_string(end) + ",owner:" + gql::quoted_address(user_address) +
           ",currentRealm:" + gql::quoted(realm_text(chain)) + "}){id,hungryAt,currentRealm}}";
  });
  if (!text) return std::nullopt;
  const auto data = query(*text);
  if (!data) return std::nullopt;
  return gql::checked([&] {
    std::vector<std::uint64_t> ids;
    const auto pets = data->find("pets");
    // Here an empty result is a real answer, unlike in get_pets: the query worked and no pet is
    // due.
    if (pets == data->end() || !pets->is_array()) return ids;
    for (const ordered_json& pet : *pets) {
      // The ids keep the order of the reply, which was asked for with the earliest hungryAt first.
      // An entry without an id makes at() throw, and checked then gives none for the whole list.
      ids.push_back(gql::id_number(pet.at("id")));
    }
    return ids;
  });
}

}  // namespace qel
