#pragma once
/// Shared set-up of the bot framework's tests: a test bot with scriptable hooks, its account
/// and configuration files in a scratch folder, a manual clock and captured output; and a
/// variant with both game chains on local nodes behind recording proxies and a webhook stub.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "bot/framework/bot_core.hpp"
#include "bot/framework/test_token_tables.hpp"
#include "common/chain/blockchain.hpp"
#include "common/chain/contract_data_files.hpp"
#include "rig/anvil_node.hpp"
#include "rig/http_stub.hpp"
#include "rig/rpc_proxy.hpp"
#include "support/clock.hpp"
#include "support/log.hpp"
#include "support/pytext.hpp"
#include "support/settings.hpp"

namespace test {

/// A bot whose hooks run the test's functions and whose protected steps the test can call.
class TestBot : public qel::Bot {
 public:
  using Bot::Bot;

  /// Called by `_run_loop_setup` with the number of the pass (from 1).
  std::function<void(int)> on_setup;
  /// Called by `_run_per_wallet_loop` with the pass number and the wallet.
  std::function<void(int, const std::string&)> on_wallet;
  /// When set, called by `_load_config` with the number of the load (from 1); the base
  /// loader runs after it when it returns false.
  std::function<bool(int)> on_load_config;

  int loads = 0;
  int passes = 0;
  std::vector<std::string> wallets_run;

  using Bot::_check_gas;
  using Bot::_load_gas_settings;
  using Bot::_load_wallets;
  using Bot::_save_config;
  using Bot::_set_root_config;
  using Bot::_write_quest_rewards;

  void _load_config() override {
    ++loads;
    if (on_load_config && on_load_config(loads)) return;
    Bot::_load_config();
  }

 protected:
  void _run_loop_setup() override {
    ++passes;
    if (on_setup) on_setup(passes);
  }
  void _run_per_wallet_loop(const std::string& wallet_address) override {
    wallets_run.push_back(wallet_address);
    if (on_wallet) on_wallet(passes, wallet_address);
  }
};

/// A test bot over files in a scratch folder, on a manual clock, with its output captured.
class BotTest : public ::testing::Test {
 protected:
  explicit BotTest(const std::string& name = "bot")
      : folder_(std::filesystem::path(::testing::TempDir()) /
                ("pelk_bot_" + name + "_" + std::to_string(::getpid()))),
        clock_scope_(clock) {
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    qel::Blockchain::reset_pacing();
    qel::Blockchain::nodes().load(support::Settings(nlohmann::ordered_json::object()));
    bot = std::make_unique<TestBot>("QuestBot", account_file(), config_file());
    // A loop that a test fails to end would spin on the manual clock: stop it instead.
    clock.on_sleep([this](support::Clock::Duration) {
      if (++sleeps_seen_ == kMostSleeps) {
        ADD_FAILURE() << "the loop did not end";
        bot->request_stop();
      }
    });
  }
  ~BotTest() override {
    qel::Blockchain::nodes().load(support::Settings(nlohmann::ordered_json::object()));
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  [[nodiscard]] std::filesystem::path account_file() const { return folder_ / "bot_data.json"; }
  [[nodiscard]] std::filesystem::path config_file() const { return folder_ / "bot_config.json"; }
  [[nodiscard]] const std::filesystem::path& folder() const { return folder_; }

  static void write(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }
  static std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void write_config(const nlohmann::ordered_json& tree) const {
    write(config_file(), support::py::dumps(tree));
  }
  /// An account file of these (address, key) entries.
  void write_accounts(const std::vector<std::pair<std::string, std::string>>& entries) const {
    nlohmann::ordered_json wallets = nlohmann::ordered_json::object();
    for (const auto& [address, key] : entries) wallets[address] = key;
    write(account_file(), support::py::dumps(nlohmann::ordered_json{{"wallets", wallets}}));
  }

  /// Every line written to standard output so far.
  [[nodiscard]] std::vector<std::string> out_lines() const {
    std::vector<std::string> lines;
    std::istringstream in(output.out());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  [[nodiscard]] bool logged(const std::string& line) const {
    const auto lines = out_lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  /// The waits of the passes, as their "### END LOOP ###" lines give them.
  [[nodiscard]] std::vector<std::string> end_of_pass_waits() const {
    std::vector<std::string> waits;
    const std::string prefix = "### END LOOP ### sleeping=";
    for (const auto& line : out_lines()) {
      if (line.starts_with(prefix)) waits.push_back(line.substr(prefix.size()));
    }
    return waits;
  }
  /// The sleeps of at least a second (the gateway's pacing sleeps are shorter), in seconds.
  [[nodiscard]] std::vector<double> long_sleeps() const {
    std::vector<double> seconds;
    for (const auto slept : clock.sleeps()) {
      const double value = std::chrono::duration<double>(slept).count();
      if (value >= 1.0) seconds.push_back(value);
    }
    return seconds;
  }

  support::ManualClock clock;
  support::CapturedOutput output;
  std::unique_ptr<TestBot> bot;

 private:
  static constexpr int kMostSleeps = 5000;
  std::filesystem::path folder_;
  support::ScopedClock clock_scope_;
  std::atomic<int> sleeps_seen_{0};
};

/// Both game chains on local nodes behind recording proxies, the realms' data pack, and a
/// webhook stub; the gateway points at the proxies while the test runs.
class BotChainTest : public BotTest {
 protected:
  explicit BotChainTest(const std::string& name)
      : BotTest(name),
        qel_node(53935),
        klaytn_node(8217),
        qel_proxy(qel_node.port()),
        klaytn_proxy(klaytn_node.port()),
        data(name, node_settings()) {
    data.write("realms/cv.json",
               nlohmann::ordered_json{{"realm", "CV"}, {"tokens", cv_token_table()}}.dump());
    data.write("realms/sd.json",
               nlohmann::ordered_json{{"realm", "SD"}, {"tokens", sd_token_table()}}.dump());
    qel::Blockchain::nodes().load(data.settings());
    webhook.on("POST", "/webhook", StubReply::text("", 204));
  }

  /// Sets the wallet's native balance on the node, in tenths of a coin.
  static void set_balance(AnvilNode& node, const std::string& wallet, unsigned tenths) {
    const eth::uint256 wei = eth::uint256(tenths) * eth::uint256(100000000000000000ULL);
    node.rpc("anvil_setBalance", {wallet, eth::to_hex(wei)});
  }

  /// The texts the webhook received, in order.
  [[nodiscard]] std::vector<std::string> webhook_texts() const {
    std::vector<std::string> texts;
    for (const auto& request : webhook.requests("POST", "/webhook")) {
      texts.push_back(nlohmann::json::parse(request.body).at("content").get<std::string>());
    }
    return texts;
  }

  /// A configuration of the given wallets posting to the webhook stub.
  [[nodiscard]] nlohmann::ordered_json config_of(const std::vector<std::string>& addresses,
                                                 double sleep = 60.0) const {
    nlohmann::ordered_json wallets = nlohmann::ordered_json::object();
    for (const auto& address : addresses) wallets[address] = nlohmann::ordered_json::object();
    return {{"wallets", wallets},
            {"QuestBot", {{"discord_webhook_url", webhook.url("/webhook")}}},
            {"sleep", sleep}};
  }

  static const DevAccount& account(std::size_t index) { return AnvilNode::dev_accounts()[index]; }

  AnvilNode qel_node;
  AnvilNode klaytn_node;
  RpcProxy qel_proxy;
  RpcProxy klaytn_proxy;
  HttpStub webhook;
  qel::test::ContractDataDir data;

 private:
  [[nodiscard]] nlohmann::ordered_json node_settings() const {
    return {{"chains",
             {{"QelChain", {{"rpc_nodes", {qel_proxy.url()}}}},
              {"Klaytn", {{"rpc_nodes", {klaytn_proxy.url()}}}}}},
            {"timeouts", {{"rpc", 1}, {"webhook", 5}}}};
  }
};

}  // namespace test
