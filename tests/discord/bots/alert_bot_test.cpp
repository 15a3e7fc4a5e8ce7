// The alert bot end to end against the local Discord: start-up, slash commands with the
// web-service call, and the relay of alert messages.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "discord/bots/alert_bot_fixture.hpp"
#include "discord/gateway/wait_until.hpp"

namespace {

using namespace std::chrono_literals;
using qel::discord::bots::AlertBot;
using qel::discord::bots::kDirectMessagesRefused;
using test::AlertBotTest;
using test::StubReply;
using test::wait_until;

// start() returns once the bot is ready, so the start-up calls are on record when the checks
// begin.
TEST_F(AlertBotTest, OnReadyCommandsAreSyncedAndTheNicknameSet) {
  start();
  // Op 2 is the gateway's identify, which carries the intents.
  const auto identify = discord.sent(discord.session_connection(), 2).front();
  // The mask looks at bit 15 (32768) alone, so other intents may change. Without it Discord leaves
  // the content of ordinary channel messages empty and no relay could be read.
  EXPECT_EQ(identify["d"]["intents"].get<int>() & (1 << 15), 1 << 15);  // message content
  const auto sync = discord.calls("PUT", "/api/applications/800/commands");
  ASSERT_EQ(sync.size(), 1U);
  // Parsed JSON is compared, so the order of keys does not matter, but the order of the two
  // commands does.
  EXPECT_EQ(nlohmann::json::parse(sync[0].body), nlohmann::json::parse(R"([
              {"name": "alert", "description": "Start discord alerts.", "type": 1},
              {"name": "stop", "description": "Stop discord alerts.", "type": 1}])"));
  const auto nick = discord.calls("PATCH", "/api/guilds/111/members/@me");
  EXPECT_EQ(nlohmann::json::parse(nick[0].body), nlohmann::json({{"nick", "PELK Alert Bot"}}));
  EXPECT_NE(output.out().find("PelkBot is connected to the following guild:\n"
                              "\tPelk Server (id: 111)\n"),
            std::string::npos)
      << output.out();
  EXPECT_EQ(output.out().find("alert-bot-token"), std::string::npos);
  EXPECT_EQ(output.err().find("alert-bot-token"), std::string::npos);
}

TEST_F(AlertBotTest, ASlashCommandCallsTheServiceAndAnswersPrivatelyAndByDirectMessage) {
  start();
  // command, action posted, printed line, reply text
  const std::vector<std::tuple<std::string, std::string, std::string, std::string>> cases = {
      {"alert", "start", "ann: START ALERT", "Alerts started for ann"},
      {"stop", "stop", "ann: STOP ALERT", "Alerts stoped for ann"},
  };
  // Requests of earlier rounds stay on record, so the counts grow: one of each after "alert", two
  // after "stop".
  std::size_t round = 0;
  for (const auto& [name, action, line, reply] : cases) {
    ++round;
    command(name);
    // The direct message is waited for because it comes last; the service call and the
    // interaction's answer checked below are on record by then.
    ASSERT_TRUE(discord.wait_for_call("POST", "/api/channels/5000/messages", round)) << name;
    const auto posts = service.requests("POST", "/alerts/bot");
    ASSERT_EQ(posts.size(), round);
    EXPECT_EQ(posts.back().field("action"), action);
    EXPECT_EQ(posts.back().field("id"), "42");
    EXPECT_EQ(posts.back().field("name"), "ann");
    const auto answers = discord.calls("POST", "/api/interactions/31/itok/callback");
    ASSERT_EQ(answers.size(), round);
    // Type 4 answers with a message, and flag 64 makes it visible only to the user who gave the
    // command.
    EXPECT_EQ(nlohmann::json::parse(answers.back().body),
              nlohmann::json({{"type", 4}, {"data", {{"content", reply}, {"flags", 64}}}}));
    EXPECT_EQ(direct_messages().back(), nlohmann::json({{"content", reply}}));
    EXPECT_NE(output.out().find(line + "\n"), std::string::npos);
  }
  // Each command signed in and out on its own.
  EXPECT_EQ(service.requests("GET", "/accounts/logout/").size(), 2U);
  EXPECT_TRUE(sent_mails().empty());
}

TEST_F(AlertBotTest, AFailedServiceCallIsMailedAndAnsweredWithItsSubject) {
  // The service refuses the service account's sign-in.
  service.on("POST", "/accounts/login/", StubReply::html("wrong password", 403));
  start();
  command("alert");
  ASSERT_TRUE(discord.wait_for_call("POST", "/api/channels/5000/messages"));
  // One text serves as the mail's subject, the private answer and the direct message; the cause is
  // looked for only in the mail's body.
  const std::string subject = "PELK Alert Bot start command exception for 'ann'";
  const auto mails = sent_mails();
  ASSERT_EQ(mails.size(), 1U);
  EXPECT_EQ(mails[0].subject, subject);
  EXPECT_EQ(mails[0].recipient, "ops@example.invalid");
  EXPECT_NE(mails[0].body.find("refused the sign-in"), std::string::npos) << mails[0].body;
  EXPECT_EQ(direct_messages().back()["content"], subject);
  const auto answer = discord.calls("POST", "/api/interactions/31/itok/callback");
  EXPECT_EQ(nlohmann::json::parse(answer[0].body)["data"]["content"], subject);
  // The sign-in comes before the post, so a refused one means no action reaches the service.
  EXPECT_TRUE(service.requests("POST", "/alerts/bot").empty());
}

// The service's error status is its answer, not a failure: the user reads its text.
TEST_F(AlertBotTest, AnErrorStatusOfTheServiceIsShownToTheUserAsItComes) {
  service.on("POST", "/alerts/bot", StubReply::text("No account is linked to ann", 404));
  start();
  command("alert");
  ASSERT_TRUE(discord.wait_for_call("POST", "/api/channels/5000/messages"));
  const auto answer = discord.calls("POST", "/api/interactions/31/itok/callback");
  ASSERT_EQ(answer.size(), 1U);
  EXPECT_EQ(nlohmann::json::parse(answer[0].body)["data"]["content"],
            "No account is linked to ann");
  EXPECT_EQ(direct_messages().back()["content"], "No account is linked to ann");
  // This is what sets the case apart from a failed sign-in, which is mailed.
  EXPECT_TRUE(sent_mails().empty());
}

// The private answer still arrives when direct messages are refused; the notice about the refusal
// is an extra message that the bot takes back.
TEST_F(AlertBotTest, WithDirectMessagesRefusedTheFollowUpVanishesThreeSecondsLater) {
  discord.refuse_direct_messages = true;
  start();
  command("alert");
  // A follow-up is posted under the application id (800) and the interaction's token, not to a
  // channel.
  ASSERT_TRUE(discord.wait_for_call("POST", "/api/webhooks/800/itok"));
  EXPECT_EQ(discord.calls("POST", "/api/interactions/31/itok/callback").size(), 1U);
  const auto followup = discord.calls("POST", "/api/webhooks/800/itok");
  EXPECT_EQ(nlohmann::json::parse(followup[0].body)["content"], kDirectMessagesRefused);
  // The clock stands still until the test moves it, so the due time worked out here equals the
  // bot's own exactly.
  const auto due = clock.monotonic() + 3s;
  // The timer must be set before the clock moves. If the clock were advanced first, the bot would
  // count its three seconds from the later time and the deletion would never fall due.
  ASSERT_TRUE(wait_until([&] { return bot->waiting().next_timer == due; }));
  EXPECT_TRUE(discord.calls("DELETE", "/api/webhooks/").empty());  // no time passed yet
  clock.advance(3s);
  ASSERT_TRUE(discord.wait_for_call("DELETE", "/api/webhooks/800/itok/messages/"));
  // 7001 is the id the local Discord gave the follow-up, so the bot deletes the very message it
  // posted.
  EXPECT_EQ(discord.calls("DELETE", "/api/webhooks/")[0].path,
            "/api/webhooks/800/itok/messages/7001");
}

// Only user 42 is registered by the fixture, so 4242 cannot be looked up.
TEST_F(AlertBotTest, ARelayNamingAnUnknownUserIsPrintedAndDeletedWithNobodyMessaged) {
  start();
  message("9001", kRelayChannel, R"({"id": 4242, "msg": "hi", "embed_data": null})");
  // Deleting the relay is the last step of handling it; after this wait, the checks that nothing
  // was sent are not merely too early.
  ASSERT_TRUE(discord.wait_for_call("DELETE", "/api/channels/600/messages/9001"));
  EXPECT_NE(output.out().find("User with ID '4242' not found\n"), std::string::npos);
  // Not even a direct message channel is opened, which would be the step before sending.
  EXPECT_TRUE(discord.calls("POST", "/api/users/@me/channels").empty());
  EXPECT_TRUE(direct_messages().empty());
  EXPECT_TRUE(sent_mails().empty());
}

// The user id may come as a number or as a string: 42 and "42" reach the same user.
TEST_F(AlertBotTest, ARelayIsSentToTheUserAsTextOrWithItsCard) {
  start();
  // relay content, the direct message's body
  const std::vector<std::tuple<std::string, nlohmann::json>> cases = {
      {R"({"id": 42, "msg": "hi", "embed_data": null})", {{"content", "hi"}}},
      {R"({"id": "42", "msg": "sold", "embed_data": {"hero_id": 7}})",
       {{"content", "sold"},
        {"embeds", {{{"title", "Hero 7"}, {"color", 0}, {"fields", nlohmann::json::array()}}}}}},
      // a record that makes no card: plain text
      {R"({"id": 42, "msg": "other", "embed_data": {"kind": "x"}})", {{"content", "other"}}},
  };
  int index = 0;
  for (const auto& [content, body] : cases) {
    // Each case gets its own id (9100, 9101, 9102), so a wait cannot be met by the deletion of an
    // earlier relay.
    const std::string id = std::to_string(9100 + index++);
    message(id, kRelayChannel, content);
    ASSERT_TRUE(discord.wait_for_call("DELETE", "/api/channels/600/messages/" + id)) << content;
    EXPECT_EQ(direct_messages().back(), body) << content;
  }
  // The relay is printed in Python's notation, with single quotes and None for null, followed by
  // the user's name.
  EXPECT_NE(output.out().find("{'id': 42, 'msg': 'hi', 'embed_data': None} ann\n"
                              "Sending user 'ann' message: 'hi'\n"),
            std::string::npos)
      << output.out();
  EXPECT_TRUE(sent_mails().empty());
}

TEST_F(AlertBotTest, MessagesThatAreNoRelayAreLeftUntouched) {
  start();
  const std::string relay = R"({"id": 42, "msg": "hi", "embed_data": null})";
  // Each of the first four messages misses one condition of a relay: its content, its channel, a
  // webhook as sender, or an author other than the bot.
  message("9201", kRelayChannel, "just words");        // plain text in the channel
  message("9202", "601", relay);                       // another channel
  message("9203", kRelayChannel, relay, false, "43");  // a person, not a webhook
  message("9204", kRelayChannel, relay, true, test::DiscordStandIn::kBotUserId);  // our own
  // A relay naming nobody known comes last: once it is deleted the others have been seen.
  message("9205", kRelayChannel, R"({"id": 1, "msg": "x", "embed_data": null})");
  ASSERT_TRUE(discord.wait_for_call("DELETE", "/api/channels/600/messages/9205"));
  // The path covers every channel and message, so the one deletion counted is that of 9205.
  EXPECT_EQ(discord.calls("DELETE", "/api/channels/").size(), 1U);
  // 9205 names an unknown user and sends nothing itself, so a direct message here could only come
  // from one of the four before it.
  EXPECT_TRUE(direct_messages().empty());
  EXPECT_TRUE(discord.calls("POST", "/api/interactions/").empty());
  EXPECT_TRUE(sent_mails().empty());
}

TEST_F(AlertBotTest, ABrokenRelayIsMailedAndStillDeleted) {
  start();
  // relay content, a text its mail's body holds
  const std::vector<std::tuple<std::string, std::string>> cases = {
      {R"({"msg": "no id"})", "\"id\""},
      {R"({"id": 42, "embed_data": null})", "\"msg\""},
      {R"([1, 2])", "not an object"},
  };
  int index = 0;
  for (const auto& [content, named] : cases) {
    const std::string id = std::to_string(9300 + index++);
    message(id, kRelayChannel, content);
    ASSERT_TRUE(discord.wait_for_call("DELETE", "/api/channels/600/messages/" + id)) << content;
    const auto mails = sent_mails();
    // The index was already raised for this round, so it equals the mails due so far: 1 after the
    // first case, 3 after the last. The mail has to go out before the deletion for this to hold.
    ASSERT_EQ(mails.size(), static_cast<std::size_t>(index)) << content;
    // The name is the username that message() gives its author.
    EXPECT_EQ(mails.back().subject, "PELK Alert Bot message handling exception for 'Alert Hook'");
    EXPECT_NE(mails.back().body.find(named), std::string::npos) << mails.back().body;
  }
  EXPECT_TRUE(direct_messages().empty());
}

TEST_F(AlertBotTest, ARefusedDirectMessageIsPrintedAndTheRelayDeleted) {
  // The discriminator is not "0" here, so that the printed 'bob/43/1234' shows name, id and
  // discriminator.
  discord.add_user("43", "bob", "1234");
  discord.refuse_direct_messages = true;
  start();
  message("9401", kRelayChannel, R"({"id": 43, "msg": "hi", "embed_data": null})");
  ASSERT_TRUE(discord.wait_for_call("DELETE", "/api/channels/600/messages/9401"));
  EXPECT_NE(output.out().find("PELK Alert Bot message forbidden for 'bob/43/1234'\n"),
            std::string::npos)
      << output.out();
  // 50007 is Discord's code for a user who cannot be sent messages.
  EXPECT_NE(output.err().find("50007"), std::string::npos);
  // A refusal by the user is an expected outcome and is printed, not mailed like a broken relay.
  EXPECT_TRUE(sent_mails().empty());
}

// A route whose budget Discord says refills in 31 years: its calls fail at once, and neither
// the other routes nor the heartbeats wait for it.
TEST_F(AlertBotTest, ARouteExhaustedForYearsFailsItsCallsWithoutStallingTheLoop) {
  discord.rest.on("DELETE", "/api/channels/600/messages/9501",
                  StubReply::text("", 204)
                      .with_header("X-RateLimit-Remaining", "0")
                      .with_header("X-RateLimit-Reset-After", "1e9"));
  start();
  message("9501", kRelayChannel, R"({"id": 42, "msg": "first", "embed_data": null})");
  // This first deletion goes through; its reply is what says that no calls are left for the next
  // 1e9 seconds.
  ASSERT_TRUE(discord.wait_for_call("DELETE", "/api/channels/600/messages/9501"));
  message("9502", kRelayChannel, R"({"id": 42, "msg": "second", "embed_data": null})");
  // Both deletions share one budget, because the message id is not part of the route (":id" in the
  // text). The second therefore fails inside the bot, and its request never reaches the local
  // Discord.
  ASSERT_TRUE(wait_until([&] {
    return output.err().find(
               "DELETE /channels/600/messages/:id: rate limited for 1000000000 s "
               "more") != std::string::npos;
  })) << output.err();
  EXPECT_EQ(direct_messages().size(), 2U);  // the direct message routes went on
  EXPECT_TRUE(discord.calls("DELETE", "/api/channels/600/messages/9502").empty());
  EXPECT_TRUE(clock.sleeps().empty()) << "a wait was sat out";
  // The clock is moved only once the bot reports being in session, so that the heartbeat is
  // already being timed.
  ASSERT_TRUE(wait_until([&] { return bot->waiting().in_session; }));
  clock.advance(std::chrono::milliseconds(test::DiscordStandIn::kHeartbeatInterval));
  // Op 1 is the heartbeat; its arrival shows that the loop still runs its timers.
  EXPECT_TRUE(discord.wait_for_op(discord.session_connection(), 1, 1));
}

TEST_F(AlertBotTest, ABadTokenEndsTheBotWithAClearError) {
  // The connection is closed on the identify (op 2), the message that carries the token. A message
  // without an op reads as -1 and is passed over.
  discord.gateway.on_message([&](std::size_t connection, const std::string& text) {
    if (nlohmann::json::parse(text).value("op", -1) == 2) discord.gateway.close(connection, 4004);
  });
  // This bot runs on the test's own thread instead of through launch(), so the exception from
  // run() can be caught here. The fixture's bot stays empty and finish() has nothing to stop.
  AlertBot refused(config(), clock);
  try {
    refused.run();
    FAIL() << "the bot went on";
  } catch (const qel::discord::gateway::GatewayClosed& error) {
    EXPECT_EQ(error.code(), 4004);
    EXPECT_NE(std::string(error.what()).find("Authentication failed"), std::string::npos);
  }
  // Close code 4004 is final: a single connection means the bot did not try the same token again.
  EXPECT_EQ(discord.gateway.connections(), 1U);
}

}  // namespace
