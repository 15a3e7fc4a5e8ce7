#pragma once
/// The hero core contract (the barkeep): a wallet's heroes, hero records, sale approvals and
/// transfers, and the game API's hero queries.

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/chain/chain_data.hpp"
#include "common/chain/multicall.hpp"
#include "eth/abi/value.hpp"
#include "eth/rpc_types.hpp"
#include "eth/uint256.hpp"
#include "realms/graphql/equipment.hpp"
#include "realms/graphql/qel_graphql.hpp"

namespace qel {

/// Class-level operations on a hero core; its address is an argument of each.
class BarkeepInterface {
 public:
  BarkeepInterface() = delete;

  using Json = nlohmann::ordered_json;
  using Timeout = GraphQlInterface::Timeout;

  /// The getHero read in batch form.
  static const std::string _GET_HERO_SIGNATURE;
  /// The getHeroV3 read in batch form: the version-3 record with professions and equipment.
  static const std::string _GET_HERO_V3_SIGNATURE;

  /// True when the sale contract may move every hero of the context's wallet: nothing is sent
  /// when it already may; otherwise one approval, true when it was mined with status 1, false
  /// when it failed or its receipt did not come in time. A reverting read or gas estimate
  /// raises ContractLogicError.
  static bool ensure_hero_sales_approved(const ChainData& chain_data,
                                         std::string_view contract_to_approve,
                                         std::string_view hero_core_address);

  /// Sends the hero from the context's wallet to the recipient; none when the receipt did not
  /// come in time.
  static std::optional<eth::Receipt> transfer_hero(const ChainData& chain_data,
                                                   std::string_view recipient_address,
                                                   const eth::uint256& hero_id,
                                                   std::string_view hero_core_address);

  /// The ids of the wallet's heroes, in the contract's order.
  [[nodiscard]] static std::vector<eth::uint256> get_hero_ids_by_user(
      std::string_view wallet_address, std::string_view hero_core_address, Chain chain);

  /// One batch read of each wallet's hero ids, keyed by the wallet address and "_owned".
  [[nodiscard]] static std::vector<MulticallInfo> build_get_hero_ids_multicall(
      std::string_view hero_core_address, const std::vector<std::string>& wallet_addresses);
  /// The batch read of one version-3 hero record, keyed by the hero id in decimal.
  [[nodiscard]] static MulticallInfo build_get_hero_multicall(std::string_view hero_core_address,
                                                              const eth::uint256& hero_id);
  /// The version-3 hero map of one batch-decoded record.
  [[nodiscard]] static Json parse_get_hero(const eth::abi::Value& record);

  /// The getHero record at the block as nested maps keyed by the contract's field names, read
  /// through a client of the chain's current node. A hero id the contract does not know
  /// raises its ContractLogicError.
  [[nodiscard]] static Json get_hero_info(const eth::uint256& hero_id,
                                          std::string_view hero_core_address, Chain chain,
                                          const eth::BlockId& block = eth::BlockId::latest());

  // The game API's hero queries; each gives none when its query fails.

  [[nodiscard]] static std::optional<std::vector<HeroRecord>> get_heroes_from_list(
      const std::vector<gql::QueryId>& hero_ids, Timeout timeout = {},
      std::string_view filters = {},
      const std::optional<std::vector<std::string>>& hero_fields = std::nullopt,
      const std::vector<std::string>& extra_fields = {});
  [[nodiscard]] static std::optional<std::vector<HeroRecord>> get_heroes_by_user(
      const std::string& user_address, const std::vector<std::string>& extra_fields = {},
      std::optional<Chain> chain = std::nullopt, Timeout timeout = {});
  [[nodiscard]] static std::optional<std::vector<HeroRecord>> get_heroes_by_users(
      const std::vector<std::string>& user_addresses,
      Timeout timeout = std::chrono::milliseconds(60'000));
  [[nodiscard]] static std::optional<HeroRecord> get_hero_data(
      const gql::QueryId& hero_id, const std::vector<std::string>& extra_fields = {});

  // The web service's hero queries (see GraphQlInterface::Hero); -1 for a failed latest id.

  [[nodiscard]] static std::int64_t get_latest_hero_id(Chain chain);
  [[nodiscard]] static GraphQlInterface::Hero::FilterTexts build_hero_filter(
      int limit = 50, std::optional<bool> sale_over_rental = false,
      const gql::HeroFilterValues& values = {}, bool all_chains = false);
  [[nodiscard]] static GraphQlInterface::Hero::HeroesByFilter query_heroes_by_filters(
      const GraphQlInterface::Filters& filters,
      const std::optional<std::vector<std::string>>& hero_fields = std::nullopt);
  [[nodiscard]] static std::optional<std::vector<HeroRecord>> get_heroes_from_filter(
      const gql::HeroSearch& search);
  [[nodiscard]] static std::optional<std::vector<HeroRecord>> get_heroes_from_range(
      const gql::QueryId& start_id, const gql::QueryId& end_id_inclusive, Timeout timeout = {},
      std::string_view filters = {},
      const std::optional<std::vector<std::string>>& hero_fields = std::nullopt);
  [[nodiscard]] static std::vector<HeroRecord> get_hero_descendants(const gql::QueryId& hero_id);

  // The game API's equipment readers (see realms/graphql/equipment.hpp): none when the query fails,
  // -1 for a latest id.

  [[nodiscard]] static std::optional<std::vector<QelArmorInfo>> get_armor_from_list(
      const std::vector<gql::QueryId>& id_list, Timeout timeout = {},
      const std::optional<std::vector<std::string>>& fields = std::nullopt);
  [[nodiscard]] static std::optional<std::vector<QelWeaponInfo>> get_weapons_from_list(
      const std::vector<gql::QueryId>& id_list, Timeout timeout = {},
      const std::optional<std::vector<std::string>>& fields = std::nullopt);
  [[nodiscard]] static std::optional<std::vector<QelAccessoryInfo>> get_accessories_from_list(
      const std::vector<gql::QueryId>& id_list, Timeout timeout = {},
      const std::optional<std::vector<std::string>>& fields = std::nullopt);
  [[nodiscard]] static std::optional<QelArmorInfo> get_armor_data(const gql::QueryId& armor_id);
  [[nodiscard]] static std::optional<QelWeaponInfo> get_weapon_data(const gql::QueryId& weapon_id);
  [[nodiscard]] static std::optional<QelAccessoryInfo> get_accessory_data(
      const gql::QueryId& accessory_id);
  /// Off-hands are accessories.
  [[nodiscard]] static std::optional<QelAccessoryInfo> get_offhand_data(
      const gql::QueryId& offhand_id);
  [[nodiscard]] static std::int64_t get_latest_armor_id(Chain chain);
  [[nodiscard]] static std::int64_t get_latest_weapon_id(Chain chain);
  [[nodiscard]] static std::int64_t get_latest_accessory_id(Chain chain);
};

}  // namespace qel
