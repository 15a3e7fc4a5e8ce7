// The built Discord bots program, run as an operator runs it: configured by its environment
// and a settings file, against a local Discord, web service, game API and game chain.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "common/chain/token_fixture.hpp"
#include "discord/bots/alert_service_stand_in.hpp"
#include "discord/bots/child_program.hpp"
#include "discord/cards/hero_fixture.hpp"
#include "discord/gateway/discord_stand_in.hpp"
#include "realms/cv.hpp"
#include "rig/http_stub.hpp"
#include "rig/occurrences.hpp"
#include "support/pytext.hpp"

namespace {

using namespace std::chrono_literals;
using test::ChildProgram;
using test::DiscordStandIn;
using test::RecordedRequest;
using test::StubReply;

// The two bots need different tokens: connected_bots and calls_by tell the bots apart by token
// alone, and expect_no_secrets searches the program's output for each one.
constexpr const char* kAlertToken = "alert.Tk9-secret";
constexpr const char* kRaffleToken = "raffle.Rq4-secret";
constexpr const char* kServicePassword = "svc-Pw7-secret";
constexpr const char* kRaffleWallet = "0x00000000000000000000000000000000000Ab1e5";
constexpr const char* kRelayChannel = "600";
// Does not fit in 32 bits. The test alert carries it as a JSON number, while the REST call that
// opens the private channel must carry it as decimal text.
constexpr std::uint64_t kUserId = 421234567890123456ULL;
constexpr std::uint32_t kDefaultIntents = 3243773;
// This bit is clear in kDefaultIntents, so OR-ing it in adds 32768 and the alert bot must identify
// with 3276541, while the raffle bot stays at 3243773.
constexpr std::uint32_t kMessageContent = 1U << 15;

// Sets up everything the child process reaches: chain, web service, game API, Discord and the
// files it reads. The base class comes first because settings_file and the data pack live under
// its data root. A test holds the program in a local variable, so the process object is gone
// before the servers declared here are destroyed.
class DiscordBotsProgram : public test::TokenChainTest {
 protected:
  DiscordBotsProgram() : TokenChainTest("discord_bots_program") {
    // The token address exists only after deployment, so minting and the data pack follow this
    // line. With 3 decimals, 1234567890 units are 1,234,567.890 Gold.
    const std::string gold = deploy_token(*qel_chain, "GOLD", 3);
    call(*qel_chain, gold, "mint(address,uint256)",
         {eth::Address::parse(kRaffleWallet), eth::uint256(1234567890)});  // 1,234,567.890 Gold
    write_data_pack(gold);
    script_service();
    // The hero is wrapped as data.hero, the shape of a GraphQL answer. The same hero is returned
    // whatever the query asks for, so the tests look at the query text to see which id was
    // requested.
    game_api.on("POST", "/graphql",
                StubReply::json(support::py::dumps(
                    nlohmann::ordered_json{{"data", {{"hero", qel::test::api_hero_reply()}}}})));
    // The name must equal DISCORD_BOT_CHANNEL_NAME in start(), since the program is told the relay
    // channel by name and not by id. Channel 601 is a second one, from which the slash command is
    // sent.
    discord.add_channel(kRelayChannel, "hero-alerts");
    discord.add_channel("601", "general");
    discord.add_user(std::to_string(kUserId), "ann", "0");
    write_settings();
  }

  /// The program with every variable it reads set, changed as given.
  [[nodiscard]] std::unique_ptr<ChildProgram> start(ChildProgram::Environment changes = {}) {
    // A complete, working environment, so that a test changing one variable sees the effect of
    // that variable alone.
    ChildProgram::Environment environment{
        {"PELK_SETTINGS", settings_file.string()},
        {"SITE_URL", service.url("/")},
        {"PRIMARY_USER", "svc"},
        {"PRIMARY_USER_PWD", kServicePassword},
        {"DISCORD_CLIENT_TOKEN", kAlertToken},
        {"DISCORD_BOT_CHANNEL_NAME", "hero-alerts"},
        {"DISCORD_RAFFLE_BOT_TOKEN", kRaffleToken},
        {"GOLD_RAFFLE_WALLET_ADDRESS", kRaffleWallet},
        {"EMAIL_HOST_USER", "ops@example.invalid"},
    };
    // A given entry replaces the default of the same name. An entry without a value stands for a
    // variable that is not set, which differs from one set to an empty text.
    for (auto& [name, value] : changes) environment[name] = std::move(value);
    return std::make_unique<ChildProgram>(PELK_DISCORD_BOTS_PROGRAM, environment);
  }

  /// Waits until both bots have identified; the gateway connections of the alert and the
  /// raffle bot, told apart by the token each identified with.
  std::pair<std::size_t, std::size_t> connected_bots() {
    // The bots may connect in either order, so the connection number says nothing about which bot
    // it is. Any token other than the alert token counts as the raffle bot's; if both bots used
    // the alert token, raffle would stay empty and the check after the loop would fail.
    std::optional<std::size_t> alert;
    std::optional<std::size_t> raffle;
    EXPECT_TRUE(discord.gateway.wait_for_connections(2, 30s));
    for (std::size_t connection = 0; connection < discord.gateway.connections(); ++connection) {
      // Op 2 is Identify, the gateway message that carries the token and the intents.
      EXPECT_TRUE(discord.wait_for_op(connection, 2, 1)) << connection;
      const auto identify = discord.sent(connection, 2);
      // A failed EXPECT does not leave the function, so the list can still be empty here, and
      // front() on it would be undefined.
      if (identify.empty()) continue;
      const auto& token = identify.front()["d"]["token"];
      (token == kAlertToken ? alert : raffle) = connection;
    }
    EXPECT_TRUE(alert && raffle) << "each bot identifies with its own token";
    // The fallbacks only give the caller some connection number to go on with; by then the missing
    // bot has been recorded as a failure.
    return {alert.value_or(0), raffle.value_or(1)};
  }

  /// The REST calls of a method and path that a bot made with its own token.
  [[nodiscard]] std::vector<RecordedRequest> calls_by(const char* token, const std::string& method,
                                                      const std::string& path) const {
    // Both bots call the same paths, for example the one that sets the nickname, so the
    // Authorization header is what separates them. The path is compared once more here, which
    // leaves only exact matches in the result.
    std::vector<RecordedRequest> found;
    for (auto& request : discord.calls(method, path)) {
      if (request.path == path && request.header("Authorization") == std::string("Bot ") + token) {
        found.push_back(request);
      }
    }
    return found;
  }

  /// Discord ends both sessions for good, as it does for a rejected token (and keeps
  /// refusing them should a bot try again).
  void reject_tokens() {
    discord.reject_token(kAlertToken);
    discord.reject_token(kRaffleToken);
  }

  // Looks through standard output and standard error for both tokens and the service password. The
  // tests call it after the program has ended, so that lines printed while stopping are covered
  // too.
  static void expect_no_secrets(const ChildProgram& program) {
    for (const std::string& output : {program.out(), program.err()}) {
      for (const char* secret : {kAlertToken, kRaffleToken, kServicePassword}) {
        EXPECT_EQ(output.find(secret), std::string::npos) << secret << " shown in:\n" << output;
      }
    }
  }

  DiscordStandIn discord;
  test::HttpStub service;
  test::HttpStub game_api;
  std::filesystem::path settings_file = data.root() / "bots_settings.json";

 private:
  // Crystalvale's Gold on the local chain, the shipped ABIs and the small game data pack.
  void write_data_pack(const std::string& gold) const {
    // The file gets a key for each token the contract lists, but only Gold has been deployed on
    // the local chain and carries an address.
    nlohmann::ordered_json tokens = nlohmann::ordered_json::object();
    for (const qel::Token member : qel::CvTokenContract::members()) {
      tokens[std::string(member.name())] = member == qel::Token::Gold ? gold : "";
    }
    data.write("realms/cv.json",
               nlohmann::ordered_json{{"realm", "CV"}, {"tokens", tokens}}.dump());
    std::filesystem::copy(qel::test::fixture_data_dir() / "game", data.root() / "game",
                          std::filesystem::copy_options::recursive);
  }

  void script_service() { test::script_alert_service(service, "svc", kServicePassword); }

  void write_settings() const {
    nlohmann::ordered_json tree = discord.settings();
    tree["data_dir"] = data.root().string();
    tree["chains"]["QelChain"]["rpc_nodes"] = {qel_chain->proxy.url()};
    tree["chains"]["QelChain"]["archival_nodes"] = {qel_chain->proxy.url()};
    tree["game_api"]["endpoint"] = game_api.url("");
    tree["game_api"]["art_host"] = "http://art.test/";
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete before a program is started on it.
    std::ofstream(settings_file) << tree.dump(2);
  }
};

TEST_F(DiscordBotsProgram, BothBotsStartUpAndTheProgramEndsWhenDiscordRejectsTheirTokens) {
  const auto program = start();
  const auto bots = connected_bots();
  // Only the alert bot asks for message content, which it needs to read the webhook's alerts.
  EXPECT_EQ(discord.sent(bots.first, 2).front()["d"]["intents"], kDefaultIntents | kMessageContent);
  EXPECT_EQ(discord.sent(bots.second, 2).front()["d"]["intents"], kDefaultIntents);

  // Ready: commands synchronised, nickname set in the server, the pot shown as presence.
  const std::string nickname_path = "/api/guilds/111/members/@me";
  // Both bots send this call, so a count of two means both have set their nickname. That is the
  // last step of their start-up, which lets the command lists below be read without another wait.
  ASSERT_TRUE(discord.wait_for_call("PATCH", nickname_path, 2));
  // One row per bot: token, command list, nickname. The raffle bot has no commands but still sends
  // an empty list; in Discord's API this PUT replaces the whole list, so an empty one removes
  // commands left from before.
  const std::vector<std::tuple<const char*, nlohmann::json, nlohmann::json>> ready = {
      {kAlertToken,
       nlohmann::json::array(
           {{{"name", "alert"}, {"description", "Start discord alerts."}, {"type", 1}},
            {{"name", "stop"}, {"description", "Stop discord alerts."}, {"type", 1}}}),
       {{"nick", "PELK Alert Bot"}}},
      {kRaffleToken, nlohmann::json::array(), {{"nick", "PELK Raffle Bot"}}},
  };
  for (const auto& [token, commands, nick] : ready) {
    const auto synced = calls_by(token, "PUT", "/api/applications/800/commands");
    // Has to be an ASSERT, since the next line takes element 0.
    ASSERT_EQ(synced.size(), 1U) << token;
    EXPECT_EQ(nlohmann::json::parse(synced[0].body), commands) << token;
    const auto named = calls_by(token, "PATCH", nickname_path);
    ASSERT_EQ(named.size(), 1U) << token;
    EXPECT_EQ(nlohmann::json::parse(named[0].body), nick) << token;
  }
  // Op 3 is the presence update. It depends on a balance read from the chain and so is waited for
  // separately from the nickname.
  ASSERT_TRUE(discord.wait_for_op(bots.second, 3, 1));
  const auto presence = discord.sent(bots.second, 3).front()["d"]["activities"][0];
  // The minted 1,234,567.890 Gold is cut to whole Gold and grouped in threes.
  EXPECT_EQ(presence["name"], "Gold Pot 1,234,567💰");
  EXPECT_EQ(presence["type"], 3);  // watching
  EXPECT_TRUE(discord.sent(bots.first, 3).empty()) << "the alert bot sets no presence";
  ASSERT_TRUE(program->wait_for_output("Gold Pot 1,234,567💰\n", 30s)) << program->out();

  reject_tokens();
  // The program has to end by itself: no signal is sent, and an empty status means it was still
  // running after 60 seconds.
  const auto status = program->wait_for_exit(60s);
  ASSERT_TRUE(status.has_value()) << "the program goes on after both sessions ended:\n"
                                  << program->err();
  EXPECT_EQ(*status, 1);
  const std::string out = program->out();
  const std::string connected =
      "PelkBot is connected to the following guild:\n\tPelk Server (id: 111)\n";
  // Both bots are in the same server and print the same text, so one occurrence would mean that
  // one of them never reported its connection.
  EXPECT_EQ(test_rig::occurrences(out, connected), 2U) << "printed by each bot:\n" << out;
  const std::string err = program->err();
  for (const char* bot : {"PELK Alert Bot", "PELK Raffle Bot"}) {
    EXPECT_NE(
        err.find(std::string(bot) + " stopped: Discord gateway closed the session with code 4004 "
                                    "(Authentication failed); the bot cannot go on"),
        std::string::npos)
        << err;
  }
  expect_no_secrets(*program);
}

// A gateway that sends its fatal close frame and then drops TCP without TLS close_notify has
// still ended the sessions for good: both bots stop, naming the code, and the program ends.
TEST_F(DiscordBotsProgram, FatalClosesWithoutATlsEndStillEndTheProgram) {
  const auto program = start();
  (void)connected_bots();
  // Lets both bots finish start-up, so that the closes below hit established sessions.
  ASSERT_TRUE(discord.wait_for_call("PATCH", "/api/guilds/111/members/@me", 2));
  // The two closes use different codes, so each bot's message must name the code its own session
  // received. A mixed-up or shared error text would fail the check below.
  discord.reject_token(kAlertToken, 4014, false);
  discord.reject_token(kRaffleToken, 4004, false);
  const auto status = program->wait_for_exit(60s);
  ASSERT_TRUE(status.has_value()) << "the program goes on:\n" << program->err();
  EXPECT_EQ(*status, 1);
  const std::string err = program->err();
  for (const auto& [bot, named] :
       {std::pair{"PELK Alert Bot", "code 4014 (Disallowed intents)"},
        std::pair{"PELK Raffle Bot", "code 4004 (Authentication failed)"}}) {
    EXPECT_NE(
        err.find(std::string(bot) + " stopped: Discord gateway closed the session with " + named),
        std::string::npos)
        << err;
  }
  // Two connections were made at the start; a third would be a bot trying again after a close that
  // cannot be recovered from.
  EXPECT_EQ(discord.gateway.connections(), 2U) << "a bot reconnected after a fatal close:\n" << err;
  expect_no_secrets(*program);
}

TEST_F(DiscordBotsProgram, TheAlertBotRelaysAlertsWithTheHeroCardAndAnswersCommands) {
  const auto program = start();
  const auto bots = connected_bots();
  ASSERT_TRUE(discord.wait_for_call("PATCH", "/api/guilds/111/members/@me", 2));

  // An alert of the web service's webhook, for a user, with a hero offer.
  const std::string alert =
      nlohmann::ordered_json{
          {"id", kUserId}, {"msg", "A hero for you"}, {"embed_data", qel::test::canned_record()}}
          .dump();
  // Plays the message as the web service would post it: into the relay channel, with a webhook_id
  // and the alert as JSON text in the content.
  discord.dispatch(bots.first, "MESSAGE_CREATE",
                   {{"id", "9001"},
                    {"channel_id", kRelayChannel},
                    {"webhook_id", "77"},
                    {"content", alert},
                    {"author", {{"id", "77"}, {"username", "Alert Hook"}}}});
  // Deleting the relayed message is the bot's last step for an alert. Once it is seen, the private
  // message and the hero query are already recorded and can be checked without waiting.
  ASSERT_TRUE(discord.wait_for_call("DELETE", "/api/channels/600/messages/9001"));
  const auto opened = calls_by(kAlertToken, "POST", "/api/users/@me/channels");
  ASSERT_EQ(opened.size(), 1U);
  EXPECT_EQ(nlohmann::json::parse(opened[0].body)["recipient_id"], std::to_string(kUserId));
  const auto sent = calls_by(kAlertToken, "POST", "/api/channels/5000/messages");
  ASSERT_EQ(sent.size(), 1U);
  const auto message = nlohmann::json::parse(sent[0].body);
  EXPECT_EQ(message["content"], "A hero for you");
  ASSERT_EQ(message["embeds"].size(), 1U) << message;
  EXPECT_EQ(message["embeds"][0]["title"],
            "**Watched Wizard: #1000000000042\n12.5 Crystal ($3.0)**");
  // The address is built on SITE_URL, here the stub's own root, from the hero's id and then the id
  // of the hero to match, 17.
  EXPECT_EQ(message["embeds"][0]["description"], service.url("/heroes/1000000000042/17/"));
  EXPECT_EQ(message["embeds"][0]["fields"][0]["value"], "Rare");
  // One alert leads to exactly one read of the hero, with the id taken from the alert's record.
  ASSERT_EQ(game_api.requests().size(), 1U);
  EXPECT_NE(game_api.requests()[0].body.find("hero(id:1000000000042)"), std::string::npos);
  EXPECT_TRUE(program->wait_for_output("Sending user 'ann' message: 'A hero for you'\n", 30s))
      << program->out();

  // An alert without its text: the error goes to the e-mail recipient (printed here, as no
  // mail server is set), and the message is deleted all the same.
  discord.dispatch(bots.first, "MESSAGE_CREATE",
                   {{"id", "9002"},
                    {"channel_id", kRelayChannel},
                    {"webhook_id", "77"},
                    {"content", nlohmann::json{{"id", kUserId}}.dump()},
                    {"author", {{"id", "77"}, {"username", "Alert Hook"}}}});
  ASSERT_TRUE(discord.wait_for_call("DELETE", "/api/channels/600/messages/9002"));
  EXPECT_TRUE(program->wait_for_output(
      "E-mail to ops@example.invalid not sent (no \"mail.host\" setting):\n"
      "Subject: PELK Alert Bot message handling exception for 'Alert Hook'\n",
      30s))
      << program->err();

  // A hero alert that lacks its price: its card cannot be made, which is mailed; the user
  // gets nothing.
  nlohmann::ordered_json priceless = qel::test::canned_record();
  // The record still says it is a hero alert, so a card is due and its absence counts as an error
  // instead of falling back to a plain message.
  priceless.erase("token_price");
  discord.dispatch(bots.first, "MESSAGE_CREATE",
                   {{"id", "9003"},
                    {"channel_id", kRelayChannel},
                    {"webhook_id", "77"},
                    {"content",
                     nlohmann::ordered_json{
                         {"id", kUserId}, {"msg", "A hero for you"}, {"embed_data", priceless}}
                         .dump()},
                    {"author", {{"id", "77"}, {"username", "Alert Hook"}}}});
  ASSERT_TRUE(discord.wait_for_call("DELETE", "/api/channels/600/messages/9003"));
  // Still the single message from the first alert. The check comes after the deletion, when a
  // message for this alert would already have been counted.
  EXPECT_EQ(calls_by(kAlertToken, "POST", "/api/channels/5000/messages").size(), 1U);
  EXPECT_TRUE(program->wait_for_output("Alert record without 'token_price'", 30s))
      << program->err();

  // The "alert" command: signed in with the service account, answered privately.
  discord.dispatch(
      bots.first, "INTERACTION_CREATE",
      {{"id", "31"},
       {"application_id", DiscordStandIn::kApplicationId},
       {"type", 2},
       {"token", "itok"},
       {"channel_id", "601"},
       {"data", {{"name", "alert"}, {"type", 1}}},
       {"member",
        {{"user",
          {{"id", std::to_string(kUserId)}, {"username", "ann"}, {"discriminator", "0"}}}}}});
  // The count includes the first alert's message, so the second one is the command's own private
  // message.
  ASSERT_TRUE(discord.wait_for_call("POST", "/api/channels/5000/messages", 2));
  const auto answered = calls_by(kAlertToken, "POST", "/api/interactions/31/itok/callback");
  ASSERT_EQ(answered.size(), 1U);
  const auto answer = nlohmann::json::parse(answered[0].body);
  EXPECT_EQ(answer["data"]["content"], "Alerts started for ann");
  EXPECT_EQ(answer["data"]["flags"], 64);  // only the user sees it
  // Index 1 is that second message; index 0 belongs to the relayed alert.
  EXPECT_EQ(nlohmann::json::parse(discord.calls("POST", "/api/channels/5000/messages")[1].body),
            nlohmann::json({{"content", "Alerts started for ann"}}));
  EXPECT_NE(program->out().find("ann: START ALERT\n"), std::string::npos) << program->out();

  reject_tokens();
  EXPECT_EQ(program->wait_for_exit(60s), std::optional<int>(1));
  expect_no_secrets(*program);
}

TEST_F(DiscordBotsProgram, AMissingOrBadSettingIsNamedAndEndsTheProgramWithStatusOne) {
  // Each row holds a variable, its value and the expected error. The rows cover a variable that is
  // absent, one that is empty (reported the same way as absent), an address with 2 hex digits
  // where 40 are needed, and a settings file that does not exist.
  const std::vector<std::tuple<std::string, std::optional<std::string>, std::string>> cases = {
      {"SITE_URL", std::nullopt, "The environment variable SITE_URL is not set"},
      {"PRIMARY_USER", std::nullopt, "The environment variable PRIMARY_USER is not set"},
      {"PRIMARY_USER_PWD", "", "The environment variable PRIMARY_USER_PWD is not set"},
      {"DISCORD_CLIENT_TOKEN", std::nullopt,
       "The environment variable DISCORD_CLIENT_TOKEN is not set"},
      {"DISCORD_BOT_CHANNEL_NAME", std::nullopt,
       "The environment variable DISCORD_BOT_CHANNEL_NAME is not set"},
      {"DISCORD_RAFFLE_BOT_TOKEN", std::nullopt,
       "The environment variable DISCORD_RAFFLE_BOT_TOKEN is not set"},
      {"EMAIL_HOST_USER", std::nullopt, "The environment variable EMAIL_HOST_USER is not set"},
      {"GOLD_RAFFLE_WALLET_ADDRESS", "0x12",
       "GOLD_RAFFLE_WALLET_ADDRESS is not an address (0x and 40 hex digits)"},
      {"PELK_SETTINGS", "/nonexistent/bots.json",
       "settings file \"/nonexistent/bots.json\" cannot be read"},
  };
  for (const auto& [name, value, message] : cases) {
    // Each case is a fresh process with a single variable changed, so the message can only come
    // from that variable.
    const auto program = start({{name, value}});
    EXPECT_EQ(program->wait_for_exit(60s), std::optional<int>(1)) << name;
    EXPECT_NE(program->err().find(message), std::string::npos) << name << ":\n" << program->err();
    expect_no_secrets(*program);
  }
  // Counted over all the runs above: the settings are checked before either bot opens a gateway
  // connection, so one wrong raffle setting also keeps the alert bot from connecting.
  EXPECT_EQ(discord.gateway.connections(), 0U) << "no bot starts with a setting wrong";
}

}  // namespace
