/*
 * Reads and changes heroes on a hero core contract, and passes hero and equipment queries on to
 * the game API readers. Contract calls put addresses in checksum form and take the ABI text from
 * the shared cache; the two wallet transactions first require a user address in the chain data.
 * Batch reads work in two halves: a build function describes the call, and once the batch has run
 * the caller hands the decoded record to the matching parser. The remaining methods are thin
 * forwards that keep callers on one class, so their results and failures are those of the reader
 * called.
 */
#include "realms/interfaces/barkeep.hpp"

#include <memory>

#include <nlohmann/json.hpp>

#include "common/chain/blockchain.hpp"
#include "eth/address.hpp"
#include "realms/contract_data.hpp"
#include "realms/interfaces/hero_core_record.hpp"
#include "realms/interfaces/node_read.hpp"
#include "realms/interfaces/wallet_multicall.hpp"

namespace qel {
namespace {

using eth::abi::Value;

constexpr std::string_view kHeroCoreAbi = "HERO_CORE";
// The batch form lists the argument types and then the result types, so the result can be decoded
// without the ABI.
constexpr std::string_view kGetUserHeroes = "getUserHeroes(address)(uint256[])";

// The parts both hero record versions share, as batch types.
constexpr std::string_view kHeroHead =
    "uint256,(uint256,uint256,uint256,uint256,uint32,uint32),"
    "(uint256,uint256,uint8,bool,uint16,uint32,uint32,uint8,uint8,uint8),"
    "(uint256,uint256,uint256,uint16,uint64,address,uint8,uint8),"
    "(uint16,uint16,uint16,uint16,uint16,uint16,uint16,uint16,uint16,uint16,uint16),"
    "(uint16,uint16,uint16,uint16,uint16,uint16,uint16,uint16,uint16,uint16,uint16,uint16,uint16,"
    "uint16),"
    "(uint16,uint16,uint16,uint16,uint16,uint16,uint16,uint16,uint16,uint16,uint16,uint16,uint16,"
    "uint16)";

// The kept ABI: its text is read through the pointer within one call, which holds it even when
// a change of data folder makes the cache load another.
std::shared_ptr<const ContractAbi> hero_core_abi() { return contract_abi(kHeroCoreAbi); }

std::string checksum(std::string_view address) { return Blockchain::to_checksum_address(address); }

// Gives a reference into the chain data, which must outlive its use. Both transactions call this
// first, so a context without a wallet fails before anything is read or sent.
const eth::Address& wallet_of(const ChainData& chain_data) {
  if (!chain_data.user_address) {
    throw support::ValueError("A hero core transaction needs a wallet context");
  }
  return *chain_data.user_address;
}

}  // namespace

// The outer parentheses of the result list hold one tuple, the whole record. The text is built
// during static initialisation, so static initialisers of other source files must not rely on it.
const std::string BarkeepInterface::_GET_HERO_SIGNATURE =
    std::string("getHero(uint256)((") + std::string(kHeroHead) + ",(uint16,uint16,uint16,uint16)))";
// Shares the head with getHero, but ends in six uint16 values instead of four and adds a tuple of
// two uint256 and twelve uint128. Types are decoded by position, so a change to the contract's
// record must be mirrored here field by field.
const std::string BarkeepInterface::_GET_HERO_V3_SIGNATURE =
    std::string("getHeroV3(uint256)((") + std::string(kHeroHead) +
    ",(uint16,uint16,uint16,uint16,uint16,uint16),"
    "(uint256,uint256,uint128,uint128,uint128,uint128,uint128,uint128,uint128,uint128,uint128,"
    "uint128,uint128,uint128)))";

bool BarkeepInterface::ensure_hero_sales_approved(const ChainData& chain_data,
                                                  std::string_view contract_to_approve,
                                                  std::string_view hero_core_address) {
  const eth::Address& wallet = wallet_of(chain_data);
  const eth::Address operator_address = eth::Address::parse(checksum(contract_to_approve));
  // The argument order is owner, then operator. The approval is the ERC-721 kind that covers all
  // of the wallet's tokens on this contract, not a single hero.
  const Value approved =
      Blockchain::read(chain_data, checksum(hero_core_address), hero_core_abi()->text,
                       "isApprovedForAll", {wallet, operator_address});
  if (approved.as_bool()) return true;
  // Reached only when the approval is missing, so a repeated call after a mined approval costs a
  // read and no transaction.
  const auto receipt =
      Blockchain::write(chain_data, checksum(hero_core_address), hero_core_abi()->text,
                        "setApprovalForAll", {operator_address, true});
  // Without a receipt there is no status to read, so the approval cannot be counted on.
  return receipt && receipt->succeeded();
}

std::optional<eth::Receipt> BarkeepInterface::transfer_hero(const ChainData& chain_data,
                                                            std::string_view recipient_address,
                                                            const eth::uint256& hero_id,
                                                            std::string_view hero_core_address) {
  // The sender side of the transfer is the context's wallet, so the hero has to belong to it.
  const eth::Address& wallet = wallet_of(chain_data);
  // An ERC-721 transferFrom does not ask a receiving contract whether it can handle the token, so
  // the recipient must be right before this call. The receipt is handed back as it is: unlike the
  // approval above, a mined but failed transfer still gives a receipt, and the caller has to check
  // its status.
  return Blockchain::write(chain_data, checksum(hero_core_address), hero_core_abi()->text,
                           "transferFrom",
                           {wallet, eth::Address::parse(checksum(recipient_address)), hero_id});
}

std::vector<eth::uint256> BarkeepInterface::get_hero_ids_by_user(std::string_view wallet_address,
                                                                 std::string_view hero_core_address,
                                                                 Chain chain) {
  // One direct read for one wallet; for many wallets the batch form below asks the same contract
  // function.
  const Value ids =
      Blockchain::read(chain, checksum(hero_core_address), hero_core_abi()->text, "getUserHeroes",
                       {eth::Address::parse(checksum(wallet_address))});
  std::vector<eth::uint256> out;
  out.reserve(ids.size());
  // Ids stay 256-bit integers, since narrowing them could make two different heroes look alike.
  for (const Value& id : ids.items()) out.push_back(id.as_uint());
  return out;
}

std::vector<MulticallInfo> BarkeepInterface::build_get_hero_ids_multicall(
    std::string_view hero_core_address, const std::vector<std::string>& wallet_addresses) {
  // The suffix is part of each result's key, so code that looks up a wallet's ids in the batch
  // results must append the same "_owned".
  return per_wallet_calls(hero_core_address, kGetUserHeroes, wallet_addresses, "_owned");
}

MulticallInfo BarkeepInterface::build_get_hero_multicall(std::string_view hero_core_address,
                                                         const eth::uint256& hero_id) {
  // The order is target, signature, argument and result key: hero 42 is found in the batch results
  // under "42".
  return {checksum(hero_core_address), _GET_HERO_V3_SIGNATURE, Value(hero_id),
          eth::to_decimal(hero_id)};
}

BarkeepInterface::Json BarkeepInterface::parse_get_hero(const Value& record) {
  // Fits only records decoded with the getHeroV3 signature. A getHero record has a shorter
  // profession tuple and no equipment tuple.
  return parse_hero_v3(record);
}

// Uses getHero through the ABI rather than the version-3 batch read, so its map is built by
// nested_hero_map and is not interchangeable with the one from parse_get_hero.
BarkeepInterface::Json BarkeepInterface::get_hero_info(const eth::uint256& hero_id,
                                                       std::string_view hero_core_address,
                                                       Chain chain, const eth::BlockId& block) {
  // A read at a chosen block goes straight to the current node, outside the gateway's pacing.
  return nested_hero_map(read_at_node(chain, hero_core_address, hero_core_abi()->text, "getHero",
                                      {Value(hero_id)}, block));
}

std::optional<std::vector<HeroRecord>> BarkeepInterface::get_heroes_from_list(
    const std::vector<gql::QueryId>& hero_ids, Timeout timeout, std::string_view filters,
    const std::optional<std::vector<std::string>>& hero_fields,
    const std::vector<std::string>& extra_fields) {
  return GraphQlInterface::Hero::get_list(hero_ids, timeout, filters, hero_fields, extra_fields);
}

std::optional<std::vector<HeroRecord>> BarkeepInterface::get_heroes_by_user(
    const std::string& user_address, const std::vector<std::string>& extra_fields,
    std::optional<Chain> chain, Timeout timeout) {
  // The argument order differs between the two classes: the extra fields come second here but last
  // in the reader.
  return GraphQlInterface::Hero::get_heroes_by_user(user_address, chain, timeout, extra_fields);
}

std::optional<std::vector<HeroRecord>> BarkeepInterface::get_heroes_by_users(
    const std::vector<std::string>& user_addresses, Timeout timeout) {
  // The second argument is fixed to none here, so callers who need to set it must use the reader
  // itself.
  return GraphQlInterface::Hero::get_by_users(user_addresses, std::nullopt, timeout);
}

std::optional<HeroRecord> BarkeepInterface::get_hero_data(
    const gql::QueryId& hero_id, const std::vector<std::string>& extra_fields) {
  return GraphQlInterface::Hero::get(hero_id, extra_fields);
}

std::int64_t BarkeepInterface::get_latest_hero_id(Chain chain) {
  // The failure value -1 is an ordinary integer to the compiler, so test for it before using the
  // result as the end of an id range.
  return GraphQlInterface::Hero::get_latest_id(chain);
}

GraphQlInterface::Hero::FilterTexts BarkeepInterface::build_hero_filter(
    int limit, std::optional<bool> sale_over_rental, const gql::HeroFilterValues& values,
    bool all_chains) {
  return GraphQlInterface::Hero::build_filter(limit, sale_over_rental, values, all_chains);
}

GraphQlInterface::Hero::HeroesByFilter BarkeepInterface::query_heroes_by_filters(
    const GraphQlInterface::Filters& filters,
    const std::optional<std::vector<std::string>>& hero_fields) {
  return GraphQlInterface::Hero::query_by_filters(filters, hero_fields);
}

std::optional<std::vector<HeroRecord>> BarkeepInterface::get_heroes_from_filter(
    const gql::HeroSearch& search) {
  return GraphQlInterface::Hero::get_from_filter(search);
}

std::optional<std::vector<HeroRecord>> BarkeepInterface::get_heroes_from_range(
    const gql::QueryId& start_id, const gql::QueryId& end_id_inclusive, Timeout timeout,
    std::string_view filters, const std::optional<std::vector<std::string>>& hero_fields) {
  // Both bounds are passed on unchecked and in the order given.
  return GraphQlInterface::Hero::get_range(start_id, end_id_inclusive, timeout, filters,
                                           hero_fields);
}

std::vector<HeroRecord> BarkeepInterface::get_hero_descendants(const gql::QueryId& hero_id) {
  // The result is a plain list rather than an optional, so callers have no none value to test for
  // here.
  return GraphQlInterface::Hero::get_descendants(hero_id);
}

std::optional<std::vector<QelArmorInfo>> BarkeepInterface::get_armor_from_list(
    const std::vector<gql::QueryId>& id_list, Timeout timeout,
    const std::optional<std::vector<std::string>>& fields) {
  // Armor, weapons and accessories each have their own query class and record type, so an id must
  // go to the reader of its own kind: the id alone does not tell which kind it is.
  return ArmorQuery::get_list(id_list, timeout, fields);
}

std::optional<std::vector<QelWeaponInfo>> BarkeepInterface::get_weapons_from_list(
    const std::vector<gql::QueryId>& id_list, Timeout timeout,
    const std::optional<std::vector<std::string>>& fields) {
  return WeaponQuery::get_list(id_list, timeout, fields);
}

std::optional<std::vector<QelAccessoryInfo>> BarkeepInterface::get_accessories_from_list(
    const std::vector<gql::QueryId>& id_list, Timeout timeout,
    const std::optional<std::vector<std::string>>& fields) {
  return AccessoryQuery::get_list(id_list, timeout, fields);
}

std::optional<QelArmorInfo> BarkeepInterface::get_armor_data(const gql::QueryId& armor_id) {
  return ArmorQuery::get(armor_id);
}

std::optional<QelWeaponInfo> BarkeepInterface::get_weapon_data(const gql::QueryId& weapon_id) {
  return WeaponQuery::get(weapon_id);
}

std::optional<QelAccessoryInfo> BarkeepInterface::get_accessory_data(
    const gql::QueryId& accessory_id) {
  return AccessoryQuery::get(accessory_id);
}

std::optional<QelAccessoryInfo> BarkeepInterface::get_offhand_data(const gql::QueryId& offhand_id) {
  // The same call as get_accessory_data, so an off-hand id is looked up among the accessory ids
  // and comes back as an accessory record.
  return AccessoryQuery::get(offhand_id);
}

std::int64_t BarkeepInterface::get_latest_armor_id(Chain chain) {
  // As with heroes, the latest id is asked for one chain, while the list and single-item readers
  // above take no chain.
  return ArmorQuery::get_latest_id(chain);
}

std::int64_t BarkeepInterface::get_latest_weapon_id(Chain chain) {
  return WeaponQuery::get_latest_id(chain);
}

std::int64_t BarkeepInterface::get_latest_accessory_id(Chain chain) {
  return AccessoryQuery::get_latest_id(chain);
}

}  // namespace qel
