// The run loop on two local chains: gas prices and balances, the webhook messages of gas
// states, refused and stalled requests, long passes, bad keys and bad configurations.

#include "bot/framework/bot_core.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <ctime>
#include <string>
#include <variant>
#include <vector>

#include "bot/framework/bot_fixture.hpp"
#include "bot/framework/bot_utils.hpp"
#include "rig/instrumented.hpp"
#include "support/errors.hpp"

namespace {

using nlohmann::ordered_json;
using qel::Chain;
using qel::GasState;

double as_number(const std::string& text) { return std::stod(text); }

double thread_cpu_seconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

class BotLoop : public test::BotChainTest {
 protected:
  BotLoop() : BotChainTest("bot_loop") {
    write_accounts({{wallet().address, wallet().private_key}});
    set_balance(qel_node, wallet().address, 50);
    set_balance(klaytn_node, wallet().address, 50);
  }
  static const test::DevAccount& wallet() { return account(0); }

  /// The sum of the clock's sleeps before the first one of at least `seconds`.
  [[nodiscard]] double slept_before_first_of(double seconds) const {
    double total = 0;
    for (const auto slept : clock.sleeps()) {
      const double value = std::chrono::duration<double>(slept).count();
      if (value >= seconds) break;
      total += value;
    }
    return total;
  }
};

TEST_F(BotLoop, GasMessagesGoOutOncePerChangeOfState) {
  write_config(config_of({wallet().address}));
  // The QelChain balance of each pass in tenths; Klaytn stays at 5.0.
  const std::vector<unsigned> balances = {50, 5, 1, 1, 20};
  std::vector<GasState> states;
  std::vector<bool> gated;
  bot->on_setup = [&](int pass) { set_balance(qel_node, wallet().address, balances.at(pass - 1)); };
  bot->on_wallet = [&](int pass, const std::string& address) {
    states.push_back(bot->get_gas_state(address, Chain::QelChain));
    gated.push_back(bot->got_gas(address, Chain::QelChain));
    EXPECT_EQ(bot->get_gas_state(address, Chain::Klaytn), GasState::OK);
    const auto* context = bot->get_chain_data(address, Chain::QelChain);
    EXPECT_TRUE(std::holds_alternative<double>(context->gas_price)) << "refreshed at the start";
    EXPECT_EQ(context->tx_timeout, 60.0);
    if (pass == 5) bot->request_stop();
  };
  bot->run();

  EXPECT_EQ(bot->passes, 5);
  EXPECT_EQ(states, (std::vector<GasState>{GasState::OK, GasState::LOW, GasState::EMPTY,
                                           GasState::EMPTY, GasState::OK}));
  EXPECT_EQ(gated, (std::vector<bool>{true, true, false, false, true}));
  EXPECT_EQ(
      webhook_texts(),
      (std::vector<std::string>{
          "WARNING: Low gas, WJewel balance 0.5 (0xf39Fd6e51a)",
          "ERROR: NO GAS, WJewel balance 0.1 (0xf39Fd6e51a), pausing QelChain transactions"}));
  EXPECT_TRUE(logged("WARNING: Low gas, WJewel balance 0.5 (0xf39Fd6e51a)"));
  for (const char* line :
       {"WJewel Gas Balance: 5.0", "WJewel Gas Balance: 0.5", "WJewel Gas Balance: 0.1",
        "WJewel Gas Balance: 2.0", "WKlay Gas Balance: 5.0",
        "User Address: 0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266",
        "=== END INNER WALLET LOOP ==="}) {
    EXPECT_TRUE(logged(line)) << line;
  }
  EXPECT_EQ(end_of_pass_waits().size(), 5U);
  EXPECT_EQ(long_sleeps().size(), 4U) << "the stop ends the last wait at once";
}

TEST_F(BotLoop, GasPricesComeFromThePendingBlock) {
  write_config(config_of({wallet().address}));
  bot->_load_config();
  bot->_set_root_config(ordered_json::parse(R"({"gas": {"adjustments": {"CV": 1.5},
      "max_gwei": {"SD": 0.000001}}, "chain_tx_timeout": 90})"));
  bot->_load_wallets();
  bot->_load_gas_settings();
  auto* qel_context = bot->get_chain_data(wallet().address, Chain::QelChain);
  auto* klaytn_context = bot->get_chain_data(wallet().address, Chain::Klaytn);
  auto* harmony_context = bot->get_chain_data(wallet().address, Chain::Harmony);

  // Without force and without a price this pass nothing is read, and no price is put on.
  qel_proxy.clear();
  bot->update_gas_for_chain(*qel_context);
  EXPECT_TRUE(qel_proxy.methods().empty());
  EXPECT_EQ(qel_context->gas_price, qel::GasPrice(qel::FeeMarketGasPrice{}));
  EXPECT_EQ(qel_context->tx_timeout, 90.0);

  const auto pending = qel_node.rpc("eth_getBlockByNumber", {"pending", false});
  const double base_fee =
      static_cast<double>(std::stoull(pending["baseFeePerGas"].get<std::string>(), nullptr, 16)) /
      1e9;
  bot->update_gas_for_chain(*qel_context, /*force=*/true, /*log=*/true);
  EXPECT_EQ(qel_proxy.methods(), std::vector<std::string>{"eth_getBlockByNumber"});
  EXPECT_NE(qel_proxy.params_of("eth_getBlockByNumber").at(0).find("pending"), std::string::npos);
  ASSERT_EQ(bot->gas_prices.at(Chain::QelChain), base_fee + 1.5);
  EXPECT_EQ(qel_context->gas_price, qel::GasPrice(base_fee + 1.5));
  EXPECT_TRUE(
      logged(fmt::format("QelChain Gas: {} ({}, 1.5)", *qel::BotUtils::format_float(base_fee + 1.5),
                         *qel::BotUtils::format_float(base_fee))));

  // With a price this pass, a refresh without force reads again.
  qel_proxy.clear();
  bot->update_gas_for_chain(*qel_context);
  EXPECT_EQ(qel_proxy.methods(), std::vector<std::string>{"eth_getBlockByNumber"});

  // A failed read is processed; the price and the context keep what they had.
  qel_proxy.fail_next("eth_getBlockByNumber", 1, 500);
  bot->update_gas_for_chain(*qel_context, true, true);
  EXPECT_EQ(bot->gas_prices.at(Chain::QelChain), base_fee + 1.5);
  EXPECT_EQ(qel_context->gas_price, qel::GasPrice(base_fee + 1.5));
  EXPECT_NE(output.out().find("\nHttpError: "), std::string::npos);

  bot->update_gas_for_chain(*klaytn_context, true, true);
  bool exceeded = false;
  for (const auto& line : out_lines()) {
    if (line.starts_with("Klaytn Gas: ")) exceeded = line.ends_with(", 0.0) MAX_GWEI EXCEEDED!");
  }
  EXPECT_TRUE(exceeded);
  EXPECT_TRUE(bot->is_gas_too_expensive(Chain::Klaytn));

  // Harmony keeps its fixed price and its context is left alone.
  bot->update_gas_for_chain(*harmony_context, true, true);
  EXPECT_EQ(harmony_context->gas_price, qel::GasPrice(qel::FeeMarketGasPrice{}));
  EXPECT_EQ(harmony_context->tx_timeout, 60.0);
  EXPECT_EQ(bot->gas_prices.at(Chain::Harmony), 110.0);
}

TEST_F(BotLoop, ARateLimitInTheGasCheckAddsItsWait) {
  write_config(config_of({wallet().address}, 1000));
  qel_proxy.fail_next("eth_getBalance", 1, 429);
  bot->on_wallet = [&](int, const std::string&) { bot->request_stop(); };
  bot->run();

  EXPECT_EQ(bot->passes, 2);
  EXPECT_EQ(bot->wallets_run.size(), 1U) << "the first pass ended in the gas check";
  EXPECT_TRUE(logged("\tcode: 429"));
  EXPECT_TRUE(logged("EXTRA 300s delay due to 429 error..."));
  const auto lines = out_lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const auto& line) { return line.starts_with("HTTPError: "); }));
  EXPECT_EQ(output.out().find("HttpError"), std::string::npos) << "a warning, not processed";

  ASSERT_FALSE(long_sleeps().empty());
  EXPECT_EQ(long_sleeps().front(), 300.0);
  // The pass's wait is the interval less the whole pass, the 300 seconds included.
  const double wait = as_number(end_of_pass_waits().at(0));
  const double took = slept_before_first_of(600.0);
  EXPECT_GE(took, 300.0);
  EXPECT_NEAR(wait, 1000.0 - took, 0.0005);
}

TEST_F(BotLoop, APassLongerThanTheIntervalWaitsNothing) {
  write_config(config_of({wallet().address}, 60));
  bot->on_wallet = [&](int, const std::string&) {
    clock.advance(std::chrono::seconds(120));
    bot->request_stop();
  };
  bot->run();
  EXPECT_EQ(end_of_pass_waits(), std::vector<std::string>{"0.0"});
}

// A configuration listing 10^5 wallets that are not loaded (6 MB, as a hostile or mistaken
// service may send) is read and checked in linear time, so its error ends the pass at once
// and a stop is seen soon. Reading it quadratically took minutes a pass, linearly the two
// passes take about 2 s of this thread's CPU time (the loop's own), which a loaded machine
// stretches: the bound tells the two apart with room to spare. Instrumented builds read a fifth
// of the wallets, within the bound widened: they look for memory faults and races, which 2x10^4
// wallets show as well as 10^5, and the Release build's bound is the one that finds a quadratic
// read (10^5 wallets took 46 s under ThreadSanitizer).
TEST_F(BotLoop, AConfigurationOfAHundredThousandWalletsEndsItsPassQuickly) {
  constexpr std::size_t kWallets = ::test::kInstrumentedSlowdown > 1.0 ? 20000 : 100000;
  std::string text = R"({"wallets": {)";
  for (std::size_t i = 0; i < kWallets; ++i) {
    text += fmt::format(R"({}"0x{:040x}": {{"QuestBot": {{}}}})", i == 0 ? "" : ", ", i + 1);
  }
  text += fmt::format(R"(, "{}": {{}}}}, "sleep": 60}})", wallet().address);
  write(config_file(), text);
  bot->on_setup = [&](int pass) {
    if (pass == 2) bot->request_stop();
  };
  const double start = thread_cpu_seconds();
  bot->run();
  const double took = thread_cpu_seconds() - start;

  EXPECT_EQ(bot->passes, 2);
  EXPECT_TRUE(bot->wallets_run.empty());
  EXPECT_TRUE(logged(fmt::format(
      "KeyError: Wallet 0x{:040x} of the configuration is not loaded from the account file", 1)));
  EXPECT_LT(took, 20.0 * ::test::kInstrumentedSlowdown) << "two passes";
}

TEST_F(BotLoop, AKeyOfAnotherAddressSkipsThatWallet) {
  const auto& other = account(1);
  write_accounts(
      {{wallet().address, wallet().private_key}, {other.address, account(2).private_key}});
  write_config(config_of({wallet().address, other.address}, 30));
  bot->on_setup = [&](int pass) {
    if (pass == 2) bot->request_stop();
  };
  bot->run();

  EXPECT_TRUE(logged("RuntimeError: Address does not match provided key!"));
  EXPECT_EQ(bot->wallets.addresses(), std::vector<std::string>{wallet().address});
  EXPECT_EQ(bot->wallets_run, std::vector<std::string>{wallet().address});
  // The configured wallet that was not loaded ends the pass when its turn comes, as an error
  // that is not handled.
  const auto missing = fmt::format(
      "Wallet {} of the configuration is not loaded from the account file", other.address);
  EXPECT_TRUE(logged("KeyError: " + missing));
  EXPECT_FALSE(logged("\tError: " + missing));
  const double wait = as_number(end_of_pass_waits().at(0));
  EXPECT_GT(wait, 59.0) << "an error pass waits the 60-second interval";
  EXPECT_LE(wait, 60.0);
  for (const auto& dev : test::AnvilNode::dev_accounts()) {
    EXPECT_EQ(output.out().find(dev.private_key.substr(2)), std::string::npos);
  }
}

TEST_F(BotLoop, ANodeThatStopsAnsweringGivesABoundedError) {
  write_config(config_of({wallet().address}, 30));
  qel_proxy.stall_next("eth_getBalance");
  bot->on_wallet = [&](int, const std::string&) { bot->request_stop(); };
  bot->run();  // the node's time-out is one second

  const auto lines = out_lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const auto& line) {
    return line.starts_with("TimeoutError: ");
  })) << output.out();
  EXPECT_EQ(bot->passes, 2);
  EXPECT_EQ(bot->wallets_run.size(), 1U) << "the next pass runs the wallet";
  const auto waits = end_of_pass_waits();
  ASSERT_EQ(waits.size(), 2U);
  EXPECT_GT(as_number(waits[0]), 59.0);
  EXPECT_GT(as_number(waits[1]), 29.0);
  EXPECT_LE(as_number(waits[1]), 30.0);
}

TEST_F(BotLoop, ABadConfigurationMidRunKeepsTheTreeAndTheLoop) {
  write_config(config_of({wallet().address}, 30));
  bot->on_wallet = [&](int pass, const std::string&) {
    if (pass == 1) {
      auto bad = config_of({wallet().address}, 30);
      bad["sleep"] = "soon";
      write_config(bad);
    } else {
      bot->request_stop();
    }
  };
  bot->run();

  EXPECT_TRUE(logged("\tError: Configuration key \"sleep\": not a number"));
  EXPECT_EQ(bot->wallets_run.size(), 2U) << "the wallet runs on the previous tree";
  EXPECT_EQ(bot->root_config.get_sleep_seconds(), 30.0);
  for (const auto& wait : end_of_pass_waits()) {
    EXPECT_GT(as_number(wait), 29.0) << "the configured interval, not the error interval";
    EXPECT_LE(as_number(wait), 30.0);
  }
}

}  // namespace
