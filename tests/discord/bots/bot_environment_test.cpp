// The bots' environment: every variable a bot needs is named when it is missing.

#include "discord/bots/discord_bots_main.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "rig/thrown_message.hpp"

namespace {

using qel::discord::bots::read_bot_environment;
using Variables = std::map<std::string, std::string>;

// A full set that reads without error; each test takes a copy and changes one variable, so an
// error can only come from that change.
Variables complete() {
  return {{"SITE_URL", "http://127.0.0.1:1/"},
          {"PRIMARY_USER", "svc"},
          {"PRIMARY_USER_PWD", "pw"},
          {"DISCORD_CLIENT_TOKEN", "alert-token"},
          {"DISCORD_BOT_CHANNEL_NAME", "hero-alerts"},
          {"DISCORD_RAFFLE_BOT_TOKEN", "raffle-token"},
          {"GOLD_RAFFLE_WALLET_ADDRESS", "0x00000000000000000000000000000000000Ab1e5"},
          {"EMAIL_HOST_USER", "ops@example.invalid"}};
}

// The lambda holds its own copy of the map, so a temporary such as complete() may be passed in. An
// unset variable gives none, while one set to nothing gives an empty string.
auto lookup_in(const Variables& variables) {
  return [variables](const char* name) -> std::optional<std::string> {
    const auto found = variables.find(name);
    return found == variables.end() ? std::nullopt : std::optional<std::string>(found->second);
  };
}

TEST(BotEnvironment, ReadsEveryVariable) {
  const auto environment = read_bot_environment(lookup_in(complete()));
  EXPECT_EQ(environment.site_url, "http://127.0.0.1:1/");
  EXPECT_EQ(environment.primary_password.reveal(), "pw");
  EXPECT_EQ(environment.alert_token.reveal(), "alert-token");
  EXPECT_EQ(environment.raffle_token.reveal(), "raffle-token");
  EXPECT_EQ(environment.channel_name, "hero-alerts");
  // The address keeps its mixed case as written.
  EXPECT_EQ(environment.raffle_wallet, "0x00000000000000000000000000000000000Ab1e5");
  EXPECT_EQ(environment.mail_recipient, "ops@example.invalid");

  // The wallet is optional: left out, it reads as none without an error, though a malformed one is
  // refused.
  auto without_wallet = complete();
  without_wallet.erase("GOLD_RAFFLE_WALLET_ADDRESS");
  EXPECT_FALSE(read_bot_environment(lookup_in(without_wallet)).raffle_wallet.has_value());
}

TEST(BotEnvironment, AMissingOrUnusableVariableIsNamed) {
  // variable, its value (none: unset), the error text
  const std::vector<std::tuple<std::string, std::optional<std::string>, std::string>> cases = {
      {"SITE_URL", std::nullopt, "The environment variable SITE_URL is not set"},
      {"DISCORD_CLIENT_TOKEN", "", "The environment variable DISCORD_CLIENT_TOKEN is not set"},
      {"EMAIL_HOST_USER", std::nullopt, "The environment variable EMAIL_HOST_USER is not set"},
      {"GOLD_RAFFLE_WALLET_ADDRESS", "0x12",
       "GOLD_RAFFLE_WALLET_ADDRESS is not an address (0x and 40 hex digits)"},
  };
  for (const auto& [name, value, message] : cases) {
    auto variables = complete();
    // No value unsets the variable, while an empty one sets it to nothing; the token's case shows
    // that both are reported as "not set".
    if (value) {
      variables[name] = *value;
    } else {
      variables.erase(name);
    }
    // The whole text is compared, so the message must name the very variable that was changed.
    // "0x12" fails for having 2 hex digits instead of 40.
    EXPECT_EQ(test_rig::thrown_message([&] { (void)read_bot_environment(lookup_in(variables)); }),
              message);
  }
}

}  // namespace
