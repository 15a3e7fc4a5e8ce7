#pragma once
/// The heroes of the world: what the game API reports of each, genes included, with the
/// current quest taken from the chain at the moment of the query.

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "eth/uint256.hpp"
#include "world_pack.hpp"

namespace world {

/// Gene values of one trait: dominant, then the three recessives.
using TraitGenes = std::array<unsigned, 4>;

/// The gene number whose trait t (0 the most significant) holds genes[t].
[[nodiscard]] eth::uint256 encode_genes(const std::array<TraitGenes, 12>& genes);

struct WorldHero {
  std::uint64_t id = 0;
  Site site = Site::CV;
  std::string owner;  ///< checksum address
  eth::uint256 stat_genes;
  eth::uint256 visual_genes;
  int level = 1;
  int xp = 0;
  int stamina = 25;
  std::int64_t stamina_full_at = 0;  ///< Unix seconds; in the past: full stamina
  /// Skills as the API sends them, in tenths (57 is 5.7).
  int mining = 0, gardening = 0, fishing = 0, foraging = 0;
  /// strength, agility, endurance, wisdom, dexterity, vitality, intelligence, luck
  std::array<int, 8> stats{};
  int first_name = 0;
  int last_name = 0;
};

/// Two level-1 fishers of the client's wallet in Crystalvale, full of stamina since an hour
/// before `now`; a male and a female, both named from the first entries of the name lists.
[[nodiscard]] std::vector<WorldHero> demo_heroes(const std::string& owner, std::int64_t now);

/// Three rested level-1 heroes of the client's wallet in Crystalvale for a void hunt (ids 1101
/// to 1103, back to front), off every hunt's cooldown.
[[nodiscard]] std::vector<WorldHero> hunting_heroes(const std::string& owner, std::int64_t now);

/// `count` fishers of each owner in Crystalvale whose stamina is an hour short of full, so
/// that a pass finds nothing to start (ids from 2001, owner by owner).
[[nodiscard]] std::vector<WorldHero> tired_heroes(const std::vector<std::string>& owners,
                                                  std::size_t count, std::int64_t now);

/// The hero as the game API holds it: every field the client can ask for ("owner" with its
/// "id" and "name"), `current_quest` being the address of the hero's quest or the zero
/// address.
[[nodiscard]] nlohmann::ordered_json api_record(const WorldHero& hero,
                                                const std::string& current_quest,
                                                const std::string& owner_name);

/// The game API's network value of the realm ("qel", "kla").
[[nodiscard]] std::string network_of(Site site);

}  // namespace world
