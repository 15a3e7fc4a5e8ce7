// The meditation circle on a local node with our circle and token doubles: allowances, starts,
// completions and their gains, active meditations and level-up entries.

#include "realms/interfaces/wanderer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "common/chain/event_reader.hpp"
#include "common/chain/event_watcher.hpp"
#include "eth/abi/encode.hpp"
#include "eth/abi/type.hpp"
#include "realms/buildings/realm_wanderer.hpp"
#include "realms/contract_data.hpp"
#include "realms/interfaces/building_fixture.hpp"
#include "realms/interfaces/user.hpp"
#include "support/errors.hpp"
#include "support/log.hpp"

namespace {

using eth::uint256;
using eth::abi::Value;
using qel::Chain;
using qel::MeditationGains;
using qel::RealmWanderer;
using qel::Token;
using qel::WandererInterface;
using qel::QelTypes::StatEnum;
using Gains = std::vector<std::pair<std::string, std::int64_t>>;

// What an active meditation's crystal field holds when its start named no crystal.
constexpr auto kZero = "0x0000000000000000000000000000000000000000";
// The tokens the test realm can resolve. The first three are the circle's fee tokens; the might
// crystal is the optional one a start may name.
constexpr std::array kTable = {Token::Crystal, Token::ShvasRune, Token::MokshaRune,
                               Token::LesserMightCrystal};

// Gains are a vector of pairs, so comparing them checks order as well as values: the eight stats
// come first in this order, at 0 when nothing rose, and Level follows them.
Gains base_gains(std::int64_t level) {
  return {{"STR", 0}, {"AGI", 0}, {"INT", 0}, {"WIS", 0},      {"LCK", 0},
          {"VIT", 0}, {"END", 0}, {"DEX", 0}, {"Level", level}};
}

// A key already in the list gets its new value in place; a new key is appended, so the order of
// `changes` decides the order after Level. With base_gains(1) and {STR 2, INT 3, Total Stats 5, HP
// 20}, STR and INT change where they stand, and Total Stats, then HP, follow Level.
Gains with(Gains gains, const Gains& changes) {
  for (const auto& [key, value] : changes) {
    bool found = false;
    for (auto& entry : gains) {
      if (entry.first == key) {
        entry.second = value;
        found = true;
      }
    }
    if (!found) gains.emplace_back(key, value);
  }
  return gains;
}

// Deploys the tokens and a circle that charges three of them, then gives each test the steps of a
// meditation: fund the wallet, start, script the events, complete. A realm is built per test,
// because some tests need one that lacks a token.
class MeditationCircle : public test::TokenChainTest {
 protected:
  // The tokens have to be deployed before the circle, whose constructor takes the addresses of its
  // fee tokens.
  MeditationCircle() : TokenChainTest("meditation") {
    data.copy_shipped_abi("WANDERER");
    // Crystal has 18 decimals and the others none, so the same whole allowance becomes different
    // raw amounts on chain.
    for (const auto& [token, decimals] : {std::pair{Token::Crystal, 18},
                                          {Token::ShvasRune, 0},
                                          {Token::MokshaRune, 0},
                                          {Token::LesserMightCrystal, 0}}) {
      // Addresses are kept in checksum form, because the tests compare them as plain strings with
      // what the realm returns.
      tokens[token] =
          eth::Address::parse(deploy_token(*qel_chain, std::string(token.name()), decimals))
              .checksum();
    }
    const std::vector<Value> fees = {eth::Address::parse(tokens[Token::Crystal]),
                                     eth::Address::parse(tokens[Token::ShvasRune]),
                                     eth::Address::parse(tokens[Token::MokshaRune])};
    // The constructor's one argument is encoded as a tuple holding a dynamic array, the ABI form
    // of constructor arguments.
    const auto args = eth::abi::encode(eth::abi::parse_type("(address[])"), {Value(fees)});
    // `substr(2)` drops the 0x prefix from the encoded arguments before they are passed along with
    // the bytecode.
    circle = eth::Address::parse(
                 qel_chain->node.deploy(test::contract_artifact("Wanderer", "Wanderer").bytecode,
                                        eth::to_hex(args).substr(2)))
                 .checksum();
  }

  /// A realm whose table holds every deployed token except those left out.
  std::unique_ptr<test::BuildingRealm> realm(const std::vector<Token>& left_out = {}) const {
    // Only the copy is changed. A token left out of the realm is still deployed and still in
    // `tokens`, so a test can fund it or switch its behaviour directly.
    test::TokenAddresses kept = tokens;
    for (const Token token : left_out) kept[token] = "";  // no contract of it in the realm
    return std::make_unique<test::BuildingRealm>(Chain::QelChain, kTable, kept);
  }

  // Mints 100 raw units of each token, whatever its decimals. That is plenty, since a start takes
  // one raw unit of each fee token.
  void fund(const std::vector<Token>& fees) {
    for (const Token token : fees) {
      call(*qel_chain, tokens[token], "mint(address,uint256)",
           {eth::Address::parse(wallet()), uint256(100)});
    }
  }

  // Raw units the wallet has granted to `circle`, read straight from the token contract and not
  // through the code under test. It does not cover a circle at another address.
  uint256 allowance(Token token) {
    return qel::Blockchain::read(Chain::QelChain, tokens[token], qel::contract_abi("ERC20")->text,
                                 "allowance",
                                 {eth::Address::parse(wallet()), eth::Address::parse(circle)})
        .as_uint();
  }

  /// The events the next completion emits: (hero, stat number, increase) in order.
  void script(const std::vector<std::tuple<int, int, int>>& stat_ups, bool with_level_up = true,
              int strength_growth_gain = 0) {
    // The contract function takes three parallel arrays, so entry i of each belongs to the same
    // event. {{1, 0, 2}, {7, 1, 9}} becomes heroes {1, 7}, stats {0, 1} and increases {2, 9}.
    std::vector<Value> heroes;
    std::vector<Value> stats;
    std::vector<Value> increases;
    for (const auto& [hero, stat, increase] : stat_ups) {
      heroes.emplace_back(hero);
      stats.emplace_back(stat);
      increases.emplace_back(increase);
    }
    call(*qel_chain, circle, "scriptCompletion(uint256[],uint256[],uint16[],bool,uint16)",
         {Value(heroes), Value(stats), Value(increases), with_level_up, strength_growth_gain});
  }

  // Mints the fees anew on each call, so a test can start as often as it likes. ASSERT_TRUE needs
  // a function returning void, and its failure leaves only this helper: the calling test runs on.
  void start(const RealmWanderer& wanderer, int hero) {
    fund({Token::Crystal, Token::ShvasRune, Token::MokshaRune});
    ASSERT_TRUE(wanderer.start_meditation(wallet_context(), uint256(hero), StatEnum::Strength,
                                          StatEnum::Agility, StatEnum::Luck));
  }

  // Checksum address of each deployed token. Looking up a token that was not deployed with []
  // would add it with an empty address.
  std::map<Token, std::string> tokens;
  // Checksum address of the deployed circle, the one that `allowance` and `script` work on.
  std::string circle;
};

TEST_F(MeditationCircle, StartEnsuresTheFeeAllowancesAndTheCrystalOnlyWhenNamed) {
  // The wanderer gets a plain pointer while `realm_` keeps ownership, so the realm has to be
  // declared first to outlive it.
  const auto realm_ = realm();
  const RealmWanderer wanderer(realm_.get(), circle);
  fund({Token::Crystal, Token::ShvasRune, Token::MokshaRune, Token::LesserMightCrystal});
  const std::string might = tokens[Token::LesserMightCrystal];
  // hero, stats, crystal given, crystal expected in the tuple
  const std::vector<
      std::tuple<int, std::array<StatEnum, 3>, std::optional<std::string>, std::string>>
      cases = {
          {1, {StatEnum::Agility, StatEnum::Wisdom, StatEnum::Dexterity}, std::nullopt, kZero},
          {2, {StatEnum::Strength, StatEnum::Intelligence, StatEnum::Vitality}, might, might},
      };
  // The cases share one circle, so their order matters: the start without a crystal runs first,
  // while the crystal's allowance is still zero, and shows that it stays zero.
  for (const auto& [hero, stats, crystal, expected_crystal] : cases) {
    const bool crystal_allowed_before = allowance(Token::LesserMightCrystal) != 0;
    EXPECT_TRUE(wanderer.start_meditation(wallet_context(), uint256(hero), stats[0], stats[1],
                                          stats[2], crystal));
    EXPECT_TRUE(wanderer.is_meditating(wallet_context(), uint256(hero)));
    // In the first case both sides are false: nothing was allowed before and no crystal is given.
    // In the second the given crystal makes the right side true, so an allowance must have
    // appeared.
    EXPECT_EQ(allowance(Token::LesserMightCrystal) != 0, crystal_allowed_before || crystal)
        << "hero " << hero;
    // The contract received each stat's meditation value.
    const auto [address, tuples] =
        WandererInterface::get_active_meditations(wallet(), circle, Chain::QelChain);
    ASSERT_EQ(address, circle);
    // The newest meditation comes last. On the second pass the list also holds hero 1, which is
    // still meditating.
    const auto& tuple = tuples.back();
    EXPECT_EQ(tuple.hero_id, uint256(hero));
    // The raw tuple carries the contract's number for a stat, so it is compared with
    // `meditation_value()`; the realm's records further down are compared with the stats
    // themselves.
    EXPECT_EQ(tuple.primary_stat, stats[0].meditation_value());
    EXPECT_EQ(tuple.secondary_stat, stats[1].meditation_value());
    EXPECT_EQ(tuple.tertiary_stat, stats[2].meditation_value());
    EXPECT_EQ(tuple.attunement_crystal, expected_crystal);
  }
  // One approval per fee token, of which each start spent one unit.
  for (const Token fee : {Token::Crystal, Token::ShvasRune, Token::MokshaRune}) {
    // The default allowance is a whole quantity, encoded with the token's own decimals to match
    // the raw units read from the chain.
    const uint256 approved =
        fee.info().encode_amount(qel::Quantity(qel::UserInterface::get_default_allowance()));
    // Two starts took one unit each from a single approval. Had the second start approved again,
    // the allowance would have been set back to the full amount and `approved - 1` would be left.
    EXPECT_EQ(allowance(fee), approved - 2) << fee.name();
  }

  // The realm's records keep the wallet, the stats and the crystal, in contract order.
  const auto [address, meditations] = wanderer.get_active_meditations(wallet());
  EXPECT_EQ(address, circle);
  ASSERT_EQ(meditations.size(), 2U);
  EXPECT_EQ(meditations[0].hero_id, 1);
  EXPECT_EQ(meditations[0].address, eth::Address::parse(wallet()).checksum());
  EXPECT_EQ(meditations[0].primary_stat, StatEnum::Agility);
  EXPECT_EQ(meditations[0].secondary_stat, StatEnum::Wisdom);
  EXPECT_EQ(meditations[0].tertiary_stat, StatEnum::Dexterity);
  EXPECT_EQ(meditations[0].crystal_address, kZero);
  EXPECT_EQ(meditations[1].crystal_address, might);
  // Ids are consecutive and start blocks rise, so the records come in the order in which the
  // meditations were started.
  EXPECT_GT(meditations[1].start_block, meditations[0].start_block);
  EXPECT_EQ(meditations[1].id, meditations[0].id + 1);
}

TEST_F(MeditationCircle, AnAllowanceThatCannotBeEnsuredStopsTheStartNamingTheToken) {
  // With the fee balances in place, a start cannot fail for want of fees, which leaves the
  // allowance step as what stops it.
  fund({Token::Crystal, Token::ShvasRune, Token::MokshaRune});
  // Written in lower case here, while the expected message ends in C1: the address is reported in
  // checksum form.
  const std::string unknown_crystal = "0x00000000000000000000000000000000000000c1";
  // tokens left out of the realm, token whose approval reverts, crystal, expected message
  const std::vector<
      std::tuple<std::vector<Token>, std::optional<Token>, std::optional<std::string>, std::string>>
      cases = {
          // Crystal's approval goes out, then Shvas's reverts
          {{}, Token::ShvasRune, std::nullopt, "Failed to ensure ShvasRune Meditation allowance!"},
          {{Token::MokshaRune},
           std::nullopt,
           std::nullopt,
           "Failed to ensure MokshaRune Meditation allowance!"},
          // a crystal the realm does not know is named by its address
          {{},
           std::nullopt,
           unknown_crystal,
           "Failed to ensure 0x00000000000000000000000000000000000000C1 Meditation allowance!"},
          {{},
           Token::LesserMightCrystal,
           tokens[Token::LesserMightCrystal],
           "Failed to ensure LesserMightCrystal Meditation allowance!"},
      };
  // Raised before each start, giving heroes 11 to 14, so the check after each failure concerns a
  // hero no other case has touched.
  int hero = 10;
  // Allowances carry over from case to case. The reverting ShvasRune approval has to come first:
  // later cases get past it, and once an allowance is there no new approval is sent that could
  // revert.
  for (const auto& [left_out, reverting, crystal, message] : cases) {
    const auto realm_ = realm(left_out);
    const RealmWanderer wanderer(realm_.get(), circle);
    if (reverting) call(*qel_chain, tokens[*reverting], "setApproveReverts(bool)", {true});
    try {
      (void)wanderer.start_meditation(wallet_context(), uint256(++hero), StatEnum::Strength,
                                      StatEnum::Agility, StatEnum::Luck, crystal);
      ADD_FAILURE() << message;
    } catch (const support::RuntimeError& error) {
      // Only the beginning is compared, which leaves open whether the error goes on with further
      // detail.
      EXPECT_EQ(std::string(error.what()).substr(0, message.size()), message);
    }
    // The token contracts are shared by the cases, so the switch is set back before the next start
    // needs this token's approval.
    if (reverting) call(*qel_chain, tokens[*reverting], "setApproveReverts(bool)", {false});
    // `hero` was raised inside the call above, so this asks about the hero whose start has just
    // failed.
    EXPECT_FALSE(wanderer.is_meditating(wallet_context(), uint256(hero))) << message;
  }
}

TEST_F(MeditationCircle, AStartThatRevertsInItsEstimateRaisesTheContractError) {
  const auto realm_ = realm();
  const RealmWanderer wanderer(realm_.get(), circle);
  // An ERC20 approval needs no balance, so the allowances can be ensured; the missing rune shows
  // only when the start itself is estimated. That raises the contract's error, unlike a start that
  // is mined and reverts, which returns false.
  fund({Token::Crystal, Token::ShvasRune});  // no Moksha runes
  EXPECT_THROW((void)wanderer.start_meditation(wallet_context(), uint256(3), StatEnum::Strength,
                                               StatEnum::Agility, StatEnum::Luck),
               support::ContractLogicError);
}

TEST_F(MeditationCircle, CompletionGainsFollowTheStatEventsInOrder) {
  const auto realm_ = realm();
  const RealmWanderer wanderer(realm_.get(), circle);
  // stat events (hero, number, increase), expected gains of hero 1 (its first level is 1)
  const std::vector<std::tuple<std::vector<std::tuple<int, int, int>>, Gains>> cases = {
      {{{1, 0, 2}, {1, 2, 3}, {1, 8, 20}},
       with(base_gains(1), {{"STR", 2}, {"INT", 3}, {"Total Stats", 5}, {"HP", 20}})},
      // MP came first, so it precedes the total; another hero's events change nothing here
      {{{1, 9, 4}, {7, 1, 9}, {1, 1, 1}, {1, 1, 1}, {1, 10, 6}},
       with(base_gains(2), {{"MP", 4}, {"AGI", 2}, {"Total Stats", 2}, {"Stamina", 6}})},
      // number 11 names no stat: warned about and skipped
      {{{1, 11, 5}}, base_gains(3)},
  };
  // One hero runs through the cases, so Level is 1, 2, then 3 and the cases cannot be reordered.
  // Repeated events add up: two AGI events of 1 give 2. The total counts the base stats but not
  // HP, MP or Stamina: STR 2 and INT 3 make 5, with HP 20 left out.
  for (const auto& [stat_ups, expected] : cases) {
    start(wanderer, 1);
    script(stat_ups);
    // A fresh capture per case, so a warning from one case cannot be found in the output of
    // another.
    const support::CapturedOutput output;
    const MeditationGains gains = wanderer.complete_meditation(wallet_context(), uint256(1));
    EXPECT_EQ(gains.entries(), expected);
    const bool warned =
        output.out().find("WARNING: Meditation Complete Stat 11 not found!") != std::string::npos;
    // Only the third case expects base_gains(3), and it alone has an event with number 11, so this
    // also checks that the first two cases do not warn.
    EXPECT_EQ(warned, expected == base_gains(3));
    EXPECT_FALSE(wanderer.is_meditating(wallet_context(), uint256(1)));
  }
}

TEST_F(MeditationCircle, ACompletionWithoutItsEventsIsAnError) {
  const auto realm_ = realm();
  const RealmWanderer wanderer(realm_.get(), circle);
  // stat events, whether a level-up comes, expected message
  const std::vector<std::tuple<std::vector<std::tuple<int, int, int>>, bool, std::string>> cases = {
      {{{1, 0, 1}}, false, "Meditation completion has no LevelUp event"},
      {{{2, 0, 1}}, true, "Meditation completion of hero 1 has no stat event for it"},
      {{}, true, "Meditation completion of hero 1 has no stat event for it"},
  };
  // Each case lacks one thing. The first has a stat event for hero 1 but no level-up; the other
  // two have the level-up but no stat event of hero 1, and an event of hero 2 does not stand in
  // for it.
  for (const auto& [stat_ups, with_level_up, message] : cases) {
    // The same hero can be started for each case, because the completion before it did go through
    // on chain; the error came from reading its events.
    start(wanderer, 1);
    script(stat_ups, with_level_up);
    try {
      (void)wanderer.complete_meditation(wallet_context(), uint256(1));
      ADD_FAILURE() << message;
    } catch (const support::RuntimeError& error) {
      EXPECT_EQ(std::string(error.what()), message);
    }
  }
  // A hero that is not meditating reverts in the estimate.
  EXPECT_THROW((void)wanderer.complete_meditation(wallet_context(), uint256(5)),
               support::ContractLogicError);
}

TEST_F(MeditationCircle, MinedButRevertedTransactionsAreFailuresNotSuccesses) {
  const auto realm_ = realm();
  const RealmWanderer wanderer(realm_.get(), circle);
  // Hero 8 is started and its completion scripted before the contract is set to revert, which
  // leaves a running meditation whose completion can then fail.
  start(wanderer, 8);
  script({{8, 0, 1}});
  // The context pays 2 gwei; the estimate passes, the mined transaction reverts.
  call(*qel_chain, circle, "setRevertsFromGasPrice(uint256)", {uint256(1000000000)});
  const support::CapturedOutput output;
  // The threshold of 1000000000 wei is 1 gwei, below the 2 gwei this transaction pays. A start
  // that is mined but reverts returns false and prints why; a completion, which has gains to
  // return, raises an error instead.
  EXPECT_FALSE(wanderer.start_meditation(wallet_context(), uint256(9), StatEnum::Strength,
                                         StatEnum::Agility, StatEnum::Luck));
  EXPECT_NE(output.out().find("Meditation start of hero 9 failed"), std::string::npos)
      << output.out();
  EXPECT_FALSE(wanderer.is_meditating(wallet_context(), uint256(9)));
  try {
    (void)wanderer.complete_meditation(wallet_context(), uint256(8));
    ADD_FAILURE() << "a reverted completion gave gains";
  } catch (const support::RuntimeError& error) {
    EXPECT_EQ(std::string(error.what()), "Meditation completion of hero 8 reverted");
  }
  // A reverted transaction changes no state, so the meditation is still running and could be
  // completed later.
  EXPECT_TRUE(wanderer.is_meditating(wallet_context(), uint256(8)));
}

TEST_F(MeditationCircle, ReadsOfHeroesWithoutMeditationAndFailedReads) {
  const auto realm_ = realm();
  // A hero that was never started is a plain false, not an error.
  EXPECT_FALSE(WandererInterface::is_meditating(Chain::QelChain, uint256(42), circle));
  const auto [address, none] = RealmWanderer(realm_.get(), circle).get_active_meditations(wallet());
  // An empty list with the circle's address means the read worked and found nothing. A failed
  // read, below, gives an empty list with an empty address, so the address is what tells the two
  // apart.
  EXPECT_EQ(address, circle);
  EXPECT_TRUE(none.empty());
  // No contract at the address: the read fails and the realm absorbs it.
  const RealmWanderer nowhere(realm_.get(), "0x0000000000000000000000000000000000000bad");
  const auto [failed_address, failed] = nowhere.get_active_meditations(wallet());
  EXPECT_EQ(failed_address, "");
  EXPECT_TRUE(failed.empty());
  // The same read through the interface raises the error; it is the realm's method that turns it
  // into an empty result.
  EXPECT_THROW((void)WandererInterface::get_active_meditations(
                   wallet(), "0x0000000000000000000000000000000000000bad", Chain::QelChain),
               support::Error);
}

TEST_F(MeditationCircle, ACircleCopiedToAFixedAddressCountsFromOneAndLevelsUpUnscripted) {
  // As the local world places it: the runtime code alone, so no constructor ran there.
  const std::string copy =
      eth::Address::parse("0x000000000000000000000000000000000000c1c1").checksum();
  // Only code is copied, not storage: the copy has no fee tokens and none of the values the
  // constructor wrote in the original.
  qel_chain->node.set_code(
      copy, qel_chain->node.rpc("eth_getCode", {circle, "latest"}).get<std::string>());
  // The fee list has to be set by a call. It names ShvasRune alone, unlike the three tokens of the
  // original circle.
  call(*qel_chain, copy, "setFeeTokens(address[])",
       {Value(std::vector<Value>{eth::Address::parse(tokens[Token::ShvasRune])})});
  const auto realm_ = realm();
  const RealmWanderer wanderer(realm_.get(), copy);
  // `script` addresses the original circle, so nothing is scripted on this copy.
  start(wanderer, 4);
  EXPECT_TRUE(wanderer.is_meditating(wallet_context(), uint256(4)));
  const auto [address, meditations] = wanderer.get_active_meditations(wallet());
  ASSERT_EQ(meditations.size(), 1U);
  EXPECT_EQ(meditations[0].id, 1) << "an id of 0 would read as not meditating";
  // `start` minted 100 raw units and the copy took one as its fee, which leaves 99. The balance is
  // read because `allowance` looks at the original circle.
  EXPECT_EQ(qel::Blockchain::read(Chain::QelChain, tokens[Token::ShvasRune],
                                  qel::contract_abi("ERC20")->text, "balanceOf",
                                  {eth::Address::parse(wallet())})
                .as_uint(),
            uint256(99))
      << "the fee token set after the copy was taken";
  // Nothing scripted: the level-up is there, only the stat events are missing.
  try {
    (void)wanderer.complete_meditation(wallet_context(), uint256(4));
    ADD_FAILURE() << "gains without stat events";
  } catch (const support::RuntimeError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Meditation completion of hero 4 has no stat event for it");
  }
}

TEST_F(MeditationCircle, LevelUpEntriesCarryTheDifferencesOfTheRecords) {
  const auto realm_ = realm();
  const RealmWanderer wanderer(realm_.get(), circle);
  // strength gain, primary strength growth gain (hundredths), expected first growth increase
  const std::vector<std::tuple<int, int, double>> cases = {
      {1, 0, 0.0},
      {0, 150, 1.5},
  };
  // The second case scripts a strength event with an increase of 0. It is still a stat event of
  // hero 4, and the growth of 150 hundredths is expected as 1.5.
  for (const auto& [strength, growth, expected_growth] : cases) {
    start(wanderer, 4);
    script({{4, 0, strength}, {4, 9, 2}}, true, growth);
    // Taken after the scripting transaction and before the completion, so the range starts at the
    // completion's block and leaves out the level-up of the case before.
    const auto from = qel::Blockchain::get_current_block(Chain::QelChain) + 1;
    (void)wanderer.complete_meditation(wallet_context(), uint256(4));
    auto reader = wanderer.level_up_event_builder();
    const auto logs = reader.get_logs(from, qel::Blockchain::get_current_block(Chain::QelChain));
    ASSERT_EQ(logs.size(), 1U);

    qel::EventQueue<qel::LevelUpEntry> queue;
    // The builder puts its entry into the queue instead of returning it, so one log should leave
    // one entry to take out.
    WandererInterface::level_up_entry_builder(reader.client(), queue, logs[0], Chain::QelChain);
    const auto entry = queue.try_get();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->id, uint256(4));
    EXPECT_EQ(entry->block_number, logs[0].block_number);
    // Eleven values: the eight base stats at 0 to 7, then HP, MP and Stamina at 8, 9 and 10, the
    // same numbers the stat events use.
    std::vector<std::int64_t> increases(11, 0);
    increases[0] = strength;
    increases[9] = 2;  // MP, the tenth stat of the record
    EXPECT_EQ(entry->stat_increases, increases);
    // The hero's strength is 10 before either completion: the first case gives 11, and the second
    // 10, since the first one's gain is not carried over.
    EXPECT_EQ(entry->stats[0], 10 + strength);
    std::vector<double> primary(14, 0.0);
    primary[0] = expected_growth;
    // Exact comparison of doubles works here because 0.0 and 1.5 both have an exact binary form.
    EXPECT_EQ(entry->pri_growth_increases, primary);
    EXPECT_EQ(entry->sec_growth_increases, std::vector<double>(14, 0.0));

    const auto json = entry->to_json();
    EXPECT_EQ(json["__type__"], "level_up");
    EXPECT_EQ(json["network"], 1);
    EXPECT_EQ(json["level"], entry->level);
    // The type has to be the first key written, not merely present, so this looks at the order of
    // the keys.
    EXPECT_EQ(json.begin().key(), "__type__");
  }
}

TEST_F(MeditationCircle, TheWatcherQueuesLevelUpsOfTheRealmsCircleUntilStopped) {
  using namespace std::chrono_literals;
  // Waits pass on the manual clock with a sliver of real time, so the watcher does not spin.
  clock_.on_sleep([](support::Clock::Duration duration) {
    // A wait of 500 ms costs 5 ms of real time; from one second up, the cap of 10 ms holds.
    std::this_thread::sleep_for(std::min<support::Clock::Duration>(duration / 100, 10ms));
  });
  const auto realm_ = realm();
  const RealmWanderer wanderer(realm_.get(), circle);
  const auto eventually = [](const auto& condition) {
    // The deadline uses real time. The manual clock moves with the watcher's waits and could pass
    // 30 seconds almost at once.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  };
  // The capture and the queue are declared before the watcher, so they outlive its thread, which
  // uses them by reference. The capture also has to be in place before the thread prints its first
  // line.
  const support::CapturedOutput output;
  qel::EventQueue<qel::LevelUpEntry> queue;
  qel::EventWatcherThread watcher(
      [&](support::StopSignal& stop) { wanderer.watch_level_up_events(queue, &stop); });
  // The meditation must not complete before the watcher has picked its first block, or the
  // level-up could fall before the range it reads.
  ASSERT_TRUE(eventually([&] {
    return output.out().find("starting with block") != std::string::npos;
  })) << output.err();

  start(wanderer, 6);
  script({{6, 0, 1}});
  (void)wanderer.complete_meditation(wallet_context(), uint256(6));
  qel_chain->node.mine(1);  // the watcher reads the latest block only once a later one exists
  std::vector<qel::LevelUpEntry> entries;
  ASSERT_TRUE(eventually([&] {
    // Polls may find the queue empty, so drained entries are gathered in `entries` until one has
    // come.
    for (auto& entry : queue.drain()) entries.push_back(std::move(entry));
    return !entries.empty();
  })) << output.err();
  watcher.stop();
  EXPECT_TRUE(watcher.finished());

  // Counted only after the watcher was stopped, when the thread can no longer add to the queue.
  ASSERT_EQ(entries.size(), 1U);
  EXPECT_EQ(entries[0].id, uint256(6));
  EXPECT_EQ(entries[0].level, 1);
  EXPECT_EQ(entries[0].network, Chain::QelChain);
  // The task is named after the chain, and reads the circle at its checksum address.
  EXPECT_NE(output.out().find("Watching QelChain QelChain Level Up (" + circle + ")"),
            std::string::npos)
      << output.out();
}

}  // namespace
