// Duel records, vocabulary and tables, without a chain.

#include "realms/interfaces/duel_records.hpp"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "realms/buildings/realm_duels.hpp"
#include "realms/interfaces/duels.hpp"
#include "support/errors.hpp"

namespace {

using eth::uint256;
using qel::Chain;
using qel::DuelBonusGroup;
using qel::DuelFee;
using qel::DuelsInterface;
using qel::DuelSummary;
using qel::MatchResult;
using qel::RealmDuels;

// Checks the text forms, lookup tables and refusals of the duel types by calling them directly on
// hand-made values. Records are filled in by aggregate or constructor and compared with their
// exact text, so a changed field order or label shows up here. The table functions run over
// literal rows, and a pair outside a table gives either an empty optional or a thrown message,
// depending on the function. The tests share no state and can run in any order.
TEST(DuelSummaryText, ShowsWinsAndScoresOnlyOnceMatchesArePlayed) {
  DuelSummary summary(7, {101, 102, 103}, 2, 0, 1200);
  EXPECT_EQ(summary.text(),
            "DuelSummary(7, Squad, wins=?/?, entries=2, score=1200->?, heroes=[101, 102, 103])");
  // Each match holds its id, whether it was won, and the score before and after, so the second
  // starts at the 1215 where the first ended. With one win and one loss the text reads wins=1/2,
  // so the number after the slash is not the losses.
  summary.matches = {{100, true, 1200, 1215}, {101, false, 1215, 1203}};
  summary.ending_score = 1203;
  EXPECT_EQ(summary.wins(), 1U);
  EXPECT_EQ(summary.losses(), 1U);
  EXPECT_EQ(summary.text(),
            "DuelSummary(7, Squad, wins=1/2, entries=2, score=1200->1203, heroes=[101, 102, 103])");
  EXPECT_EQ(summary.matches[0].text(), "MatchResult(100, win=True, score=1200->1215)");
}

TEST(DuelSummaryText, LobbiesAreNamedByHeroCount) {
  const std::vector<std::tuple<std::size_t, std::string>> cases = {
      {1, "Solo"},    {3, "Squad"},   {5, "Pack"},     {9, "Warr"},
      {0, "Unknown"}, {2, "Unknown"}, {10, "Unknown"},
  };
  for (const auto& [count, name] : cases) {
    // The list holds count copies of hero 5, since only its length decides the lobby. Count 0
    // gives an empty list, which is named Unknown like any size other than 1, 3, 5 and 9, and does
    // not throw.
    const DuelSummary summary(1, std::vector<uint256>(count, uint256(5)));
    EXPECT_EQ(summary.lobby(), name) << count;
  }
}

TEST(DuelText, NamesTheWinnerAndShortensAddresses) {
  const auto p1 = eth::Address::parse("0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed");
  const auto p2 = eth::Address::parse("0xfB6916095ca1df60bB79Ce92cE3Ea74c37c5d359");
  // p2 is passed twice, first as the second player and then as the winner. The text finds the
  // winner by comparing that address with both players, which gives winner=P2 here.
  qel::Duel duel{9, p1, p2, p2, {1, 2}, {3, 4}, qel::DuelType::Ranked, qel::DuelStatus::Complete};
  EXPECT_EQ(duel.text(),
            "Duel(9, p1=0x5aAeb..., p2=0xfB691..., winner=P2, p1_heroes=1,2, p2_heroes=3,4, "
            "type=Ranked, status=Complete)");
  duel.winner_address = p1;
  // The trailing comma is part of the search, so a longer winner text starting with P1 would not
  // pass.
  EXPECT_NE(duel.text().find("winner=P1,"), std::string::npos);
  duel.winner_address = eth::Address();  // undecided
  duel.status = qel::DuelStatus::Waiting;
  EXPECT_NE(duel.text().find("winner=None,"), std::string::npos);
  EXPECT_NE(duel.text().find("status=Waiting)"), std::string::npos);
}

TEST(DailyDuelInfoText, ShowsMatchesAgainstTheLimit) {
  // The extra parentheses keep the macro from splitting its argument at the commas inside the
  // braces.
  EXPECT_EQ((qel::DailyDuelInfo{3, 4, 30, 1, 0.5}.text()),
            "DailyDuelInfo(lobby=3, matches=4/30, recharges=1, cost=0.5)");
}

TEST(DuelBonusGroups, TheFirstClassListMustEqualAGroupInOrder) {
  const std::vector<std::tuple<std::vector<int>, std::optional<DuelBonusGroup>>> cases = {
      {{0, 11, 28, 33, 40, 255}, DuelBonusGroup::Groups2and3},  // fillers from 33 up dropped
      {{28, 11, 0, 33, 33, 33}, std::nullopt},                  // same classes, other order
      {{8, 7, 18, 24, 33, 33}, DuelBonusGroup::Groups1and2},
      {{1, 17, 6, 33, 33, 33}, DuelBonusGroup::Groups6and1},
      {{0, 11, 28, 32, 33, 33}, std::nullopt},  // 32 is below the filler and names no class
      {{0, 11, 12, 33, 33, 33}, std::nullopt},  // 12 names no class
      {{0, 11, 33, 33, 33, 33}, std::nullopt},  // a group's part only
  };
  // Numbers from 33 up are dropped and the rest must equal a group's list exactly. The first row
  // shrinks to 0, 11, 28 and matches, while the row with 32 keeps four numbers and does not.
  for (const auto& [numbers, group] : cases) {
    EXPECT_EQ(DuelsInterface::bonus_group_of(numbers), group) << ::testing::PrintToString(numbers);
  }
}

TEST(DuelTables, LimitsAndFeesByLobby) {
  // hero count, daily limit (0: invalid), QelChain and Klaytn completion limits, fees
  const std::vector<std::tuple<std::size_t, unsigned, unsigned, unsigned, std::array<double, 3>>>
      lobbies = {
          {1, 10, 10, 5, {0.1, 0.5, 1.0}},
          {3, 30, 5, 2, {0.2, 1.0, 2.0}},
          {5, 50, 3, 1, {0.6, 3.0, 6.0}},
          {9, 90, 2, 1, {2.0, 10.0, 20.0}},
      };
  // In this table the daily limit is ten matches per hero: 1 gives 10 and 9 gives 90. The
  // completion limits go the other way and shrink as lobbies grow.
  for (const auto& [count, daily, qel_limit, klaytn_limit, fees] : lobbies) {
    EXPECT_EQ(DuelsInterface::get_daily_match_limit(count), daily);
    EXPECT_EQ(RealmDuels::get_duels_completion_limit(Chain::QelChain, count), qel_limit);
    EXPECT_EQ(RealmDuels::get_duels_completion_limit(Chain::Klaytn, count), klaytn_limit);
    EXPECT_EQ(RealmDuels::get_token_fee(count, DuelFee::Small), fees[0]);
    EXPECT_EQ(RealmDuels::get_token_fee(count, DuelFee::Medium), fees[1]);
    EXPECT_EQ(RealmDuels::get_token_fee(count, DuelFee::Large), fees[2]);
  }
  // An unknown hero count gives an empty optional here, not an exception. Entering a match turns
  // that into its own error.
  EXPECT_EQ(RealmDuels::get_token_fee(2, DuelFee::Small), std::nullopt);
}

TEST(DuelTables, PairsOutsideTheTablesAreRefusedNamingThem) {
  // Returns the message of the error, or a fixed text when the call succeeds, so a missing refusal
  // appears as a plain mismatch. Only RuntimeError is caught; another exception type would escape
  // and fail the test.
  const auto message = [](auto&& call) -> std::string {
    try {
      call();
    } catch (const support::RuntimeError& error) {
      return error.what();
    }
    return "nothing thrown";
  };
  EXPECT_EQ(message([] { (void)DuelsInterface::get_daily_match_limit(2); }), "Invalid Lobby: 2");
  EXPECT_EQ(message([] { (void)RealmDuels::get_duels_completion_limit(Chain::Harmony, 3); }),
            "Invalid Chain (Chain.Harmony or Hero Count (3)");
  // Klaytn has limits for 1, 3, 5 and 9 heroes, so here the hero count alone causes the refusal;
  // in the Harmony case above, 3 is a valid count and the chain causes it.
  EXPECT_EQ(message([] { (void)RealmDuels::get_duels_completion_limit(Chain::Klaytn, 4); }),
            "Invalid Chain (Chain.Klaytn or Hero Count (4)");
  // No duel currency on Harmony: refused before anything is sent.
  const qel::ChainData harmony(Chain::Harmony);
  EXPECT_EQ(message([&] {
              (void)DuelsInterface::enter_ranked_match(harmony, "", {1}, 0.1, 0,
                                                       qel::QelTypes::StatEnum::Strength, 1);
            }),
            "Unsupported Duels Chain: Chain.Harmony");
}

TEST(DuelVocabulary, MembersByNumberAndName) {
  // Numbers and names without a member give an empty optional, and names are matched with their
  // case. Callers that need a member must handle the empty result themselves.
  EXPECT_EQ(qel::duel_type_from_value(4), qel::DuelType::KingOfTheHill);
  EXPECT_EQ(qel::duel_type_from_value(7), std::nullopt);
  EXPECT_EQ(qel::duel_status_from_value(0), std::nullopt);
  EXPECT_EQ(qel::duel_status_from_value(3), qel::DuelStatus::Complete);
  EXPECT_EQ(qel::duel_bonus_group_name(DuelBonusGroup::Groups6and1), "Groups6and1");
  EXPECT_EQ(qel::duel_fee_from_name("Medium"), DuelFee::Medium);
  EXPECT_EQ(qel::duel_fee_from_name("medium"), std::nullopt);
}

}  // namespace
