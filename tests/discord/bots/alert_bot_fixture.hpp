/*
 * Runs an alert bot on a second thread while the test's own thread plays Discord and the web
 * service through scripted local servers. A test scripts its replies, calls start() or launch(),
 * feeds in gateway events with command() or message(), and reads the outcome from the recorded
 * requests, the captured output and sent_mails(). Time is a manual clock, so a timer of the bot
 * falls due when a test advances it. What the bot's thread hands back in the fixture itself is
 * guarded by mail_mutex.
 */
#pragma once
/// The alert bot against the local Discord and a web-service stand-in, on the test clock.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <exception>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "discord/bots/alert_bot.hpp"
#include "discord/bots/alert_service_stand_in.hpp"
#include "discord/bots/start_up_wait.hpp"
#include "discord/gateway/discord_stand_in.hpp"
#include "rig/http_stub.hpp"
#include "support/clock.hpp"
#include "support/log.hpp"
#include "support/settings.hpp"

namespace test {

struct SentMail {
  std::string subject;
  std::string body;
  std::string recipient;
};

class AlertBotTest : public testing::Test {
 protected:
  static constexpr const char* kRelayChannel = "600";
  static constexpr const char* kHookId = "77";

  // settings_ is declared last, so discord is already built when its settings() is read here.
  AlertBotTest() : settings_(support::Settings(discord.settings())) {
    test::script_alert_service(service, "svc", "svc-pw");
    discord.add_channel(kRelayChannel, "hero-alerts");
    discord.add_channel("601", "general");
    discord.add_user("42", "ann", "0");
  }
  ~AlertBotTest() override {
    // The bot's thread uses the members below, so it has to end before they are destroyed; a
    // std::thread destroyed while joinable would also terminate the program.
    finish();
    // What the bot printed tells where a failed test's bot stood.
    if (HasFailure())
      std::cerr << "bot output:\n" << output.out() << "bot errors:\n" << output.err();
  }

  qel::discord::bots::AlertBotConfig config() {
    qel::discord::bots::AlertBotConfig config;
    config.token = support::Secret(std::string("alert-bot-token"));
    config.channel_name = "hero-alerts";
    config.site_url = service.url("/");
    config.user = "svc";
    config.password = support::Secret(std::string("svc-pw"));
    config.mail_recipient = "ops@example.invalid";
    // A record with hero_id 7 gives the title "Hero 7"; one without the key gives no card, and the
    // relay goes out as plain text.
    config.build_card = [](const nlohmann::json& data) -> std::optional<qel::discord::Embed> {
      if (!data.contains("hero_id")) return std::nullopt;
      qel::discord::Embed card;
      card.title = "Hero " + data["hero_id"].dump();
      return card;
    };
    // The views are copied into strings because they may not outlive the call.
    config.send_mail = [this](std::string_view subject, std::string_view body,
                              std::string_view recipient) {
      const std::lock_guard lock(mail_mutex);
      mails.push_back({std::string(subject), std::string(body), std::string(recipient)});
    };
    config.endpoints = qel::discord::gateway::discord_endpoints();
    return config;
  }

  /// Starts the bot on its own thread.
  void launch() {
    bot.emplace(config(), clock);
    thread = std::thread([this] {
      try {
        // An exception leaving a thread's function ends the whole program, so its text is kept
        // instead.
        bot->run();
      } catch (const std::exception& error) {
        const std::lock_guard lock(mail_mutex);
        failure = error.what();
      }
    });
  }
  /// Starts the bot and waits until it is ready (see wait_until_started).
  void start() {
    launch();
    ASSERT_TRUE(wait_until_started(discord, *bot, clock));
  }
  void finish() {
    // The stop comes before the join, which would otherwise wait for a run() that goes on. A test
    // that never launched has neither bot nor thread, and a second call finds nothing left to
    // join.
    if (bot) bot->stop();
    if (thread.joinable()) thread.join();
  }

  /// A slash command as the gateway delivers it.
  void command(const std::string& name, const std::string& token = "itok") {
    // The id and the token return in the paths the bot answers on, such as
    // /api/interactions/31/itok/callback.
    discord.dispatch(
        discord.session_connection(), "INTERACTION_CREATE",
        {{"id", "31"},
         {"application_id", DiscordStandIn::kApplicationId},
         {"type", 2},
         {"token", token},
         {"channel_id", "601"},
         {"data", {{"name", name}, {"type", 1}}},
         {"member", {{"user", {{"id", "42"}, {"username", "ann"}, {"discriminator", "0"}}}}}});
  }
  /// A channel message; a webhook wrote it when `webhook` is set.
  void message(const std::string& id, const std::string& channel, const std::string& content,
               bool webhook = true, const std::string& author_id = kHookId) {
    nlohmann::json data = {{"id", id},
                           {"channel_id", channel},
                           {"content", content},
                           {"author", {{"id", author_id}, {"username", "Alert Hook"}}}};
    if (webhook) data["webhook_id"] = kHookId;
    discord.dispatch(discord.session_connection(), "MESSAGE_CREATE", std::move(data));
  }
  std::vector<SentMail> sent_mails() {
    // Returns a copy, since the bot's thread may add a mail as soon as the lock is released.
    const std::lock_guard lock(mail_mutex);
    return mails;
  }
  /// The direct messages sent, as their JSON bodies.
  std::vector<nlohmann::json> direct_messages() const {
    std::vector<nlohmann::json> bodies;
    for (const auto& request : discord.calls("POST", "/api/channels/5000/messages")) {
      bodies.push_back(nlohmann::json::parse(request.body));
    }
    return bodies;
  }

  // Declared first, so it is built before the other members and destroyed after them.
  const support::CapturedOutput output;
  DiscordStandIn discord;
  HttpStub service;
  support::ManualClock clock;
  std::optional<qel::discord::bots::AlertBot> bot;
  std::thread thread;
  std::mutex mail_mutex;
  std::vector<SentMail> mails;
  std::string failure;

 private:
  support::ScopedSettings settings_;
};

}  // namespace test
