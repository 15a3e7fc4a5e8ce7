#pragma once
/// The registry of the game's realms: Crystalvale and Serendale, built once per process, with
/// look-ups by name and chain and the queries that span both realms.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qel_realms/cv.hpp"
#include "qel_realms/interfaces/barkeep.hpp"
#include "qel_realms/interfaces/hero_agent.hpp"
#include "qel_realms/sd.hpp"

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
