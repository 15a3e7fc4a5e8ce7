// The quest cores on two local chains with our quest core double: starting quests and reading
// them back, completing them and decoding their events, the wallet's active quests with their
// retries and node fail-over, and heroes' stamina through Multicall3.

#include "bot/quests/v3.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bot/quests/catalogue.hpp"
#include "bot/quests/quest_core_fixture.hpp"
#include "common/chain/blockchain.hpp"
#include "rig/dying_node.hpp"
#include "rig/occurrences.hpp"
#include "rig/thrown_message.hpp"
#include "support/errors.hpp"
#include "support/log.hpp"
#include "support/settings.hpp"

namespace {

using eth::uint256;
using qel::Chain;
using qel::QelTypes::StatEnum;
using qel::quests::InstanceId;
using qel::quests::QuestCatalogue;
using qel::quests::QuestInfo;
using qel::quests::QuestStatus;
using test_rig::thrown_message;

const qel::quests::QuestKind& core_kind(const char* name) { return QuestCatalogue::get(name); }

// The manual clock keeps its sleeps for the whole test, so a caller that wants one step's share
// takes the count before and after it. Sleeps of another length are left out of the count.
std::size_t one_second_sleeps(const support::ManualClock& clock) {
  const auto sleeps = clock.sleeps();
  return static_cast<std::size_t>(
      std::count(sleeps.begin(), sleeps.end(), std::chrono::seconds(1)));
}

// The base fixture has placed a core on both chains before a test body runs. A hero stays busy in
// a core until its quest is completed, so a test that starts several quests on one chain has to
// give each its own heroes.
class QuestCores : public test::QuestCoreChainTest {
 protected:
  QuestCores() : QuestCoreChainTest("quest_cores") {}

  /// Starts a quest of the kind for the heroes through the core with a raw call (instance id,
  /// attempts, level and type as given), from dev account `account`.
  void start_raw(Chain chain, std::initializer_list<std::uint64_t> heroes, std::uint64_t instance,
                 std::uint64_t type, std::size_t account = 0) {
    // Going around QuestKind lets a test store numbers that InstanceId and the pool enums do not
    // know, such as instance 7. Attempts are fixed at 5 and level at 0.
    test::send_from_dev(local(chain).node, core(chain),
                        test::call_data("startQuest(uint256[],uint256,uint8,uint8,uint8)",
                                        {ids(heroes), uint256(instance), 5, 0, type}),
                        account);
  }
};

// The kinds differ in how the record's count becomes stamina. Fishing and training hold 5
// attempts, which from_raw multiplies by 5, while a gardening count is taken as stamina already,
// so its record has to hold 25 after the same start with 5 attempts.
TEST_F(QuestCores, AStartGivesTheQuestReadBackWithItsStartGas) {
  const struct {
    const char* kind;
    Chain chain;
    InstanceId instance;
    int level;
    int stamina;  // what the record says the heroes spend for 5 attempts
    std::string type;
  } cases[] = {
      {"CvCrystalJewelGardening10", Chain::QelChain, InstanceId::Gardening, 10, 25,
       "CvPoolId.CRYSTAL_JEWEL"},
      {"SdFishing10", Chain::Klaytn, InstanceId::Fishing, 10, 25, "None"},
      {"CvLuckTraining", Chain::QelChain, InstanceId::Training, 1, 25, "StatEnum.Luck"},
  };
  // Heroes go 1 and 2, then 3 and 4, then 5 and 6. The first and last case share the QelChain
  // core, where a hero still on a quest makes the start revert.
  std::uint64_t hero = 1;
  for (const auto& c : cases) {
    const auto before = one_second_sleeps(clock_);
    const auto context = wallet_context(c.chain);
    const auto started = core_kind(c.kind).start(context, {uint256(hero), uint256(hero + 1)}, 5);
    ASSERT_TRUE(started) << c.kind;
    EXPECT_EQ(started->instance_id, c.instance) << c.kind;
    EXPECT_EQ(started->level, c.level) << c.kind;
    EXPECT_EQ(started->heroes, (std::vector<uint256>{uint256(hero), uint256(hero + 1)}));
    EXPECT_EQ(started->address, std::optional<std::string>(wallet()));
    EXPECT_EQ(started->stamina_used, c.stamina) << c.kind;
    EXPECT_EQ(qel::quests::type_text(started->type), c.type) << c.kind;
    EXPECT_EQ(started->status, QuestStatus::STARTED);
    EXPECT_GT(started->gas_use_at_start, 0.0);
    EXPECT_LT(started->gas_use_at_start, 0.001);  // a few hundred thousand gas over 10^9
    EXPECT_EQ(started->gas_price_at_start, 2.0);
    // With the price in units of 10^9 wei and the use in 10^9 gas, the product is already in whole
    // coins: 300,000 gas gives a use of 0.0003 and a fee of 0.0006.
    EXPECT_DOUBLE_EQ(started->gas_fee_at_start, 2.0 * started->gas_use_at_start);
    EXPECT_EQ(one_second_sleeps(clock_) - before, 1U) << "read back after one second";
    // The record by id agrees with the one read back.
    const auto by_id = core_kind(c.kind).get_quest(c.chain, started->id);
    EXPECT_EQ(by_id.heroes, started->heroes);
    EXPECT_EQ(by_id.stamina_used, c.stamina);
    hero += 2;
  }
}

TEST_F(QuestCores, AStartWithoutAReceiptReadsNothingBack) {
  // With automine off the node takes the transaction but mines no block, so no receipt appears and
  // the start has to end by its timeout.
  qel_chain->node.rpc("evm_setAutomine", {false});
  auto context = wallet_context();
  context.tx_timeout = 15.0;
  const support::CapturedOutput captured;
  // Drops the requests recorded so far, so the list read below holds those of this start.
  qel_chain->proxy.clear();
  EXPECT_FALSE(core_kind("CvFishing").start(context, {uint256(1)}, 5));
  EXPECT_EQ(test_rig::occurrences(captured.out(), "Invalid TX Receipt!\n"), 1U) << captured.out();
  const auto methods = qel_chain->methods();
  // The search for eth_call begins at the sent transaction, because calls made before sending are
  // no read-back.
  const auto sent = std::find(methods.begin(), methods.end(), "eth_sendRawTransaction");
  ASSERT_NE(sent, methods.end());
  EXPECT_EQ(std::find(sent, methods.end(), "eth_call"), methods.end());
  EXPECT_EQ(one_second_sleeps(clock_), 0U);
}

// The node that took the start dies: its receipt comes through the other node, and the start
// is a start with its fee.
TEST_F(QuestCores, AStartWhoseNodeDiesAfterTakingItIsAStartWithItsFee) {
  // Both configured nodes lead to the same chain: this one stands directly before the local node,
  // and the proxy is the second way in. That is why a transaction taken by the first can be looked
  // up through the second.
  test::DyingNode first(qel_chain->node);
  nlohmann::ordered_json tree;
  // The dying node has to come first in the list to be the one that takes the start.
  tree["chains"]["QelChain"]["rpc_nodes"] = {first.url(), qel_chain->proxy.url()};
  qel::Blockchain::nodes().load(support::Settings(tree, "test nodes"));
  const support::CapturedOutput captured;
  const auto started = core_kind("CvFishing").start(wallet_context(), {uint256(1)}, 5);
  ASSERT_TRUE(started) << captured.out() << captured.err();
  EXPECT_EQ(started->status, QuestStatus::STARTED);
  EXPECT_GT(started->gas_fee_at_start, 0.0);
  // This count covers the first node alone; the single quest in the core covers the chain as a
  // whole, whichever node a send went through.
  EXPECT_EQ(first.requests("eth_sendRawTransaction"), 1U);
  EXPECT_EQ(core_kind("CvFishing").get_quests(wallet_context()).size(), 1U) << "sent once";
  EXPECT_EQ(captured.out().find("Invalid TX Receipt!"), std::string::npos) << captured.out();
  EXPECT_EQ(captured.out().find("did not complete"), std::string::npos) << captured.out();
}

TEST_F(QuestCores, AStartThatRevertsOrFailsOnChainIsNoReceipt) {
  ASSERT_TRUE(core_kind("CvFishing").start(wallet_context(), {uint256(1)}, 5));
  {
    // The hero is busy: the estimate reverts; its trace is logged.
    const support::CapturedOutput captured;
    EXPECT_FALSE(core_kind("CvFishing").start(wallet_context(), {uint256(1)}, 5));
    EXPECT_NE(captured.out().find("ContractLogicError: execution reverted: hero already questing"),
              std::string::npos)
        << captured.out();
    // A start refused at the estimate ends with the same message and the same empty result as one
    // mined with status 0.
    EXPECT_EQ(test_rig::occurrences(captured.out(), "Invalid TX Receipt!\n"), 1U);
  }
  {
    // Mined with status 0: nothing started.
    call(*qel_chain, cv_core, "setRevertsFromGasPrice(uint256)", {uint256("1500000000")});
    const support::CapturedOutput captured;
    // Hero 2 is idle, so the gas price is what makes this start revert: the wallet pays 2.0, which
    // is 2,000,000,000 wei, above the 1,500,000,000 set in the core.
    EXPECT_FALSE(core_kind("CvFishing").start(wallet_context(), {uint256(2)}, 5));
    EXPECT_EQ(test_rig::occurrences(captured.out(), "Invalid TX Receipt!\n"), 1U) << captured.out();
  }
  EXPECT_EQ(one_second_sleeps(clock_), 1U);  // only the first start read back
}

// The start itself succeeds in these cases; what fails is asking the core for the hero's quest
// afterwards. An empty result therefore does not prove that nothing was started.
TEST_F(QuestCores, AStartWhoseQuestCannotBeReadBackGivesNone) {
  const struct {
    int mode;
    bool trace_logged;
  } cases[] = {
      {1, false},  // the hero shows no quest (id 0)
      {2, false},  // a bare revert is ignored silently
      {3, true},   // a revert with a reason is logged
  };
  std::uint64_t hero = 1;
  for (const auto& [mode, trace_logged] : cases) {
    // The mode stays set in the core until the next case replaces it. It touches the lookup by
    // hero, not the wallet's list, which is still read at the end under mode 3.
    call(*qel_chain, cv_core, "setHeroQuestMode(uint8)", {mode});
    const auto before = one_second_sleeps(clock_);
    const support::CapturedOutput captured;
    // A new hero for each case, since the one before is really on its quest and a second start for
    // it would revert before the read-back.
    EXPECT_FALSE(core_kind("CvForaging").start(wallet_context(), {uint256(hero++)}, 5)) << mode;
    EXPECT_EQ(test_rig::occurrences(captured.out(), "Failed to get Quest Info\n"), 1U) << mode;
    // A revert with a reason is logged on each of the three tries, while the message that the
    // read-back failed comes once.
    EXPECT_EQ(test_rig::occurrences(captured.out(), "execution reverted: hero quest unavailable"),
              trace_logged ? 3U : 0U)
        << mode << captured.out();
    // A start read back at the first try sleeps one second and a failed one three, so the pause
    // comes before each try and not just between tries.
    EXPECT_EQ(one_second_sleeps(clock_) - before, 3U) << mode;
  }
  // The transactions were sent all the same.
  EXPECT_EQ(core_kind("CvForaging").get_quests(wallet_context()).size(), 3U);
}

// The core double emits the scripted events when the quest is completed, so the scripts have to be
// in place before complete is called.
TEST_F(QuestCores, ACompletionSumsEachHerosEventsInTheirOrder) {
  const auto& gold_mining = core_kind("CvGoldMining");
  auto quest = gold_mining.start(wallet_context(), {uint256(1), uint256(2)}, 5);
  ASSERT_TRUE(quest);
  const auto gold = eth::Address::parse("0x00000000000000000000000000000000000000a1");
  const auto egg = eth::Address::parse("0x00000000000000000000000000000000000000b2");
  // Far above what 64 bits hold, so a sum or print through a narrower type would lose digits.
  const auto big = eth::uint256_from_decimal("1000000000000000000000000000000");
  // The three lists run in parallel: hero 1 gets 2 gold, hero 2 the large egg amount, then hero 1
  // another 3 gold. Hero 1 ends with one gold entry of 5.
  call(*qel_chain, cv_core, "scriptRewards(uint256[],address[],uint256[])",
       {ids({1, 2, 1}), eth::abi::Value(std::vector<eth::abi::Value>{gold, egg, gold}),
        eth::abi::Value(std::vector<eth::abi::Value>{uint256(2), big, uint256(3)})});
  // Hero 2 leads this list, yet hero 1 stays first in the results because the reward events come
  // first. Hero 1 sums 24 and 1 to 25, and hero 9, who is not on the quest, still gets a result.
  call(*qel_chain, cv_core, "scriptXp(uint256[],uint64[])",
       {ids({2, 1, 9, 1}), ids({10, 24, 7, 1})});
  // Skill events count in tenths, so 3 becomes an increase of 0.3. Hero 2 has no such event and
  // keeps 0.0.
  call(*qel_chain, cv_core, "scriptSkillUps(uint256[],uint16[])", {ids({1}), ids({3})});
  call(*qel_chain, cv_core, "scriptStamina(uint256[],uint256[])", {ids({1, 2}), ids({25, 25})});

  // complete also writes the gas figures into the quest passed to it, so the quest has to be a
  // variable that can change.
  const auto summary = gold_mining.complete(wallet_context(), *quest);
  ASSERT_TRUE(summary);
  // The completion is the latest transaction, so its block is the newest; this has to be read
  // before another one is sent. The node answers in hex with a 0x prefix, which stoull accepts in
  // base 16.
  const auto block = qel_chain->node.rpc("eth_blockNumber").get<std::string>();
  EXPECT_EQ(summary->block_number, std::stoull(block, nullptr, 16));
  ASSERT_EQ(summary->results.size(), 3U);
  const auto& first = summary->results[0];
  EXPECT_EQ(first.hero_id, uint256(1));
  EXPECT_EQ(first.rewards().text(), fmt::format("{{'{}': 5}}", gold.checksum()));
  EXPECT_EQ(first.xp_earned, 25.0);
  EXPECT_EQ(first.skill_increase, 0.3);
  EXPECT_EQ(first.stamina_spent, 25);
  const auto& second = summary->results[1];
  EXPECT_EQ(second.hero_id, uint256(2));
  EXPECT_EQ(second.rewards().text(),
            fmt::format("{{'{}': 1000000000000000000000000000000}}", egg.checksum()));
  EXPECT_EQ(second.xp_earned, 10.0);
  EXPECT_EQ(second.skill_increase, 0.0);
  // A hero with experience only comes after the rewarded ones, with no rewards.
  EXPECT_EQ(summary->results[2].hero_id, uint256(9));
  EXPECT_TRUE(summary->results[2].rewards().empty());
  EXPECT_GT(quest->gas_use_at_complete, 0.0);
  EXPECT_EQ(quest->gas_price_at_complete, 2.0);
  EXPECT_DOUBLE_EQ(quest->gas_fee_at_complete, 2.0 * quest->gas_use_at_complete);
  EXPECT_TRUE(gold_mining.get_quests(wallet_context()).empty());
}

// A summary without results still means that the completion was mined; a completion that reverts
// throws instead.
TEST_F(QuestCores, ACompletionWithoutEventsGivesNoResults) {
  auto quest =
      core_kind("SdJadeKlayGardening").start(wallet_context(Chain::Klaytn), {uint256(4)}, 5);
  ASSERT_TRUE(quest);
  const auto summary =
      core_kind("SdJadeKlayGardening").complete(wallet_context(Chain::Klaytn), *quest);
  ASSERT_TRUE(summary);
  EXPECT_TRUE(summary->results.empty());
  EXPECT_EQ(summary->block_number,
            std::stoull(klaytn->node.rpc("eth_blockNumber").get<std::string>(), nullptr, 16));
}

TEST_F(QuestCores, CompletingAnIdleHeroRaisesNotQuesting) {
  QuestInfo idle;
  // The quest is built by hand because the core has none for hero 77. The refusal reaches the
  // caller as a ContractLogicError, not as an empty summary.
  idle.heroes = {uint256(77)};
  const auto text = thrown_message<support::ContractLogicError>(
      [&] { (void)core_kind("CvFishing").complete(wallet_context(), idle); });
  EXPECT_NE(text.find("not questing"), std::string::npos) << text;
}

TEST_F(QuestCores, ACompletionMinedWithStatusZeroIsNoSummary) {
  auto quest = core_kind("CvFishing").start(wallet_context(), {uint256(1)}, 5);
  ASSERT_TRUE(quest);
  // Set after the start, which pays the same price of 2.0 and would be reverted too.
  call(*qel_chain, cv_core, "setRevertsFromGasPrice(uint256)", {uint256("1500000000")});
  const auto text = thrown_message<support::ContractLogicError>(
      [&] { (void)core_kind("CvFishing").complete(wallet_context(), *quest); });
  // rfind with position 0 matches at the start of the text alone, so the block number that follows
  // is left open.
  EXPECT_EQ(text.rfind(fmt::format("Completion of quest {} (hero 1) reverted in block ",
                                   eth::to_decimal(quest->id)),
                       0),
            0U)
      << text;
  EXPECT_GT(quest->gas_use_at_complete, 0.0);                                 // the fee was paid
  EXPECT_EQ(core_kind("CvFishing").get_quests(wallet_context()).size(), 1U);  // still on the quest
}

TEST_F(QuestCores, ActiveQuestsComeInTheCoresOrderPerWallet) {
  ASSERT_TRUE(core_kind("CvFishing").start(wallet_context(), {uint256(1)}, 5));
  ASSERT_TRUE(
      core_kind("CvCrystalAvaxGardening").start(wallet_context(), {uint256(2), uint256(3)}, 5));
  // A second wallet's quest in the same core, which must stay out of the first wallet's list.
  ASSERT_TRUE(core_kind("CvFishing").start(account_context(1, Chain::QelChain), {uint256(4)}, 5));
  // The kind asked is foraging, but fishing and gardening quests come back: the list depends on
  // the wallet and chain, not on the kind.
  const auto quests = core_kind("CvForaging").get_quests(wallet_context());
  ASSERT_EQ(quests.size(), 2U);
  EXPECT_EQ(quests[0].instance_id, InstanceId::Fishing);
  EXPECT_EQ(quests[1].instance_id, InstanceId::Gardening);
  EXPECT_EQ(quests[1].heroes, (std::vector<uint256>{uint256(2), uint256(3)}));
  EXPECT_TRUE(core_kind("SdForaging").get_quests(wallet_context(Chain::Klaytn)).empty());
}

TEST_F(QuestCores, ReadsAreTriedThreeTimesMovingToTheNextNode) {
  nlohmann::ordered_json tree;
  const auto url = qel_chain->proxy.url();
  // The same address four times, so a move to the next node still reaches the chain and shows in
  // the index alone. Four failed calls follow, 1 and then 3; the first moves nothing, so the index
  // ends at 3, the last entry, without wrapping round.
  tree["chains"]["QelChain"]["rpc_nodes"] = {url, url, url, url};
  tree["chains"]["QelChain"]["archival_nodes"] = {url};
  qel::Blockchain::nodes().load(support::Settings(tree, "test settings"));
  ASSERT_TRUE(core_kind("CvFishing").start(wallet_context(), {uint256(1)}, 5));
  {
    // One failure leaves two tries, so the list is still read and no failure of get_quests is
    // reported.
    qel_chain->proxy.fail_next("eth_call", 1);
    const support::CapturedOutput captured;
    EXPECT_EQ(core_kind("CvFishing").get_quests(wallet_context()).size(), 1U);
    EXPECT_EQ(test_rig::occurrences(captured.out(), "get_quests failed"), 0U);
  }
  {
    // Three failures use up the tries. The caller then gets an empty list and not an exception, so
    // the log is what tells this from a wallet without quests.
    qel_chain->proxy.fail_next("eth_call", 3);
    const support::CapturedOutput captured;
    EXPECT_TRUE(core_kind("CvFishing").get_quests(wallet_context()).empty());
    EXPECT_EQ(test_rig::occurrences(captured.out(), "ERROR: CvFishing.get_quests failed!\n"), 1U)
        << captured.out();
    EXPECT_EQ(test_rig::occurrences(captured.out(), "HttpError: eth_call on "), 3U)
        << captured.out();
  }
  // The first step only set the switched flag; each of the three after it moved one node on.
  EXPECT_EQ(qel::Blockchain::nodes().snapshot(Chain::QelChain).index(), 3U);
}

TEST_F(QuestCores, AQuestOfAnUnknownKindStopsOnlyThatWalletsRead) {
  // The core stores instance 7 as given; the refusal comes when the record is turned into a
  // QuestInfo.
  start_raw(Chain::QelChain, {1}, 7, 0);
  ASSERT_TRUE(core_kind("CvFishing").start(account_context(1, Chain::QelChain), {uint256(2)}, 5));
  // Unlike a node failure, a record that cannot be understood is thrown to the caller and not
  // turned into an empty list.
  EXPECT_EQ(thrown_message([&] { (void)core_kind("CvFishing").get_quests(wallet_context()); }),
            "'7' is not a valid InstanceId");
  const auto others = core_kind("CvFishing").get_quests(account_context(1, Chain::QelChain));
  ASSERT_EQ(others.size(), 1U);
  EXPECT_EQ(others[0].heroes, std::vector<uint256>{uint256(2)});

  // Instance 5 is gardening, whose type must be a pool of the realm, and 14 is none. Account 2
  // keeps this record out of the other two wallets' lists.
  start_raw(Chain::QelChain, {3}, 5, 14, 2);
  EXPECT_EQ(thrown_message<support::RuntimeError>([&] {
              (void)core_kind("CvFishing").get_quests(account_context(2, Chain::QelChain));
            }),
            "Invalid CvPoolId: 14");
}

TEST_F(QuestCores, HeroStaminaIsReadInOneBatch) {
  // Hero 13 gets no value here, which shows that the core's 0 comes back as an entry and not as a
  // gap.
  call(*klaytn, sd_core, "setStamina(uint256,uint256)", {uint256(11), uint256(20)});
  call(*klaytn, sd_core, "setStamina(uint256,uint256)", {uint256(12), uint256(25)});
  klaytn->proxy.clear();
  const auto stamina =
      core_kind("SdFishing")
          .get_hero_stamina(wallet_context(Chain::Klaytn), {uint256(11), uint256(12), uint256(13)});
  ASSERT_EQ(stamina.size(), 3U);
  EXPECT_EQ(stamina.at("11")->as_uint(), uint256(20));
  EXPECT_EQ(stamina.at("12")->as_uint(), uint256(25));
  EXPECT_EQ(stamina.at("13")->as_uint(), uint256(0));
  // Three heroes but one request; a separate read for each hero would list eth_call three times.
  EXPECT_EQ(klaytn->methods(), std::vector<std::string>{"eth_call"});
}

}  // namespace
