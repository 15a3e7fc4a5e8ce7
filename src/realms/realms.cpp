/*
 * Answers the game-wide queries by drawing on two realm objects that live as long as the process.
 * Name and chain look-ups hand out pointers to those shared objects, so callers never own or free
 * a realm. Hero, quest, pet and auction queries go to the interface classes, and several turn a
 * failed query into an empty result. Inventories, supplies and building addresses are instead
 * gathered by walking the member list and asking each realm in turn.
 */
#include "realms/realms.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "realms/interfaces/pet.hpp"
#include "realms/interfaces/quest.hpp"

namespace qel {

const Cv& Realms::CV() {
  // The language makes this initialisation run once, even when several threads arrive together, so
  // no lock is needed here.
  static const Cv realm;
  return realm;
}

const Sd& Realms::SD() {
  static const Sd realm;
  return realm;
}

const std::array<RealmMember, 2>& Realms::members() {
  // Each entry holds a reference, not a copy, so building the array also constructs both realms.
  // They are finished before the array is, and are therefore destroyed after it.
  static const std::array<RealmMember, 2> all = {RealmMember{"CV", CV()}, RealmMember{"SD", SD()}};
  return all;
}

const GameRealm* Realms::get_realm_by_name(std::string_view name) {
  for (const auto& member : members()) {
    // The match is exact and case-sensitive: "cv" finds nothing.
    if (member.name == name) return &member.realm;
  }
  return nullptr;
}

const GameRealm* Realms::get_realm_by_chain(std::optional<Chain> chain) {
  // An optional without a value equals no chain, so a missing chain falls through to null.
  if (chain == Chain::QelChain) return &CV();
  if (chain == Chain::Klaytn) return &SD();
  return nullptr;
}

std::optional<std::vector<HeroRecord>> Realms::get_summarized_heroes_by_user(
    const std::string& user_address, const std::vector<std::string>& extra_fields,
    std::optional<Chain> chain, Timeout timeout) {
  return BarkeepInterface::get_heroes_by_user(user_address, extra_fields, chain, timeout);
}

std::vector<HeroRecord> Realms::get_heroes_from_list(
    const std::vector<gql::QueryId>& hero_ids, Timeout timeout, std::string_view filters,
    const std::optional<std::vector<std::string>>& hero_fields,
    const std::vector<std::string>& extra_fields) {
  // A failed query and one that matched nothing look the same to the caller from here on.
  return BarkeepInterface::get_heroes_from_list(hero_ids, timeout, filters, hero_fields,
                                                extra_fields)
      .value_or(std::vector<HeroRecord>{});
}

std::pair<std::optional<HeroRecord>, std::string> Realms::get_hero_data(
    const gql::QueryId& hero_id, std::string_view block_identifier,
    const std::vector<std::string>& extra_fields) {
  std::optional<HeroRecord> hero;
  if (block_identifier == "latest") {
    hero = BarkeepInterface::get_hero_data(hero_id, extra_fields);
  }
  if (hero) return {std::move(hero), ""};
  return {std::nullopt, fmt::format("Could not find Hero ID {}", hero_id.raw())};
}

std::vector<HeroRecord> Realms::get_quests_from_hero_list(const std::vector<gql::QueryId>& hero_ids,
                                                          Timeout timeout) {
  return QuestInterface::get_quests_from_hero_list(hero_ids, timeout)
      .value_or(std::vector<HeroRecord>{});
}

std::optional<HeroRecord> Realms::get_quest_for_hero(const gql::QueryId& hero_id, Timeout timeout) {
  // A list of one id reuses the list query; an empty answer covers both a failed query and an
  // unknown hero.
  auto heroes = get_quests_from_hero_list({hero_id}, timeout);
  if (heroes.empty()) return std::nullopt;
  return std::move(heroes.front());
}

std::optional<std::vector<QelPetInfo>> Realms::get_pets(const std::vector<gql::QueryId>& pet_ids) {
  return PetInterface::get_pets(pet_ids);
}

Realms::Auctions Realms::get_hero_auctions(const std::vector<gql::QueryId>& auction_ids) {
  return HeroAgentInterface::get_hero_auctions(auction_ids).value_or(Auctions{});
}

Realms::Auctions Realms::get_active_hero_auctions(std::int64_t since_timestamp,
                                                  const std::optional<std::string>& user_address) {
  return HeroAgentInterface::get_active_hero_auctions(since_timestamp, user_address)
      .value_or(Auctions{});
}

Realms::Auctions Realms::get_completed_hero_auctions(std::int64_t since_timestamp) {
  return HeroAgentInterface::get_completed_hero_auctions(since_timestamp).value_or(Auctions{});
}

void add_inventory(InventoryMap& into, const InventoryMap& from, const TokenInfoPtr& rename,
                   const TokenInfoPtr& as) {
  for (const auto& [token, quantity] : from) {
    // A null `rename` switches the renaming off, and `as` is then not used.
    const TokenInfoPtr& key = rename && token == rename ? as : token;
    // The sum is worked out before it is stored, so entries that end under one key add up: with 5
    // Jewel held, 3 wJewel renamed to Jewel gives 8, and a further 2 Jewel gives 10.
    const Quantity* held = into.find(key);
    into.set(key, held ? add_quantities(*held, quantity) : quantity);
  }
}

InventoryMap Realms::get_summarized_user_inventory(std::string_view user_address) {
  InventoryMap total;
  for (const auto& member : members()) {
    add_inventory(total, member.realm.get_user_inventory(user_address), Token::WJewel.info_ptr(),
                  Token::Jewel.info_ptr());
  }
  return total;
}

InventoryMap Realms::get_summarized_token_supplies() {
  InventoryMap total;
  for (const auto& member : members()) {
    // Nothing is renamed here, so wJewel and Jewel supplies stay separate entries, unlike in the
    // user inventory.
    add_inventory(total, member.realm.get_token_supply());
  }
  return total;
}

namespace {

// The building's address in each realm that has one, in member order.
template <class Building>
std::vector<std::string> building_addresses(Building building) {
  std::vector<std::string> addresses;
  for (const auto& member : Realms::members()) {
    // A realm with an empty address is skipped, so a position in the result does not tell which
    // realm it belongs to.
    if (auto address = building(member.realm).address(); !address.empty()) {
      addresses.push_back(std::move(address));
    }
  }
  return addresses;
}

}  // namespace

std::vector<std::string> Realms::meditation_circle_addresses() {
  // The lambda spells out its return type because a deduced one would drop the reference and
  // return an object by value.
  return building_addresses(
      [](const GameRealm& realm) -> const RealmObject& { return realm.wanderer(); });
}

std::vector<std::string> Realms::void_hunt_addresses() {
  return building_addresses(
      [](const GameRealm& realm) -> const RealmObject& { return realm.hunts(); });
}

}  // namespace qel
