#pragma once
/// The game's GraphQL API: query transport, profile names, heroes, pets and bazaar prices.
///
/// No read raises: a failure of any kind (no connection, time-out, an HTTP status other than
/// 2xx, a reply that is not JSON, a refused id or address) prints "Warning: <error>" on
/// standard output and gives none. Values are checked before they go into a query text, so a
/// refused one sends nothing. Cleaning refuses a hero or pet map nested deeper than 256
/// levels with a ValueError, which reaches the caller as cleaning errors do.

#include "common/chain/chain.hpp"
#include "eth/uint256.hpp"
#include "game/rules/game_types.hpp"
#include "game/rules/pet_info.hpp"
#include "realms/graphql/hero_record.hpp"
#include "realms/graphql/hero_search.hpp"
#include "realms/graphql/query_text.hpp"

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace qel {

/// Classes of class-level operations over the game API; nothing is kept between calls.
class GraphQlInterface {
 public:
  GraphQlInterface() = delete;

  using Json = nlohmann::ordered_json;
  /// A request's time-out; none takes the "timeouts.game_api" setting (30 s by default).
  using Timeout = std::optional<std::chrono::milliseconds>;
  /// Alias name to argument text, in query order.
  using Filters = std::vector<std::pair<std::string, std::string>>;

  /// The setting holding the API's address; requests go to its "/graphql" path.
  static constexpr std::string_view kEndpointSetting = "game_api.endpoint";

  /// Posts {"query": text} and gives the reply's "data" map (none when it is missing or null).
  [[nodiscard]] static std::optional<Json> query(std::string_view text, Timeout timeout = {});

  /// One query with an aliased sub-query of `field` per filter, all selecting the fragment
  /// (a selection in braces) on type `field_type`; its data map has one member per alias.
  [[nodiscard]] static std::optional<Json> query_by_fragment(const Filters& filters,
                                                             std::string_view field,
                                                             std::string_view field_type,
                                                             std::string_view fragment);

  /// Player profiles.
  class Profile {
   public:
    Profile() = delete;
    /// Each address's profile name ("" without a profile), keyed by the address as given.
    [[nodiscard]] static std::optional<std::map<std::string, std::string>> get_names(
        const std::vector<std::string>& user_addresses);
  };

  /// Heroes, as cleaned records.
  class Hero {
   public:
    Hero() = delete;

    /// Hero ids one query may ask for.
    static constexpr std::size_t MAX_HEROES_PER_QUERY = 1000;

    /// The fields of the queries by id and id list.
    [[nodiscard]] static const std::vector<std::string>& default_fields();
    /// The fields of the query by owners.
    [[nodiscard]] static const std::vector<std::string>& owner_fields();

    [[nodiscard]] static std::optional<HeroRecord> get(
        const gql::QueryId& hero_id, const std::vector<std::string>& extra_fields = {});

    /// Heroes in the API's order, 1,000 ids to a query; ids the API does not know are absent.
    /// `filters` is argument text added inside the where object (beginning with ","); none
    /// when any of the queries fails.
    [[nodiscard]] static std::optional<std::vector<HeroRecord>> get_list(
        const std::vector<gql::QueryId>& hero_id_list, Timeout timeout = {},
        std::string_view filters = {},
        const std::optional<std::vector<std::string>>& hero_fields = std::nullopt,
        const std::vector<std::string>& extra_fields = {});

    /// Every hero owned by any of the addresses, only those on `chain` when one is given, in
    /// one query; the owners' profile names are fetched alongside and waited for one second
    /// (`user_name` is none for an owner whose name has not arrived).
    [[nodiscard]] static std::optional<std::vector<HeroRecord>> get_by_users(
        const std::vector<std::string>& user_addresses, std::optional<Chain> chain = std::nullopt,
        Timeout timeout = {}, const std::vector<std::string>& extra_fields = {});
    [[nodiscard]] static std::optional<std::vector<HeroRecord>> get_heroes_by_user(
        const std::string& user_address, std::optional<Chain> chain = std::nullopt,
        Timeout timeout = {}, const std::vector<std::string>& extra_fields = {});

    // The web service's hero queries.

    /// One filter text for all networks, or one per realm ("CV", "SD") for query_by_filters.
    using FilterTexts = std::variant<std::string, Filters>;
    /// Each filter's name with its cleaned heroes, in filter order.
    using HeroesByFilter = std::vector<std::pair<std::string, std::vector<HeroRecord>>>;

    /// The highest hero id below the chain's hero id ceiling; -1 when the query fails or the
    /// chain has no hero below it.
    [[nodiscard]] static std::int64_t get_latest_id(Chain chain);
    /// The heroes the hero summoned or assisted, sorted by id; empty when the query fails.
    [[nodiscard]] static std::vector<HeroRecord> get_descendants(const gql::QueryId& hero_id);
    /// Up to `limit` heroes for sale resembling a hero of that class, rarity, level and
    /// remaining summons, cheapest in US dollars first (`_usd_price`); the search narrows
    /// level by level while each level still finds more than `limit`. None when a query fails.
    [[nodiscard]] static std::optional<std::vector<HeroRecord>> get_comps_for_sale(
        int limit, QelTypes::ClassEnum main_class, QelTypes::RarityEnum rarity, int level,
        int summons, double usd_per_jewel, double usd_per_crystal, double usd_per_jade);
    /// Filter texts of the masks and bounds (see gql::filter_text); a ValueError for a limit
    /// below 0.
    [[nodiscard]] static FilterTexts build_filter(int limit, std::optional<bool> sale_over_rental,
                                                  const gql::HeroFilterValues& values,
                                                  bool all_chains = false);
    /// One aliased query of every filter (argument texts of `heroes`, each checked); empty
    /// when the query fails or a filter is refused.
    [[nodiscard]] static HeroesByFilter query_by_filters(
        const Filters& filters,
        const std::optional<std::vector<std::string>>& hero_fields = std::nullopt);
    /// Up to `limit` heroes of both realms matching the search: per chain and priced in US
    /// dollars (sorted by that price for sale or rental searches), or in one query over all
    /// networks when a sort is given. None when a query fails or a value is refused.
    [[nodiscard]] static std::optional<std::vector<HeroRecord>> get_from_filter(
        const gql::HeroSearch& search);
    /// The heroes with ids from `start_id` to `end_id_inclusive`, in one query; `filters` is
    /// argument text added inside the where object (beginning with ","). None on failure.
    [[nodiscard]] static std::optional<std::vector<HeroRecord>> get_range(
        const gql::QueryId& start_id, const gql::QueryId& end_id_inclusive, Timeout timeout = {},
        std::string_view filters = {},
        const std::optional<std::vector<std::string>>& hero_fields = std::nullopt);
    /// The fields of the listed heroes as the API sends them, uncleaned, 1,000 ids to a query;
    /// none when any query fails.
    [[nodiscard]] static std::optional<std::vector<Json>> get_list_values(
        const std::vector<gql::QueryId>& hero_id_list, const std::vector<std::string>& fields,
        Timeout timeout = {});

    /// See clean_hero: the map is taken by rvalue and comes back as a record.
    [[nodiscard]] static HeroRecord clean(Json&& hero) { return clean_hero(std::move(hero)); }
    /// See clean_hero_genes.
    static void clean_genes(Json& hero) { clean_hero_genes(hero); }
  };

  /// Pets.
  class Pets {
   public:
    Pets() = delete;

    /// The 22 fields of a pet query.
    [[nodiscard]] static const std::vector<std::string>& pet_fields();

    /// One pet, or none when the query fails or the API knows no such pet.
    [[nodiscard]] static std::optional<QelPetInfo> get(const gql::QueryId& pet_id);
    /// The pets in the API's order; none when the query fails or finds no pet.
    [[nodiscard]] static std::optional<std::vector<QelPetInfo>> get_pets(
        const std::vector<gql::QueryId>& pet_ids);

    /// The cleaning of a pet map, in place (see gql::clean_pet).
    static void _clean_pet(Json& pet);
    /// The record of a cleaned pet map (see gql::to_pet_info).
    [[nodiscard]] static QelPetInfo _to_pet_info(const Json& pet);

    /// The pets of several owners in owner order, each with `user_address` the owner as given
    /// and `user_name` its profile name (fetched alongside and waited for one second; "" when
    /// it has not arrived); only those in the chain's realm when one is given. None when the
    /// query fails.
    [[nodiscard]] static std::optional<std::vector<QelPetInfo>> get_by_users(
        const std::vector<std::string>& user_addresses, std::optional<Chain> chain = std::nullopt,
        Timeout timeout = {});
    [[nodiscard]] static std::optional<std::vector<QelPetInfo>> get_by_user(
        const std::string& user_address, std::optional<Chain> chain = std::nullopt,
        Timeout timeout = {});
    /// Up to `limit` pets for sale, cheapest first, of the rarities the mask selects; the rates
    /// and the profession mask are taken and not used. None when the query fails or finds no
    /// pet.
    [[nodiscard]] static std::optional<std::vector<QelPetInfo>> get_from_filter(
        int limit, double usd_per_jewel, double usd_per_crystal, double usd_per_jade,
        std::uint64_t rarity_mask, std::uint64_t profession_mask);

    /// Ids of the wallet's pets on the chain that are hungry now or within
    /// `max_time_remaining` seconds (21,600 when none), soonest first.
    [[nodiscard]] static std::optional<std::vector<std::uint64_t>> get_hungry_ids(
        std::string_view user_address, std::optional<Chain> chain,
        std::optional<double> max_time_remaining = std::nullopt);
  };

  /// Bazaar orders and price tables.
  class Bazaar {
   public:
    Bazaar() = delete;

    /// A token contract as the by-token query names it: its on-chain symbol and address.
    struct TokenContract {
      std::string symbol;
      std::string address;
    };
    /// Checksum contract address to a price in whole currency units per order unit.
    using PriceTable = std::map<std::string, double>;
    /// One open order.
    struct Order {
      bool is_buy = false;
      eth::uint256 qty;
      double price = 0.0;
    };

    static constexpr std::size_t kPageSize = 1000;

    /// Cheapest price to buy (fee added) or best price to sell (fee taken off) of every token
    /// with an open order on the chain; `token_contracts` is not used. Empty when a page fails.
    [[nodiscard]] static PriceTable get_prices(Chain chain,
                                               const std::vector<TokenContract>& token_contracts,
                                               bool buy, double fee_percent);
    /// The same table from one aliased sub-query per token.
    [[nodiscard]] static PriceTable get_prices_by_fragment(
        Chain chain, const std::vector<TokenContract>& token_contracts, bool buy,
        double fee_percent);
    /// Every open order of the token, highest price first; empty on failure.
    [[nodiscard]] static std::vector<Order> get_orders(bool buy, std::string_view token_address);
  };
};

}  // namespace qel
