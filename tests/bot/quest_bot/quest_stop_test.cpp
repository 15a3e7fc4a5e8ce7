// A stop request at the step boundaries of a wallet pass: nothing is signed or sent after it,
// the pass ends there without an error and is saved, and the same world without the stop
// sends a transaction at that very point.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "bot/tavern/hero_sales_fixture.hpp"

namespace {

using qel::Chain;

/// A quest bot that tells the test as each step a stop may come before begins.
class WatchedQuestBot : public test::PassingQuestBot {
 public:
  using PassingQuestBot::PassingQuestBot;

  std::function<void(std::string_view step, const qel::WalletPass& pass)> at_step;

 protected:
  // The step just before the quest starts and the completions.
  void perform_meditations(qel::WalletPass& pass) override {
    at_step("meditations", pass);
    PassingQuestBot::perform_meditations(pass);
  }
  // The first step of each set's start: its heroes' tavern sales.
  HeroIds update_hero_sales(qel::WalletPass& pass, HeroIds hero_ids, bool ready) override {
    at_step("hero sales", pass);
    return PassingQuestBot::update_hero_sales(pass, std::move(hero_ids), ready);
  }
};

struct Fisher {
  std::uint64_t id;
  Chain chain;
  bool rested;  ///< full stamina; otherwise one point short of a start
};

struct Boundary {
  const char* name;
  std::vector<Fisher> heroes;
  const char* section;  ///< the bot's configuration section over the fixture's
  /// The stop comes as the step begins for the `call`-th time in a pass with (`due`) or
  /// without quests due.
  std::string_view step;
  int call;
  bool due;
  /// Transactions the bot sent before the stop.
  std::size_t sent_before;
};

// The row's name in test output, for a parameter GoogleTest would print as bytes.
void PrintTo(const Boundary& boundary, std::ostream* out) { *out << boundary.name; }

const Boundary kBoundaries[] = {
    {"BeforeTheQuestStarts",
     {{101, Chain::QelChain, true}, {102, Chain::QelChain, true}},
     "{}",
     "meditations",
     1,
     false,
     0},
    // One set on each chain: the first has started when the second's step begins.
    {"BetweenTwoStarts",
     {{101, Chain::QelChain, true}, {201, Chain::Klaytn, true}},
     "{}",
     "hero sales",
     2,
     false,
     1},
    // The first pass starts the quest; the second finds it due.
    {"BeforeTheCompletions",
     {{101, Chain::QelChain, true}, {102, Chain::QelChain, true}},
     "{}",
     "meditations",
     1,
     true,
     1},
    // The set waits for hero 102, so its idle hero 101 is to be listed in the tavern.
    {"BeforeASale",
     {{101, Chain::QelChain, true}, {102, Chain::QelChain, false}},
     R"({"tavern_sales": {"CV": {"101": 12.345}}})",
     "hero sales",
     1,
     false,
     0},
};

class StopAtABoundary : public test::HeroSalesTest, public ::testing::WithParamInterface<Boundary> {
 protected:
  using Requests = std::array<std::size_t, 2>;  ///< requests so far on QelChain and Klaytn

  StopAtABoundary() : HeroSalesTest("stop_at_a_boundary") {}

  void arrange() {
    test::HeroSalesTest::ChainHeroes watched;
    for (const auto& hero : GetParam().heroes) {
      add_hero(hero.id, hero.chain, kFishing);
      if (!hero.rested) {
        set_hero_field(hero.id, "stamina", 25);
        set_hero_field(hero.id, "staminaFullAt", now_seconds() + 600);
      }
      watched.emplace_back(hero.chain, hero.id);
    }
    watch_heroes(std::move(watched));
    make_bot(nlohmann::ordered_json::parse(GetParam().section));
  }

  /// Runs a fresh bot for up to two passes; at the boundary it notes the requests of the run
  /// so far and, with `stop`, asks for the stop. Gives the requests noted, none when it never
  /// got there.
  std::optional<Requests> run_to_boundary(bool stop) {
    qel_chain->proxy.clear();
    klaytn->proxy.clear();
    bot = std::make_unique<WatchedQuestBot>(account_file(), config_file(), rewards_file(),
                                            rewards_file().parent_path() / "profits.csv");
    auto& watched = static_cast<WatchedQuestBot&>(*bot);
    std::optional<Requests> noted;
    int calls = 0;
    watched.at_step = [&](std::string_view step, const qel::WalletPass& pass) {
      const Boundary& boundary = GetParam();
      if (noted || step != boundary.step || pass.due.empty() == boundary.due) return;
      if (++calls < boundary.call) return;
      noted = requests_now();
      out_lines_at_stop_ = out_lines().size();
      if (stop) watched.request_stop();
    };
    run_passes(2);
    return noted;
  }

  [[nodiscard]] Requests requests_now() const {
    return {qel_chain->methods().size(), klaytn->methods().size()};
  }
  /// The transactions sent from the given requests on.
  [[nodiscard]] std::size_t sent_since(const Requests& from) const {
    std::size_t sent = 0;
    const std::array<const test::LocalChain*, 2> chains = {qel_chain.get(), klaytn.get()};
    for (std::size_t i = 0; i < chains.size(); ++i) {
      const auto methods = chains[i]->methods();
      sent += static_cast<std::size_t>(
          std::count(methods.begin() + static_cast<std::ptrdiff_t>(from[i]), methods.end(),
                     "eth_sendRawTransaction"));
    }
    return sent;
  }

  [[nodiscard]] std::int64_t now_seconds() const {
    return std::chrono::duration_cast<std::chrono::seconds>(clock_.now().time_since_epoch())
        .count();
  }

  std::size_t out_lines_at_stop_ = 0;
};

TEST_P(StopAtABoundary, NoTransactionFollowsTheStopAndThePassEndsQuietly) {
  const Boundary& boundary = GetParam();
  arrange();
  const auto stopped = run_to_boundary(/*stop=*/true);
  ASSERT_TRUE(stopped.has_value()) << "the pass never reached the boundary";
  EXPECT_EQ(sent_since({0, 0}), boundary.sent_before) << "sent before the stop";
  EXPECT_EQ(sent_since(*stopped), 0U) << "a transaction went out after the stop";
  EXPECT_EQ(bot->passes, boundary.due ? 2 : 1) << "the stopped pass is saved, no other begins";
  EXPECT_TRUE(logged("Stop requested: the pass ends before its next step"));
  const auto lines = out_lines();
  for (auto line = lines.begin() + static_cast<std::ptrdiff_t>(out_lines_at_stop_);
       line != lines.end(); ++line) {
    for (const char* error : {"Error", "ERROR", "Failed", "Traceback"}) {
      EXPECT_EQ(line->find(error), std::string::npos) << "the stop reported as an error: " << *line;
    }
  }
  EXPECT_EQ(webhook_texts(), std::vector<std::string>{"Wendrake started!"});

  // The same point without the stop: a transaction follows, which the stop held back.
  const auto unstopped = run_to_boundary(/*stop=*/false);
  ASSERT_TRUE(unstopped.has_value());
  EXPECT_GT(sent_since(*unstopped), 0U);
}

INSTANTIATE_TEST_SUITE_P(Boundaries, StopAtABoundary, ::testing::ValuesIn(kBoundaries),
                         [](const ::testing::TestParamInfo<Boundary>& info) {
                           return std::string(info.param.name);
                         });

// A call that sends several transactions (approvals, then the act) is stopped between them: the
// bot's pass holds a gate that every transaction passes before it is signed.
class SendsAfterTheStop : public test::PassingQuestBot {
 public:
  using PassingQuestBot::PassingQuestBot;
  bool held = false;

 protected:
  void perform_meditations(qel::WalletPass& pass) override {
    request_stop();
    const auto& account = test::AnvilNode::dev_accounts()[0];
    const qel::ChainData context(Chain::QelChain, eth::Address::parse(account.address),
                                 support::Secret(account.private_key), 2.0, logger, 60.0);
    try {
      (void)qel::Blockchain::write(context, account.address, "[]", "pass");
    } catch (const qel::PassStopped&) {
      held = true;
      throw;
    }
    PassingQuestBot::perform_meditations(pass);
  }
};

class StopInsideAStep : public test::HeroSalesTest {
 protected:
  StopInsideAStep() : HeroSalesTest("stop_inside_a_step") {}
};

TEST_F(StopInsideAStep, ATransactionAStepSendsAfterTheStopIsHeldBeforeItIsSigned) {
  add_hero(101, Chain::QelChain, kFishing);
  make_bot();
  bot = std::make_unique<SendsAfterTheStop>(account_file(), config_file(), rewards_file(),
                                            rewards_file().parent_path() / "profits.csv");
  qel_chain->proxy.clear();
  run_passes(2);
  EXPECT_TRUE(static_cast<SendsAfterTheStop&>(*bot).held);
  const auto methods = qel_chain->methods();
  EXPECT_EQ(std::count(methods.begin(), methods.end(), "eth_sendRawTransaction"), 0);
  EXPECT_EQ(bot->passes, 1);
  EXPECT_TRUE(logged("Stop requested: the pass ends before its next step"));
}

}  // namespace
