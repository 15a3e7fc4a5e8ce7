// The quest catalogue: every kind of both realms with what tells it apart.

#include "bot/quests/catalogue.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "bot/quests/v3.hpp"
#include "common/tokens/tokens.hpp"
#include "eth/address.hpp"
#include "rig/thrown_message.hpp"
#include "support/errors.hpp"

namespace {

using qel::Chain;
using qel::QelTypes::ProfessionEnum;
using qel::QelTypes::StatEnum;
using qel::quests::InstanceId;
using qel::quests::Level;
using qel::quests::QuestCatalogue;
using qel::quests::QuestKind;

// A name the catalogue doesn't hold makes get throw a KeyError, so a mistyped name ends the
// calling test at once. The reference is to the catalogue's own kind, not to a copy.
const QuestKind& catalogue_kind(const char* name) { return QuestCatalogue::get(name); }

// Names and ids go into sets, which drop duplicates, so a set as large as the catalogue proves
// that no two kinds share a value. The 68 are the 26 pairs of level-one and level-ten kinds
// counted further down, 52 in all, and the 16 trainings.
TEST(QuestCatalogue, HoldsSixtyEightKindsOfDistinctNamesAndIds) {
  const auto kinds = QuestCatalogue::kinds();
  EXPECT_EQ(kinds.size(), 68U);
  std::set<std::string> names;
  std::set<std::uint32_t> ids;
  for (const auto& kind : kinds) {
    names.insert(kind.name());
    ids.insert(kind.get_unique_id());
  }
  EXPECT_EQ(names.size(), kinds.size());
  EXPECT_EQ(ids.size(), kinds.size());
  // The realm bindings and the gardening and training bases are not kinds themselves.
  for (const char* base : {"SdGardening", "CvGardening", "SdTrainingQuestV3", "CvTrainingQuestV3",
                           "SdQuestInterfaceV3", "CvQuestInterfaceV3"}) {
    // find answers an unknown name with null where get throws, so both ways of asking are covered
    // for names that are left out.
    EXPECT_EQ(QuestCatalogue::find(base), nullptr) << base;
  }
  EXPECT_EQ(
      test_rig::thrown_message<support::KeyError>([] { (void)catalogue_kind("CvGardening"); }),
      "No quest kind CvGardening");
}

// One row per family of kinds, drawn from both realms. The columns hold literal values rather than
// values computed from the catalogue, so a wrong entry there can't also shift the expectation.
TEST(QuestCatalogue, KindsTellThemselvesApart) {
  const struct {
    const char* name;
    Chain chain;
    std::string_view core;
    InstanceId instance;
    Level level;
    int type;
    int heroes;
    int sent_for_five_attempts;
    int ideal_sets;
  } cases[] = {
      {"CvCrystalJewelGardening10", Chain::QelChain, "CvQuestInterfaceV3", InstanceId::Gardening,
       Level::TenProfession, 2, 2, 25, 3},
      {"SdJewelAvaxGardening", Chain::Klaytn, "SdQuestInterfaceV3", InstanceId::Gardening,
       Level::Profession, 7, 2, 25, 3},
      {"SdFishing10", Chain::Klaytn, "SdQuestInterfaceV3", InstanceId::Fishing,
       Level::TenProfession, 0, 6, 5, -1},
      {"CvForaging", Chain::QelChain, "CvQuestInterfaceV3", InstanceId::Foraging, Level::Profession,
       0, 6, 5, -1},
      {"CvCrystalMining10", Chain::QelChain, "CvQuestInterfaceV3", InstanceId::TokenMining,
       Level::TenProfession, 0, 6, 25, -1},
      {"SdJadeMining10", Chain::Klaytn, "SdQuestInterfaceV3", InstanceId::TokenMining,
       Level::TenProfession, 0, 6, 25, -1},
      {"CvGoldMining10", Chain::QelChain, "CvQuestInterfaceV3", InstanceId::GoldMining,
       Level::TenProfession, 0, 6, 25, 3},
      {"SdGoldMining", Chain::Klaytn, "SdQuestInterfaceV3", InstanceId::GoldMining,
       Level::Profession, 0, 6, 25, 3},
      {"CvLuckTraining", Chain::QelChain, "CvQuestInterfaceV3", InstanceId::Training,
       Level::Training, 3, 6, 5, -1},
      {"SdAgilityTraining", Chain::Klaytn, "SdQuestInterfaceV3", InstanceId::Training,
       Level::Training, 4, 6, 5, -1},
  };
  for (const auto& c : cases) {
    const auto& k = catalogue_kind(c.name);
    EXPECT_EQ(k.name(), c.name);
    EXPECT_EQ(k.chain(), c.chain) << c.name;
    EXPECT_EQ(k.core().name(), c.core) << c.name;
    EXPECT_EQ(k.instance_id(), c.instance) << c.name;
    // The address is the instance number written in decimal: a gardening kind, whose instance is
    // 5, gives "5".
    EXPECT_EQ(k.address(), std::to_string(qel::quests::number(c.instance))) << c.name;
    EXPECT_EQ(k.level(), c.level) << c.name;
    EXPECT_EQ(k.type(), c.type) << c.name;
    EXPECT_EQ(k.max_heroes(), c.heroes) << c.name;
    // Gardening and mining turn five attempts into 25, while fishing, foraging and training send
    // the five unchanged.
    EXPECT_EQ(k.adjust_attempts(5), c.sent_for_five_attempts) << c.name;
    EXPECT_EQ(k.max_ideal_sets(), c.ideal_sets) << c.name;
  }
}

// Walks the level-ten kinds and looks up each one's partner by name, so a level-ten kind without a
// level-one partner fails with a KeyError.
TEST(QuestCatalogue, LevelTenKindsDifferFromTheirLevelOneKindOnlyInNameAndLevel) {
  int pairs = 0;
  for (const auto& ten : QuestCatalogue::kinds()) {
    if (ten.level() != Level::TenProfession) continue;
    // Dropping the last two characters removes the "10": "CvFishing10" becomes "CvFishing". The
    // temporary string lives until the lookup returns, and the result refers to the catalogue's
    // kind, not to that string.
    const auto& one = catalogue_kind(ten.name().substr(0, ten.name().size() - 2).c_str());
    ++pairs;
    EXPECT_EQ(one.level(), Level::Profession) << one.name();
    // Compares addresses, not contents: both levels must share the very same core object.
    EXPECT_EQ(&one.core(), &ten.core()) << ten.name();
    EXPECT_EQ(one.instance_id(), ten.instance_id()) << ten.name();
    EXPECT_EQ(one.type(), ten.type()) << ten.name();
    EXPECT_EQ(one.profession(), ten.profession()) << ten.name();
    EXPECT_EQ(one.max_heroes(), ten.max_heroes()) << ten.name();
    EXPECT_EQ(one.adjust_attempts(3), ten.adjust_attempts(3)) << ten.name();
    EXPECT_EQ(one.max_ideal_sets(), ten.max_ideal_sets()) << ten.name();
    EXPECT_EQ(one.reward_options(), ten.reward_options()) << ten.name();
  }
  // The count also keeps the loop honest, since it would pass without checking anything if no kind
  // had level ten.
  EXPECT_EQ(pairs, 26);  // fishing, foraging, two minings per realm and 18 pools
}

TEST(QuestCatalogue, GardensTakeTheirPoolsIdAsType) {
  int gardens = 0;
  for (const auto& k : QuestCatalogue::kinds()) {
    if (k.instance_id() != InstanceId::Gardening) continue;
    ++gardens;
    // An assertion that ends the test, because the next lines dereference the pool.
    ASSERT_TRUE(k.pool()) << k.name();
    EXPECT_EQ(k.type(), static_cast<int>(k.pool()->id())) << k.name();
    EXPECT_EQ(k.pool()->realm(), k.chain().abbreviation()) << k.name();
    EXPECT_EQ(k.profession(), ProfessionEnum::Gardening) << k.name();
  }
  // 18 pools, each at two levels.
  EXPECT_EQ(gardens, 36);
  EXPECT_EQ(*catalogue_kind("CvBtcUsdcGardening").pool(), qel::CvPoolId::BTC_USDC);
  EXPECT_EQ(*catalogue_kind("SdJadeKlayGardening10").pool(), qel::SdPoolId::JADE_KLAY);
}

// Checks one training kind in full, then ties the name and type of every training kind to its
// stat.
TEST(QuestCatalogue, TrainingKindsTrainTheirStatAndAddItsCrystal) {
  const auto& luck = catalogue_kind("CvLuckTraining");
  EXPECT_TRUE(luck.is_training());
  EXPECT_FALSE(luck.is_profession());
  EXPECT_EQ(luck.stat(), StatEnum::Luck);
  EXPECT_EQ(luck.type(), StatEnum(StatEnum::Luck).core_value());
  // Vectors compare in order, so the crystal of the trained stat has to come last. Two rewards are
  // given by contract address instead of token name.
  EXPECT_EQ(luck.reward_options(),
            (std::vector<std::string>{
                "Gold", "ShvasRune", "MokshaRune", "0xA37851cCE4B2b65c0b290AA4cC2DFF00314ec85a",
                "0x26bdcB310313eFf8D580e43762e2020B23f3e728", "LesserFortuneCrystal"}));
  EXPECT_EQ(QuestKind::get_max_stat_value(), 50);
  EXPECT_EQ(QuestKind::get_blue_gene_boost(), 3);
  EXPECT_EQ(QuestKind::get_green_gene_boost(), 1);
  int trainings = 0;
  for (const auto& k : QuestCatalogue::kinds()) {
    if (!k.is_training()) continue;
    ++trainings;
    // The name is built from realm prefix and stat, so agility on Klaytn gives
    // "SdAgilityTraining".
    EXPECT_EQ(k.name(), fmt::format("{}{}Training", k.chain() == Chain::Klaytn ? "Sd" : "Cv",
                                    k.stat()->name()));
    EXPECT_EQ(k.type(), k.stat()->core_value()) << k.name();
  }
  EXPECT_EQ(trainings, 16);
}

// A reward is a plain string, so a misspelt token name would go unnoticed until used; here it
// fails because it is neither a known token nor a checksummed address.
TEST(QuestCatalogue, RewardOptionsNameCatalogTokensOrContracts) {
  for (const auto& k : QuestCatalogue::kinds()) {
    for (const auto& reward : k.reward_options()) {
      const bool token = qel::Tokens::get_token_by_name(reward).has_value();
      const bool contract = eth::Address::is_checksummed(reward);
      EXPECT_TRUE(token || contract) << k.name() << ": " << reward;
    }
  }
  EXPECT_EQ(catalogue_kind("SdJewelJadeGardening").reward_options(),
            (std::vector<std::string>{"WJewel", "Jade", "Bluestem", "Spiderfruit", "Milkweed",
                                      "GaiasTears", "ShvasRune", "MokshaRune", "GreenPetEgg"}));
  EXPECT_EQ(catalogue_kind("CvFishing10").reward_options(),
            (std::vector<std::string>{"FrostBloater", "SpeckleTail", "ThreeEyedEel", "KingPincer",
                                      "Shimmerskin", "Ironscale", "Lanterneye", "GaiasTears",
                                      "ShvasRune", "MokshaRune", "BluePetEgg"}));
  EXPECT_EQ(
      catalogue_kind("SdGoldMining").reward_options(),
      (std::vector<std::string>{"Gold", "GaiasTears", "ShvasRune", "MokshaRune", "YellowPetEgg"}));
  // An empty list passes the loop above unchecked, so this kind's lack of rewards is stated on its
  // own.
  EXPECT_TRUE(catalogue_kind("CvCrystalMining").reward_options().empty());
}

// The id holds the chain from bit 24, the instance from bit 16, the type from bit 8 and the level
// in the lowest byte. Type and level must stay below 256, or they would spill into the field above
// and two kinds could collide.
TEST(QuestCatalogue, UniqueIdPacksChainInstanceTypeAndLevel) {
  // Type and level are both 0 here, so only chain 1 and instance 1 show: 16777216 + 65536 =
  // 16842752.
  EXPECT_EQ(catalogue_kind("CvFishing").get_unique_id(), (1U << 24) + (1U << 16));
  // Chain 2, instance 5, pool 7 and level 10 fill all four fields: 33554432 + 327680 + 1792 + 10 =
  // 33883914.
  EXPECT_EQ(catalogue_kind("SdJewelAvaxGardening10").get_unique_id(),
            2U * (1U << 24) + 5U * (1U << 16) + 7U * (1U << 8) + 10U);
  // A training kind puts its stat's number, 4 for agility, in the type field and has level 1.
  EXPECT_EQ(catalogue_kind("CvAgilityTraining").get_unique_id(),
            (1U << 24) + 6U * (1U << 16) + 4U * (1U << 8) + 1U);
}

}  // namespace
