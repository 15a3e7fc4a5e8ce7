// The duels building against our duels contract double on a local node.

#include "realms/interfaces/duels.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "realms/buildings/realm_duels.hpp"
#include "realms/interfaces/building_fixture.hpp"
#include "support/errors.hpp"
#include "support/log.hpp"

namespace {

using eth::uint256;
using qel::Chain;
using qel::DuelBonusGroup;
using qel::DuelFee;
using qel::DuelSummary;
using qel::Token;
namespace QelTypes = qel::QelTypes;
using qel::QelTypes::StatEnum;

// Runs the duels building against a contract deployed for each test, and checks what it returns,
// prints and leaves on the chain. The path under test is an entry that pays the fee, match-making
// that turns open entries into numbered matches, and completions that settle those in rounds;
// run_ranked_duel chains all three. Tests first script the contract through its setter calls, then
// run the building, then read the contract back. Entry ids start at 1 and match ids at 100, which
// the expected texts rely on.
constexpr const char* kOpponent = "0x000000000000000000000000000000000000bEEF";

// The two iterators cannot become uint256 elements, so the braces pick the range constructor,
// which converts each number.
std::vector<uint256> ids(std::initializer_list<unsigned> values) {
  return {values.begin(), values.end()};
}

// One tenth of an 18-decimal token is 10^17 units. The product is taken in uint256 because
// crystals(1000), which is 100 tokens or 10^20 units, would overflow 64 bits.
uint256 crystals(unsigned tenths) { return uint256(tenths) * uint256(100000000000000000ULL); }

// Deploys the contract before the building, which is given its address, and funds the wallet
// before a test enters a match. The fixture is built anew for each test, so scores, queued
// outcomes and ids do not carry over.
class RankedDuels : public test::BuildingChainTest {
 protected:
  RankedDuels() : BuildingChainTest("ranked_duels", {"DUELS"}) {
    duels = test::deploy(qel_chain->node, "Duels", "Duels");
    realm = realm_of(Chain::QelChain, *qel_chain, {{Token::Crystal, 18}, {Token::Gold, 3}});
    call(*qel_chain, duels, "setFeeToken(address)", {eth::Address::parse(tokens[Token::Crystal])});
    call(*qel_chain, tokens[Token::Crystal], "mint(address,uint256)",
         {eth::Address::parse(wallet()), crystals(1000)});
    building = std::make_unique<qel::RealmDuels>(realm.get(), duels);
  }

  void set_score(unsigned lobby, unsigned score) {
    call(*qel_chain, duels, "setPlayerScore(address,uint256,uint64)",
         {eth::Address::parse(wallet()), lobby, score});
  }
  // Outcomes are used up in the order queued: the first call decides match 100 and the second
  // match 101.
  void queue(bool win, unsigned score_after) {
    call(*qel_chain, duels, "queueOutcome(bool,uint64)", {win, score_after});
  }
  uint256 read(const std::string& signature, std::optional<eth::abi::Value> args = std::nullopt) {
    return read_uint(Chain::QelChain, duels, signature, std::move(args));
  }
  /// The counts asked of each completion so far.
  std::vector<uint256> completions() {
    // The contract hands out its recorded calls one index at a time, so the length is read first
    // and each item after it.
    std::vector<uint256> asked;
    const auto count = read("completeCallCount()(uint256)");
    for (unsigned i = 0; i < count; ++i) {
      asked.push_back(read("completeCalls(uint256)(uint256)", eth::abi::Value(i)));
    }
    return asked;
  }
  uint256 allowance(Token token) {
    return read_uint(
        Chain::QelChain, tokens[token], "allowance(address,address)(uint256)",
        std::vector<eth::abi::Value>{eth::Address::parse(wallet()), eth::Address::parse(duels)});
  }
  std::size_t pauses_of_20s() {
    std::size_t count = 0;
    // Each comparison adds 0 or 1, so pauses of other lengths are left out of the count.
    for (const auto& pause : clock_.sleeps()) count += pause == std::chrono::seconds(20);
    return count;
  }

  std::string duels;
  // The building gets a raw pointer to this realm. Declared first, the realm is destroyed last and
  // outlives the building.
  std::unique_ptr<test::BuildingRealm> realm;
  std::unique_ptr<qel::RealmDuels> building;
};

TEST_F(RankedDuels, ARankedDuelEntersMatchesAndSettlesIntoItsSummary) {
  set_score(3, 1200);
  queue(true, 1215);
  queue(false, 1203);
  const support::CapturedOutput output;
  // The final argument is the number of entries. Two are entered, one for each outcome queued
  // above.
  const DuelSummary summary = building->run_ranked_duel(wallet_context(), ids({101, 102, 103}),
                                                        DuelFee::Medium, 2, StatEnum::Agility, 2);
  EXPECT_EQ(summary.text(),
            "DuelSummary(1, Squad, wins=1/2, entries=2, score=1200->1203, heroes=[101, 102, 103])");
  // Settling lowers the entries ready to complete to 0 but leaves the matched count at 2.
  EXPECT_EQ(summary.entries_matched, 2U);
  EXPECT_EQ(summary.entries_ready_to_complete, 0U);
  const std::string spender = eth::Address::parse(duels).checksum();
  EXPECT_EQ(output.out(), "Approved " + spender +
                              " to spend Crystal\n"
                              "Approved " +
                              spender +
                              " to spend Gold\n"
                              "\t\tDuel ID: 1, entry count: 2\n"
                              "\t\tMatch IDs: [100, 101]\n"
                              "\t\tCompleting 2 entries:\n"
                              "\t\t\tMatchResult(100, win=True, score=1200->1215)\n"
                              "\t\t\tMatchResult(101, win=False, score=1215->1203)\n");
  EXPECT_EQ(pauses_of_20s(), 2U);  // after the entry, before the completion
  // Both entries fit into one completion, so the contract is asked once, for 2.
  EXPECT_EQ(completions(), ids({2}));

  // The medium fee of a three-hero lobby, per entry, went to the contract, which holds both
  // allowances.
  EXPECT_EQ(read_uint(Chain::QelChain, tokens[Token::Crystal], "balanceOf(address)(uint256)",
                      eth::abi::Value(eth::Address::parse(duels))),
            crystals(20));
  // Gold has 3 decimals, so the default of 2^128 whole tokens is stored as 2^128 times 1000.
  EXPECT_EQ(allowance(Token::Gold), (uint256(1) << 128) * 1000);  // the default, encoded
  // Crystal gets only a lower bound, because its fees were paid after the approval: 1.0 for each
  // of 2 entries, the 20 tenths checked above.
  EXPECT_GT(allowance(Token::Crystal), crystals(1000));
}

TEST_F(RankedDuels, SevenReadyEntriesSettleInRoundsOfTheLimit) {
  const auto summary = building->enter_ranked_match(wallet_context(), ids({1, 2, 3}),
                                                    DuelFee::Small, 0, StatEnum::Luck, 7);
  ASSERT_TRUE(summary);
  // Completing updates the summary it is given, so the test works on its own copy.
  DuelSummary settled = *summary;
  const support::CapturedOutput output;
  building->complete_ranked_duel(wallet_context(), settled, 2);
  // Each round asks for the smaller of the limit and what is left: 7 entries at 2 a time leave 5,
  // 3, 1 and 0. The four rounds bring four pauses.
  EXPECT_EQ(completions(), ids({2, 2, 2, 1}));
  EXPECT_EQ(pauses_of_20s(), 4U);
  EXPECT_EQ(settled.matches.size(), 7U);
  EXPECT_EQ(settled.entries_ready_to_complete, 0U);
  EXPECT_NE(output.out().find("\t\tCompleting 1 entry:\n"), std::string::npos) << output.out();
}

TEST_F(RankedDuels, SettlingStopsAfterTwoCompletionsThatSettleNothing) {
  // Completions now succeed but settle no entry, so without a stop the loop would never run out of
  // entries.
  call(*qel_chain, duels, "setSettleNothing(bool)", {true});
  auto summary = building->enter_ranked_match(wallet_context(), ids({1}), DuelFee::Small, 0,
                                              StatEnum::Luck, 3);
  // Ends the test before the optional is dereferenced if the entry gave no summary.
  ASSERT_TRUE(summary);
  try {
    building->complete_ranked_duel(wallet_context(), *summary, 10);
    // This records a failure without throwing, so the catch below does not hide it and the later
    // checks still run.
    ADD_FAILURE() << "nothing thrown";
  } catch (const support::RuntimeError& error) {
    EXPECT_STREQ(error.what(),
                 "Duel completions settled nothing 2 times in a row; 3 entries of duel 1 left");
  }
  // The limit of 10 is above the 3 entries left, so 3 are asked for. Nothing settles, so the
  // second round asks for the same 3 and is the last.
  EXPECT_EQ(completions(), ids({3, 3}));
}

TEST_F(RankedDuels, EntriesStopOnAllowancesAndFeesBeforeAnyDuelTransaction) {
  // A hero count outside the fee table is refused after the allowances stand.
  try {
    (void)building->enter_ranked_match(wallet_context(), ids({1, 2}), DuelFee::Small, 0,
                                       StatEnum::Luck, 1);
    ADD_FAILURE() << "nothing thrown";
  } catch (const support::RuntimeError& error) {
    EXPECT_STREQ(error.what(), "Invalid Duels token fee for Hero Count 2");
  }
  // The allowance is exactly 2^128 whole Crystal, crystals(10) being one token of 10^18 units. No
  // fee has been drawn from it.
  EXPECT_EQ(allowance(Token::Crystal), (uint256(1) << 128) * crystals(10));
  // The next id is still 1, so no entry was made.
  EXPECT_EQ(read("nextEntryId()(uint256)"), 1);

  // A Gold approval mined with status 0 fails the entry naming Gold.
  const auto gold_realm =
      realm_of(Chain::QelChain, *qel_chain, {{Token::Crystal, 18}, {Token::Gold, 3}});
  // Only the Gold token is told to fail, from a gas price of 1 gwei up. Crystal's approval still
  // succeeds, which is why the error must name Gold.
  call(*qel_chain, tokens[Token::Gold], "setApproveRevertsFromGasPrice(uint256)",
       {uint256("1000000000")});
  const qel::RealmDuels closed(gold_realm.get(), duels);
  try {
    (void)closed.enter_ranked_match(wallet_context(), ids({1}), DuelFee::Small, 0, StatEnum::Luck,
                                    1);
    ADD_FAILURE() << "nothing thrown";
  } catch (const support::RuntimeError& error) {
    EXPECT_STREQ(error.what(), "Failed to ensure Gold Duels allowance!");
  }
  EXPECT_EQ(read("nextEntryId()(uint256)"), 1);
}

TEST_F(RankedDuels, ExistingEntriesAndActiveDuelsAreSummedUpByHeroCount) {
  ASSERT_TRUE(building->enter_ranked_match(wallet_context(), ids({11, 12, 13}), DuelFee::Small, 0,
                                           StatEnum::Luck, 2));
  // Match-making comes before the solo entry below. That leaves one matched squad and one open
  // solo entry, the two states the summaries must tell apart.
  ASSERT_EQ(building->match_make(wallet_context()), ids({100, 101}));
  ASSERT_TRUE(building->enter_ranked_match(wallet_context(), ids({21}), DuelFee::Small, 0,
                                           StatEnum::Luck, 3));

  // The result is keyed by hero count, so the solo entry is found under 1 and the squad under 3.
  const auto existing = building->get_existing_duel(wallet());
  ASSERT_EQ(existing.size(), 2U);
  const DuelSummary& solo = existing.at(1);  // an open entry, not matched yet
  EXPECT_EQ(solo.duel_id, 2);
  EXPECT_EQ(solo.hero_ids, ids({21}));
  EXPECT_EQ(solo.entry_count, 3U);
  EXPECT_EQ(solo.entries_ready_to_complete, 0U);
  const DuelSummary& squad = existing.at(3);  // two matched duels waiting for completion
  EXPECT_EQ(squad.duel_id, 1);
  EXPECT_EQ(squad.hero_ids, ids({11, 12, 13}));
  EXPECT_EQ(squad.entry_count, 2U);
  EXPECT_EQ(squad.entries_ready_to_complete, 2U);
}

TEST_F(RankedDuels, ACopyAtAFixedAddressNumbersEntriesAndDuelsAsTheDeployedOne) {
  // As the local world places it: the runtime code alone, so no constructor ran there.
  const std::string copy =
      eth::Address::parse("0x000000000000000000000000000000000000d0e1").checksum();
  // Only code is placed at the new address, not storage. Anything the original's constructor or
  // setters stored is absent, so the numbering has to start correctly from blank storage.
  qel_chain->node.set_code(
      copy, qel_chain->node.rpc("eth_getCode", {duels, "latest"}).get<std::string>());
  // The fee token set by the fixture lives in the original's storage and has to be set again on
  // the copy.
  call(*qel_chain, copy, "setFeeToken(address)", {eth::Address::parse(tokens[Token::Crystal])});
  const qel::RealmDuels copied(realm.get(), copy);
  ASSERT_TRUE(copied.enter_ranked_match(wallet_context(), ids({11, 12, 13}), DuelFee::Small, 0,
                                        StatEnum::Luck, 2));
  EXPECT_EQ(copied.match_make(wallet_context()), ids({100, 101}));
  const auto existing = copied.get_existing_duel(wallet());
  ASSERT_EQ(existing.count(3), 1U);
  EXPECT_EQ(existing.at(3).duel_id, 1) << "entry ids count from 1";
}

TEST_F(RankedDuels, BonusesAndScoresComeInOneBatch) {
  set_score(1, 1100);
  set_score(3, 1200);
  // Lobbies 1, 3 and 9 already have scores, yet the first read below shows 999999 everywhere.
  // Lobby 5 is left unset and reads 0 once class bonuses are in place.
  set_score(9, 1300);
  using Scores = qel::DuelsInterface::LobbyScores;
  // Outside a season: no group and the placeholder score everywhere.
  EXPECT_EQ(building->get_bonuses_and_scores(wallet()),
            (qel::DuelsInterface::BonusesAndScores{
                std::nullopt, Scores{{1, 999999}, {3, 999999}, {5, 999999}, {9, 999999}}}));

  std::vector<eth::abi::Value> first = {0, 11, 28, 33, 40, 255};
  // This second list would be Groups6and1 on its own. The expected Groups2and3 shows that only the
  // first list decides the group.
  std::vector<eth::abi::Value> second = {1, 17, 6, 33, 33, 33};
  call(*qel_chain, duels, "setClassBonuses(uint8[6][2])",
       {eth::abi::Value(std::vector<eth::abi::Value>{first, second})});
  // Forgets the requests recorded so far, so the single eth_call expected below covers the bonuses
  // and all four scores together.
  qel_chain->proxy.clear();
  EXPECT_EQ(building->get_bonuses_and_scores(wallet()),
            (qel::DuelsInterface::BonusesAndScores{
                DuelBonusGroup::Groups2and3, Scores{{1, 1100}, {3, 1200}, {5, 0}, {9, 1300}}}));
  EXPECT_EQ(qel_chain->methods(), std::vector<std::string>{"eth_call"});

  const support::CapturedOutput output;
  EXPECT_EQ(building->get_current_class_bonuses(), DuelBonusGroup::Groups2and3);
  EXPECT_NE(output.out().find("[\n  [\n    0,\n    11,\n    28,"), std::string::npos)
      << output.out();
}

TEST_F(RankedDuels, DailyDataPairsWithTheHeroesInOrder) {
  // Hero 102 in lobby 3 gets 4 matches, 1 recharge and a cost of 5 tenths, printed as 0.5.
  call(*qel_chain, duels, "setDaily(uint256,uint256,uint256,uint256,uint256)",
       {102, 3, 4, 1, crystals(5)});
  // The heroes are asked for in descending order, so pairing the answers with sorted ids would
  // give 101 the data of 102.
  const auto daily = building->get_daily_duels_info(3, ids({102, 101}));
  ASSERT_EQ(daily.size(), 2U);
  EXPECT_EQ(daily.at(102).text(), "DailyDuelInfo(lobby=3, matches=4/30, recharges=1, cost=0.5)");
  // A hero without stored data still gets an entry, with zero counts and the lobby's limit of 30.
  EXPECT_EQ(daily.at(101).text(), "DailyDuelInfo(lobby=3, matches=0/30, recharges=0, cost=0.0)");
}

TEST_F(RankedDuels, ADuelIsReadAndPrintedAndUnknownNumbersAreRefused) {
  ASSERT_TRUE(building->enter_ranked_match(wallet_context(), ids({5}), DuelFee::Small, 0,
                                           StatEnum::Luck, 1));
  ASSERT_EQ(building->match_make(wallet_context()), ids({100}));
  // The opponent wins, with type 4 and status 3, read back as KingOfTheHill and Complete.
  call(*qel_chain, duels, "setDuelOutcome(uint256,address,uint8,uint8)",
       {100, eth::Address::parse(kOpponent), 4, 3});
  {
    const support::CapturedOutput output;
    const auto duel = building->get_duel(Chain::QelChain, 100);
    EXPECT_EQ(duel.text(), fmt::format("Duel(100, p1={}..., p2=0x00000..., winner=P2, p1_heroes=5, "
                                       "p2_heroes=5, type=KingOfTheHill, status=Complete)",
                                       wallet().substr(0, 7)));
    EXPECT_NE(output.out().find("\n  \"id\": \"100\",\n"), std::string::npos) << output.out();
  }
  // Status 3 stays valid, so the unknown type 7 alone causes the refusal. The empty lookup result
  // becomes a ValueError instead of a duel without a type.
  call(*qel_chain, duels, "setDuelOutcome(uint256,address,uint8,uint8)",
       {100, eth::Address(), 7, 3});
  try {
    (void)building->get_duel(Chain::QelChain, 100);
    ADD_FAILURE() << "nothing thrown";
  } catch (const support::ValueError& error) {
    EXPECT_STREQ(error.what(), "7 is not a valid DuelType");
  }
}

TEST_F(RankedDuels, DuelTransactionsThatFailOrGetNoReceiptStopTheDuel) {
  // Match-making mined with status 0 is a failure, not an empty list of matches.
  auto summary = building->enter_ranked_match(wallet_context(), ids({1}), DuelFee::Small, 0,
                                              QelTypes::StatEnum::Luck, 1);
  ASSERT_TRUE(summary);
  // Set only after the entry went through, so match-making is the first duel transaction to fail.
  call(*qel_chain, duels, "setRevertFromGasPrice(uint256)", {uint256("1000000000")});
  try {
    building->complete_ranked_duel(wallet_context(), *summary, 10);
    ADD_FAILURE() << "nothing thrown";
  } catch (const support::RuntimeError& error) {
    EXPECT_STREQ(error.what(), "Duels match-making transaction was mined but failed");
  }
  // The failed match-making leaves the summary's matched count untouched.
  EXPECT_EQ(summary->entries_matched, 0U);

  // With the allowances in place, an entry whose receipt does not come ends the ranked duel.
  qel_chain->node.rpc("evm_setAutomine", {false});
  auto context = wallet_context();
  context.tx_timeout = 10.0;
  try {
    (void)building->run_ranked_duel(context, ids({1}), DuelFee::Small, 0, QelTypes::StatEnum::Luck,
                                    1);
    ADD_FAILURE() << "nothing thrown";
  } catch (const support::RuntimeError& error) {
    EXPECT_STREQ(error.what(), "Duel entry got no receipt in time");
  }
}

}  // namespace
