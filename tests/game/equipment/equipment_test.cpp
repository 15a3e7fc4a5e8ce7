/*
 * Exercises the equipment model from bonus codes up to finished figures: enum lookup, the item
 * catalog read from a tab-separated data file, items that turn a hero record into attack, accuracy
 * and defense, and the bonuses they add to a CombatStats. Two small builders supply armor and
 * weapons with fixed figures, so the expected numbers in later tests follow from their arguments.
 * Many tests are tables of inputs and results run through one loop, with the failing input or
 * label streamed into the message. Tests that touch the catalog or the settings first create a
 * scope object, which has to stay alive until the last lookup. Failures are checked by the text of
 * the thrown message, and in places by its type as well.
 */
#include "game/equipment/equipment.hpp"
#include "game/equipment/equipment_statistics.hpp"

#include "game/tables/game_data_files.hpp"
#include "rig/paths.hpp"
#include "rig/thrown_message.hpp"
#include "support/errors.hpp"
#include "support/settings.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

// A namespace of its own: the using-directives below must not reach the sources compiled
// after this one in its batch.
namespace equipment_test {

using namespace qel;
using namespace qel::QelTypes;
using nlohmann::ordered_json;
using test_rig::thrown_message;

/// The repository's own data folder, which carries the whole equipment catalog.
std::filesystem::path repository_data_dir() { return ::test::source_dir() / "data"; }

// Builds a piece whose combat figures are fixed, so a test varies just its identity, name and
// bonus slots. The parameter order matters: the item id comes first and the display id third, and
// both are plain integers that the compiler would let you swap.
QelArmorInfo armor(std::int64_t id, int type, std::int64_t display_id,
                   std::optional<std::string> name = std::nullopt,
                   std::vector<ArmorBonus> bonuses = {}, std::vector<double> scalars = {}) {
  // Raw value, stat scalar and cap for physical defense (20, 1.0, 40), the same three for magic
  // defense (65, 1.5, 100), then evasion 5.0. Changing one of them shifts the expected values in
  // the defense, summary row, bonus and statistics tests.
  return QelArmorInfo(id, type, display_id, 20, 1.0, 40, 65, 1.5, 100, 5.0, std::move(bonuses),
                      std::move(scalars), std::move(name));
}

/// A weapon with one physical slot (strength) and one magical slot (intelligence).
QelWeaponInfo weapon(double value, int cap, double speed_raw = 0.0,
                     std::vector<WeaponBonus> bonuses = {}, std::vector<double> scalars = {}) {
  // Item id 1, type 11, display id 1, base physical attack 10 and base magical attack 5. The
  // unused physical slots hold no stat and zero figures. The magical slot scales intelligence by
  // 0.1 up to a cap of 10, so an intelligence of 30 adds 3. The tail holds each accuracy
  // requirement with its factor, then the raw speed byte.
  return QelWeaponInfo(1, 11, 1, 10, 5, {StatEnum::Strength, std::nullopt, std::nullopt},
                       {value, 0.0, 0.0}, {cap, 0, 0}, {StatEnum::Intelligence}, {0.1}, {10},
                       std::move(bonuses), std::move(scalars), 15, 0.9, 9, 0.8, speed_raw);
}

// Code numbers are what items and statistics are keyed by, so a renumbered or dropped member would
// silently change the meaning of existing data. The sizes catch a lost or added member, the single
// lookups catch a shifted one.
TEST(EquipmentTypes, CodesTurnIntoMembersOrFail) {
  EXPECT_EQ(WeaponBonus::members().size(), 31U);
  EXPECT_EQ(ArmorBonus::members().size(), 55U);
  EXPECT_EQ(AccessoryBonus::members().size(), 39U);
  EXPECT_EQ(WeaponType::of(11), WeaponType::OneHandedSword);
  EXPECT_EQ(ArmorBonus::of(54), ArmorBonus::DecreaseSpeed);
  EXPECT_EQ(AccessoryBonus::of(26), AccessoryBonus::IncreaseCriticalHitMultiplier);
  EXPECT_EQ(AccessoryBonus::of(25).name(), "IncreaseTauntResistance");
  EXPECT_EQ(AccessoryBonus::of(234),
            AccessoryBonus::GainRollXtoYAddedToDuelScoreWhenDefendingDuelChampion);
  EXPECT_EQ(OffhandBonus::of(5), OffhandBonus::GainRiposte);
  // Codes between the last ordinary accessory bonus and the duel-score codes name nothing.
  EXPECT_EQ(thrown_message([] { (void)AccessoryBonus::of(34); }),
            "34 is not a valid AccessoryBonus");
  EXPECT_EQ(thrown_message([] { (void)ArmorType::of(4); }), "4 is not a valid ArmorType");
  // from_value answers an unknown code with an empty result, where of() throws, so a caller can
  // probe a code without catching anything.
  EXPECT_FALSE(WeaponBonus::from_value(31));
}

TEST(EquipmentCatalog, LooksUpEntriesByTypeAndDisplayId) {
  // Directs the catalog lookups below to the repository's data for the lifetime of this object.
  const qel::test::GameDataScope scope(repository_data_dir());
  const ordered_json longbow = QelWeaponInfo::get(3, 5);
  EXPECT_EQ(longbow.at("name"), "Gore Longbow");
  EXPECT_FALSE(longbow.at("description").get<std::string>().empty());
  // A known type with an unlisted display id, a type without entries and an unknown type give an
  // empty object, not an exception. Callers have to test for emptiness before they use at("name").
  EXPECT_EQ(QelWeaponInfo::get(3, 2), ordered_json::object());
  EXPECT_EQ(QelWeaponInfo::get(4, 1), ordered_json::object());
  EXPECT_EQ(QelWeaponInfo::display_ids(99), ordered_json::object());
  EXPECT_EQ(QelWeaponInfo::display_ids(10).size(), 2U);
  // Type numbers come back as strings but in numeric order; sorted as text, "10" would stand
  // before "2".
  EXPECT_EQ(QelWeaponInfo::equipment_types(),
            (std::vector<std::string>{"2", "3", "10", "11", "12", "13"}));
  EXPECT_EQ(QelAccessoryInfo::equipment_types(), (std::vector<std::string>{"1", "2"}));
  // The text "None" is a real catalog entry, so this is a found item and differs from the empty
  // object of a failed lookup.
  EXPECT_EQ(QelArmorInfo::get(1, 50006), (ordered_json{{"name", "None"}, {"description", "None"}}));
  EXPECT_EQ(QelAccessoryInfo::get(2, 1).at("name"), "Yolked Bockler");

  // Counts entries over all three catalogs. Armor type 1 and accessory type 1 supply 21 + 35 = 56
  // of the 68, so the total and the two sizes below have to be updated together when the data
  // grows.
  std::size_t items = 0;
  for (const ordered_json& catalog : {EquipmentInfo::weapon_info(), EquipmentInfo::armor_info(),
                                      EquipmentInfo::accessory_info()}) {
    for (const auto& [type, entries] : catalog.items()) {
      items += entries.size();
    }
  }
  EXPECT_EQ(items, 68U);
  EXPECT_EQ(EquipmentInfo::armor_info().at("1").size(), 21U);
  EXPECT_EQ(EquipmentInfo::accessory_info().at("1").size(), 35U);
}

// The result is a pair of type and display id, in the order get() takes them. Names need not be
// unique, so a round trip from entry to name and back can land on a different entry.
TEST(EquipmentCatalog, ReverseFindsTheFirstEntryOfAName) {
  const qel::test::GameDataScope scope(repository_data_dir());
  using Found = std::optional<std::pair<std::int64_t, std::int64_t>>;
  // Holding the static functions as std::function lets one table cover the three item kinds,
  // including a name that exists in another kind's catalog and must not be found.
  const std::vector<std::tuple<std::function<Found(std::string_view)>, std::string, Found>> cases{
      {&QelArmorInfo::reverse, "None", std::pair{1, 50006}},  // first of four "None" entries
      {&QelAccessoryInfo::reverse, "None", std::pair{1, 50006}},
      {&QelWeaponInfo::reverse, "Fishing Rod", std::pair{11, 50000}},
      {&QelArmorInfo::reverse, "Boc-Knight Mail", std::pair{3, 1}},
      {&QelWeaponInfo::reverse, "Boc-Knight Mail", std::nullopt},  // other kind's catalog
      {&QelWeaponInfo::reverse, "gore axe", std::nullopt},         // names match exactly
      {&QelAccessoryInfo::reverse, "Excalibur", std::nullopt},
  };
  for (const auto& [reverse, name, expected] : cases) {
    EXPECT_EQ(reverse(name), expected) << name;
  }
}

TEST(EquipmentCatalog, LoaderRefusesBrokenFiles) {
  const std::string header = "kind\ttype\tdisplayId\tname\tdescription\n";
  const std::vector<std::pair<std::string, std::string>> cases{
      {"", ":1: expected the header line"},
      {"kind\ttype\n", ":1: expected the header line"},
      {header + "weapon\t3\t1\tGore Bow\n", ":2: expected 5 fields, found 4"},
      {header + "shield\t2\t1\tA\tB\n", ":2: unknown kind 'shield'"},
      {header + "armor\t4\t1\tA\tB\n", ":2: '4' is not a armor type number"},  // no such type
      {header + "weapon\t03\t1\tA\tB\n", ":2: '03' is not a weapon type number"},
      {header + "weapon\t3\t-1\tA\tB\n", ":2: '-1' is not a display id"},
      {header + "weapon\t3\t1\t\tB\n", ":2: name empty or padded with blanks"},
      {header + "weapon\t3\t1\tA\t B\n", ":2: description empty or padded with blanks"},
      {header + "weapon\t3\t1\tA\tB\nweapon\t3\t1\tC\tD\n", ":3: weapon 3 1 listed twice"},
  };
  const qel::test::ScratchDataDir dir("equipment_catalog");
  for (const auto& [content, expected] : cases) {
    // The same path is rewritten for each case, and load() is called directly on that folder, so
    // no GameDataScope is needed here.
    dir.write("equipmentInfo.tsv", content);
    const std::string message = thrown_message([&] { (void)EquipmentInfo::load(dir.game_dir()); });
    // Compares just the tail, which leaves open what the message puts before the line number.
    EXPECT_TRUE(message.ends_with(expected)) << content << " -> " << message;
  }
}

// An item's own name wins, and the catalog is asked only when that name is absent or empty.
TEST(EquipmentItem, NameFallsBackToTheCatalogByItemId) {
  const qel::test::GameDataScope scope(repository_data_dir());
  // The catalog is keyed by the item id here, not the display id.
  EXPECT_EQ(armor(1, 1, 7).name(), "Feather Duster");
  EXPECT_FALSE(armor(1, 1, 7).desc().empty());
  // Display id 1 would lead to "Feather Duster", but the lookup uses item id 50030, which has no
  // entry under type 1. The result is an empty string, not an error.
  EXPECT_EQ(armor(50030, 1, 1).name(), "");
  EXPECT_EQ(armor(50030, 1, 1).desc(), "");
  EXPECT_EQ(armor(1, 1, 1, "Own name").name(), "Own name");
  EXPECT_EQ(armor(1, 1, 1, "").name(), "Feather Duster");  // empty text counts as no name
}

// An item stays usable without its data file: name() turns the read failure into an empty string,
// while a direct get() lets the IoError through.
TEST(EquipmentItem, NameIsEmptyWhenTheCatalogCannotBeRead) {
  const qel::test::ScratchDataDir dir("equipment_missing");
  const qel::test::GameDataScope scope(dir.root());
  EXPECT_EQ(armor(1, 1, 1).name(), "");
  // Runs after name() on purpose of coverage: the failure swallowed there has not left an empty
  // catalog behind that would make this call succeed.
  EXPECT_EQ(thrown_message<support::IoError>([] { (void)QelArmorInfo::get(1, 1); }),
            "Cannot read game data file " + (dir.game_dir() / "equipmentInfo.tsv").string());
}

// The id is built from decimal fields: type times 1,000,000 plus item id, and variant times 10^12
// on top. Type 11 with id 42 gives 11,000,042, and variant 2 adds 2,000,000,000,000. That no
// longer fits 32 bits, so the value must stay 64-bit.
TEST(EquipmentItem, UniqueIdCarriesVariantTypeAndId) {
  const std::vector<std::tuple<std::optional<std::int64_t>, std::int64_t>> cases{
      {std::nullopt, 11000042},
      {0, 11000042},  // a zero variant counts as none
      {2, 2000011000042},
  };
  for (const auto& [variant, expected] : cases) {
    // Type 11 is not among the accessory types of the catalog; computing the id does not check for
    // that.
    const QelAccessoryInfo item(42, 11, 0, {}, {}, std::nullopt, std::nullopt, variant);
    EXPECT_EQ(item.unique_id(), expected);
  }
}

// The file name is the type and the display id, not the item id: armor with id 1, type 3 and
// display id 7 ends in 3-7.png. The configured host ends with a slash, and the URL has just one at
// that place.
TEST(EquipmentItem, ImageUrlUnderTheArtHost) {
  const support::ScopedSettings settings(support::Settings(
      ordered_json{{"game_api", {{"art_host", "https://art.example.invalid/"}}}}));
  EXPECT_EQ(armor(1, 3, 7).image_url(),
            "https://art.example.invalid/art-assets/equipment/armor/3-7.png");
  EXPECT_EQ(weapon(1.0, 10).image_url(),
            "https://art.example.invalid/art-assets/equipment/weapon/11-1.png");
  const QelAccessoryInfo shield(9, 2, 4, {}, {});
  EXPECT_EQ(shield.image_url(),
            "https://art.example.invalid/art-assets/equipment/accessory/2-4.png");
}

// The type decides which enum an accessory's slots hold: OffhandBonus for the type 2 shield,
// AccessoryBonus for the type 1 ring. NoBonus slots are left out, yet the label keeps the slot
// position, so a lone bonus in the second slot is "B2".
TEST(EquipmentItem, SummaryRowsListTheSlotsWithBonuses) {
  const QelAccessoryInfo shield(
      1, 2, 1,
      {OffhandBonus::IncreaseBlock, OffhandBonus::NoBonus, OffhandBonus::NoBonus,
       OffhandBonus::NoBonus, OffhandBonus::NoBonus},
      {10.0, 0.0, 0.0, 0.0, 0.0});
  EXPECT_EQ(shield.get_stats(), (std::vector<EquipmentStatRow>{{"B1", "IncreaseBlock", 10.0}}));
  const QelAccessoryInfo ring(1, 1, 1, {AccessoryBonus::NoBonus, AccessoryBonus::IncreaseSpeed},
                              {0.0, 5.0});
  EXPECT_EQ(ring.get_stats(), (std::vector<EquipmentStatRow>{{"B2", "IncreaseSpeed", 5.0}}));
  const auto plate =
      armor(1, 3, 1, std::nullopt, {ArmorBonus::NoBonus, ArmorBonus::DecreaseSpeed}, {0.0, 5.0});
  // Armor puts its three base figures ahead of the bonus rows. A decreasing bonus shows its scalar
  // as stored, here a positive 5.0; the comparison with statistics further down turns the sign
  // instead.
  EXPECT_EQ(plate.get_stats(), (std::vector<EquipmentStatRow>{{"EVA", "Evasion", 5.0},
                                                              {"PDS", "Phy Def Scalar", 1.0},
                                                              {"MDS", "Mag Def Scalar", 1.5},
                                                              {"B2", "DecreaseSpeed", 5.0}}));
}

// The result is the base plus the scaled stat, limited by the cap and rounded up. For 0.9 and
// strength 21 that is 18.9, rounded to 19, plus 10, which makes 29.
TEST(EquipmentWeapon, AttackAddsCappedStatScalingRoundedUp) {
  const std::vector<std::tuple<double, int, int, int>> cases{
      // value, cap, strength, physical attack
      {2.5, 40, 20, 50},  // 50 capped at 40, plus the base 10
      {2.5, 40, 16, 50},  // exactly at the cap
      {0.9, 50, 21, 29},  // 18.9 rounds up to 19
      {1.0, 50, 0, 10},   // no stat, only the base
  };
  for (const auto& [value, cap, strength, expected] : cases) {
    const ordered_json hero{{"strength", strength}, {"intelligence", 30}};
    EXPECT_EQ(weapon(value, cap).physical_attack(hero), expected) << value << " " << strength;
    EXPECT_EQ(weapon(value, cap).magical_attack(hero), 8);  // 5 + 3
  }
  // A missing stat is an error and is not read as 0, since a strength of 0 is valid and yields the
  // plain base attack.
  EXPECT_EQ(thrown_message<support::KeyError>([] { (void)weapon(1.0, 1).physical_attack({}); }),
            "Hero record has no 'strength'");
}

// With a surplus c over the requirement the factor is 1.35 - 0.35 * 400 / ((c + 2)^2 + 400); with
// a shortfall d it is 150 / (d^2 + 150). The weapon's own accuracy multiplies it. At c = 0 the
// factor is about 1.0035, so 0.9 becomes about 0.903, and a large surplus takes the result above 1
// because nothing clamps it.
TEST(EquipmentWeapon, AccuracyFollowsTheChanceCurve) {
  const auto item = weapon(1.0, 10);  // accuracy requirement 15 (0.9), focus requirement 9 (0.8)
  // Physical accuracy compares dexterity with 15. The magical column fits a focus of 0.4 *
  // dexterity + 0.6 * wisdom compared with 9: the rows give 6 + 3 = 9, then 4 + 0 = 4, then 406 +
  // 3 = 409, a surplus of 400.
  const std::vector<std::tuple<int, int, double, double>> cases{
      // dexterity, wisdom, physical, magical
      {15, 5, 0.9 * (1.35 - 0.35 * 400 / 404.0), 0.8 * (1.35 - 0.35 * 400 / 404.0)},  // c = 0
      {10, 0, 0.9 * 150 / 175.0, 0.8 * 150 / (25.0 + 150)},  // shortfalls of 5
      {1015, 5, 0.9 * (1.35 - 0.35 * 400 / (1002.0 * 1002 + 400)),
       0.8 * (1.35 - 0.35 * 400 / (402.0 * 402 + 400))},  // large surplus nears 1.35
  };
  for (const auto& [dexterity, wisdom, physical, magical] : cases) {
    // The high intelligence is there to show that it has no influence on either accuracy.
    const ordered_json hero{{"dexterity", dexterity}, {"wisdom", wisdom}, {"intelligence", 99}};
    EXPECT_NEAR(item.physical_accuracy(hero), physical, 1e-12) << dexterity;
    EXPECT_NEAR(item.magical_accuracy(hero), magical, 1e-12) << dexterity;
  }
}

// The raw value is a byte whose top bit, 128, is the sign and whose other seven bits are the size.
// So 138 is 128 + 10 and means -10, and 255 means -127. Reading it as two's complement would give
// -118 and -1.
TEST(EquipmentWeapon, SpeedModifierInSignAndMagnitudeForm) {
  const std::vector<std::pair<double, double>> cases{
      {0, 0}, {128, 0},  // both zeros
      {8, 8}, {127, 127}, {138, -10}, {255, -127},
  };
  for (const auto& [raw, modifier] : cases) {
    EXPECT_EQ(weapon(1.0, 1, raw).speed_modifier(), modifier) << raw;
  }
  // The inverse adds 128 to the size of a negative modifier. Zero is encoded as 0, never as 128,
  // so a raw 128 does not survive a round trip.
  EXPECT_EQ(QelWeaponInfo::calculate_raw_speed_modifier(-10), 138);
  EXPECT_EQ(QelWeaponInfo::calculate_raw_speed_modifier(8), 8);
  EXPECT_EQ(QelWeaponInfo::calculate_raw_speed_modifier(0), 0);
}

// Defense is the capped product of scalar and stat plus the raw value, divided by 100. Physical
// gives (40 + 20) / 100 = 0.6 from endurance, magical gives (1.5 * 10 + 65) / 100 = 0.8 from
// wisdom.
TEST(EquipmentArmor, DefenseIsCappedScalingPlusRawOverAHundred) {
  const auto plate = armor(1, 1, 1);  // physical 20 / 1.0 / 40, magic 65 / 1.5 / 100
  const ordered_json hero{{"endurance", 50}, {"wisdom", 10}};
  EXPECT_DOUBLE_EQ(plate.physical_defense(hero), 0.6);  // 50 capped at 40
  EXPECT_DOUBLE_EQ(plate.magical_defense(hero), 0.8);
  // The reduction is twice the defense divided by the average level: 2 * 0.6 / 10 = 0.12, and 2 *
  // 0.8 / 4 = 0.4 below.
  EXPECT_DOUBLE_EQ(plate.physical_defense_reduction(hero, 10), 0.12);
  EXPECT_DOUBLE_EQ(plate.magical_defense_reduction(hero, 4), 0.4);
  const std::string zero_level = "Average level is 0: the defense reduction divides by it";
  // Level 0 has to be refused explicitly, since a floating-point division by zero would yield
  // infinity and spread through later figures unnoticed.
  EXPECT_EQ(thrown_message([&] { (void)plate.physical_defense_reduction(hero, 0); }), zero_level);
  EXPECT_EQ(thrown_message([&] { (void)plate.magical_defense_reduction(hero, 0); }), zero_level);
}

TEST(CombatBonuses, EachSlotKindChangesItsFields) {
  using Apply = std::function<void(CombatStats&)>;
  using Read = std::function<double(const CombatStats&)>;
  // Each row has a label, a change to apply, a way to read one number back, and that number. The
  // unit depends on the bonus: chances such as block count in percent and are divided by 100,
  // while speed and flat damage are added as they are.
  const std::vector<std::tuple<std::string, Apply, Read, double>> cases{
      {"weapon block",
       [](CombatStats& s) { CombatBonuses::apply_weapon_bonus(s, WeaponBonus::IncreaseBlock, 5); },
       [](const CombatStats& s) { return s.block; }, 0.05},
      {"weapon crit",
       [](CombatStats& s) {
         CombatBonuses::apply_weapon_bonus(s, WeaponBonus::IncreaseCritHitChance, 5);
       },
       [](const CombatStats& s) { return s.crit; }, 0.05},
      {"weapon defenses",
       [](CombatStats& s) {
         s.physical_defense = 2.0;
         s.magic_defense = 1.0;
         // This bonus scales both defenses by 1 - 20 / 100 instead of subtracting: 2.0 becomes 1.6
         // and 1.0 becomes 0.8. The starting values are set first because a cut of zero would show
         // nothing, and the reader weights magic defense by 10 to check both in one number.
         CombatBonuses::apply_weapon_bonus(s, WeaponBonus::DecreasePhysicalAndMagicalDefense, 20);
       },
       [](const CombatStats& s) { return s.physical_defense + 10 * s.magic_defense; }, 1.6 + 8.0},
      {"weapon without row",
       [](CombatStats& s) { CombatBonuses::apply_weapon_bonus(s, WeaponBonus::BleedOnHit, 5); },
       [](const CombatStats& s) { return s.to_dict() == CombatStats{}.to_dict() ? 0.0 : 1.0; },
       0.0},
      {"armor recovery",
       [](CombatStats& s) {
         CombatBonuses::apply_armor_bonus(s, ArmorBonus::IncreaseRecovery, 2.5);
       },
       [](const CombatStats& s) { return s.recovery; }, 0.025},
      {"armor slows",
       [](CombatStats& s) { CombatBonuses::apply_armor_bonus(s, ArmorBonus::DecreaseSpeed, 5); },
       [](const CombatStats& s) { return s.speed; }, -5.0},  // not divided by 100
      {"accessory crit multiplier",
       [](CombatStats& s) {
         CombatBonuses::apply_accessory_bonus(s, AccessoryBonus::IncreaseCriticalHitMultiplier, 3);
       },
       [](const CombatStats& s) { return s.crit; }, 3.0},  // not divided by 100
      {"accessory accuracy down",
       [](CombatStats& s) {
         CombatBonuses::apply_accessory_bonus(s, AccessoryBonus::DecreaseMagicalAccuracy, 10);
       },
       [](const CombatStats& s) { return s.magic_accuracy; }, -0.1},
      {"accessory damage",
       [](CombatStats& s) {
         CombatBonuses::apply_accessory_bonus(s, AccessoryBonus::IncreasePhysicalDamage, 15);
       },
       [](const CombatStats& s) { return s.attack; }, 15.0},
      {"accessory damage twice, fractional",
       [](CombatStats& s) {
         CombatBonuses::apply_accessory_bonus(s, AccessoryBonus::IncreasePhysicalDamage, 2.5);
         CombatBonuses::apply_accessory_bonus(s, AccessoryBonus::IncreasePhysicalDamage, 2.5);
       },
       [](const CombatStats& s) { return s.attack; }, 5.0},  // no rounding at either step
      {"accessory spell below one",
       [](CombatStats& s) {
         CombatBonuses::apply_accessory_bonus(s, AccessoryBonus::IncreaseMagicalDamage, 0.4);
       },
       [](const CombatStats& s) { return s.spell; }, 0.4},
      {"accessory defense",
       [](CombatStats& s) {
         // Accessory defense is a flat addition of 4, unlike the weapon bonus above, which
         // multiplies.
         CombatBonuses::apply_accessory_bonus(s, AccessoryBonus::IncreaseMagicalDefense, 4);
       },
       [](const CombatStats& s) { return s.magic_defense; }, 4.0},
      {"offhand spell block",
       [](CombatStats& s) {
         CombatBonuses::apply_offhand_bonus(s, OffhandBonus::IncreaseSpellBlock, 5);
       },
       [](const CombatStats& s) { return s.spell_block; }, 0.05},
      {"offhand riposte",
       [](CombatStats& s) { CombatBonuses::apply_offhand_bonus(s, OffhandBonus::GainRiposte, 5); },
       [](const CombatStats& s) { return s.block + s.spell_block; }, 0.0},
  };
  for (const auto& [label, apply, read, expected] : cases) {
    // A fresh CombatStats for each row keeps bonuses from adding up across cases.
    CombatStats stats;
    apply(stats);
    EXPECT_NEAR(read(stats), expected, 1e-12) << label;
  }
}

TEST(CombatBonuses, ItemsApplyTheirSlots) {
  CombatStats stats;
  weapon(1.0, 1, 138, {WeaponBonus::IncreaseBlock, WeaponBonus::IncreaseBlock}, {5.0, 7.0})
      .apply_bonuses(stats);
  // The raw byte 138 is decoded to -10 before it reaches the stats.
  EXPECT_DOUBLE_EQ(stats.speed, -10.0);
  EXPECT_DOUBLE_EQ(stats.block, 0.12);  // every slot counts
  armor(1, 1, 1).apply_bonuses(stats);
  EXPECT_DOUBLE_EQ(stats.evasion, 0.05);
  // A shield's off-hand bonuses do not pass through the accessory table, nor the reverse.
  const QelAccessoryInfo shield(1, 2, 1, {OffhandBonus::IncreaseBlock}, {10.0});
  const QelAccessoryInfo ring(1, 1, 1, {AccessoryBonus::IncreaseBlock}, {10.0});
  // Applying the wrong table does nothing and does not throw, so a caller can run both methods
  // over all accessories without sorting shields from rings first.
  shield.apply_bonuses(stats);
  ring.apply_offhand_bonuses(stats);
  EXPECT_DOUBLE_EQ(stats.block, 0.12);
  shield.apply_offhand_bonuses(stats);
  ring.apply_bonuses(stats);
  EXPECT_DOUBLE_EQ(stats.block, 0.32);
  // get_bonus returns the first matching slot, 2.0, and not the sum of 5.0, whereas apply_bonuses
  // counts both slots.
  EXPECT_EQ(
      weapon(1.0, 1, 0,
             {WeaponBonus::BleedOnHit, WeaponBonus::IncreaseBlock, WeaponBonus::IncreaseBlock},
             {1.0, 2.0, 3.0})
          .get_bonus(WeaponBonus::IncreaseBlock),
      2.0);
  // An absent bonus reads as 0, which cannot be told apart from a slot whose scalar is 0.
  EXPECT_EQ(weapon(1.0, 1).get_bonus(WeaponBonus::IncreaseBlock), 0.0);
}

// Consumers of the JSON may depend on key order, which ordered_json keeps as inserted; the first
// and last keys and the size guard it. The number kinds matter too, since an integer is written as
// 0 and a float as 0.0.
TEST(CombatStats, ToDictKeepsTheFieldOrder) {
  CombatStats stats;
  stats.attack = 3;
  const ordered_json dict = stats.to_dict();
  EXPECT_EQ(dict.size(), 39U);
  EXPECT_EQ(dict.begin().key(), "name");
  EXPECT_EQ(std::prev(dict.end()).key(), "magic_reduction");
  EXPECT_EQ(dict.at("attack"), 3);
  EXPECT_TRUE(dict.at("strength").is_number_integer());
  EXPECT_TRUE(dict.at("strength_s").is_number_float());
}

// Only figures with spread become rows: phy_def_scalar is dropped as its minimum equals its
// maximum, mag_def_scalar because its std is 0. Bonus figures are picked by slot and then by the
// code of the bonus in it. Missing quartiles are estimated as avg -/+ 0.675 * std, so evasion gets
// 4 - 1.35 = 2.65 and 5.35, while given ones such as 1.5 and 3 are kept.
TEST(EquipmentStatistics, ComparesAnItemWithItsKind) {
  const auto plate = armor(1, 1, 1, std::nullopt,
                           {ArmorBonus::IncreaseRecovery, ArmorBonus::DecreaseSpeed}, {2.5, 5.0});
  const ordered_json statistics = ordered_json::parse(R"({
    "cnt": 240,
    "evasion": {"min": 0, "max": 10, "avg": 4, "std": 2},
    "phy_def_scalar": {"min": 1, "max": 1, "avg": 1, "std": 0},
    "mag_def_scalar": {"min": 1, "max": 2, "avg": 1.5, "std": 0, "q1": 1},
    "bonus1": {"41": {"cnt": 30, "min": 1, "max": 4, "avg": 2, "std": 1, "q1": 1.5, "q3": 3}},
    "bonus2": {"54": {"cnt": 12, "min": 2, "max": 8, "avg": 5, "std": 2}}
  })");
  const EquipmentStatistics result = add_equipment_statistics(plate, statistics);
  // For the decreasing bonus in B2 the actual value, average and limits change sign, and the
  // limits swap places so that min stays the smaller: 2 and 8 become -8 and -2.
  EXPECT_EQ(result.rows, ordered_json::parse(R"([
    {"name": "EVA", "act": 5.0, "min": 0.0, "max": 10.0, "avg": 4.0, "std": 2.0, "q1": 2.65, "q3": 5.35},
    {"name": "B1", "act": 2.5, "min": 1.0, "max": 4.0, "avg": 2.0, "std": 1.0, "q1": 1.5, "q3": 3.0},
    {"name": "B2", "act": -5.0, "min": -8.0, "max": -2.0, "avg": -5.0, "std": 2.0, "q1": 3.65, "q3": 6.35}
  ])"));
  EXPECT_EQ(result.count, "12 out of 240");  // the last bonus key's count
}

TEST(EquipmentStatistics, CountAndErrors) {
  const auto plate = armor(1, 1, 1, std::nullopt, {ArmorBonus::NoBonus}, {0.0});
  // q1 never falls below the minimum; no bonus key leaves the plain count.
  const auto result = add_equipment_statistics(
      plate,
      ordered_json::parse(R"({"cnt": 7, "evasion": {"min": 3, "max": 9, "avg": 4, "std": 4}})"));
  // The estimate would be 4 - 0.675 * 4 = 1.3, which is raised to the minimum of 3.
  EXPECT_EQ(result.rows.at(0).at("q1"), 3.0);
  // Figures without spread need nothing else.
  EXPECT_TRUE(
      add_equipment_statistics(
          plate, ordered_json::parse(R"({"cnt": 7, "evasion": {"min": 2, "max": 2, "avg": 2}})"))
          .rows.empty());
  // Without a bonus override the count stays a plain number; it turns into the "x out of y" text
  // only when one applies.
  EXPECT_EQ(result.count, 7);
  // A NoBonus slot is still looked up, under its code 0, so the statistics need an entry for it
  // whenever they carry that slot's key.
  const auto zero = add_equipment_statistics(
      plate,
      ordered_json::parse(
          R"({"cnt": 7, "bonus1": {"0": {"cnt": 0, "min": 0, "max": 0, "avg": 0, "std": 0}}})"));
  EXPECT_EQ(zero.count, 7);  // a zero override is not shown
  EXPECT_TRUE(zero.rows.empty());

  // None of these inputs has a "cnt", yet the complaint is about the figures, so the figures are
  // checked before the count.
  const std::vector<std::pair<std::string, std::string>> cases{
      {R"({"bonus1": {"41": {"cnt": 1, "min": 0, "max": 1, "avg": 0, "std": 1}}})",
       "Statistics 'bonus1' have no figures for bonus code 0"},
      {R"({"bonus2": {}})", "Statistics key 'bonus2' names no bonus slot of the item (1 slots)"},
      {R"({"toughness": {"min": 0, "max": 1, "avg": 0, "std": 1}})",
       "No statistic 'toughness' for this kind of item"},
      {R"({"evasion": {"min": 0, "max": 1, "avg": 0}})",
       "Statistics 'evasion' have no number 'std'"},
  };
  // Without the number of items of the type there is no count to show.
  const std::vector<std::pair<std::string, std::string>> count_cases{
      {R"({"evasion": {"min": 0, "max": 1, "avg": 0, "std": 1}})",
       "Statistics have no 'cnt' (the number of items of the type)"},
      {"{}", "Statistics have no 'cnt' (the number of items of the type)"},
      {R"({"cnt": "7"})", "Statistics' 'cnt' (items of the type) is not a number"},
  };
  // Here the figures are valid or absent, so processing gets as far as the count. A numeric string
  // such as "7" is refused and not converted.
  for (const auto& [statistics, expected] : count_cases) {
    EXPECT_EQ(thrown_message(
                  [&] { (void)add_equipment_statistics(plate, ordered_json::parse(statistics)); }),
              expected)
        << statistics;
  }
  for (const auto& [statistics, expected] : cases) {
    EXPECT_EQ(thrown_message<support::KeyError>(
                  [&] { (void)add_equipment_statistics(plate, ordered_json::parse(statistics)); }),
              expected);
  }
  // Weapons know no individual statistics.
  EXPECT_EQ(thrown_message<support::KeyError>([] {
              (void)add_equipment_statistics(
                  weapon(1.0, 1),
                  ordered_json::parse(R"({"evasion": {"min": 0, "max": 1, "avg": 0, "std": 1}})"));
            }),
            "No statistic 'evasion' for this kind of item");
}

}  // namespace equipment_test
