/*
 * Runs the colour and rarity filters by name against tables of JSON texts and compares what comes
 * back as JSON text, so a missing colour shows as null and a colour keeps its quotes. A row goes
 * through filter_cases::result_of or failure_of, which parse the value and call apply_filter. The
 * typed C++ functions get a few direct calls of their own. Refusals are compared as the error kind
 * plus its full message, so a reworded message breaks these tests too.
 */
#include "game/filters/color_filters.hpp"

#include "game/filters/filter_cases.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using filter_cases::Call;
using filter_cases::describe;

TEST(ColorFilters, GiveThePagesColours) {
  struct Case {
    Call call;
    std::string result;
  };
  const std::vector<Case> cases = {
      {{"rarity_to_text", "0", {}}, R"("Common")"},
      {{"rarity_to_text", "2", {}}, R"("Rare")"},
      {{"rarity_to_text", "4", {}}, R"("Mythic")"},  // the last rarity
      {{"rarity_to_color", "0", {}}, R"("white")"},
      {{"rarity_to_color", "1", {}}, R"("green")"},
      {{"rarity_to_color", "2", {}}, R"("blue")"},
      {{"rarity_to_color", "3", {}}, R"("orange")"},
      {{"rarity_to_color", "4", {}}, R"("purple")"},
      {{"class_to_color", R"("Warrior")", {}}, "null"},          // Basic rank has no colour
      {{"class_to_color", R"("Scholar")", {}}, "null"},          // 11: highest Basic class
      {{"class_to_color", R"("Paladin")", {}}, R"("#14c25a")"},  // 16: first Advanced
      {{"class_to_color", R"("Bard")", {}}, R"("#14c25a")"},
      {{"class_to_color", R"("Dragoon")", {}}, R"("#21ccff")"},      // 24: first Elite
      {{"class_to_color", R"("DreadKnight")", {}}, R"("#f800f8")"},  // 28: Exalted
      {{"bonus_to_color", "0", {}}, R"("gray")"},
      {{"bonus_to_color", "-1", {}}, R"("gray")"},
      {{"bonus_to_color", "1", {}}, R"("white")"},  // lowest white
      {{"bonus_to_color", "79", {}}, R"("white")"},
      {{"bonus_to_color", "80", {}}, R"("blue")"},  // lowest blue
      {{"bonus_to_color", "159.5", {}}, R"("blue")"},
      {{"bonus_to_color", "160", {}}, R"("purple")"},  // lowest purple
      {{"rank_color", R"("(X1) Insight Jewel")", {}}, R"("#f800f8")"},
      {{"rank_color", R"("(E2) Fireball")", {}}, R"("#21ccff")"},
      {{"rank_color", R"("(A1) Shield")", {}}, R"("#14c25a")"},
      {{"rank_color", R"("(B3) Heal")", {}}, "null"},
      {{"rank_color", R"("Elite2")", {}}, R"("#21ccff")"},
      {{"rank_color", R"("Advanced1")", {}}, R"("#14c25a")"},
      {{"rank_color", R"("Exalted4")", {}}, R"("#f800f8")"},
      {{"rank_color", R"("Basic8")", {}}, "null"},
      {{"rank_color", R"("Summoner")", {}}, R"("#14c25a")"},  // class value 18
      {{"rank_color", R"("Warrior")", {}}, "null"},
      {{"rank_color", R"("Rare")", {}}, R"("blue")"},
      {{"rank_color", R"("Mythic")", {}}, R"("purple")"},
      {{"rank_color", R"("Fire")", {}}, "null"},
      {{"rank_color", R"("rare")", {}}, "null"},  // labels match exactly
      {{"rank_color", R"("(Rare) Inner Grove")", {}}, "null"},
      {{"rank_color", R"("")", {}}, "null"},
  };
  for (const auto& [call, result] : cases) {
    EXPECT_EQ(filter_cases::result_of(call), result) << describe(call);
  }
}

// An absent colour is an empty optional here, the same outcome that the registry writes as null.
TEST(ColorFilters, TypedCallsAgreeWithTheRegistry) {
  using qel::QelTypes::ClassEnum;
  EXPECT_EQ(qel::templatetags::class_to_color(ClassEnum::Warrior), std::nullopt);
  EXPECT_EQ(qel::templatetags::class_to_color(ClassEnum::Sage), "#21ccff");
  EXPECT_EQ(qel::templatetags::rarity_to_color(3), "orange");
}

// Rarity ids run from 0 to 4. The largest 64-bit id must appear unshortened in the message: cut to
// 32 bits it would read -1. The text "2" is refused although it looks like a number.
TEST(ColorFilters, RefuseUnknownMembers) {
  struct Case {
    Call call;
    std::string failure;
  };
  const std::vector<Case> cases = {
      {{"rarity_to_text", "5", {}}, "ValueError: rarity_to_text: no rarity with id 5"},  // one past
      {{"rarity_to_text", "-1", {}}, "ValueError: rarity_to_text: no rarity with id -1"},
      {{"rarity_to_color", "9223372036854775807", {}},
       "ValueError: rarity_to_color: no rarity with id 9223372036854775807"},
      {{"rarity_to_color", R"("2")", {}},
       "ValueError: rarity_to_color: expected a whole number, got '2'"},
      {{"rarity_to_text", "null", {}},
       "ValueError: rarity_to_text: expected a whole number, got None"},
      {{"class_to_color", R"("Wizzard")", {}},
       "ValueError: class_to_color: not a class: 'Wizzard'"},
      {{"class_to_color", "null", {}}, "ValueError: class_to_color: expected a text, got None"},
      {{"bonus_to_color", "null", {}}, "ValueError: bonus_to_color: expected a number, got None"},
      {{"rank_color", "5", {}}, "ValueError: rank_color: expected a text, got 5"},
  };
  for (const auto& [call, failure] : cases) {
    EXPECT_EQ(filter_cases::failure_of(call), failure) << describe(call);
  }
}

}  // namespace
