// The raffle bot: the pot's status text, the Gold balance on a local node shown as presence,
// and a failed read retried five minutes later.

#include "discord/bots/raffle_bot.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "common/chain/token_fixture.hpp"
#include "discord/bots/start_up_wait.hpp"
#include "discord/gateway/discord_stand_in.hpp"
#include "discord/gateway/wait_until.hpp"
#include "realms/cv.hpp"
#include "support/clock.hpp"
#include "support/errors.hpp"
#include "support/log.hpp"

namespace {

using namespace std::chrono_literals;
using qel::discord::bots::pot_status;
using qel::discord::bots::RaffleBot;
using qel::discord::bots::RaffleBotConfig;
using test::wait_until;

// The fraction is dropped before grouping: 999.999 gives 999 and gets no comma, while 1000.0 gives
// 1,000.
TEST(RafflePot, TheStatusCutsThePotToAWholeNumberInGroupsOfThree) {
  const std::vector<std::tuple<double, std::string>> cases = {
      {1234567.89, "Gold Pot 1,234,567💰"}, {0.0, "Gold Pot 0💰"},
      {999.999, "Gold Pot 999💰"},  // cut, never rounded up
      {1000.0, "Gold Pot 1,000💰"},         {100000.5, "Gold Pot 100,000💰"},
  };
  for (const auto& [gold, text] : cases) EXPECT_EQ(pot_status(gold), text) << gold;
  // A negative amount, NaN and infinity have no sensible whole-number text, so each must raise a
  // ValueError instead of being shown.
  for (const double bad : {-1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    EXPECT_THROW((void)pot_status(bad), support::ValueError) << bad;
  }
}

/// The raffle bot on the local Discord, with the test clock.
class RaffleBotRun {
 public:
  // Builds the bot and at once runs it on its own thread. The endpoints are fetched during
  // construction, so the scoped settings naming the local Discord must be in force before an
  // object of this class is made.
  RaffleBotRun(test::DiscordStandIn& discord, qel::discord::bots::PotReader reader,
               support::Clock& clock)
      : bot(RaffleBotConfig{support::Secret(std::string("raffle-token")), std::move(reader),
                            qel::discord::gateway::discord_endpoints()},
            clock),
        thread([this] { bot.run(); }) {
    (void)discord;
  }
  // stop() has to come before join(), which would otherwise wait for a loop that does not end.
  // This also runs when an ASSERT leaves the test early, where destroying a joinable thread would
  // terminate the process.
  ~RaffleBotRun() {
    bot.stop();
    thread.join();
  }
  RaffleBot bot;
  // Declared after bot, because members are built in this order and the thread uses the bot as
  // soon as it starts.
  std::thread thread;
};

/// The presence texts the bot has set in its session.
std::vector<std::string> presences(const test::DiscordStandIn& discord) {
  // Reads the presence updates (op 3) of the connection that holds the bot's session, in the order
  // they were sent.
  std::vector<std::string> texts;
  for (const auto& payload : discord.sent(discord.session_connection(), 3)) {
    texts.push_back(payload["d"]["activities"][0]["name"]);
    EXPECT_EQ(payload["d"]["activities"][0]["type"], 3);  // watching
  }
  return texts;
}

class RaffleGold : public test::TokenChainTest {
 protected:
  RaffleGold() : TokenChainTest("raffle_gold") {
    gold = deploy_token(*qel_chain, "GOLD", 3);
    nlohmann::ordered_json tokens = nlohmann::ordered_json::object();
    for (const qel::Token member : qel::CvTokenContract::members()) {
      tokens[std::string(member.name())] = member == qel::Token::Gold ? gold : "";
    }
    data.write("realms/cv.json",
               nlohmann::ordered_json{{"realm", "CV"}, {"tokens", tokens}}.dump());
    nlohmann::ordered_json tree = discord.settings();
    tree["data_dir"] = data.root().string();
    tree["chains"]["QelChain"]["rpc_nodes"] = {qel_chain->proxy.url()};
    tree["chains"]["QelChain"]["archival_nodes"] = {qel_chain->proxy.url()};
    // Put in place only now because the tree needs the chain's and Discord's addresses. The
    // optional allows this late construction.
    settings.emplace(support::Settings(tree));
  }

  test::DiscordStandIn discord;
  std::string gold;
  std::optional<support::ScopedSettings> settings;
  support::ManualClock clock;
};

TEST_F(RaffleGold, TheWalletsGoldOnTheGameChainBecomesThePresence) {
  const std::string raffle_wallet = "0x00000000000000000000000000000000000Ab1e5";
  call(*qel_chain, gold, "mint(address,uint256)",
       {eth::Address::parse(raffle_wallet), eth::uint256(1234567890)});  // 1,234,567.890 Gold
  const support::CapturedOutput output;
  {
    // The inner block ends the bot and joins its thread before the output and the REST calls are
    // examined, so nothing changes during those checks.
    RaffleBotRun run(discord, qel::discord::bots::gold_balance_reader(raffle_wallet), clock);
    ASSERT_TRUE(test::wait_until_started(discord, run.bot, clock));
    ASSERT_TRUE(discord.wait_for_op(discord.session_connection(), 3, 1));
    EXPECT_EQ(presences(discord), (std::vector<std::string>{"Gold Pot 1,234,567💰"}));
  }
  EXPECT_NE(output.out().find("Gold Pot 1,234,567💰\n"), std::string::npos) << output.out();
  const auto nick = discord.calls("PATCH", "/api/guilds/111/members/@me");
  EXPECT_EQ(nlohmann::json::parse(nick[0].body), nlohmann::json({{"nick", "PELK Raffle Bot"}}));
  const auto sync = discord.calls("PUT", "/api/applications/800/commands");
  ASSERT_EQ(sync.size(), 1U);
  // The raffle bot offers no commands and must say so with an empty list.
  EXPECT_EQ(nlohmann::json::parse(sync[0].body), nlohmann::json::array());
  EXPECT_EQ(discord.sent(discord.session_connection(), 2).front()["d"]["intents"], 3243773);
}

TEST(RaffleLoop, AFailedReadIsPrintedAndTheNextRunFiveMinutesLaterSucceeds) {
  test::DiscordStandIn discord;
  const support::ScopedSettings settings{support::Settings(discord.settings())};
  support::ManualClock clock;
  // The reader runs on the bot's thread while the test looks at these values from its own, hence
  // the atomics.
  std::atomic<int> reads{0};
  std::atomic<support::Clock::Monotonic> first_read{};
  const auto reader = [&]() -> double {
    // The old value is compared, so only the first read fails. Its time is stored before the throw
    // and is therefore known once the error text appears; the second read gives 42.5, shown as 42.
    if (reads++ == 0) {
      first_read = clock.monotonic();
      throw support::ConnectionError("node down");
    }
    return 42.5;
  };
  const support::CapturedOutput output;
  RaffleBotRun run(discord, reader, clock);
  // The first error text carries a stack trace, which takes a while to write the first time.
  ASSERT_TRUE(wait_until([&] {
    return output.out().find(
               "PELK Raffle Bot: An error occurred while updating status: node "
               "down ConnectionError") != std::string::npos;
  })) << output.out();
  // This may move the clock forward to retry a failed start-up step, which is why the due time
  // below is counted from the first read and not from the present time.
  ASSERT_TRUE(test::wait_until_started(discord, run.bot, clock));
  // The next run waits for the clock, five minutes after the first.
  const auto due = first_read.load() + 5min;
  // The clock may move only after the bot is seen waiting for exactly this time; moving it earlier
  // could shift the timer that is set afterwards.
  ASSERT_TRUE(wait_until([&] { return run.bot.waiting().next_timer == due; }));
  EXPECT_TRUE(discord.sent(discord.session_connection(), 3).empty());
  EXPECT_EQ(reads, 1);
  // Moves on by what is left: had start-up used 10 seconds, this would be 4 minutes 50.
  clock.advance(due - clock.monotonic());
  ASSERT_TRUE(discord.wait_for_op(discord.session_connection(), 3, 1, 60s));
  EXPECT_EQ(presences(discord), (std::vector<std::string>{"Gold Pot 42💰"}));
  EXPECT_EQ(reads, 2);
  // A successful read keeps the same five-minute step, counted from the run that was due.
  EXPECT_TRUE(wait_until([&] { return run.bot.waiting().next_timer == due + 5min; }));
}

}  // namespace
