#pragma once
/// The registry of the game's realms: Crystalvale and Serendale, built once per process, with
/// look-ups by name and chain and the queries that span both realms.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "realms/cv.hpp"
#include "realms/interfaces/barkeep.hpp"
#include "realms/interfaces/hero_agent.hpp"
#include "realms/sd.hpp"

namespace qel {

/// One member of the registry: its code and its realm object.
struct RealmMember {
  std::string_view name;  ///< "CV", "SD": the realm's code in configuration
  const GameRealm& realm;
};

/// The registry. Members iterate in the order CV, SD; both realm objects are made on first use
/// and shared by every thread (they hold no mutable state).
class Realms {
 public:
  using Timeout = GraphQlInterface::Timeout;
  using Auctions = HeroAgentInterface::Auctions;

  [[nodiscard]] static const Cv& CV();
  [[nodiscard]] static const Sd& SD();
  /// Both members, CV first.
  [[nodiscard]] static const std::array<RealmMember, 2>& members();

  /// The realm of the member named exactly so ("CV" or "SD"), or null.
  [[nodiscard]] static const GameRealm* get_realm_by_name(std::string_view name);
  /// Crystalvale for QelChain, Serendale for Klaytn, else null.
  [[nodiscard]] static const GameRealm* get_realm_by_chain(std::optional<Chain> chain);

  /// Every hero the wallet owns (only those on `chain` when given); none when the query fails.
  [[nodiscard]] static std::optional<std::vector<HeroRecord>> get_summarized_heroes_by_user(
      const std::string& user_address, const std::vector<std::string>& extra_fields = {},
      std::optional<Chain> chain = std::nullopt,
      Timeout timeout = std::chrono::milliseconds(120'000));
  /// The heroes of the ids that exist, in the API's order; empty when the query fails.
  [[nodiscard]] static std::vector<HeroRecord> get_heroes_from_list(
      const std::vector<gql::QueryId>& hero_ids, Timeout timeout = {},
      std::string_view filters = {},
      const std::optional<std::vector<std::string>>& hero_fields = std::nullopt,
      const std::vector<std::string>& extra_fields = {});
  /// The hero and "" when found, else none and "Could not find Hero ID <id>". Only the latest
  /// state can be asked for: another block identifier gives none without a query.
  [[nodiscard]] static std::pair<std::optional<HeroRecord>, std::string> get_hero_data(
      const gql::QueryId& hero_id, std::string_view block_identifier = "latest",
      const std::vector<std::string>& extra_fields = {});
  /// The heroes with their current quest; empty when the query fails.
  [[nodiscard]] static std::vector<HeroRecord> get_quests_from_hero_list(
      const std::vector<gql::QueryId>& hero_ids, Timeout timeout = {});
  /// The hero with its current quest, or none.
  [[nodiscard]] static std::optional<HeroRecord> get_quest_for_hero(const gql::QueryId& hero_id,
                                                                    Timeout timeout = {});

  /// The pets of the ids, or none when the query fails or finds none.
  [[nodiscard]] static std::optional<std::vector<QelPetInfo>> get_pets(
      const std::vector<gql::QueryId>& pet_ids);
  /// Sale auctions; each empty when its query fails.
  [[nodiscard]] static Auctions get_hero_auctions(const std::vector<gql::QueryId>& auction_ids);
  [[nodiscard]] static Auctions get_active_hero_auctions(
      std::int64_t since_timestamp, const std::optional<std::string>& user_address = std::nullopt);
  [[nodiscard]] static Auctions get_completed_hero_auctions(std::int64_t since_timestamp);

  // The web service's hero and pet queries.

  /// A hero's ancestry: one entry per ancestor (the hero first, then each parent's ancestry,
  /// summoner before assistant), nested HTML list items, and whether any parent is one of
  /// heroes 1 to 19.
  struct Ancestry {
    std::vector<nlohmann::ordered_json> entries;
    std::string html;
    bool has_early_parent = false;
  };
  /// The outcome of a hero transfer: refused (the hero was not found, is not the wallet's or
  /// is not idle), or sent with its receipt (none when it did not come in time).
  struct HeroTransfer {
    bool sent = false;
    std::optional<eth::Receipt> receipt;
  };

  /// The heroes of several owners (time-out 60 s); none when the query fails.
  [[nodiscard]] static std::optional<std::vector<HeroRecord>> get_summarized_heroes_by_users(
      const std::vector<std::string>& user_addresses);
  /// Every hero of the wallets read from the hero core contracts of both realms (only the
  /// realm of `chain` when given), with its owner, its profile name and four values of the
  /// game API (`pjStatus`, `hasValidCraftingGenes`, `salePrice`, `assistingPrice`), cleaned.
  /// One worker per realm, waited for at most `timeout`: a realm that has not answered by
  /// then, or whose contract read failed (its trace on standard error), adds no heroes.
  [[nodiscard]] static std::vector<HeroRecord> get_all_heroes(
      const std::vector<std::string>& user_addresses, std::optional<Chain> chain = std::nullopt,
      std::chrono::milliseconds timeout = std::chrono::milliseconds(120'000));
  [[nodiscard]] static std::vector<HeroRecord> get_hero_descendants(const gql::QueryId& hero_id);
  /// One query per ancestor. A hero that cannot be read gives an empty ancestry. Values in
  /// the HTML are escaped; a parent is followed only while generations go down.
  [[nodiscard]] static Ancestry get_hero_ancestry(const gql::QueryId& hero_id,
                                                  std::string_view hero_label = "Hero");
  [[nodiscard]] static GraphQlInterface::Hero::FilterTexts build_hero_filter(
      int limit = 50, std::optional<bool> sale_over_rental = false,
      const gql::HeroFilterValues& values = {}, bool all_chains = false);
  [[nodiscard]] static GraphQlInterface::Hero::HeroesByFilter query_heroes_by_filters(
      const GraphQlInterface::Filters& filters,
      const std::optional<std::vector<std::string>>& hero_fields = std::nullopt);
  /// The search of GraphQlInterface::Hero::get_from_filter; empty on failure.
  [[nodiscard]] static std::vector<HeroRecord> get_heroes_from_filter(
      const gql::HeroSearch& search = {});
  /// GraphQlInterface::Hero::get_range; empty on failure.
  [[nodiscard]] static std::vector<HeroRecord> get_heroes_from_range(
      const gql::QueryId& start_id, const gql::QueryId& end_id_inclusive, Timeout timeout = {},
      std::string_view filters = {},
      const std::optional<std::vector<std::string>>& hero_fields = std::nullopt);
  /// The ten alive heroes of the class (its member name, or "any") at `level` or below with the
  /// highest value of the stat (its member name), each with `total_stats`; empty on any error
  /// (its trace on standard error).
  [[nodiscard]] static std::vector<HeroRecord> query_alphas(std::string_view hero_class,
                                                            std::string_view stat, int level);
  /// True when the hero (read unless given) is on no quest, not on auction and not
  /// meditating in the realm of its network. A hero that cannot be read, or whose network
  /// has no realm, is not idle.
  [[nodiscard]] static bool is_hero_idle(const ChainData& chain_data, const gql::QueryId& hero_id,
                                         const HeroRecord* hero_data = nullptr);
  /// Sends an idle hero of the context's wallet to the address through its realm's barkeep.
  static HeroTransfer transfer_hero(const ChainData& chain_data, std::string_view to_user_address,
                                    const gql::QueryId& hero_id);
  /// Always none: no pet-id look-up is offered.
  [[nodiscard]] static std::optional<std::vector<std::uint64_t>> get_pet_ids_by_user(
      const std::string& user_address, std::optional<Chain> chain = std::nullopt);
  /// The wallet's pets (time-out 60 s); none on failure.
  [[nodiscard]] static std::optional<std::vector<QelPetInfo>> get_summarized_pets_by_user(
      const std::string& user_address, std::optional<Chain> chain = std::nullopt);
  /// The pet sale search; empty on failure.
  [[nodiscard]] static std::vector<QelPetInfo> get_pets_from_filter(int limit, double usd_per_jewel,
                                                                    double usd_per_crystal,
                                                                    double usd_per_jade,
                                                                    std::uint64_t rarity_mask,
                                                                    std::uint64_t profession_mask);

  // Equipment for the web service's hero pages.

  [[nodiscard]] static std::optional<QelArmorInfo> get_armor_data(const gql::QueryId& armor_id);
  [[nodiscard]] static std::optional<QelWeaponInfo> get_weapon_data(const gql::QueryId& weapon_id);
  [[nodiscard]] static std::optional<QelAccessoryInfo> get_accessory_data(
      const gql::QueryId& accessory_id);
  [[nodiscard]] static std::optional<QelAccessoryInfo> get_offhand_data(
      const gql::QueryId& offhand_id);
  /// The listed items; empty when the query fails.
  [[nodiscard]] static std::vector<QelArmorInfo> get_armor_from_list(
      const std::vector<gql::QueryId>& id_list, Timeout timeout = {},
      const std::optional<std::vector<std::string>>& fields = std::nullopt);
  [[nodiscard]] static std::vector<QelWeaponInfo> get_weapons_from_list(
      const std::vector<gql::QueryId>& id_list, Timeout timeout = {},
      const std::optional<std::vector<std::string>>& fields = std::nullopt);
  [[nodiscard]] static std::vector<QelAccessoryInfo> get_accessories_from_list(
      const std::vector<gql::QueryId>& id_list, Timeout timeout = {},
      const std::optional<std::vector<std::string>>& fields = std::nullopt);
  /// The gear of a cleaned hero map holding the equipment fields `armor`, `accessory`,
  /// `weapon1`, `weapon2`, `offhand1` and `offhand2` (each {"id": ...} or null): each worn
  /// item read by its own query, and for an empty slot the default gear of the hero's main
  /// class (no second weapon or off-hand). A worn item that cannot be read leaves its slot
  /// none; the others are still read. A hero without a decoded class is a ValueError.
  [[nodiscard]] static GearSet get_gear(const HeroRecord& hero_data);

  /// Both realms' detailed inventories summed per description; wJewel counts as Jewel.
  [[nodiscard]] static InventoryMap get_summarized_user_inventory(std::string_view user_address);
  /// Both realms' token supplies summed per description.
  [[nodiscard]] static InventoryMap get_summarized_token_supplies();

  /// The meditation circles of the realms that have one, in member order.
  [[nodiscard]] static std::vector<std::string> meditation_circle_addresses();
  /// The void hunts of the realms that have one.
  [[nodiscard]] static std::vector<std::string> void_hunt_addresses();
};

/// Adds `from` into `into` per description; entries under `rename` are added under `as`.
void add_inventory(InventoryMap& into, const InventoryMap& from,
                   const TokenInfoPtr& rename = nullptr, const TokenInfoPtr& as = nullptr);

}  // namespace qel
