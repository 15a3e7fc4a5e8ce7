/*
 * Checks the figures derived from a hero's stats, the default gear of a class, the records behind
 * single pieces of gear and the lists of gear offered for choice. The stat tests build small hero
 * records in JSON and compare the CombatStats computed from them with fractions written out by
 * hand. The gear tests start from enum-like wrappers whose value() gives the record with its
 * bonuses and scalars. The list tests need the game data files, because names and descriptions
 * come from a catalog there, so they open a GameDataScope first.
 */
#include "game/heroes/combat.hpp"
#include "game/heroes/combat_gear.hpp"

#include "game/tables/game_data_files.hpp"
#include "rig/paths.hpp"
#include "rig/thrown_message.hpp"
#include "support/errors.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

// A namespace of its own: the using-directives below must not reach the sources compiled
// after this one in its batch.
namespace combat_test {

using namespace qel;
using nlohmann::ordered_json;
using QelTypes::ClassEnum;

// Builds a hero record with the eight stats at 0 except for those given. The full set matters
// because calculate_dynamic_stats throws a KeyError for a stat it does not find. Values are
// doubles so that a case can use a fraction such as agility 29.5 to hit an exact raw figure.
ordered_json hero_with(std::initializer_list<std::pair<const char*, double>> stats) {
  ordered_json hero{{"strength", 0},  {"dexterity", 0},    {"agility", 0}, {"vitality", 0},
                    {"endurance", 0}, {"intelligence", 0}, {"wisdom", 0},  {"luck", 0}};
  for (const auto& [key, value] : stats) {
    hero[key] = value;
  }
  return hero;
}

// Above its cut-off a figure grows at a third of the rate: a raw speed of 150 is 30 over 120 and
// counts 120 + 30 / 3 = 130. A raw value exactly at the cut-off is unchanged. Where two stats feed
// one figure, the cut applies to their sum, as the recovery case shows: about 0.259 from vitality
// plus 0.065 from luck is cut once at 0.075 and gives about 0.158.
TEST(DynamicStats, FiguresFollowTheirCurvesAndCutOffs) {
  using Read = std::function<double(const CombatStats&)>;
  // The lambdas have different types, so std::function gives them one type that fits a column of
  // the table.
  const std::vector<std::tuple<std::string, ordered_json, double, Read, double>> cases{
      {"strength below its cut-off", hero_with({{"strength", 20}}), 10,
       [](const CombatStats& s) { return s.strength_s; }, 1.811325 / 47.445},
      {"strength above its cut-off", hero_with({{"strength", 100}}), 1,
       // raw (11.5 - 0.020675 - 0.281925) / 27.24 = 0.41107..., cut at 0.1
       [](const CombatStats& s) { return s.strength_s; }, 0.1 + (11.197400 / 27.24 - 0.1) / 3},
      {"speed at its cut-off stays", hero_with({{"agility", 19}}), 1,  // raw (380 + 460) / 7
       [](const CombatStats& s) { return s.speed; }, 120.0},
      {"speed of 150 counts 130", hero_with({{"agility", 29.5}}), 1,  // raw (590 + 460) / 7
       [](const CombatStats& s) { return s.speed; }, 130.0},
      {"crit from luck", hero_with({{"luck", 30}}), 5, [](const CombatStats& s) { return s.crit; },
       (3.45 - 0.0736875 - 0.4627375) / 29.7325},
      {"luck figure equals crit", hero_with({{"luck", 30}}), 5,
       [](const CombatStats& s) { return s.luck_s - s.crit; }, 0.0},
      {"block sums dexterity and luck parts", hero_with({{"dexterity", 30}, {"luck", 10}}), 2,
       [](const CombatStats& s) { return s.block; },
       (2.76 - 0.03108 - 0.34254) / 26.61 + (0.23 - 0.005895 - 0.0925475) / 23.3725},
      {"recovery cut at 0.075", hero_with({{"vitality", 80}, {"luck", 80}}), 1,
       [](const CombatStats& s) { return s.recovery; },
       0.075 +
           ((5.76 - 0.02904 - 0.23304) / 21.24 + (1.44 - 0.001385 - 0.06411) / 21.2525 - 0.075) /
               3},
      {"focus is not cut", hero_with({{"wisdom", 100}, {"intelligence", 50}}), 1,
       [](const CombatStats& s) { return s.focus; }, 80.0},
  };
  for (const auto& [label, hero, level, read, expected] : cases) {
    // The expected fractions are worked out in a different order from the code under test, so the
    // last bits may differ and exact equality would be too strict.
    EXPECT_NEAR(read(calculate_dynamic_stats(hero, level)), expected, 1e-9) << label;
  }
}

// The record's own strength of 40 and luck of 9 are not copied into the integer fields; only the
// derived figures are filled in, and the rest is left for the caller.
TEST(DynamicStats, LeavesAttackAndIntegerStatsAtTheirDefaults) {
  const CombatStats stats = calculate_dynamic_stats(hero_with({{"strength", 40}, {"luck", 9}}), 3);
  EXPECT_EQ(stats.attack, 0);
  EXPECT_EQ(stats.spell, 0);
  EXPECT_EQ(stats.strength, 0);
  EXPECT_EQ(stats.luck, 0);
  EXPECT_EQ(stats.physical_defense, 0.0);
  EXPECT_EQ(stats.name, "");
  EXPECT_EQ(test_rig::thrown_message<support::KeyError>(
                [] { (void)calculate_dynamic_stats(ordered_json::object(), 1); }),
            "Hero record has no 'strength'");
}

// Weapon, offhand and armor are chosen independently of each other: DarkKnight has a sword and
// heavy armor like Knight, but no shield.
TEST(DefaultGear, ChosenByClass) {
  using W = SquireWeapons;
  using O = SquireOffhand;
  using A = SquireArmor;
  const std::vector<std::tuple<ClassEnum, W, O, A>> cases{
      {ClassEnum::Warrior, W::Mace, O::Shield, A::Heavy},
      {ClassEnum::Knight, W::Sword, O::Shield, A::Heavy},
      {ClassEnum::Thief, W::Dagger, O::NoOffhand, A::Light},  // a class named nowhere
      {ClassEnum::Archer, W::Bow, O::NoOffhand, A::Medium},
      {ClassEnum::Priest, W::Staff, O::NoOffhand, A::Light},
      {ClassEnum::Wizard, W::Wand, O::NoOffhand, A::Light},
      {ClassEnum::Monk, W::Gloves, O::NoOffhand, A::Light},
      {ClassEnum::Pirate, W::Sword, O::NoOffhand, A::Medium},
      {ClassEnum::Berserker, W::GreatAxe, O::NoOffhand, A::Heavy},
      {ClassEnum::Seer, W::Wand, O::NoOffhand, A::Light},
      {ClassEnum::Legionnaire, W::LightSpear, O::Shield, A::Heavy},
      {ClassEnum::Scholar, W::Wand, O::NoOffhand, A::Light},
      {ClassEnum::Paladin, W::Sword, O::Shield, A::Heavy},
      {ClassEnum::DarkKnight, W::Sword, O::NoOffhand, A::Heavy},
      {ClassEnum::Summoner, W::Staff, O::NoOffhand, A::Light},
      {ClassEnum::Ninja, W::Dagger, O::NoOffhand, A::Light},
      {ClassEnum::Shapeshifter, W::Gloves, O::NoOffhand, A::Light},
      {ClassEnum::Bard, W::Sword, O::NoOffhand, A::Medium},
      {ClassEnum::Dragoon, W::HeavySpear, O::NoOffhand, A::Heavy},
      {ClassEnum::Sage, W::Wand, O::NoOffhand, A::Light},
      {ClassEnum::SpellBow, W::Bow, O::NoOffhand, A::Medium},
      {ClassEnum::DreadKnight, W::GreatSword, O::NoOffhand, A::Heavy},
  };
  // Makes a newly added class fail here until it gets a row. It compares counts only, so a class
  // listed twice could hide one that is left out.
  ASSERT_EQ(cases.size(), ClassEnum::members().size());
  for (const auto& [hero_class, weapon, offhand, armor] : cases) {
    EXPECT_EQ(W::get_default(hero_class), weapon) << hero_class.name();
    EXPECT_EQ(O::get_default(hero_class), offhand) << hero_class.name();
    EXPECT_EQ(A::get_default(hero_class), armor) << hero_class.name();
    // The default accessory does not depend on the class, so it needs no column in the table.
    EXPECT_EQ(SquireAccessory::get_default(hero_class), SquireAccessory::NoAccessory);
  }
}

TEST(DefaultGear, RecordsCarryTheirFigures) {
  const QelWeaponInfo& bow = SquireWeapons(SquireWeapons::Bow).value();
  // The raw figure is not a plain signed byte: 138 read that way would be -118, not -10. Use
  // speed_modifier() for arithmetic.
  EXPECT_EQ(bow.speed_mod_raw, 138);  // -10 in raw form
  EXPECT_EQ(bow.speed_modifier(), -10);
  EXPECT_EQ(bow.physical_scalar_stats.size(), 3U);
  // The scalar lists run in parallel by slot. The third slot names no stat and has a maximum of 0,
  // so it adds nothing to the attack: the slots give 8, 10 and 0 on top of the base of 30.
  EXPECT_EQ(bow.physical_scalar_stats[2], std::nullopt);
  EXPECT_EQ(bow.physical_scalar_maxes, (std::vector<int>{40, 10, 0}));
  EXPECT_EQ(bow.bonuses.size(), 5U);
  EXPECT_EQ(bow.desc(), "None");
  const ordered_json hero{{"strength", 100}, {"dexterity", 10}, {"intelligence", 0}};
  EXPECT_EQ(bow.physical_attack(hero), 48);  // 30 + min(8, 40) + min(20, 10)

  // NoWeapon has a record too, with empty lists, so callers can compute an attack of 0 without a
  // special case.
  const QelWeaponInfo& empty_hand = SquireWeapons(SquireWeapons::NoWeapon).value();
  EXPECT_TRUE(empty_hand.bonuses.empty());
  EXPECT_TRUE(empty_hand.physical_scalar_stats.empty());
  EXPECT_EQ(empty_hand.physical_attack(hero), 0);

  EXPECT_EQ(GoreWeapons(GoreWeapons::Axe).value().speed_mod_raw, 143);
  const QelArmorInfo& mail = DemonsArmor(DemonsArmor::BocKnightMail).value();
  // A decrease is stored as a positive amount, 5.0, and apply_bonuses turns it into a subtraction.
  // Starting from fresh stats shows the change by itself, -5.0.
  EXPECT_EQ(mail.get_bonus(QelTypes::ArmorBonus::DecreaseSpeed), 5.0);
  CombatStats stats;
  mail.apply_bonuses(stats);
  EXPECT_DOUBLE_EQ(stats.speed, -5.0);
  EXPECT_DOUBLE_EQ(stats.evasion, -0.05);

  const QelAccessoryInfo& helm = DemonAccessory(DemonAccessory::BocKnightHelm).value();
  // There are five bonus slots but just two scalars, and get_stats gives two rows; the labels B1
  // and B2 number them from 1.
  EXPECT_EQ(helm.bonuses.size(), 5U);
  EXPECT_EQ(helm.bonus_scalars.size(), 2U);
  EXPECT_EQ(helm.get_stats(),
            (std::vector<EquipmentStatRow>{{"B1", "IncreaseBlindResistance", 20.0},
                                           {"B2", "GainRiposte", 5.0}}));
  EXPECT_TRUE(SquireOffhand(SquireOffhand::Focus).value().get_stats().empty());
  EXPECT_EQ(SquireOffhand(SquireOffhand::Shield).value().get_stats(),
            (std::vector<EquipmentStatRow>{{"B1", "IncreaseBlock", 0.1},
                                           {"B2", "IncreaseBlockDamageReduction", 0.2}}));
}

TEST(GearSets, ListsAndChoicePairs) {
  // The scope is a named variable so that it lasts until the test ends; an unnamed one would be
  // gone before the first list is read.
  const qel::test::GameDataScope scope(::test::source_dir() / "data");
  // These counts include the empty choice where there is one, so weapons, offhands and accessories
  // are one longer than their choice pairs below, while armor has 6 in both.
  EXPECT_EQ(GearSets::get_all_weapons().size(), 19U);
  EXPECT_EQ(GearSets::get_all_armor().size(), 6U);
  EXPECT_EQ(GearSets::get_all_offhands().size(), 4U);
  EXPECT_EQ(GearSets::get_all_accessories().size(), 9U);

  const auto weapons = GearSets::get_all_weapon_id_name_pairs();
  // An ASSERT, because the lines below index into the list and would read past its end if it were
  // shorter.
  ASSERT_EQ(weapons.size(), 18U);  // without NoWeapon
  EXPECT_EQ(weapons.front(), (std::pair<std::int64_t, std::string>{11000000, "Squire's Sword"}));
  EXPECT_EQ(weapons[11], (std::pair<std::int64_t, std::string>{3000001, "Gore Bow"}));
  EXPECT_EQ(weapons[12], (std::pair<std::int64_t, std::string>{3000005, "Gore Longbow"}));
  EXPECT_EQ(weapons.back(), (std::pair<std::int64_t, std::string>{13000001, "Demon's Drumstick"}));
  EXPECT_EQ(GearSets::get_all_armor_id_name_pairs().size(), 6U);
  EXPECT_EQ(GearSets::get_all_armor_id_name_pairs()[3].second, "Feather Duster");
  EXPECT_EQ(
      GearSets::get_all_offhand_id_name_pairs(),
      (GearSets::IdNamePairs{
          {2000000, "Squire Shield"}, {3000000, "Squire Focus"}, {2000001, "Yolked Bockler"}}));

  const auto accessories = GearSets::get_all_accessory_id_name_pairs();
  ASSERT_EQ(accessories.size(), 8U);
  // The three pants share their catalog entry and differ only in variant.
  const std::vector<std::pair<std::int64_t, std::string>> pants{
      {1000001000004, "Secondhand Pants (Speed)"},
      {1000004, "Secondhand Pants (Evasion)"},
      {3000001000004, "Secondhand Pants (Slow)"}};
  // The ids carry the variant in front of the catalog id: 3000001000004 is 3 * 10^12 + 1000004,
  // and the Evasion pants have variant 0. They do not fit in 32 bits.
  EXPECT_EQ(std::vector(accessories.begin() + 3, accessories.begin() + 6), pants);
  EXPECT_EQ(accessories.back(), (std::pair<std::int64_t, std::string>{1000014, "Boc-Knight Helm"}));
  const QelAccessoryInfo& slow = GoreAccessories(GoreAccessories::SecondHandPantsSlow).value();
  // The description comes from the shared catalog entry, type 1 and id 4, which also make up the
  // 1000004 above.
  EXPECT_EQ(slow.desc(), QelAccessoryInfo::get(1, 4).at("description"));
}

}  // namespace combat_test
