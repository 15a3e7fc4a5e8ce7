// Equipment queries of the game API and a hero's gear set, against a game API stand-in.

#include "realms/graphql/equipment.hpp"

#include "game/heroes/combat_gear.hpp"
#include "game/tables/game_data_files.hpp"
#include "realms/graphql/game_api_fixture.hpp"
#include "realms/interfaces/barkeep.hpp"
#include "realms/realms.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using nlohmann::ordered_json;
using qel::AccessoryQuery;
using qel::ArmorQuery;
using qel::Chain;
using qel::Realms;
using qel::WeaponQuery;
using qel::QelTypes::StatEnum;
using namespace std::chrono_literals;

// Also the owner that item_head puts in each item, which matters where a test asks for another
// wallet's items.
const std::string kAlice = "0x1111111111111111111111111111111111111111";
const std::string kBob = "0x2222222222222222222222222222222222222222";

// The fixture pack with a small equipment catalog.
class EquipmentApiTest : public qel::test::GameApiTest {
 protected:
  EquipmentApiTest() : pack("equipment_queries") {
    // Copies the fixture files into a scratch folder, so the catalog below can be added without
    // touching the shared fixtures. This comes before the catalog is written because copy_file
    // throws when its target exists.
    for (const auto& file :
         std::filesystem::directory_iterator(qel::test::fixture_data_dir() / "game")) {
      std::filesystem::copy_file(file.path(), pack.game_dir() / file.path().filename());
    }
    // Rows are found by kind, type and displayId together, not by item id. They match the builders
    // below: armour type 1, weapon type 11 and accessory types 1 and 2, all with display id 1.
    pack.write("equipmentInfo.tsv",
               "kind\ttype\tdisplayId\tname\tdescription\n"
               "armor\t1\t1\tLeather Jerkin\tSoft and quiet.\n"
               "weapon\t11\t1\tIron Sword\tPlain and sharp.\n"
               "accessory\t1\t1\tLucky Charm\tA clover in glass.\n"
               "accessory\t2\t1\tOak Shield\tHeavy wood.\n");
    // Sends the game API calls to the stub server and the table reads to the scratch folder, once
    // that folder is filled.
    scope = std::make_unique<support::ScopedSettings>(support::Settings(
        ordered_json{{"game_api", {{"endpoint", stub_.url("")}, {"art_host", "http://art.test/"}}},
                     {"timeouts", {{"game_api", 5.0}}},  // a time-out a loaded machine's stub meets
                     {"data_dir", pack.root().string()}}));
  }

  qel::test::ScratchDataDir pack;
  // Declared after pack and so destroyed before it: the settings stop naming the folder before the
  // folder object goes away. A pointer, because the setting is made in the constructor body, after
  // the files are written.
  std::unique_ptr<support::ScopedSettings> scope;
};

// Joins with commas and no spaces, the form in which the queries list their fields, so the result
// also serves to build the expected query texts.
std::string joined(const std::vector<std::string>& fields) {
  std::string text;
  // The separator goes in only once there is text, so no comma leads the list.
  for (const auto& field : fields) text += (text.empty() ? "" : ",") + field;
  return text;
}

// The seven fields common to all three kinds. The type field's name is a parameter because it
// differs: armorType, weaponType or equipmentType. The ids and the price are texts, as the records
// have to convert them: "17" becomes 17 and the price becomes 2.5.
ordered_json item_head(const std::string& type_field, int type, std::int64_t display_id) {
  return {{"id", "17"},
          {"owner", {{"id", kAlice}, {"name", "Alice"}}},
          {type_field, type},
          {"displayId", display_id},
          {"salePrice", "2500000000000000000"},
          {"currentRealm", "CRY"},
          {"equippedTo", {{"id", "1000000000123"}}}};
}

// Sets stem1 up to stemN, so "bonus" with 5 gives bonus1 to bonus5. Numbering starts at 1, while
// the lists in the records start at 0.
void add_numbered(ordered_json& item, const std::string& stem, int count, int value) {
  for (int i = 1; i <= count; ++i) item[stem + std::to_string(i)] = value;
}

ordered_json api_armor(std::int64_t display_id = 1, int evasion = 150) {
  ordered_json item = item_head("armorType", 1, display_id);
  // One defence scalar is a number and the other a text; the armour test expects both to be read
  // as doubles, 1.5 and 2.0.
  item.update({{"rawPhysDefense", 10},
               {"physDefScalar", 1.5},
               {"pDefScalarMax", 30},
               {"rawMagicDefense", 5},
               {"magicDefScalar", "2"},
               {"mDefScalarMax", 20},
               {"evasion", evasion}});
  add_numbered(item, "bonus", 5, 0);
  add_numbered(item, "bonusScalar", 5, 0);
  // Has to follow add_numbered, which would set these two back to 0. The scalar is in tenths: 25
  // is read as 2.5.
  item["bonus1"] = 1;  // IncreaseBlock
  item["bonusScalar1"] = 25;
  return item;
}

ordered_json api_weapon(int p_stat1 = 1) {
  ordered_json item = item_head("weaponType", 11, 1);
  // The speed modifier is an encoded value: 138 is read as -10.
  item.update({{"baseDamage", 20}, {"basePotency", 5}, {"speedModifier", 138}});
  for (const char* stem :
       {"pScalarStat", "mScalarStat", "pScalarMax", "mScalarMax", "pScalarValue", "mScalarValue"}) {
    // Six stems of three slots each, all 0, so that a test states just the slots it cares about.
    add_numbered(item, stem, 3, 0);
  }
  // 1 is read as Strength and 0 as no stat. Slot 2 stays 0 between two used slots, which shows
  // that an empty slot keeps its place in the list.
  item["pScalarStat1"] = p_stat1;
  item["pScalarStat3"] = 2;  // bit value 1: Dexterity
  item["pScalarMax1"] = 40;
  // In tenths, like the bonus scalars: 15 is read as 1.5. The maximum above is taken as it is.
  item["pScalarValue1"] = 15;
  // The two accuracies are in thousandths: 950 is read as 0.95 and 1200 as 1.2. The requirements
  // are plain numbers.
  item.update({{"accuracyRequirement", 4},
               {"pAccuracyAtRequirement", 950},
               {"focusRequirement", 3},
               {"mAccuracyAtRequirement", 1200}});
  add_numbered(item, "bonus", 4, 0);
  add_numbered(item, "bonusScalar", 4, 0);
  return item;
}

ordered_json api_accessory(int type) {
  ordered_json item = item_head("equipmentType", type, 1);
  add_numbered(item, "bonus", 5, 0);
  add_numbered(item, "bonusScalar", 5, 0);
  // The same number 2 means a different bonus for a shield, type 2, than for another accessory, so
  // the type has to be read before the bonus.
  item["bonus1"] = 2;
  item["bonusScalar1"] = 30;
  return item;
}

TEST(EquipmentFields, ListsHoldTheGameFieldsInOrder) {
  // Seven common fields, seven for defence and evasion, and ten for bonuses. owner{id,name} counts
  // as one field, as does equippedTo{id}.
  EXPECT_EQ(ArmorQuery::_default_fields().size(), 24U);
  // Seven common fields, three base values, 18 for scaling, four for accuracy and eight for
  // bonuses, as weapons have four bonus slots and not five.
  EXPECT_EQ(WeaponQuery::_default_fields().size(), 40U);
  EXPECT_EQ(AccessoryQuery::_default_fields().size(), 17U);
  const std::string head =
      "id,owner{id,name},armorType,displayId,salePrice,currentRealm,equippedTo{id}";
  EXPECT_EQ(joined(ArmorQuery::_default_fields()),
            head +
                ",rawPhysDefense,physDefScalar,pDefScalarMax,rawMagicDefense,magicDefScalar,"
                "mDefScalarMax,evasion,bonus1,bonus2,bonus3,bonus4,bonus5,bonusScalar1,"
                "bonusScalar2,bonusScalar3,bonusScalar4,bonusScalar5");
  EXPECT_EQ(joined(WeaponQuery::_default_fields()),
            "id,owner{id,name},weaponType,displayId,salePrice,currentRealm,equippedTo{id},"
            "baseDamage,basePotency,speedModifier,pScalarStat1,pScalarStat2,pScalarStat3,"
            "mScalarStat1,mScalarStat2,mScalarStat3,pScalarMax1,pScalarMax2,pScalarMax3,"
            "mScalarMax1,mScalarMax2,mScalarMax3,pScalarValue1,pScalarValue2,pScalarValue3,"
            "mScalarValue1,mScalarValue2,mScalarValue3,accuracyRequirement,"
            "pAccuracyAtRequirement,focusRequirement,mAccuracyAtRequirement,bonus1,bonus2,bonus3,"
            "bonus4,bonusScalar1,bonusScalar2,bonusScalar3,bonusScalar4");
}

TEST(EquipmentValues, ArmorEvasionIsSignAndMagnitude) {
  // 32768 is the sign bit and the rest counts hundredths: 32918 - 32768 = 150, which gives -1.5.
  // 32768 alone is a negative zero.
  const std::pair<std::int64_t, double> rows[] = {
      {0, 0.0}, {150, 1.5}, {250, 2.5}, {32918, -1.5}, {32768, -0.0}};
  for (const auto& [api, percent] : rows) {
    EXPECT_EQ(qel::armor_evasion(api), percent) << api;
    // 0.0 and -0.0 compare equal, so the last row needs this check of the sign as well.
    EXPECT_EQ(std::signbit(qel::armor_evasion(api)), std::signbit(percent)) << api;
  }
}

TEST_F(EquipmentApiTest, QueryTextsArriveByteForByte) {
  const std::string armor = joined(ArmorQuery::_default_fields());
  const std::string weapon = joined(WeaponQuery::_default_fields());
  const std::string accessory = joined(AccessoryQuery::_default_fields());
  // The forms to keep: "017" is sent as 17; a list of one id uses id and a longer list id_in; the
  // upper limit for the latest id depends on the chain. Queries by owner give each wallet an
  // alias, a0, a1 and so on, over one shared fragment, add the network only when a chain is given,
  // and put extra fields after the default ones.
  const std::vector<std::pair<std::function<void()>, std::string>> cases = {
      {[] { (void)Realms::get_armor_data("017"); }, "{armor(id:17){" + armor + "}}"},
      {[] { (void)Realms::get_weapon_data(5); }, "{weapon(id:5){" + weapon + "}}"},
      {[] { (void)Realms::get_offhand_data(6); }, "{accessory(id:6){" + accessory + "}}"},
      {[] { (void)Realms::get_armor_from_list({4}); },
       "query getItem{armors(where:{id: 4}){" + armor + "}}"},
      {[] {
         (void)Realms::get_accessories_from_list({4, 5, 6});
       },
       "query getItem{accessories(where:{id_in: [4,5,6]}){" + accessory + "}}"},
      {[] {
         (void)Realms::get_weapons_from_list({4, 5}, {}, {{"id", "weaponType"}});
       },
       "query getItem{weapons(where:{id_in: [4,5]}){id,weaponType}}"},
      {[] { (void)qel::BarkeepInterface::get_latest_weapon_id(Chain::QelChain); },
       "{weapons(first:1,orderBy:id,orderDirection:desc,where:{id_lt:1999999999999}){id}}"},
      {[] { (void)qel::BarkeepInterface::get_latest_accessory_id(Chain::Klaytn); },
       "{accessories(first:1,orderBy:id,orderDirection:desc,where:{id_lt:2999999999999}){id}}"},
      {[] {
         (void)ArmorQuery::get_by_users({kAlice, kBob}, Chain::Klaytn, {}, {"rarity"});
       },
       "{a0:armors(where:{owner:\"" + kAlice + "\",network:\"kla\"}){...info}a1:armors(where:{" +
           "owner:\"" + kBob + "\",network:\"kla\"}){...info}} fragment info on Armor{" + armor +
           ",rarity}"},
      {[] { (void)AccessoryQuery::get_by_user(kAlice); },
       "{a0:accessories(where:{owner:\"" + kAlice + "\"}){...info}} fragment info on Accessory{" +
           accessory + "}"},
  };
  // No item comes back; this test looks at what is sent and ignores the results.
  reply_data(ordered_json::object());
  for (const auto& [call, expected] : cases) {
    // Drops the requests of the case before, so that a match can come only from this call.
    stub_.clear_requests();
    call();
    // Stops the test if nothing arrived, because texts.back() below needs at least one query.
    ASSERT_TRUE(stub_.wait_for_requests(1, 30s)) << expected;
    const auto texts = query_texts();
    // Searches all the texts sent, since a call may send further queries, such as the profile
    // lookup for owners' names.
    EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end())
        << "expected: " << expected << "\nsent: " << texts.back();
  }
}

TEST_F(EquipmentApiTest, ArmourRecordFromTheApiAndTheCatalog) {
  reply_data({{"armor", api_armor()}});
  // Asked for by id, then completed from the catalog: the name and description are not in the
  // reply but in the row for armour type 1, display id 1.
  const auto armor = Realms::get_armor_data(17);
  ASSERT_TRUE(armor.has_value());
  EXPECT_EQ(armor->id, 17);
  EXPECT_EQ(armor->type, 1);
  EXPECT_EQ(armor->display_id, 1);
  EXPECT_EQ(armor->name(), "Leather Jerkin");
  EXPECT_EQ(armor->desc(), "Soft and quiet.");
  EXPECT_EQ(armor->raw_physical_defense, 10);
  EXPECT_EQ(armor->physical_defense_scalar, 1.5);
  EXPECT_EQ(armor->physical_defense_max, 30);
  EXPECT_EQ(armor->raw_magic_defense, 5);
  EXPECT_EQ(armor->magic_defense_scalar, 2.0);
  EXPECT_EQ(armor->magic_defense_max, 20);
  EXPECT_EQ(armor->evasion, 1.5);
  EXPECT_EQ(armor->bonuses.at(0), qel::QelTypes::ArmorBonus::IncreaseBlock);
  // The scalar 25 is in tenths. Unused slots stay in the list as 0, so each scalar keeps the index
  // of its bonus.
  EXPECT_EQ(armor->bonus_scalars, (std::vector<double>{2.5, 0, 0, 0, 0}));
  // The API gives the price with 18 decimals: 2500000000000000000 is 2.5.
  EXPECT_EQ(armor->sale_price, 2.5);
  // From currentRealm "CRY"; "SER2" gives Klaytn in a later test.
  EXPECT_EQ(armor->network, Chain::QelChain);
  EXPECT_EQ(armor->owner_address, kAlice);
  EXPECT_EQ(armor->owner, "Alice");
  EXPECT_EQ(armor->equipped_to, "1000000000123");
}

TEST_F(EquipmentApiTest, WeaponRecordScalingAndAccuracy) {
  reply_data({{"weapon", api_weapon()}});
  const auto weapon = Realms::get_weapon_data(17);
  ASSERT_TRUE(weapon.has_value());
  EXPECT_EQ(weapon->name(), "Iron Sword");
  EXPECT_EQ(weapon->base_damage, 20);
  EXPECT_EQ(weapon->base_potency, 5);
  // Codes 1, 0 and 2 in slot order; the empty middle slot stays as nullopt, so a stat, its value
  // and its maximum share one index.
  EXPECT_EQ(weapon->physical_scalar_stats,
            (std::vector<std::optional<StatEnum>>{StatEnum::Strength, std::nullopt,
                                                  StatEnum::Dexterity}));
  EXPECT_EQ(weapon->magical_scalar_stats,
            (std::vector<std::optional<StatEnum>>{std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_EQ(weapon->physical_scalar_values, (std::vector<double>{1.5, 0, 0}));
  EXPECT_EQ(weapon->physical_scalar_maxes, (std::vector<int>{40, 0, 0}));
  EXPECT_EQ(weapon->accuracy_requirement, 4);
  EXPECT_EQ(weapon->physical_acc_at_req, 0.95);
  EXPECT_EQ(weapon->focus_requirement, 3);
  EXPECT_EQ(weapon->magical_acc_at_req, 1.2);
  EXPECT_EQ(weapon->speed_modifier(), -10);

  // The same weapon with code 0 in the first slot: no stat there, and no error.
  reply_data({{"weapon", api_weapon(0)}});
  EXPECT_EQ(Realms::get_weapon_data(17)->physical_scalar_stats.at(0), std::nullopt);
}

TEST_F(EquipmentApiTest, ShieldsHoldOffhandBonusesOtherAccessoriesAccessoryBonuses) {
  // The null stands between two items, so skipping it has to leave both, in their order.
  reply_data({{"accessories", {api_accessory(2), nullptr, api_accessory(1)}}});
  const auto items = Realms::get_accessories_from_list({17, 18, 19});
  // Stops on a wrong count, since items[0] and items[1] are read below.
  ASSERT_EQ(items.size(), 2U) << "null entries skipped";
  EXPECT_EQ(items[0].name(), "Oak Shield");
  // std::get throws if the variant holds the other bonus type, so this checks the type as well as
  // the value.
  EXPECT_EQ(std::get<qel::QelTypes::OffhandBonus>(items[0].bonuses.at(0)),
            qel::QelTypes::OffhandBonus::IncreaseBlockDamageReduction);
  EXPECT_EQ(items[1].name(), "Lucky Charm");
  EXPECT_EQ(std::get<qel::QelTypes::AccessoryBonus>(items[1].bonuses.at(0)),
            qel::QelTypes::AccessoryBonus::IncreaseMagicalAccuracy);
  EXPECT_EQ(items[1].bonus_scalars.at(0), 3.0);
}

TEST_F(EquipmentApiTest, CommonFieldsWithoutOwnerPriceOrWearer) {
  ordered_json item = api_armor();
  item["owner"] = nullptr;
  item["currentRealm"] = "SER2";
  // A wearer id of "0" stands for nobody, just like the missing field tried at the end.
  item["equippedTo"] = {{"id", "0"}};
  // Four ways of saying that the item is not for sale; a price of 0 must not come out as an offer
  // of 0.0.
  for (const ordered_json& price :
       {ordered_json(nullptr), ordered_json(""), ordered_json(0), ordered_json("0")}) {
    item["salePrice"] = price;
    reply_data({{"armor", item}});
    const auto armor = Realms::get_armor_data(17);
    ASSERT_TRUE(armor.has_value());
    EXPECT_EQ(armor->sale_price, std::nullopt) << price.dump();
    EXPECT_EQ(armor->owner, std::nullopt);
    EXPECT_EQ(armor->owner_address, std::nullopt);
    EXPECT_EQ(armor->equipped_to, std::nullopt);
    EXPECT_EQ(armor->network, Chain::Klaytn);
  }
  // A missing wearer is accepted, unlike a missing baseDamage, which fails the call in the next
  // test.
  item.erase("equippedTo");
  reply_data({{"armor", item}});
  EXPECT_EQ(Realms::get_armor_data(17)->equipped_to, std::nullopt);
}

// Display ids from 50,000 are placeholders the catalog need not name; below, an item the
// catalog lacks, an unknown bonus or a missing field fails the whole call.
TEST_F(EquipmentApiTest, ItemsOutsideTheCatalogAndBadValues) {
  // Past the limit of 50,000 and not in the catalog, so the record is made with empty texts.
  reply_data({{"armor", api_armor(50001)}});
  const auto placeholder = Realms::get_armor_data(17);
  ASSERT_TRUE(placeholder.has_value());
  EXPECT_EQ(placeholder->name(), "");
  EXPECT_EQ(placeholder->desc(), "");

  // Gives the message of a support::Error or "no error". An exception of another kind is not
  // caught and fails the test.
  const auto message = [](const std::function<void()>& call) {
    try {
      call();
    } catch (const support::Error& error) {
      return std::string(error.what());
    }
    return std::string("no error");
  };
  // The last display id below the limit, where a missing catalog row becomes an error.
  reply_data({{"armor", api_armor(49999)}});
  EXPECT_EQ(message([] { (void)Realms::get_armor_data(17); }),
            "Unknown Armor: armorType=1, displayId=49999");
  ordered_json weapon = api_weapon();
  // The catalog has weapon type 11 with display id 1 only, so a known type does not help when the
  // display id is unknown.
  weapon["displayId"] = 7;
  reply_data({{"weapon", weapon}});
  EXPECT_EQ(message([] { (void)Realms::get_weapon_data(17); }),
            "Unknown Weapon: weaponType=11, displayId=7");
  // The display id 1 exists for accessory types 1 and 2 but not for 3; both parts of the key have
  // to match.
  ordered_json accessory = api_accessory(3);
  reply_data({{"accessories", {accessory}}});
  EXPECT_EQ(message([] {
              (void)Realms::get_accessories_from_list({17, 18});
            }),
            "Unknown AccessoryData: equipmentType=3, displayId=1");

  ordered_json bad_bonus = api_armor();
  // The bad code sits in the second slot, so the slots after the first have to be checked too.
  bad_bonus["bonus2"] = 999;
  reply_data({{"armor", bad_bonus}});
  // Asks only that the message contain the offending value, leaving its wording free.
  EXPECT_NE(message([] { (void)Realms::get_armor_data(17); }).find("999"), std::string::npos);
  ordered_json missing = api_weapon();
  missing.erase("baseDamage");
  reply_data({{"weapon", missing}});
  EXPECT_NE(message([] { (void)Realms::get_weapon_data(17); }).find("baseDamage"),
            std::string::npos);
}

TEST_F(EquipmentApiTest, OwnersItemsCarryTheirWalletAndName) {
  // One handler serves both kinds of request, told apart by the word profiles in the body. The
  // aliases follow the order of the wallets asked for: a0 is Alice, who has no profile, and a1 is
  // Bob.
  stub_.on("POST", "/graphql", [](const ::test::RecordedRequest& request) {
    if (request.body.find("profiles") != std::string::npos) {
      return ::test::StubReply::json(R"({"data": {"a0": [], "a1": [{"name": "Bob"}]}})");
    }
    ordered_json second = api_armor();
    // Still carries Alice as its owner, since api_armor puts her in each item. The test expects
    // Bob, so the wallet asked for has to win over the owner in the reply.
    second["id"] = "18";
    return ::test::StubReply::json(
        ordered_json{{"data", {{"a0", {api_armor()}}, {"a1", {second}}}}}.dump());
  });
  const auto items = ArmorQuery::get_by_users({kAlice, kBob});
  ASSERT_TRUE(items.has_value());
  ASSERT_EQ(items->size(), 2U);
  EXPECT_EQ((*items)[0].owner_address, kAlice);
  // The item itself says "Alice", but the name is taken from the profiles, and hers is missing.
  EXPECT_EQ((*items)[0].owner, "") << "no profile";
  EXPECT_EQ((*items)[1].id, 18);
  EXPECT_EQ((*items)[1].owner_address, kBob);
  EXPECT_EQ((*items)[1].owner, "Bob");
}

TEST_F(EquipmentApiTest, EmptyOrFailedRepliesGiveTheFailureValues) {
  // A valid reply without items: a null item, and a list with nothing in it.
  reply_data({{"armor", nullptr}, {"weapons", ordered_json::array()}});
  EXPECT_EQ(Realms::get_armor_data(1), std::nullopt);
  EXPECT_EQ(qel::BarkeepInterface::get_latest_weapon_id(Chain::QelChain), -1);
  EXPECT_TRUE(Realms::get_weapons_from_list({1, 2}).empty());
  // From here on each request fails with status 503 until reply_data sets a new answer.
  stub_.on("POST", "/graphql", ::test::StubReply::text("down", 503));
  EXPECT_EQ(Realms::get_weapon_data(1), std::nullopt);
  // The Barkeep call reports a failed list as nullopt, while the Realms call below gives an empty
  // list, which can't be told from a list without items.
  EXPECT_EQ(qel::BarkeepInterface::get_armor_from_list({1}), std::nullopt);
  EXPECT_TRUE(Realms::get_accessories_from_list({1}).empty());
  EXPECT_EQ(ArmorQuery::get_latest_id(Chain::Klaytn), -1);
  EXPECT_EQ(WeaponQuery::get_by_user(kAlice), std::nullopt);
  // Answers with armour alone, so the weapon and accessory lookups find nothing and print -1
  // below.
  reply_data({{"armors", {{{"id", "2000000000077"}}}}});
  EXPECT_EQ(qel::BarkeepInterface::get_latest_armor_id(Chain::Klaytn), 2000000000077);

  std::ostringstream lines;
  qel::print_latest_equipment_ids(lines);
  EXPECT_EQ(lines.str(),
            "Latest armor id: 2000000000077\nLatest weapon id: -1\nLatest accessory id: -1\n");
}

TEST_F(EquipmentApiTest, HostileItemValuesAreRefusedBeforeAnyRequest) {
  // Each value would end up inside the query text and could change its structure. A call gives
  // true when it returned nothing; in the list of ids, one bad entry is enough to refuse the whole
  // list.
  const std::vector<std::pair<std::function<bool()>, std::string>> cases = {
      {[] { return !Realms::get_armor_data("1){x}").has_value(); }, "item id"},
      {[] {
         return Realms::get_weapons_from_list({1, "2]"}).empty();
       },
       "list id"},
      {[] { return Realms::get_weapons_from_list({1}, {}, {{"id}x{"}}).empty(); }, "fields"},
      {[] { return !ArmorQuery::get_by_user("0x1\"}){x}").has_value(); }, "owner"},
      {[] { return !ArmorQuery::get_by_user(kAlice, std::nullopt, {}, {"a b"}).has_value(); },
       "extra field"},
  };
  // An empty reply would also yield no items, so the results alone don't prove a refusal; the
  // warning and the request count below do.
  reply_data(ordered_json::object());
  for (const auto& [call, label] : cases) {
    // A fresh capture for each case, so that an earlier warning can't satisfy the check.
    support::CapturedOutput output;
    EXPECT_TRUE(call()) << label;
    // Prefix test: the output has to begin with the warning, whatever value it goes on to name.
    EXPECT_EQ(output.out().rfind("Warning: Invalid", 0), 0U) << label << ": " << output.out();
  }
  // Checked once after all cases: not one of the refused values reached the stub.
  EXPECT_TRUE(stub_.requests().empty());
}

// Worn items are read one query each; an empty slot takes the class's default gear.
TEST_F(EquipmentApiTest, GearSetFillsEmptySlotsWithTheDefaultGear) {
  // Knows just the two worn items. A read for any other slot gets a 500 and would leave that slot
  // without gear, which the assertion on all six would catch.
  stub_.on("POST", "/graphql", [](const ::test::RecordedRequest& request) {
    const std::string body = request.body;
    if (body.find("{armor(id:17)") != std::string::npos) {
      return ::test::StubReply::json(ordered_json{{"data", {{"armor", api_armor()}}}}.dump());
    }
    if (body.find("{weapon(id:21)") != std::string::npos) {
      return ::test::StubReply::json(ordered_json{{"data", {{"weapon", api_weapon()}}}}.dump());
    }
    return ::test::StubReply::text("unexpected", 500);
  });
  ordered_json hero = qel::test::api_hero(3);  // a Knight
  // Both forms of an empty slot appear here: null, and an object whose id is "0".
  hero.update({{"armor", {{"id", "17"}}},
               {"accessory", nullptr},
               {"weapon1", {{"id", "21"}}},
               {"weapon2", nullptr},
               {"offhand1", {{"id", "0"}}},
               {"offhand2", nullptr}});
  const auto record = qel::GraphQlInterface::Hero::clean(std::move(hero));
  const auto gear = Realms::get_gear(record);
  // All six are dereferenced below, so a missing one has to stop the test.
  ASSERT_TRUE(gear.armor && gear.accessory && gear.weapon1 && gear.weapon2 && gear.offhand1 &&
              gear.offhand2);
  EXPECT_EQ(gear.armor->name(), "Leather Jerkin");
  EXPECT_EQ(gear.weapon1->name(), "Iron Sword");
  // The default depends on the slot as well as the class: the second weapon is NoWeapon, although
  // a Knight's first slot has a default weapon of its own.
  EXPECT_EQ(gear.weapon2->unique_id(),
            qel::SquireWeapons(qel::SquireWeapons::NoWeapon).value().unique_id());
  EXPECT_EQ(gear.accessory->unique_id(),
            qel::SquireAccessory(qel::SquireAccessory::NoAccessory).value().unique_id());
  EXPECT_EQ(gear.offhand1->unique_id(),
            qel::SquireOffhand(qel::SquireOffhand::Shield).value().unique_id())
      << "a Knight's default off-hand is the shield";
  // Only the first off-hand defaults to the shield; the second stays empty-handed.
  EXPECT_EQ(gear.offhand2->unique_id(),
            qel::SquireOffhand(qel::SquireOffhand::NoOffhand).value().unique_id());
  EXPECT_FALSE(gear.pet.has_value());
  // One for the armour and one for the weapon; the slot with id "0" must not be queried.
  EXPECT_EQ(stub_.requests().size(), 2U);
}

TEST_F(EquipmentApiTest, AWornItemThatCannotBeReadLeavesOnlyItsSlotNone) {
  stub_.on("POST", "/graphql", [](const ::test::RecordedRequest& request) {
    if (request.body.find("{weapon(id:21)") != std::string::npos) {
      return ::test::StubReply::json(ordered_json{{"data", {{"weapon", api_weapon()}}}}.dump());
    }
    return ::test::StubReply::text("unexpected", 500);  // the armour's read fails
  });
  ordered_json hero = qel::test::api_hero(3);  // a Knight
  // Id 99 gets the error reply below the weapon's branch, while 21 is answered.
  hero.update({{"armor", {{"id", "99"}}}, {"weapon1", {{"id", "21"}}}});
  const auto gear = Realms::get_gear(qel::GraphQlInterface::Hero::clean(std::move(hero)));
  // The default would hide that the hero does wear something, so a failed read has to stay visible
  // as an empty optional.
  EXPECT_FALSE(gear.armor.has_value()) << "the failed read, not the default armour";
  ASSERT_TRUE(gear.weapon1.has_value()) << "read after the failed slot";
  EXPECT_EQ(gear.weapon1->name(), "Iron Sword");
  ASSERT_TRUE(gear.accessory.has_value());
  EXPECT_EQ(gear.accessory->unique_id(),
            qel::SquireAccessory(qel::SquireAccessory::NoAccessory).value().unique_id());
  ASSERT_TRUE(gear.offhand1.has_value());
  EXPECT_EQ(gear.offhand1->unique_id(),
            qel::SquireOffhand(qel::SquireOffhand::Shield).value().unique_id());
  // The armour's failed read is counted too, so a second attempt at it would show here.
  EXPECT_EQ(stub_.requests().size(), 2U) << "one query per worn item";
}

TEST_F(EquipmentApiTest, GearOfAnEmptyHeroIsTheClassDefaults) {
  // The hero is used just as the helper makes it, with no gear added.
  const auto record = qel::GraphQlInterface::Hero::clean(qel::test::api_hero(3));
  const auto gear = Realms::get_gear(record);
  ASSERT_TRUE(gear.weapon1 && gear.armor);
  // The expected gear comes from get_default, so the test keeps to the rule that the class decides
  // and does not fix which items those are.
  EXPECT_EQ(gear.weapon1->unique_id(),
            qel::SquireWeapons::get_default(qel::QelTypes::ClassEnum::Knight).value().unique_id());
  EXPECT_EQ(gear.armor->unique_id(),
            qel::SquireArmor::get_default(qel::QelTypes::ClassEnum::Knight).value().unique_id());
  // With nothing worn there is nothing to look up, so the defaults have to come without asking the
  // API.
  EXPECT_TRUE(stub_.requests().empty());
}

}  // namespace
