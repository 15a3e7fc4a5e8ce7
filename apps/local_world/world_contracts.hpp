#pragma once
/// Our doubles of the game's contracts, put at the data pack's addresses on the world's two
/// chains, and the prices the market reads from them and from the DEX price API.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "world_chain.hpp"
#include "world_heroes.hpp"
#include "world_pack.hpp"

namespace world {

/// Places every contract of the realm's table on its chain: Multicall3, the token table
/// (every token with a supply), the quest core, the tavern and hero contracts, the router,
/// vendor and bazaar, the meditation circle, void hunts, pet buildings, power-ups, duels,
/// raffles, the garden and the pair factory. Quests on the core last `quest_seconds`.
void place_realm(WorldChain& chain, Site site, unsigned quest_seconds);

/// Scripts what the realm's quest core emits when the heroes' quest is completed: a fish or
/// two for each hero, experience, a skill gain and the stamina spent.
void script_quest_rewards(WorldChain& chain, Site site, const std::vector<WorldHero>& heroes);

/// Sets the router's quotes and the vendor's list: every item has a price in the realm's
/// Jewel, and the currencies convert into each other.
void price_realm(WorldChain& chain, Site site);

/// The DEX price API's reply element for a Crystalvale pair address of the data pack, or none
/// for an address the world has no price for. Prices: 1 Jewel = 0.25 USDC = 4 Crystal =
/// 8 Gold.
[[nodiscard]] std::optional<nlohmann::ordered_json> dex_pair_reply(const std::string& address);

/// The address form of a quest the core reports: instance id, level and type in the bytes
/// the game's current-quest addresses carry them; the zero address for no quest (id 0).
[[nodiscard]] std::string current_quest_address(WorldChain& chain, Site site,
                                                std::uint64_t hero_id);

/// The quest core's record of a quest: status 1 while running, 2 when completed; none when
/// the core has no such quest.
[[nodiscard]] std::optional<int> quest_status(WorldChain& chain, Site site, std::uint64_t quest_id);

}  // namespace world
