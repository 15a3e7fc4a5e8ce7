// The alert bot's start-up against one fault of the local Discord at a time: a first gateway
// connection that ends at once or never says hello, a start-up call that times out or fails
// once. The bot comes through each: commands synced, servers listed once, nickname set, and
// the relay working on the session it ended up with.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "discord/bots/alert_bot_fixture.hpp"
#include "discord/gateway/reconnect_backoff.hpp"
#include "discord/gateway/wait_until.hpp"

namespace {

using test::AlertBotTest;
using test::DiscordStandIn;
using test::StubReply;
using test::wait_until;

struct StartUpFault {
  const char* name;
  void (*inject)(DiscordStandIn& discord);
  const char* reported;  ///< what the bot's standard error says of it
  bool reconnects;       ///< the bot connects again, after its back-off on the test clock
};

/// The first connection gets `first` in place of the hello; every later one the hello.
void on_first_connection(DiscordStandIn& discord, void (*first)(DiscordStandIn&, std::size_t)) {
  discord.gateway.on_connect([&discord, first](std::size_t connection) {
    if (connection == 0) {
      first(discord, connection);
    } else {
      discord.hello(connection);
    }
  });
}

const StartUpFault kFaults[] = {
    {"FirstConnectionEndsAtOnce",
     [](DiscordStandIn& discord) {
       on_first_connection(discord, [](DiscordStandIn& local, std::size_t connection) {
         local.gateway.drop(connection);
       });
     },
     "Discord gateway connection ended (code 1006); reconnecting", true},
    // The bot's own time-out (the stand-in's settings) runs out.
    {"FirstConnectionSaysNoHello",
     [](DiscordStandIn& discord) {
       on_first_connection(discord, [](DiscordStandIn&, std::size_t) {});
     },
     "Discord gateway sent no hello in time; trying again", true},
    {"CommandSyncTimesOutOnce",
     [](DiscordStandIn& discord) {
       discord.rest.enqueue("PUT", "/api/applications/800/commands", StubReply::stalled());
     },
     "timed out after 5 s; trying again in", false},
    {"GuildListFailsOnce",
     [](DiscordStandIn& discord) {
       discord.rest.enqueue("GET", "/api/users/@me/guilds",
                            StubReply::json(R"({"message": "Bad Gateway", "code": 0})", 502));
     },
     "Discord refused GET /users/@me/guilds: 502 Bad Gateway (code 0)", false},
    {"NicknameFailsOnce",
     [](DiscordStandIn& discord) {
       discord.rest.enqueue("PATCH", "/api/guilds/111/members/@me",
                            StubReply::json(R"({"message": "Internal", "code": 0})", 500));
     },
     "Discord refused PATCH /guilds/111/members/@me: 500 Internal (code 0)", false},
};

// GoogleTest names a failed case by it.
[[maybe_unused]] void PrintTo(const StartUpFault& fault, std::ostream* out) { *out << fault.name; }

class AlertBotStartUp : public test::AlertBotTest,
                        public testing::WithParamInterface<StartUpFault> {};

TEST_P(AlertBotStartUp, OneFaultIsOvercomeAndTheBotBecomesReady) {
  GetParam().inject(discord);
  start();
  EXPECT_NE(output.err().find(GetParam().reported), std::string::npos) << output.err();
  const std::string listing =
      "PelkBot is connected to the following guild:\n\tPelk Server (id: 111)\n";
  const auto printed = output.out().find(listing);
  ASSERT_NE(printed, std::string::npos) << output.out();
  EXPECT_EQ(output.out().find(listing, printed + 1), std::string::npos) << output.out();
  EXPECT_EQ(discord.nicknames_set(), 1);
  // A sleep on the test clock returns at once: the back-off holds nothing up here.
  if (GetParam().reconnects) {
    EXPECT_FALSE(clock.sleeps().empty());
  }
  // The relay works on the session the bot ended up with.
  message("9601", kRelayChannel, R"({"id": 42, "msg": "hi", "embed_data": null})");
  ASSERT_TRUE(discord.wait_for_call("DELETE", "/api/channels/600/messages/9601"));
  EXPECT_EQ(direct_messages().size(), 1U);
  EXPECT_EQ(output.err().find("alert-bot-token"), std::string::npos);
}

// The try after a failed start-up call waits for the clock, the first wait of the
// gateway's reconnects, and goes on with the step that failed.
TEST_F(AlertBotTest, AFailedStartUpCallIsTriedAgainOnceTheClockHasMovedOn) {
  discord.rest.enqueue("PATCH", "/api/guilds/111/members/@me",
                       StubReply::json(R"({"message": "Service Unavailable", "code": 0})", 503));
  launch();
  ASSERT_TRUE(wait_until([&] {
    const auto retry = bot->start_up_retry();
    return retry && bot->waiting().next_timer == retry;
  }));
  const auto wait = *bot->start_up_retry() - clock.monotonic();
  EXPECT_GE(wait, qel::discord::gateway::ReconnectBackoff::kFirst);
  EXPECT_LE(wait, 2 * qel::discord::gateway::ReconnectBackoff::kFirst);
  EXPECT_EQ(discord.nicknames_set(), 0);  // no time passed yet
  clock.advance(wait);
  ASSERT_TRUE(wait_until([&] { return discord.nicknames_set() == 1; }));
  // Only the step that failed ran again.
  EXPECT_EQ(discord.calls("PUT", "/api/applications/800/commands").size(), 1U);
  EXPECT_EQ(discord.calls("GET", "/api/users/@me/guilds").size(), 1U);
  EXPECT_EQ(discord.calls("PATCH", "/api/guilds/111/members/@me").size(), 2U);
  EXPECT_FALSE(bot->start_up_retry());
}

// Discord's refusal of the call itself (here: no permission to change the nickname) does not
// go away by asking again: it is printed once and the bot goes on without.
TEST_F(AlertBotTest, AStartUpCallDiscordRefusesIsPrintedAndNotTriedAgain) {
  discord.rest.on("PATCH", "/api/guilds/111/members/@me",
                  StubReply::json(R"({"message": "Missing Permissions", "code": 50013})", 403));
  launch();
  ASSERT_TRUE(discord.wait_for_call("PATCH", "/api/guilds/111/members/@me"));
  // Once the relay has gone through, the loop has long published what it waits for.
  message("9602", kRelayChannel, R"({"id": 42, "msg": "hi", "embed_data": null})");
  ASSERT_TRUE(discord.wait_for_call("DELETE", "/api/channels/600/messages/9602"));
  EXPECT_FALSE(bot->start_up_retry());
  EXPECT_FALSE(bot->waiting().next_timer);
  EXPECT_EQ(discord.calls("PATCH", "/api/guilds/111/members/@me").size(), 1U);
  EXPECT_NE(output.err().find("Discord refused PATCH /guilds/111/members/@me: 403 Missing "
                              "Permissions (code 50013)"),
            std::string::npos)
      << output.err();
  EXPECT_EQ(output.err().find("trying again"), std::string::npos) << output.err();
}

INSTANTIATE_TEST_SUITE_P(AlertBotTest, AlertBotStartUp, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<StartUpFault>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
