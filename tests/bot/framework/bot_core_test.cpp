// The bot framework without chains: how passes end, the account file and wallets, the
// configuration file, error processing, the gas gate and the stop request.

#include "bot/framework/bot_core.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <thread>

#include "bot/framework/bot_fixture.hpp"
#include "bot/framework/bot_utils.hpp"
#include "rig/anvil_node.hpp"
#include "support/errors.hpp"
#include "support/json.hpp"
#include "support/settings.hpp"

namespace {

using nlohmann::ordered_json;
using qel::Chain;
using qel::GasState;
using test::AnvilNode;

const test::DevAccount& account(std::size_t index) { return AnvilNode::dev_accounts()[index]; }

class BotPasses : public test::BotTest {
 protected:
  BotPasses() : BotTest("bot_passes") {}
};

// `run` goes through two passes per case. The first fails while loading the configuration, and the
// second ends normally and finds no wallet, which ends the loop. The second wait is always 30.0,
// so an error must not affect more than its own pass.
TEST_F(BotPasses, HowAPassEndsSetsItsWait) {
  struct Case {
    std::string name;
    std::function<void()> raise;
    std::vector<std::string> lines;  // logged in the first pass
    std::string first_wait;
    std::vector<double> long_sleeps;
  };
  const std::vector<Case> cases = {
      {"paused",
       [] { throw qel::RuntimePaused("paused"); },
       {"PAUSED by User"},
       "30.0",
       {30.0, 30.0}},
      {"http 503",
       [] { throw support::HttpError(503, "503 Service Unavailable"); },
       {"HTTPError: 503 Service Unavailable", "\tcode: 503"},
       "60.0",
       {60.0, 30.0}},
      // The extra wait counts in the pass, so its own wait is what is left of the interval.
      {"http 429",
       [] { throw support::HttpError(429, "429 Too Many Requests"); },
       {"HTTPError: 429 Too Many Requests", "\tcode: 429", "EXTRA 300s delay due to 429 error..."},
       "0.0",
       {300.0, 30.0}},
      {"value error",
       [] { throw support::ValueError("reply is not JSON"); },
       {"\tError: reply is not JSON", "ValueError: reply is not JSON"},
       "60.0",
       {60.0, 30.0}},
      {"other error",
       [] { throw support::RuntimeError("broken"); },
       {"RuntimeError: broken"},
       "60.0",
       {60.0, 30.0}},
  };
  for (const auto& [name, raise, lines, first_wait, long_sleeps] : cases) {
    // A new manual clock per case starts with an empty list of sleeps, and the minutes waited take
    // no real time.
    support::ManualClock fresh;
    // The clock and the captured output are set up before the bot, so they are in place when it is
    // built and still there when it is destroyed at the end of the round.
    const support::ScopedClock scope(fresh);
    const support::CapturedOutput captured;
    write_accounts({});
    test::TestBot pass_bot("QuestBot", account_file(), config_file());
    // The tree is set directly, since the hook below takes the place of reading the file and no
    // configuration file is written for this test.
    pass_bot._set_root_config(ordered_json{{"sleep", 30}});
    // The hook refers to `raise` by reference, which is valid because `pass_bot` does not outlive
    // the loop round. It counts loads from 1, so only the first pass fails.
    pass_bot.on_load_config = [&](int load) {
      if (load == 1) raise();
      return true;  // the second pass keeps the tree
    };
    pass_bot.run();  // the second pass loads no wallet: the loop ends after its wait

    std::vector<std::string> out;
    std::istringstream in(captured.out());
    for (std::string line; std::getline(in, line);) out.push_back(line);
    // Whole lines are compared, so the tab in front of "Error:" and the text up to the line's end
    // are part of the check.
    for (const auto& line : lines) {
      EXPECT_NE(std::find(out.begin(), out.end(), line), out.end()) << name << ": " << line;
    }
    std::vector<std::string> waits;
    for (const auto& line : out) {
      // The prefix has 26 characters, so what is left of the line is just the number of seconds as
      // it was printed.
      if (line.starts_with("### END LOOP ### sleeping=")) waits.push_back(line.substr(26));
    }
    EXPECT_EQ(waits, (std::vector<std::string>{first_wait, "30.0"})) << name;
    std::vector<double> slept;
    // After the 300 seconds of the 429 case nothing is left to wait. Dropping durations of zero or
    // less leaves `{300, 30}` whether or not such an empty wait reaches the clock.
    for (const auto duration : fresh.sleeps()) {
      if (duration > std::chrono::seconds(0))
        slept.push_back(std::chrono::duration<double>(duration).count());
    }
    EXPECT_EQ(slept, long_sleeps) << name;
    EXPECT_EQ(pass_bot.passes, 0) << name << ": no wallet, no set-up";
    // An HTTP error status outside a wallet's work is not processed as an error.
    if (name.starts_with("http")) {
      // The expected status line spells "HTTPError", so this case-sensitive search finds only the
      // type name, as it would stand in a line like "RuntimeError: broken".
      EXPECT_EQ(captured.out().find("HttpError"), std::string::npos) << name;
    }
  }
}

// A missing value in the first part of a row means no file at all. Unlike the failures in the test
// above, a bad account file leaves the normal wait of 30 seconds, because the configuration has
// been loaded by then.
TEST_F(BotPasses, AnAccountFileWithoutWalletsEndsTheLoop) {
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
      {R"({"wallets": {}})", ""},
      {R"({})", ""},
      {R"({"wallets": null})", ""},
      {std::nullopt, "IoError: Cannot read the account file " + account_file().string()},
      {R"({"wallets": )", "\tError: Invalid JSON text: "},
      {R"([1])", "\tError: The account file is not a map"},
      {R"({"wallets": []})", "\tError: The \"wallets\" of the account file is not a map"},
  };
  write_config(ordered_json{{"sleep", 30}});
  for (const auto& [content, line] : cases) {
    support::ManualClock fresh;
    const support::ScopedClock scope(fresh);
    const support::CapturedOutput captured;
    // The file of the previous round must go first, or the row without content would read that
    // one. Removing a file that does not exist is no error.
    std::filesystem::remove(account_file());
    if (content) write(account_file(), *content);
    test::TestBot pass_bot("QuestBot", account_file(), config_file());
    pass_bot.run();

    const std::string out = captured.out();
    EXPECT_NE(out.find("### END LOOP ### sleeping=30.0\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("### START LOOP ###"), out.rfind("### START LOOP ###")) << "one pass";
    if (!line.empty()) {
      // The line break in front ties the text to the start of a line. Its end is left open, since
      // the JSON error goes on with the parser's own details.
      EXPECT_NE(out.find("\n" + line), std::string::npos) << out;
    }
    EXPECT_EQ(pass_bot.passes, 0);
  }
}

TEST_F(BotPasses, AStopRequestEndsTheWaitAtOnce) {
  support::SystemClock real;
  const support::ScopedClock scope(real);
  write_accounts({});
  write_config(ordered_json{{"sleep", 3600}});
  std::thread stopper([&] {
    // The delay gives `run` time to finish its short pass, so that the request arrives during the
    // hour's wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    bot->request_stop();
  });
  bot->run();  // an hour's wait unless the stop ends it
  // The thread must be joined before it goes out of scope, because destroying a `std::thread` that
  // is still joinable ends the program.
  stopper.join();
  EXPECT_TRUE(bot->stop_requested());
  // On the real clock the pass itself takes a moment, which the wait leaves out.
  const auto waits = end_of_pass_waits();
  ASSERT_EQ(waits.size(), 1u);
  // The printed number is the wait as planned and not the time slept, so it stays near 3600
  // although `run` returned early. The lower bound leaves 100 seconds for a slow pass.
  EXPECT_GT(std::stod(waits[0]), 3500.0);
  EXPECT_LE(std::stod(waits[0]), 3600.0);
}

TEST_F(BotPasses, DebugModeLowersTheThreshold) {
  write_accounts({});
  // The flag is static and outlives this bot, so it is switched off again before any check that
  // could end the test.
  qel::Bot::set_debug(true);
  bot->run();
  qel::Bot::set_debug(false);
  // The logger still has the debug threshold although the flag is already off: the flag takes
  // effect in `run`, not in `set_debug`. The second `run` below brings the threshold back to info.
  EXPECT_EQ(bot->logger.threshold(), support::LogLevel::debug);
  bot->run();
  EXPECT_EQ(bot->logger.threshold(), support::LogLevel::info);
}

class BotConfigFile : public test::BotTest {
 protected:
  BotConfigFile() : BotTest("bot_config_file") {}
};

TEST_F(BotConfigFile, ABadTreeIsRefusedAndThePreviousOneKept) {
  const ordered_json good = ordered_json::parse(
      R"({"wallets": {"0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266": {}}, "sleep": "30"})");
  write_config(good);
  bot->_load_config();
  // The cases below compare with this loaded tree, so the test stops here if the good file was not
  // taken.
  ASSERT_TRUE(logged("Reloaded bot configuration from file: " + config_file().string()));
  ASSERT_EQ(bot->root_config.get_sleep_seconds(), 30.0) << "a numeric text is a number";

  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"([1, 2])", "Bot configuration is not a map"},
      {R"("text")", "Bot configuration is not a map"},
      {R"({"wallets": {"alice": {}}})",
       R"(Configuration key "wallets": entry 1 is not a wallet address (0x and 40 hexadecimal digits))"},
      {R"({"sleep": "soon"})", R"(Configuration key "sleep": not a number)"},
      {R"({"chain_tx_timeout": "1e999"})",
       R"(Configuration key "chain_tx_timeout": not a finite number)"},
      {R"({"gas": {"Harmony": 1e30}})", R"(Configuration key "gas/Harmony": number out of range)"},
      {R"({"gas": {"Harmony": 123456789012345678901234567890}})",
       R"(Configuration key "gas/Harmony": number out of range)"},
      {R"({"gas": {"adjustments": {"CV": "more"}}})",
       R"(Configuration key "gas/adjustments/CV": not a number)"},
      {R"({"sleep": 1)", "Invalid JSON text: "},
  };
  for (const auto& [text, message] : cases) {
    // Each case needs its own capture, because the fixture's output already has the "Reloaded"
    // line of the good file and the second check would fail on it.
    const support::CapturedOutput captured;
    write(config_file(), text);
    bot->_load_config();
    // A refused file is logged and not thrown out of `_load_config`. The search takes part of a
    // line, since the message for broken JSON goes on with the parser's details.
    EXPECT_NE(captured.out().find("\tError: " + message), std::string::npos) << text << "\n"
                                                                             << captured.out();
    EXPECT_EQ(captured.out().find("Reloaded bot configuration"), std::string::npos) << text;
    // The tree keeps its source form, with "sleep" still the text "30": conversion happens on
    // reading and does not rewrite the value.
    EXPECT_EQ(bot->root_config.to_dict(), good) << text;
  }
}

TEST_F(BotConfigFile, WrittenBackOnlyWhenChanged) {
  // The uneven spaces serve as a marker: writing the tree back would normalise them, so identical
  // text proves that the file was not touched.
  write(config_file(), R"({"sleep":30,   "gas": {"Harmony": 110}})");
  bot->_load_config();
  bot->_save_config();
  EXPECT_EQ(read(config_file()), R"({"sleep":30,   "gas": {"Harmony": 110}})") << "unchanged";
  EXPECT_FALSE(logged("Updated bot configuration"));

  bot->root_config.mutable_dict()["sleep"] = 45;
  bot->_save_config();
  // A changed tree is written with an indent of two spaces, in its original key order and without
  // a line break at the end.
  EXPECT_EQ(read(config_file()), "{\n  \"sleep\": 45,\n  \"gas\": {\n    \"Harmony\": 110\n  }\n}");
  EXPECT_TRUE(logged("Updated bot configuration"));

  // A new capture starts empty, while the fixture's output already has the "Updated" line of the
  // first save.
  const support::CapturedOutput again;
  bot->_save_config();
  EXPECT_EQ(again.out(), "") << "the written tree is the new snapshot";
  EXPECT_FALSE(std::filesystem::exists(config_file().string() + ".tmp"));
}

TEST_F(BotConfigFile, ASheetIdTakesTheSheetNotTheFile) {
  // With no settings at all the sheet's base address is missing, so the load fails before it could
  // reach a network.
  const support::ScopedSettings no_sheets(support::Settings(ordered_json::object()));
  test::TestBot sheet_bot("QuestBot", account_file(), config_file(), "sheet-id");
  write_config(ordered_json{{"sleep", 5}});
  sheet_bot._load_config();
  // The file on disk says 5, so the default 60 shows that a failed sheet load does not fall back
  // to the file.
  EXPECT_EQ(sheet_bot.root_config.get_sleep_seconds(), 60.0);
  EXPECT_TRUE(logged("SettingError: setting \"google_sheets.api_base\" is not set in settings"));
}

class BotWallets : public test::BotTest {
 protected:
  BotWallets() : BotTest("bot_wallets") {}

  // Copies the revealed key into a string, so that it can be compared with the plain text of a
  // test account.
  [[nodiscard]] std::string key_of(const qel::ChainData& context) const {
    return std::string(context.private_key.reveal());
  }
};

TEST_F(BotWallets, LoadedWalletsFollowTheAccountFile) {
  const auto& a = account(0);
  const auto& b = account(1);
  const auto& c = account(2);
  write_accounts({{a.address, a.private_key}, {b.address, b.private_key}});
  bot->_load_wallets();
  EXPECT_EQ(bot->wallets.addresses(), (std::vector<std::string>{a.address, b.address}));
  for (const Chain chain : Chain::all()) {
    EXPECT_TRUE(logged(fmt::format("CREATING {} Chain Data for {}", chain.name(), a.address)));
    const qel::ChainData* context = bot->get_chain_data(a.address, chain);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->chain, chain);
    EXPECT_EQ(context->user_address->checksum(), a.address);
    EXPECT_EQ(key_of(*context), a.private_key);
    EXPECT_EQ(context->gas_price, qel::GasPrice(qel::FeeMarketGasPrice{})) << "no price yet";
    EXPECT_EQ(context->logger->name(), "QuestBot");
    EXPECT_EQ(bot->get_gas_state(a.address, chain), GasState::OK);
  }
  EXPECT_EQ(bot->get_chain_data_dict(a.address).size(), 3U);
  EXPECT_TRUE(bot->get_chain_data_dict(c.address).empty());
  EXPECT_EQ(bot->get_chain_data(c.address, Chain::Klaytn), nullptr);

  // A dropped wallet goes; a replaced key is not looked at again while the wallet stays.
  bot->wallets.find(b.address)->gas_state[Chain::Klaytn] = GasState::LOW;
  // The key given for the second wallet now belongs to the third account. Had it been looked at,
  // the address check would refuse it, so the old key and state below prove that a known wallet is
  // left alone.
  write_accounts({{b.address, c.private_key}, {c.address, c.private_key}});
  bot->_load_wallets();
  EXPECT_EQ(bot->wallets.addresses(), (std::vector<std::string>{b.address, c.address}));
  EXPECT_EQ(key_of(*bot->get_chain_data(b.address, Chain::QelChain)), b.private_key);
  EXPECT_EQ(bot->get_gas_state(b.address, Chain::Klaytn), GasState::LOW) << "kept across loads";
}

TEST_F(BotWallets, ABadEntryIsReportedAndSkipped) {
  const auto& a = account(0);
  const auto& b = account(1);
  const auto& c = account(2);
  // The third entry swaps six digits of the address for "ABCDEF", so it is still 40 hexadecimal
  // digits but another key than the fourth entry. The good wallet comes last, which shows that a
  // bad entry does not end the load.
  write(account_file(), support::py::dumps(ordered_json{
                            {"wallets",
                             {{b.address, c.private_key},  // the key of another address
                              {"0x12", a.private_key},     // not an address
                              {c.address.substr(0, 2) + "ABCDEF" + c.address.substr(8), 42},
                              {c.address, "0xnot-a-key"},
                              {a.address, a.private_key}}}}));
  bot->_load_wallets();
  EXPECT_EQ(bot->wallets.addresses(), std::vector<std::string>{a.address});
  EXPECT_TRUE(logged("RuntimeError: Address does not match provided key!"));
  // A mismatch is logged under its type name, while the other bad entries take the value error
  // form with a tab and "Error:".
  EXPECT_FALSE(logged("\tError: Address does not match provided key!")) << "not a value error";
  EXPECT_TRUE(
      logged("\tError: A wallet of the account file is not an address (0x and 40 hexadecimal "
             "digits)"));
  EXPECT_TRUE(logged(fmt::format("\tError: The key of wallet {} is not a text",
                                 c.address.substr(0, 2) + "ABCDEF" + c.address.substr(8))));
  const std::string out = output.out();
  for (const auto& dev : AnvilNode::dev_accounts()) {
    // The search leaves out the leading "0x", so a key printed without its prefix would be found
    // too.
    EXPECT_EQ(out.find(dev.private_key.substr(2)), std::string::npos) << "no key in the log";
  }
  EXPECT_EQ(out.find("not-a-key"), std::string::npos);
}

TEST_F(BotWallets, TheGasGate) {
  const auto& a = account(0);
  write_accounts({{a.address, a.private_key}});
  bot->_set_root_config(
      ordered_json::parse(R"({"gas": {"max_gwei": {"CV": 50}, "Harmony": 200}})"));
  bot->_load_wallets();
  bot->_load_gas_settings();
  // Harmony's price comes straight from the configuration. The price of QelChain is still unknown
  // at this point, which is something other than zero.
  EXPECT_EQ(bot->gas_prices.at(Chain::Harmony), 200.0);
  EXPECT_EQ(bot->gas_prices.at(Chain::QelChain), std::nullopt);

  struct Case {
    std::optional<double> price;
    GasState state;
    bool got_gas;
  };
  const std::vector<Case> cases = {
      {50.0, GasState::OK, true},   // equal to the ceiling
      {51.0, GasState::OK, false},  // one gwei above
      {50.0, GasState::LOW, true},  // LOW holds nothing back
      {10.0, GasState::EMPTY, false},
      {std::nullopt, GasState::OK, false},  // unknown this pass: held back
  };
  for (const auto& [price, state, expected] : cases) {
    // Price and state are set by hand for each row, which makes the rows independent of each other
    // and of any node.
    bot->gas_prices[Chain::QelChain] = price;
    bot->wallets.find(a.address)->gas_state[Chain::QelChain] = state;
    EXPECT_EQ(bot->got_gas(a.address, Chain::QelChain), expected)
        << (price ? *price : -1) << " " << qel::gas_state_name(state);
    // This check looks at the price alone, so the EMPTY row at 10 gwei is not too expensive even
    // though `got_gas` refuses it.
    EXPECT_EQ(bot->is_gas_too_expensive(Chain::QelChain), !price || *price > 50.0);
  }
  EXPECT_TRUE(bot->got_gas(a.address, Chain::Harmony)) << "200 gwei below the default ceiling";
  // The last row left the price unknown, which closes the gate by itself. With a price below the
  // ceiling, the error can only come from the wallet that was never loaded; `get_chain_data` gives
  // a null pointer in that situation instead.
  bot->gas_prices[Chain::QelChain] = 10.0;
  EXPECT_THROW((void)bot->got_gas(account(1).address, Chain::QelChain), support::KeyError);
}

TEST(BotErrors, ValueErrorsAreHandledOthersAreNot) {
  const support::CapturedOutput output;
  // The two file names need not exist, because the test only calls `process_exception` and never
  // loads anything.
  test::TestBot bot("QuestBot", "accounts.json", "config.json");
  struct Case {
    std::function<void()> raise;
    std::string trace;
    int indent;
    bool handled;
    std::string logged;
  };
  // The return value tells whether the error was a value error. Those get a line with `indent`
  // tabs and then the trace, if there is one. For others only the trace is logged, so an HTTP
  // error with an empty trace leaves no output at all.
  const std::vector<Case> cases = {
      {[] { throw support::ValueError("not a number"); }, "TRACE", 1, true,
       "\tError: not a number\nTRACE\n"},
      {[] { throw support::ContractLogicError("execution reverted"); }, "", 2, true,
       "\t\tError: execution reverted\n"},
      {[] { throw std::invalid_argument("stoi"); }, "TRACE", 1, true, "\tError: stoi\nTRACE\n"},
      {[] { throw support::RuntimeError("broken"); }, "User 'x' traceback:\nTRACE", 1, false,
       "User 'x' traceback:\nTRACE\n"},
      {[] { throw support::HttpError(500, "500 Internal Server Error"); }, "", 1, false, ""},
  };
  for (const auto& [raise, trace, indent, handled, text] : cases) {
    const support::CapturedOutput captured;
    try {
      raise();
    } catch (const std::exception& error) {
      // The reference to the base class keeps the thrown object's real type, which the method
      // needs to tell the kinds apart. Catching by value would cut it down to a plain
      // `std::exception`.
      EXPECT_EQ(bot.process_exception(error, trace, indent), handled) << error.what();
    }
    EXPECT_EQ(captured.out(), text);
  }
}

TEST(BotNames, WalletLabels) {
  const auto& a = account(0);
  const qel::ChainData klaytn(Chain::Klaytn, eth::Address::parse(a.address));
  // The label is the realm's abbreviation and the first 12 characters of the address, "0x" and ten
  // digits.
  EXPECT_EQ(qel::Bot::to_wallet_name(klaytn), "SD-0xf39Fd6e51a");
  const qel::ChainData qel_chain(Chain::QelChain, eth::Address::parse(a.address));
  EXPECT_EQ(qel::Bot::to_wallet_name(qel_chain), "CV-0xf39Fd6e51a");
  EXPECT_EQ(qel::Bot::build_wallet_name("HY", a.address), "HY-0xf39Fd6e51a");
  // An address shorter than that is used whole, so cutting it must not read past its end.
  EXPECT_EQ(qel::Bot::build_wallet_name("X", "0x12"), "X-0x12");
}

TEST(BotUtils, NumberTextKeepsNoneMissing) {
  // Six decimals are the default, so the seventh digit rounds 1.23456789 up to 1.234568. Zeros at
  // the end are dropped down to one decimal, which keeps "2.0" from becoming "2".
  EXPECT_EQ(qel::BotUtils::format_float(1.23456789), "1.234568");
  EXPECT_EQ(qel::BotUtils::format_float(2.0), "2.0");
  // 0.125 has an exact binary form, so this is a true tie, and rounding halves up would give
  // "0.13".
  EXPECT_EQ(qel::BotUtils::format_float(0.125, 2), "0.12");  // halves to even
  EXPECT_EQ(qel::BotUtils::format_float(std::nullopt), std::nullopt);
}

class QuestResults final : public qel::QuestRewardResults {
 public:
  // The rows mix texts, a fraction and an integer. The integer must come out as "2" in the file,
  // without a decimal point.
  std::vector<qel::CsvRow> to_csv_rows() const override { return {{"hero 1", 1.5}, {"hero 2", 2}}; }
  ordered_json to_dicts() const override { return ordered_json::array(); }
};

TEST_F(BotPasses, QuestRewardsGoToTheCsvInOneWrite) {
  const auto file = folder() / "rewards.csv";
  {
    // The writer lives in an inner block, so it is destroyed and its file closed before the
    // content is read below.
    qel::CsvFileWriter writer(file, false, {{"hero", "value"}});
    bot->_write_quest_rewards(writer, QuestResults());
  }
  // Rows end with a carriage return and a line feed, the last one included, so the file has to be
  // read without translating line ends.
  EXPECT_EQ(read(file), "hero,value\r\nhero 1,1.5\r\nhero 2,2\r\n");
}

}  // namespace
