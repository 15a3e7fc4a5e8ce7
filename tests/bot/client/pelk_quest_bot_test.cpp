// The console client's quest bot on the local chains and a stand-in of the web service: keys
// from the sealed account file, the configuration from the service, quest results posted after
// the CSV rows, errors posted unless handled, and the service's pause and error flags.

#include "bot/client/pelk_quest_bot.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bot/client/client_fixture.hpp"
#include "bot/client/program_exit.hpp"
#include "bot/client/version.hpp"
#include "bot/quest_bot/quest_bot_fixture.hpp"
#include "support/csv.hpp"
#include "support/errors.hpp"
#include "support/fernet.hpp"
#include "support/http.hpp"

namespace {

using qel::Chain;
using test::StubReply;

/// The console client's bot, stopping after a number of passes.
class PassingPelkBot : public qel::client::PelkQuestBot {
 public:
  using PelkQuestBot::PelkQuestBot;
  // Two passes are enough for a quest's whole course: the first starts it and the second completes
  // it.
  int passes_to_run = 2;
  int passes = 0;

 protected:
  // Counts a pass once the base class has saved its configuration, and requests the stop from
  // inside the loop's own thread. A pass that fails or is paused before this point is not counted,
  // so tests of such passes stop the loop from a clock hook instead.
  void _save_config() override {
    PelkQuestBot::_save_config();
    if (++passes >= passes_to_run) request_stop();
  }
};

class PelkQuestBotTest : public test::QuestBotChainTest {
 protected:
  // The members wallet_key and service are initialised before this body runs, so the pages can be
  // scripted here, ahead of any bot a test makes.
  PelkQuestBotTest() : QuestBotChainTest("pelk_quest_bot") {
    service.page("GET", "/wendrake/key/",
                 StubReply::json(R"({"key": ")" + std::string(wallet_key.reveal()) + R"("})"));
    serve_configuration(configuration());
    service.page("POST", "/wendrake/logs/", StubReply::text("ok"));
    service.page("POST", "/oracle/quest/", StubReply::text("ok"));
    // The plain key of the wallet, as a player may first write it.
    write(account_file(),
          support::py::dumps(
              {{"wallets", {{wallet(), test::AnvilNode::dev_accounts()[0].private_key}}}}));
  }

  // The wallet's entry is an explicit empty object, and the inner braces around CV make a JSON
  // array of one realm. The sleep of 60 stays above the 30 seconds by which the tests' clock hooks
  // recognise the loop's wait.
  [[nodiscard]] nlohmann::ordered_json configuration() const {
    return {{"wallets", {{wallet(), nlohmann::ordered_json::object()}}},
            {"QuestBot", {{"discord_webhook_url", webhook.url("/webhook")}, {"realms", {"CV"}}}},
            {"sleep", 60}};
  }
  // Can be called again at any time to replace the tree, which a bot then sees at its next load.
  // The path uses the same client_version() that make_pelk_bot passes on.
  void serve_configuration(const nlohmann::ordered_json& tree) {
    service.page("GET", "/wendrake/config/" + std::string(qel::client::client_version()) + "/",
                 StubReply::json(support::py::dumps(tree)));
  }

  // The setup is filled by position, so the order of these values must follow the members of
  // PelkBotSetup. Bots made in the same test share the account and rewards files, and a later one
  // finds them as the earlier one left them.
  std::unique_ptr<PassingPelkBot> make_pelk_bot() {
    return std::make_unique<PassingPelkBot>(qel::client::PelkBotSetup{
        account_file(), rewards_file(), folder() / "profits.csv", std::string(client_test::kUser),
        support::Secret(std::string(client_test::kPassword)),
        std::string(qel::client::client_version()), service.base_url(),
        folder() / ".wendrake_credentials.txt"});
  }

  [[nodiscard]] std::filesystem::path folder() const { return account_file().parent_path(); }

  /// The hero ids of each rewards post, in order.
  [[nodiscard]] std::vector<std::vector<std::uint64_t>> posted_results() const {
    std::vector<std::vector<std::uint64_t>> posts;
    for (const auto& request : service.requests("POST", "/oracle/quest/")) {
      // The rewards arrive as JSON text within a form field. A post without that field is read as
      // an empty object, and at("list") then throws, so it fails the test instead of passing for a
      // post with no heroes.
      const auto rewards = nlohmann::json::parse(request.field("rewards").value_or("{}"));
      std::vector<std::uint64_t> heroes;
      for (const auto& result : rewards.at("list")) heroes.push_back(result.at("hero_id"));
      posts.push_back(heroes);
    }
    return posts;
  }

  support::Secret wallet_key = support::fernet::generate_key();
  client_test::ServiceStub service;
};

TEST_F(PelkQuestBotTest, QuestResultsArePostedAfterTheRowsAndARefusedPostKeepsThem) {
  add_hero(101, Chain::QelChain, kFishing);
  add_hero(102, Chain::QelChain, kFishing);
  script_completion(Chain::QelChain, {101, 102}, 2500, test::kCvGold);
  const struct {
    int status;
    bool warned;
  } cases[] = {{200, false}, {500, true}};
  // Zero stands for no file yet, in which case the header row is counted too: the first round
  // expects 1 + 2 = 3 rows and the second 3 + 2 = 5.
  std::size_t rows_before = 0;
  // Both rounds share the chain, the log and the rewards file, so posts, warnings and rows are
  // compared with their counts from before the round.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    service.page("POST", "/oracle/quest/", StubReply::text("", c.status));
    const auto posts_before = posted_results().size();
    const auto warnings_before = count_logged("Failed post quest rewards");
    auto pelk = make_pelk_bot();
    pelk->run();  // a start pass, then a completion pass

    const auto posts = posted_results();
    ASSERT_EQ(posts.size(), posts_before + 1);
    // The two heroes went on one quest, so they come in a single post and not in one post each.
    EXPECT_EQ(posts.back(), (std::vector<std::uint64_t>{101, 102}));
    EXPECT_EQ(count_logged("Failed post quest rewards") - warnings_before, c.warned ? 1U : 0U);
    const auto rows = support::csv::parse(read(wallet_rewards_file()));
    EXPECT_EQ(rows.size(), (rows_before == 0 ? 1 : rows_before) + 2) << "the rows stay";
    rows_before = rows.size();
  }
  EXPECT_TRUE(logged("Reloaded bot configuration from url: " +
                     support::http::redact_url(service.base_url())));
}

TEST_F(PelkQuestBotTest, AStopDuringACompletionsReceiptWaitRecordsThatQuestAndSendsNoMore) {
  constexpr unsigned kForaging = 6;
  // Two quests due in the second pass: the fishers' (quest 1, started first) and the
  // forager's.
  add_hero(101, Chain::QelChain, kFishing);
  add_hero(102, Chain::QelChain, kFishing);
  add_hero(103, Chain::QelChain, kForaging);
  script_completion(Chain::QelChain, {101, 102}, 2500, test::kCvGold);
  auto pelk = make_pelk_bot();
  auto& node = qel_chain->node;
  // From the first pass's wait on, transactions wait in the pool: the first sleep that finds
  // one there is the first completion's receipt wait. The stop comes then, and the block with
  // it.
  bool mining_held = false;
  bool stopped_in_wait = false;
  // The hook sees each sleep of the bot and acts twice: it holds mining back at the first long
  // wait, then requests the stop at the first sleep that finds a pending transaction.
  clock_.on_sleep([&](support::Clock::Duration slept) {
    if (!mining_held && slept >= std::chrono::seconds(30)) {
      // Mining is held only from this point because the two start transactions of the first pass
      // need their blocks at once.
      node.rpc("evm_setAutomine", {false});
      mining_held = true;
    } else if (mining_held && !stopped_in_wait &&
               node.rpc("txpool_status").at("pending") != "0x0") {
      // The stop is requested before the block is mined, so the receipt cannot arrive first and
      // the stop is sure to fall inside the wait.
      pelk->request_stop();
      stopped_in_wait = true;
      node.rpc("evm_mine");
    }
    // This hook takes the place of the fixture's own sleep behaviour, so it has to do the short
    // sleep itself.
    take_a_sliver_of(slept);
  });
  pelk->run();

  ASSERT_TRUE(stopped_in_wait) << "no completion waited for its receipt";
  EXPECT_TRUE(logged(fmt::format("CV-{} Completing Quest 1: CvFishing", wallet().substr(0, 12))));
  const auto methods = qel_chain->methods();
  // Completing the forager's quest as well would have made a fourth transaction.
  EXPECT_EQ(std::count(methods.begin(), methods.end(), "eth_sendRawTransaction"), 3)
      << "the two starts and one completion";
  const auto left = core_quests(Chain::QelChain);
  ASSERT_EQ(left.size(), 1U) << "the forager's quest is not completed";
  EXPECT_EQ(left[0].heroes, std::vector<eth::uint256>{103});

  // The completed quest's results are recorded and posted as without the stop.
  EXPECT_EQ(posted_results(), (std::vector<std::vector<std::uint64_t>>{{101, 102}}));
  const auto rows = support::csv::parse(read(wallet_rewards_file()));
  ASSERT_EQ(rows.size(), 3U) << "the header and one row per hero";
  EXPECT_EQ(rows[1][2], "101");
  EXPECT_EQ(rows[2][2], "102");
  // The scripted amount of 2500 is recorded as 2.5, that is 2500 divided by 1000 for an item with
  // three decimals.
  EXPECT_EQ(rows[1][8], "{'Gold': 2.5}");
  // The one error posted is the valuation's (the fixture's pack has no trading pairs); the
  // stop posts none.
  const auto errors = service.requests("POST", "/wendrake/logs/");
  ASSERT_EQ(errors.size(), 1U);
  EXPECT_EQ(errors[0].field("type"), "IoError");
  EXPECT_NE(errors[0].field("msg").value_or("").find("dexPairs.tsv"), std::string::npos);
  EXPECT_TRUE(logged("Stop requested: the pass ends before its next step"));
}

// Runs two passes over one account file: the first finds the plain key and seals it, and the
// second must recognise the sealed value and leave it as it is.
TEST_F(PelkQuestBotTest, APlainKeyIsSealedInTheAccountFileWhichIsRewrittenOnce) {
  auto pelk = make_pelk_bot();
  pelk->run();
  const auto file = nlohmann::ordered_json::parse(read(account_file()));
  // The rewritten file still has "wallets" as its only top-level entry, so sealing adds nothing
  // beside it.
  ASSERT_EQ(file.size(), 1U);
  const auto sealed = file.at("wallets").at(wallet()).get<std::string>();
  EXPECT_NE(sealed, test::AnvilNode::dev_accounts()[0].private_key);
  // Opening the value with the service's key gives back the original, which shows that it was
  // sealed and not merely changed.
  EXPECT_EQ(support::fernet::Cipher(wallet_key).unseal(sealed).reveal(),
            test::AnvilNode::dev_accounts()[0].private_key);
  EXPECT_EQ(count_logged(fmt::format(
                "Private Key for Wallet Address {} found, encrypting for safety", wallet())),
            1U)
      << "sealed in the first pass, left alone in the second";
  EXPECT_EQ(output.out().find(test::AnvilNode::dev_accounts()[0].private_key.substr(2)),
            std::string::npos)
      << "the key is never logged";
}

// Both kinds are written to the log with the user prefix and return true. They differ only in the
// post: a ValueError stays local, while a RuntimeError also goes to the service.
TEST_F(PelkQuestBotTest, OnlyErrorsThatAreNotValueErrorsArePostedAndAllCountAsHandled) {
  auto pelk = make_pelk_bot();
  const struct {
    const char* name;
    std::function<void()> raise;
    bool posted;
  } cases[] = {
      {"value error", [] { throw support::ValueError("not a number: 'x'"); }, false},
      {"runtime error", [] { throw support::RuntimeError("the node went away"); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto posts_before = service.requests("POST", "/wendrake/logs/").size();
    try {
      // The error is really thrown and caught, so that its trace is taken inside a handler, and
      // the same trace is then expected in the log and in the post.
      c.raise();
    } catch (const std::exception& error) {
      const std::string trace = support::trace_text(error);
      EXPECT_TRUE(pelk->process_exception(error, trace));
      EXPECT_NE(output.out().find("User 'alice' traceback:\n" + trace), std::string::npos);
      const auto posts = service.requests("POST", "/wendrake/logs/");
      ASSERT_EQ(posts.size(), posts_before + (c.posted ? 1 : 0));
      if (!c.posted) continue;
      EXPECT_EQ(posts.back().field("level"), "exception");
      EXPECT_EQ(posts.back().field("type"), support::error_kind(error));
      EXPECT_EQ(posts.back().field("msg"), trace) << "without the user prefix";
      EXPECT_EQ(posts.back().field("user"), "alice");
    }
  }
}

TEST_F(PelkQuestBotTest, AConfiguredWalletTheAccountFileLacksIsPostedOnce) {
  // The account file holds only the first development account, so adding the second one to the
  // configuration names a wallet without a key.
  const std::string missing = test::AnvilNode::dev_accounts()[1].address;
  auto tree = configuration();
  tree["wallets"][missing] = nlohmann::ordered_json::object();
  serve_configuration(tree);
  auto pelk = make_pelk_bot();
  // The failed pass ends at its error wait; stop the loop there.
  clock_.on_sleep([&](support::Clock::Duration slept) {
    if (slept >= std::chrono::seconds(30)) pelk->request_stop();
  });
  pelk->run();

  const auto posts = service.requests("POST", "/wendrake/logs/");
  // The stop comes at the first long wait, so one failed pass has run and one post is expected.
  // The KeyError is posted because only value errors are kept from the service.
  ASSERT_EQ(posts.size(), 1U) << "a missing key is no value error";
  EXPECT_EQ(posts[0].field("level"), "exception");
  EXPECT_EQ(posts[0].field("type"), "KeyError");
  EXPECT_NE(
      posts[0].field("msg").value_or("").find(fmt::format(
          "KeyError: Wallet {} of the configuration is not loaded from the account file", missing)),
      std::string::npos);
  EXPECT_EQ(posts[0].field("user"), "alice");
  EXPECT_EQ(output.out().find("\tError: Wallet"), std::string::npos) << "not handled";
}

TEST_F(PelkQuestBotTest, TheServicePausesAPassOrEndsTheProgram) {
  add_hero(101, Chain::QelChain, kFishing);
  serve_configuration({{"pause", true}});
  {
    auto pelk = make_pelk_bot();
    pelk->passes_to_run = 1;
    // A paused pass ends before the wallets; stop the loop at its wait.
    clock_.on_sleep([&](support::Clock::Duration slept) {
      if (slept >= std::chrono::seconds(30)) pelk->request_stop();
    });
    pelk->run();
    EXPECT_TRUE(logged("PAUSED by User"));
    // The line that opens the wallet loop is absent, so the pause took effect before any wallet
    // was handled.
    EXPECT_FALSE(logged("=== START INNER WALLET LOOP ==="));
    // The hook above refers to pelk, which is destroyed at the end of this block, so it is
    // replaced before the next bot can sleep.
    clock_.on_sleep(take_a_sliver_of);  // as the fixture's clock sleeps
  }
  serve_configuration({{"pause", true}, {"error", "Client version is too old"}});
  auto pelk = make_pelk_bot();
  try {
    // No stop is arranged for this bot: the exit thrown while loading the configuration is what
    // ends run(), passing through the loop's own error handling.
    pelk->run();
    ADD_FAILURE() << "the loop went on";
  } catch (const qel::client::ProgramExit& exit) {
    EXPECT_EQ(exit.status(), -1) << "the error wins over the pause";
  }
  EXPECT_TRUE(logged("Client version is too old"));
  // The hero was there to be sent throughout, so an empty list shows that neither the paused bot
  // nor the ended one started a quest.
  EXPECT_TRUE(core_quests(Chain::QelChain).empty());
}

}  // namespace
