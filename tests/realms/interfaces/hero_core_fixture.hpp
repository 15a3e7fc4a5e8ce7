#pragma once
/// Chain tests of the hero core and sale auction: our doubles deployed on a local node, the
/// realm's address table pointing at them, and a builder of hero records to put in place.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/chain/token_fixture.hpp"
#include "eth/abi/value.hpp"
#include "eth/address.hpp"
#include "game/rules/gene_encoder.hpp"
#include "game/tables/game_data_files.hpp"
#include "realms/contract_data.hpp"
#include "realms/interfaces/barkeep.hpp"

namespace test {

/// The fields a test varies; the rest of the record is fixed (a level-1 Knight, see below).
struct HeroFields {
  std::uint64_t id = 1;
  std::uint16_t generation = 1;
  std::uint32_t summons = 2;
  std::uint32_t max_summons = 10;
  std::uint16_t level = 1;
  std::uint16_t mining = 125;
  std::uint16_t strength_growth_p = 7000;
  std::uint16_t hp_sm_growth_p = 300;
};

/// Stat genes of a Knight gardener, visual genes of a male hero.
inline eth::uint256 knight_stat_genes() {
  std::array<qel::test::TraitGenes, 12> genes{};
  genes[0] = {1, 0, 0, 0};
  genes[2] = {2, 0, 0, 0};
  return qel::test::encode_genes(genes);
}
inline eth::uint256 male_visual_genes() {
  std::array<qel::test::TraitGenes, 12> genes{};
  genes[0] = {1, 1, 1, 1};
  return qel::test::encode_genes(genes);
}

/// A getHero record with the fields given: summoner 12, first name id 1, last name id 0.
inline eth::abi::Value hero_record(const HeroFields& f) {
  using V = std::vector<eth::abi::Value>;
  const V summoning{eth::uint256(1650000000), 0, 12, 0, f.summons, f.max_summons};
  const V info{knight_stat_genes(), male_visual_genes(), 2, false, f.generation, 1, 0, 0, 0, 0};
  const V state{0, 0, 0, f.level, 500, eth::Address::parse("0x" + std::string(40, '0')), 0, 0};
  const V stats{10, 16, 13, 17, 11, 15, 12, 14, 150, 30, 25};
  const V primary{f.strength_growth_p, 4000, 3000, 7000, 6000, 5500, 6500, 5000,
                  f.hp_sm_growth_p,    200,  100,  50,   40,   30};
  const V secondary{1250, 750, 500, 2500, 1500, 1750, 1250, 1000, 20, 10, 5, 4, 3, 2};
  const V professions{f.mining, 120, 0, 5};
  return V{eth::uint256(f.id), summoning, info, state, stats, primary, secondary, professions};
}

/// The tuple type of a getHero record, taken from the batch signature.
inline std::string hero_tuple_type() {
  const std::string& signature = qel::BarkeepInterface::_GET_HERO_SIGNATURE;
  const std::string head = "getHero(uint256)(";
  return signature.substr(head.size(), signature.size() - head.size() - 1);
}

class HeroCoreTest : public TokenChainTest {
 protected:
  HeroCoreTest()
      : TokenChainTest(std::string("hero_core_") +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    for (const char* abi : {"HERO_CORE", "SALE_AUCTION"}) data.copy_shipped_abi(abi);
    // Name lists, so that the heroes' names decode.
    std::filesystem::copy(qel::test::fixture_data_dir() / "game", data.root() / "game",
                          std::filesystem::copy_options::recursive);
    hero_core = deploy(qel_chain->node, "HeroCore", "HeroCore");
    sale_auction = deploy(qel_chain->node, "HeroCore", "SaleAuction");
    write_table(hero_core, sale_auction);
  }

  /// Makes the realm's table name these contracts ("" leaves the entry out).
  void write_table(const std::string& barkeep, const std::string& hero_agent) {
    nlohmann::ordered_json contracts = nlohmann::ordered_json::object();
    if (!barkeep.empty()) contracts["Barkeep"] = barkeep;
    if (!hero_agent.empty()) contracts["HeroAgent"] = hero_agent;
    data.write("realms/cv.json",
               nlohmann::ordered_json{{"realm", "CV"}, {"contracts", contracts}}.dump());
  }

  /// Puts the hero in place for the owner (dev account 0 by default).
  void put_hero(const HeroFields& fields, const std::string& owner = wallet()) {
    call(*qel_chain, hero_core, "setHero(address," + hero_tuple_type() + ")",
         {eth::Address::parse(owner), hero_record(fields)});
  }

  std::string hero_core;
  std::string sale_auction;
};

}  // namespace test
