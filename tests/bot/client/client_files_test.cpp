/*
 * Checks how the client takes its file names and folders from environment variables, and how it
 * turns a configured file name into one file per wallet. Each test that needs variables passes a
 * map through environment_of, so the process's real environment does not affect the lookups. The
 * tests compare returned paths and thrown messages; they create no files themselves.
 */
#include "bot/client/client_files.hpp"

#include <gtest/gtest.h>

#include "bot/client/client_fixture.hpp"
#include "rig/thrown_message.hpp"

namespace {

using client_test::environment_of;
using qel::client::client_files;
using qel::client::wallet_file_name;

TEST(ClientFiles, FileNamesComeFromTheEnvironmentWithTheirDefaults) {
  const struct {
    std::map<std::string, std::string, std::less<>> variables;
    std::string account, rewards, profits;
  } cases[] = {
      {{}, "bot_data.json", "rewards.csv", "profits.csv"},
      {{{"BOT_DATA_FILE", "/secure/accounts.json"},
        {"BOT_REWARD_FILE", "out/r.csv"},
        {"BOT_PROFIT_FILE", "p.csv"}},
       "/secure/accounts.json",
       "out/r.csv",
       "p.csv"},
      // An empty variable names no file: the default stands.
      {{{"BOT_DATA_FILE", ""}, {"BOT_REWARD_FILE", "r.csv"}},
       "bot_data.json",
       "r.csv",
       "profits.csv"},
  };
  // All three names are checked in each row, so setting one variable is also shown to leave the
  // defaults of the others alone.
  for (const auto& [variables, account, rewards, profits] : cases) {
    const auto files = client_files(environment_of(variables));
    EXPECT_EQ(files.account_file, account);
    EXPECT_EQ(files.rewards_file, rewards);
    EXPECT_EQ(files.profits_file, profits);
  }
}

// The name gets an underscore and the first 12 characters of the address, that is 0x and ten
// digits, placed before the last extension. So rewards.2024.csv becomes rewards.2024, then
// _0x1234567890, then .csv.
TEST(ClientFiles, AWalletsFileNameSplitsOnlyTheFinalExtension) {
  constexpr std::string_view address = "0x1234567890AbCdEf1234567890aBcDeF12345678";
  const struct {
    std::string configured;
    std::string expected;
  } cases[] = {
      {"rewards.csv", "rewards_0x1234567890.csv"},
      {"rewards.2024.csv", "rewards.2024_0x1234567890.csv"},
      {"rewards", "rewards_0x1234567890"},
      {"out.d/rewards", "out.d/rewards_0x1234567890"},  // a dot in a folder is no extension
      {"/var/data/profits.csv", "/var/data/profits_0x1234567890.csv"},
      {".rewards", ".rewards_0x1234567890"},  // a leading dot starts a name, not an extension
  };
  for (const auto& [configured, expected] : cases) {
    EXPECT_EQ(wallet_file_name(configured, address).string(), expected) << configured;
  }
}

TEST(ClientFiles, AWalletAddressThatIsNoAddressIsRefusedWithoutRepeatingIt) {
  // A private key pasted where the address belongs must not reach a log line.
  const std::string pasted_key = "0x" + std::string(64, 'a');
  // Each row breaks the address form differently: 64 digits, 5 digits, path text without 0x, 40
  // characters ending in the non-hex g, and nothing at all.
  for (const std::string& bad :
       {pasted_key, std::string("0x12345"), std::string("../../etc/passwd"),
        std::string("0x1234567890abcdef1234567890abcdef1234567g"), std::string()}) {
    const std::string message =
        test_rig::thrown_message([&] { (void)wallet_file_name("rewards.csv", bad); });
    EXPECT_NE(message.find("not"), std::string::npos) << message;
    // Searching for an empty text succeeds at position 0 of any message, so the check for a
    // repeated input makes sense only for the other rows.
    if (!bad.empty()) {
      EXPECT_EQ(message.find(bad), std::string::npos) << message;
    }
  }
}

// The order is TMPDIR, then TEMP, then TMP, then /tmp. An empty variable is passed over like an
// unset one, so an empty TMPDIR with TMP=/c gives /c.
TEST(ClientFiles, TheTemporaryFolderIsFoundAsPythonFindsIt) {
  EXPECT_EQ(qel::client::temp_directory(environment_of({})), "/tmp");
  EXPECT_EQ(qel::client::temp_directory(environment_of({{"TMP", "/c"}, {"TEMP", "/b"}})), "/b");
  EXPECT_EQ(qel::client::temp_directory(
                environment_of({{"TMP", "/c"}, {"TEMP", "/b"}, {"TMPDIR", "/a"}})),
            "/a");
  EXPECT_EQ(qel::client::temp_directory(environment_of({{"TMPDIR", ""}, {"TMP", "/c"}})), "/c");
}

TEST(ClientFiles, TheConfigurationFolderIsXdgConfigHomeWhenAbsoluteElseHomeConfig) {
  using qel::client::user_config_directory;
  EXPECT_EQ(user_config_directory(environment_of({{"XDG_CONFIG_HOME", "/x/cfg"}, {"HOME", "/h"}})),
            "/x/cfg");
  // A relative XDG_CONFIG_HOME is ignored rather than resolved against the working folder, so
  // rel/cfg with HOME=/h gives /h/.config.
  EXPECT_EQ(user_config_directory(environment_of({{"XDG_CONFIG_HOME", "rel/cfg"}, {"HOME", "/h"}})),
            "/h/.config");
  EXPECT_EQ(user_config_directory(environment_of({{"HOME", "/h"}})), "/h/.config");
}

}  // namespace
