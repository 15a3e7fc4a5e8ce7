#include "game/rules/hero_record_keys.hpp"

#include "support/errors.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace hero_record_keys_test {

using nlohmann::ordered_json;

// Records of other shapes, read in turn: a member found where another record kept it must
// still be the one asked for, and a member a record lacks is a KeyError however the last
// record held it.
TEST(HeroRecordRequired, RecordsOfOtherShapesInTurnGiveTheirOwnMembers) {
  const ordered_json wide = {{"id", 1}, {"level", 5}, {"network", "hmy"}, {"stamina", 25}};
  const ordered_json reordered = {{"stamina", 11}, {"network", "kla"}, {"id", 2}, {"level", 7}};
  const ordered_json narrow = {{"level", 3}};
  // Same length and the same first, middle and last letters as "level": the same hint.
  const ordered_json lookalike = {{"lavel", 9}, {"level", 4}};
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(qel::hero_record::required(wide, "level"), 5);
    EXPECT_EQ(qel::hero_record::required(reordered, "level"), 7);
    EXPECT_EQ(qel::hero_record::required(narrow, "level"), 3);
    EXPECT_EQ(qel::hero_record::required(lookalike, "lavel"), 9);
    EXPECT_EQ(qel::hero_record::required(lookalike, "level"), 4);
    EXPECT_EQ(qel::hero_record::required(wide, "stamina"), 25);
    EXPECT_EQ(qel::hero_record::required(reordered, "stamina"), 11);
    EXPECT_THROW((void)qel::hero_record::required(narrow, "stamina"), support::KeyError);
    EXPECT_EQ(qel::hero_record::required(reordered, "network"), "kla");
    EXPECT_EQ(qel::hero_record::required(wide, "network"), "hmy");
  }
}

TEST(HeroRecordRequired, AMissingMemberOrANonObjectIsAKeyErrorNamingTheMember) {
  const ordered_json hero = {{"id", 1}, {"", "blank"}};
  EXPECT_EQ(qel::hero_record::required(hero, ""), "blank");
  for (const ordered_json& record : {hero, ordered_json(nullptr), ordered_json::array({1, 2})}) {
    try {
      (void)qel::hero_record::required(record, "stamina");
      ADD_FAILURE() << record.dump();
    } catch (const support::KeyError& error) {
      EXPECT_NE(std::string(error.what()).find("Hero record has no 'stamina'"), std::string::npos)
          << error.what();
    }
  }
}

}  // namespace hero_record_keys_test
