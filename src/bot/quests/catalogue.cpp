/*
 * Builds the table of quest kinds on first use and answers look-ups in it by name. Each family
 * function appends its rows through shared description builders, and table() calls these functions
 * in a fixed order and keeps the result in a static vector. That vector does not change once
 * built, so the pointers and references given out by find and get stay valid while the program
 * runs.
 */
#include "bot/quests/catalogue.hpp"

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "bot/quests/v3.hpp"
#include "support/errors.hpp"

namespace qel::quests {
namespace {

using QelTypes::ProfessionEnum;
using QelTypes::StatEnum;
using Rewards = std::vector<std::string>;

// Passed as max_ideal_sets for gardening and gold mining; the other families and token mining pass
// kNoSetLimit.
constexpr int kIdealGardenAndGoldSets = 3;
// Replaces the limit of six heroes that profession_kind sets.
constexpr int kGardenHeroes = 2;

// Kinds hold this bare pointer without owning it, so the core that get() refers to must outlive
// the table.
const QuestCore* sd() { return &SdQuestInterfaceV3::get(); }
const QuestCore* cv() { return &CvQuestInterfaceV3::get(); }

/// A level-one profession kind and its level-ten kind, which differs only in name and level.
void add_with_level_ten(std::vector<QuestKind>& kinds, QuestKindDescription level_one) {
  // The copy is taken before level_one is moved from. The two rows land side by side, for example
  // "SdFishing" and then "SdFishing10".
  auto level_ten = level_one;
  level_ten.name += "10";
  level_ten.level = Level::TenProfession;
  kinds.emplace_back(std::move(level_one));
  kinds.emplace_back(std::move(level_ten));
}

// Fills in what profession kinds share: level one, type 0, no stat, no pool and six heroes.
// Callers derive the level-ten row from the result, and add_gardens also overwrites the type, the
// pool and the hero limit.
QuestKindDescription profession_kind(std::string name, const QuestCore* core, InstanceId id,
                                     ProfessionEnum profession, int attempts_multiplier,
                                     int max_ideal_sets, Rewards rewards) {
  return {.name = std::move(name),
          .core = core,
          .instance_id = id,
          .level = Level::Profession,
          .type = 0,
          .profession = profession,
          .stat = std::nullopt,
          .pool = std::nullopt,
          .max_heroes = 6,
          .attempts_multiplier = attempts_multiplier,
          .max_ideal_sets = max_ideal_sets,
          .rewards = std::move(rewards)};
}

void add_fishing(std::vector<QuestKind>& kinds) {
  // Takes the realm's own fish by value and appends the finds common to both realms, so the
  // realm's four names come first and the list has eleven entries.
  const auto fishing = [](std::string name, const QuestCore* core, Rewards fish) {
    for (const char* common : {"Shimmerskin", "Ironscale", "Lanterneye", "GaiasTears", "ShvasRune",
                               "MokshaRune", "BluePetEgg"}) {
      fish.emplace_back(common);
    }
    return profession_kind(std::move(name), core, InstanceId::Fishing, ProfessionEnum::Fishing, 1,
                           ProfessionQuest::kNoSetLimit, std::move(fish));
  };
  add_with_level_ten(kinds,
                     fishing("SdFishing", sd(), {"Bloater", "Redgill", "Sailfish", "Silverfin"}));
  add_with_level_ten(kinds, fishing("CvFishing", cv(),
                                    {"FrostBloater", "SpeckleTail", "ThreeEyedEel", "KingPincer"}));
}

void add_foraging(std::vector<QuestKind>& kinds) {
  // Works as the fishing builder does: the realm's four plants lead, and the seven common finds
  // follow.
  const auto foraging = [](std::string name, const QuestCore* core, Rewards plants) {
    for (const char* common : {"Rockroot", "Darkweed", "Ambertaffy", "GaiasTears", "ShvasRune",
                               "MokshaRune", "GreyPetEgg"}) {
      plants.emplace_back(common);
    }
    return profession_kind(std::move(name), core, InstanceId::Foraging, ProfessionEnum::Foraging, 1,
                           ProfessionQuest::kNoSetLimit, std::move(plants));
  };
  add_with_level_ten(
      kinds, foraging("SdForaging", sd(), {"Ragweed", "Redleaf", "SwiftThistle", "Goldvein"}));
  add_with_level_ten(
      kinds, foraging("CvForaging", cv(), {"FrostDrum", "Knaproot", "SkunkShade", "ShaggyCaps"}));
}

// Either realm's pool id converts to GardenPool, which lets one add_gardens serve both realms.
struct PoolKind {
  const char* name;
  GardenPool pool;
};

/// A realm's pool kinds at level one, then the same pools at level ten.
void add_gardens(std::vector<QuestKind>& kinds, const QuestCore* core, const char* currency,
                 std::initializer_list<PoolKind> pools) {
  // Shared by the pools of both realms; the realm's own currency is missing here and is inserted
  // into each description's copy.
  const Rewards rewards = {"WJewel",     "Bluestem",  "Spiderfruit", "Milkweed",
                           "GaiasTears", "ShvasRune", "MokshaRune",  "GreenPetEgg"};
  std::vector<QuestKindDescription> level_one;
  for (const auto& [name, pool] : pools) {
    auto description = profession_kind(name, core, InstanceId::Gardening, ProfessionEnum::Gardening,
                                       kStaminaPerAttempt, kIdealGardenAndGoldSets, rewards);
    // Index 1 puts the currency right after WJewel, so a Serendale list starts "WJewel", "Jade",
    // "Bluestem".
    description.rewards.insert(description.rewards.begin() + 1, currency);
    // The pool's id serves as the quest type number. It is part of get_unique_id, which keeps
    // pools of one realm and level apart, and it is the number quest_type turns back into a pool
    // when a record is read.
    description.type = static_cast<int>(pool.id());
    description.pool = pool;
    description.max_heroes = kGardenHeroes;
    level_one.push_back(std::move(description));
  }
  // Unlike add_with_level_ten, this adds the level-one rows of the realm as a block before the
  // level-ten rows: Serendale's five pools give five plain names, then the same five ending in
  // "10".
  for (const auto& description : level_one) kinds.emplace_back(description);
  // Iterates by value because the name and level are changed and the description is then moved
  // into the table.
  for (auto description : level_one) {
    description.name += "10";
    description.level = Level::TenProfession;
    kinds.emplace_back(std::move(description));
  }
}

void add_gardening(std::vector<QuestKind>& kinds) {
  add_gardens(kinds, sd(), "Jade",
              {{"SdJewelJadeGardening", SdPoolId::JADE_JEWEL},
               {"SdJewelKlayGardening", SdPoolId::JEWEL_KLAY},
               {"SdJewelAvaxGardening", SdPoolId::JEWEL_AVAX},
               {"SdJadeKlayGardening", SdPoolId::JADE_KLAY},
               {"SdJadeAvaxGardening", SdPoolId::JADE_AVAX}});
  add_gardens(kinds, cv(), "Crystal",
              {{"CvCrystalAvaxGardening", CvPoolId::CRYSTAL_AVAX},
               {"CvCrystalJewelGardening", CvPoolId::CRYSTAL_JEWEL},
               {"CvCrystalUsdcGardening", CvPoolId::CRYSTAL_USDC},
               {"CvEthUsdcGardening", CvPoolId::ETH_USDC},
               {"CvJewelUsdcGardening", CvPoolId::JEWEL_USDC},
               {"CvCrystalEthGardening", CvPoolId::CRYSTAL_ETH},
               {"CvCrystalBtcGardening", CvPoolId::CRYSTAL_BTC},
               {"CvCrystalKlayGardening", CvPoolId::CRYSTAL_KLAY},
               {"CvJewelKlayGardening", CvPoolId::JEWEL_KLAY},
               {"CvJewelAvaxGardening", CvPoolId::JEWEL_AVAX},
               {"CvJewelBtcGardening", CvPoolId::JEWEL_BTC},
               {"CvJewelEthGardening", CvPoolId::JEWEL_ETH},
               {"CvBtcUsdcGardening", CvPoolId::BTC_USDC}});
}

void add_mining(std::vector<QuestKind>& kinds) {
  const Rewards gold = {"Gold", "GaiasTears", "ShvasRune", "MokshaRune", "YellowPetEgg"};
  // Each realm adds four rows in turn. For "Sd" these are SdGoldMining, SdGoldMining10,
  // SdJadeMining and SdJadeMining10.
  for (const auto& [realm, core, token] :
       {std::tuple{"Sd", sd(), "Jade"}, std::tuple{"Cv", cv(), "Crystal"}}) {
    add_with_level_ten(kinds, profession_kind(fmt::format("{}GoldMining", realm), core,
                                              InstanceId::GoldMining, ProfessionEnum::Mining,
                                              kStaminaPerAttempt, kIdealGardenAndGoldSets, gold));
    // Token mining differs from gold mining in its instance id, its empty reward list and its lack
    // of a set limit.
    add_with_level_ten(
        kinds, profession_kind(fmt::format("{}{}Mining", realm, token), core,
                               InstanceId::TokenMining, ProfessionEnum::Mining, kStaminaPerAttempt,
                               ProfessionQuest::kNoSetLimit, {}));
  }
}

void add_training(std::vector<QuestKind>& kinds) {
  // Pairs each stat with the one crystal that only its own training kinds list as a reward.
  const struct {
    StatEnum stat;
    const char* crystal;
  } stats[] = {
      {StatEnum::Strength, "LesserMightCrystal"},
      {StatEnum::Intelligence, "LesserWitCrystal"},
      {StatEnum::Wisdom, "LesserInsightCrystal"},
      {StatEnum::Luck, "LesserFortuneCrystal"},
      {StatEnum::Agility, "LesserSwiftnessCrystal"},
      {StatEnum::Vitality, "LesserVigorCrystal"},
      {StatEnum::Endurance, "LesserFortitudeCrystal"},
      {StatEnum::Dexterity, "LesserFinesseCrystal"},
  };
  // With the stat as the outer loop, a stat's two realm kinds stand next to each other. Eight
  // stats in two realms give sixteen rows, and training has no level-ten variants.
  for (const auto& [stat, crystal] : stats) {
    for (const auto& [realm, core] : {std::pair{"Sd", sd()}, std::pair{"Cv", cv()}}) {
      // Copies the shared list, so the crystal is added to this kind alone: five common options
      // and one crystal make six.
      Rewards rewards = TrainingQuest::reward_options();
      rewards.emplace_back(crystal);
      // The stat's core number goes into the type, the field that tells the trainings of one realm
      // apart in get_unique_id, since their instance id and level are equal.
      kinds.emplace_back(
          QuestKindDescription{.name = fmt::format("{}{}Training", realm, stat.name()),
                               .core = core,
                               .instance_id = InstanceId::Training,
                               .level = Level::Training,
                               .type = stat.core_value(),
                               .profession = std::nullopt,
                               .stat = stat,
                               .pool = std::nullopt,
                               .max_heroes = 6,
                               .attempts_multiplier = 1,
                               .max_ideal_sets = ProfessionQuest::kNoSetLimit,
                               .rewards = std::move(rewards)});
    }
  }
}

const std::vector<QuestKind>& table() {
  // A function-local static is initialised once, even when several threads arrive together. If
  // building a kind throws, the static stays unset and the next call builds the table again. The
  // order of the calls below is the order kinds() shows.
  static const std::vector<QuestKind> kinds = [] {
    std::vector<QuestKind> all;
    add_fishing(all);
    add_foraging(all);
    add_gardening(all);
    add_mining(all);
    add_training(all);
    return all;
  }();
  return kinds;
}

}  // namespace

std::span<const QuestKind> QuestCatalogue::kinds() { return table(); }

// Scans for an exact, case-sensitive match, so the level-ten kind is found only with its "10"
// suffix.
const QuestKind* QuestCatalogue::find(std::string_view name) {
  const auto& kinds = table();
  const auto found = std::find_if(kinds.begin(), kinds.end(),
                                  [&](const QuestKind& kind) { return kind.name() == name; });
  return found == kinds.end() ? nullptr : &*found;
}

const QuestKind& QuestCatalogue::get(std::string_view name) {
  if (const auto* kind = find(name)) return *kind;
  throw support::KeyError(fmt::format("No quest kind {}", name));
}

}  // namespace qel::quests
