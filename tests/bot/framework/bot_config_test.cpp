// The configuration tree: shared maps, conversions, gas and token look-ups, merged sections.

#include "bot/framework/bot_config.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "rig/thrown_message.hpp"
#include "support/errors.hpp"
#include "support/json.hpp"

namespace {

using nlohmann::ordered_json;
using qel::BotConfig;
using qel::Chain;
using qel::GasConfig;
using qel::NodeConfig;
using qel::RootConfig;
using qel::SellConfig;
using qel::Token;
using test_rig::thrown_message;

// The maps below spell this address out as a key, so it has to stay equal to the first wallet in
// the merge test for the look-ups there to find a section.
const std::string kWallet = "0x1111111111111111111111111111111111111111";

TEST(NodeConfig, NodesShareTheTreeBothWays) {
  auto root = RootConfig::from_dict(ordered_json::parse(R"({"QuestBot": {"selling": {}}})"));
  // The section node in the middle of this chain is a temporary. `selling` outlives it, so a
  // member node must hold its own share of the tree rather than point into its parent node.
  auto selling = root.get_base_bot_config("QuestBot").get_sell_config();

  // A write through a member node shows in the tree...
  selling.set_trader_enabled(Token::Jewel, false, Chain::Klaytn);
  // The realm is written under the abbreviation, so Klaytn gives "SD", and both the "trader" map
  // and its "SD" section are created by the write.
  EXPECT_EQ(root.to_dict()["QuestBot"]["selling"]["trader"],
            ordered_json::parse(R"({"SD": {"Jewel": false}})"));
  // ...and a change of the tree shows through the node.
  root.mutable_dict()["QuestBot"]["selling"]["enabled"] = true;
  EXPECT_TRUE(selling.is_enabled());

  // A missing member reads as empty and a write puts it in place.
  auto gas = root.get_gas_config();
  // This read has to come before the write below: once "gas" is in the tree, nothing would show
  // whether reading alone had added it.
  EXPECT_TRUE(gas.to_dict().empty());
  EXPECT_FALSE(root.to_dict().contains("gas")) << "reading does not add the member";
  // The node was made while "gas" was still absent, so it must remember its place in the root and
  // create the member at this first write.
  gas.mutable_dict()["Harmony"] = 120;
  // A second node reads the price back from the tree. A write that stayed in the first node would
  // give the default 110 here instead of 120.
  EXPECT_EQ(root.get_gas_config().get_harmony_gas_price(), 120);

  // A clone shares nothing.
  auto copy = selling.clone();
  // Without a realm the flag goes to the top level of "trader", beside the "SD" section that the
  // earlier write made.
  copy.set_trader_enabled(Token::Gold, false);
  // The tree's "trader" map exists since the first write, so this look-up fails on a shared clone
  // and not on a missing map.
  EXPECT_FALSE(root.to_dict()["QuestBot"]["selling"]["trader"].contains("Gold"));
  EXPECT_FALSE(copy.is_trader_enabled(Token::Gold));
}

// The same root object is read before and after, so the default 60 must give way to the loaded 5
// without building a new node.
TEST(NodeConfig, LoadWrapsAnotherMap) {
  RootConfig root;
  EXPECT_EQ(root.get_sleep_seconds(), 60.0);
  root.load(ordered_json::parse(R"({"sleep": 5})"));
  EXPECT_EQ(root.get_sleep_seconds(), 5.0);
}

TEST(RootConfig, DefaultsAndConversions) {
  // The second part of a row is the expected sleep first and the expected transaction timeout
  // after it, both in seconds.
  const std::vector<std::pair<std::string, std::pair<double, double>>> cases = {
      {R"({})", {60.0, 60.0}},
      {R"({"sleep": null, "chain_tx_timeout": null})", {60.0, 60.0}},  // null counts as missing
      {R"({"sleep": 30, "chain_tx_timeout": 12.5})", {30.0, 12.5}},
      {R"({"sleep": " 30 ", "chain_tx_timeout": "1e2"})", {30.0, 100.0}},  // numeric texts
      // An integer beyond 64 bits is kept exactly and converts like any number.
      {R"({"sleep": 100000000000000000000})", {1e20, 60.0}},
  };
  for (const auto& [text, expected] : cases) {
    // nlohmann's own parser turns an integer beyond 64 bits into a double, so the rows go through
    // `support::parse_json`, whose handling of such integers is what the last row is about.
    const auto root = RootConfig::from_dict(support::parse_json(text));
    // Exact comparison holds here because 30, 12.5, 100 and 1e20 are all doubles without any
    // rounding.
    EXPECT_EQ(root.get_sleep_seconds(), expected.first) << text;
    EXPECT_EQ(root.get_chain_tx_timeout_seconds(), expected.second) << text;
  }
}

// `from_dict` takes every one of these trees, the list `[1, 2]` included. The error comes from
// `validate`, so a caller that skips it meets bad values only when they are read.
TEST(RootConfig, BadValuesNameTheirKey) {
  // A row holds a single fault, so the expected message does not depend on the order in which
  // `validate` walks the tree. Wallet entries count from 1 and a bad one is given by its position,
  // not its text: "Alice" is "entry 2".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"sleep": "soon"})", R"(Configuration key "sleep": not a number)"},
      {R"({"sleep": "0x10"})", R"(Configuration key "sleep": not a number)"},
      {R"({"sleep": "nan"})", R"(Configuration key "sleep": not a number)"},
      {R"({"sleep": [1]})", R"(Configuration key "sleep": not a number)"},
      {R"({"sleep": true})", R"(Configuration key "sleep": not a number)"},
      {R"({"sleep": "1e999"})", R"(Configuration key "sleep": not a finite number)"},
      {R"({"gas": {"Harmony": 1e30}})", R"(Configuration key "gas/Harmony": number out of range)"},
      {R"({"gas": {"Harmony": 100000000000000000000}})",
       R"(Configuration key "gas/Harmony": number out of range)"},
      {R"({"gas": {"Harmony": "110.5"}})",
       R"(Configuration key "gas/Harmony": not a whole number)"},
      {R"({"gas": {"max_gwei": {"SD": "lots"}}})",
       R"(Configuration key "gas/max_gwei/SD": not a number)"},
      {R"({"gas": {"max_gwei": 5}})", R"(Configuration key "gas/max_gwei": not a map)"},
      {R"({"gas": []})", R"(Configuration key "gas": not a map)"},
      {R"([1, 2])", "Bot configuration is not a map"},
      {R"({"wallets": {"0x1111111111111111111111111111111111111111": {}, "Alice": {}}})",
       R"(Configuration key "wallets": entry 2 is not a wallet address (0x and 40 hexadecimal digits))"},
      {R"({"wallets": {"0x111111111111111111111111111111111111111g": {}}})",
       R"(Configuration key "wallets": entry 1 is not a wallet address (0x and 40 hexadecimal digits))"},
      {R"({"QuestBot": {"transaction_delay": "later"}})",
       R"(Configuration key "QuestBot/transaction_delay": not a number)"},
      {R"({"QuestBot": {"discord_webhook_url": 7}})",
       R"(Configuration key "QuestBot/discord_webhook_url": not a text)"},
      {R"({"wallets": {"0x1111111111111111111111111111111111111111": {"QuestBot": 3}}})",
       R"(Configuration key "wallets/0x1111111111111111111111111111111111111111/QuestBot": not a map)"},
  };
  for (const auto& [text, message] : cases) {
    const auto root = RootConfig::from_dict(support::parse_json(text));
    // The bot name decides which sections are checked by type: "QuestBot" at the top level and
    // "QuestBot" inside a wallet, each reported with its full path. The message is compared whole,
    // not as a part.
    EXPECT_EQ(thrown_message([&] { root.validate("QuestBot"); }), message) << text;
  }
}

TEST(RootConfig, ValidationAcceptsAGoodTreeAndRefusesDeepNesting) {
  // The tree collects what must pass: an address in mixed case, a null section, an unknown key
  // with nested content, numbers as texts and a null map. A fraction such as 110.9 is fine for
  // "Harmony" as a number, while the text "110.5" is refused in the test above.
  const auto good = RootConfig::from_dict(ordered_json::parse(R"({
      "wallets": {"0xAbCdEf0000000000000000000000000000000001": {"QuestBot": null}},
      "QuestBot": {"transaction_delay": "2", "unread": {"anything": ["goes"]}},
      "gas": {"max_gwei": {"CV": 50, "Klaytn": "40"}, "Harmony": 110.9, "adjustments": null},
      "sleep": 30, "error": "", "pause": false})"));
  EXPECT_NO_THROW(good.validate("QuestBot"));

  ordered_json deep = ordered_json::array();
  // Each round adds one level, so the value ends at 301 lists with the empty core, past the limit
  // of 256. The explicit `array()` matters: for bare braces around one json value, the compiler
  // decides whether nlohmann copies it or wraps it.
  for (int i = 0; i < 300; ++i) deep = ordered_json::array({deep});
  // The lists sit under a key without a meaning of its own, like "unread" above, whose content
  // passes. Depth alone is therefore the fault, and it counts in parts of the tree that no getter
  // reads.
  const auto root = RootConfig::from_dict(ordered_json{{"QuestBot", {{"x", deep}}}});
  EXPECT_EQ(thrown_message([&] { root.validate("QuestBot"); }),
            "Bot configuration nests deeper than 256 levels");
}

// Key order means the order in the text and not a sorted one: 3, 1, 2 stays as written. This rests
// on `ordered_json`, since plain nlohmann json sorts its keys. A wallet whose value is null is
// listed too.
TEST(RootConfig, WalletsRunInKeyOrder) {
  const auto root = RootConfig::from_dict(ordered_json::parse(R"({"wallets": {
      "0x3333333333333333333333333333333333333333": {},
      "0x1111111111111111111111111111111111111111": null,
      "0x2222222222222222222222222222222222222222": {}}})"));
  EXPECT_EQ(root.get_wallet_addresses(),
            (std::vector<std::string>{"0x3333333333333333333333333333333333333333",
                                      "0x1111111111111111111111111111111111111111",
                                      "0x2222222222222222222222222222222222222222"}));
  EXPECT_TRUE(RootConfig().get_wallet_addresses().empty());
}

TEST(GasConfig, CeilingsAdjustmentsAndTheHarmonyPrice) {
  struct Case {
    const char* gas;
    Chain chain;
    double max_gwei;
    double adjustment;
  };
  // Each row also pins the value it leaves out: 1000000 gwei where no ceiling is found and 0 where
  // no adjustment is.
  const std::vector<Case> cases = {
      // The abbreviation is tried before the name.
      {R"({"max_gwei": {"Klaytn": 50, "SD": 40}})", Chain::Klaytn, 40.0, 0.0},
      {R"({"max_gwei": {"Klaytn": 50}})", Chain::Klaytn, 50.0, 0.0},
      {R"({"max_gwei": {"Klaytn": 50, "SD": null}})", Chain::Klaytn, 50.0, 0.0},
      {R"({"max_gwei": {"Klaytn": null, "SD": null}})", Chain::Klaytn, 1000000.0, 0.0},
      {R"({"max_gwei": {}})", Chain::Klaytn, 1000000.0, 0.0},
      {R"({"max_gwei": {"HY": 200, "CV": 30}})", Chain::Harmony, 200.0, 0.0},
      // Adjustments: abbreviation, name, then the market default for every chain.
      {R"({"amount_over_market": 2.5})", Chain::QelChain, 1000000.0, 2.5},
      {R"({"adjustments": {"QelChain": 1}, "amount_over_market": 2.5})", Chain::QelChain, 1000000.0,
       1.0},
      {R"({"adjustments": {"QelChain": 1, "CV": 0}, "amount_over_market": 2.5})", Chain::QelChain,
       1000000.0, 0.0},
      {R"({"adjustments": {"QelChain": 1}, "amount_over_market": 2.5})", Chain::Klaytn, 1000000.0,
       2.5},
      {R"({"adjustments": {"SD": null}, "amount_over_market": "0.5"})", Chain::Klaytn, 1000000.0,
       0.5},
  };
  for (const auto& [gas, chain, max_gwei, adjustment] : cases) {
    const GasConfig config(ordered_json::parse(gas));
    EXPECT_EQ(config.get_max_gwei(chain), max_gwei) << gas;
    // An entry of 0 counts as found. With `{"QelChain": 1, "CV": 0}` and a market default of 2.5,
    // the look-up stops at "CV" and gives 0, so only null or a missing key moves it on to the next
    // place.
    EXPECT_EQ(config.get_adjustment(chain), adjustment) << gas;
  }

  // The 110.9 row alone could not tell cutting from falling back to the default 110. The -3.7 row
  // settles it: cutting gives -3, while flooring or rounding would give -4.
  for (const auto& [harmony, price] : std::vector<std::pair<const char*, std::int64_t>>{
           {R"({})", 110},
           {R"({"Harmony": null})", 110},
           {R"({"Harmony": 110.9})", 110},  // cut toward zero
           {R"({"Harmony": -3.7})", -3},
           {R"({"Harmony": "120"})", 120},
           {R"({"Harmony": 95})", 95},
       }) {
    EXPECT_EQ(GasConfig(ordered_json::parse(harmony)).get_harmony_gas_price(), price) << harmony;
  }
}

TEST(BotConfig, MergedSectionsLetTheWalletWin) {
  const auto root = RootConfig::from_dict(ordered_json::parse(R"({
      "QuestBot": {"realms": ["CV", "SD"], "transaction_delay": 1,
                   "selling": {"enabled": false, "max_slippage": 0.05,
                               "reserves": {"Jewel": 5, "SD": {"Gold": 1}}}},
      "wallets": {
        "0x1111111111111111111111111111111111111111": {
          "QuestBot": {"realms": ["SD"], "selling": {"enabled": true,
                                                     "reserves": {"SD": {"Jewel": 2}}},
                       "discord_webhook_url": "http://127.0.0.1:1/hook"}},
        "0x2222222222222222222222222222222222222222": {},
        "0x3333333333333333333333333333333333333333": {"QuestBot": {"transaction_delay": null}}}})"));

  // For "reserves" the base holds `{"Jewel": 5, "SD": {"Gold": 1}}` and the wallet `{"SD":
  // {"Jewel": 2}}`, so the merge gives `{"Jewel": 5, "SD": {"Gold": 1, "Jewel": 2}}`. The three
  // reserve checks below read from this result.
  const auto merged = root.get_merged_bot_config(kWallet, "QuestBot");
  EXPECT_EQ(merged.get_realm_names(), std::vector<std::string>{"SD"}) << "lists are replaced whole";
  EXPECT_EQ(merged.get_transaction_delay(), 1.0);
  EXPECT_EQ(merged.get_webhook_url(), "http://127.0.0.1:1/hook");
  const auto selling = merged.get_sell_config();
  EXPECT_TRUE(selling.is_enabled());
  EXPECT_EQ(selling.get_max_slippage(), 0.05) << "the base's other selling keys stay";
  // The "SD" section is asked first and now has the wallet's 2, which hides the base's top-level
  // 5.
  EXPECT_EQ(selling.get_reserves(Token::Jewel, Chain::Klaytn), 2.0);
  EXPECT_EQ(selling.get_reserves(Token::Gold, Chain::Klaytn), 1.0) << "maps merge at every depth";
  // There is no "CV" section in the merged map, so the look-up falls to the top level and finds
  // the base's 5.
  EXPECT_EQ(selling.get_reserves(Token::Jewel, Chain::QelChain), 5.0);

  // A wallet without a section of its own gets the base; a null in the wallet's section
  // replaces the base value and then reads as missing.
  const auto plain =
      root.get_merged_bot_config("0x2222222222222222222222222222222222222222", "QuestBot");
  EXPECT_EQ(plain.get_realm_names(), (std::vector<std::string>{"CV", "SD"}));
  EXPECT_EQ(plain.get_webhook_url(), std::nullopt);
  // The default 0 differs from the base's 1, so a merge that skipped the wallet's null would show
  // here.
  EXPECT_EQ(root.get_merged_bot_config("0x3333333333333333333333333333333333333333", "QuestBot")
                .get_transaction_delay(),
            0.0);
  // A wallet or bot that the tree does not know gives an empty section.
  EXPECT_TRUE(root.get_merged_bot_config("0x4444444444444444444444444444444444444444", "Other")
                  .to_dict()
                  .empty());

  // The merged section shares nothing with the tree.
  auto copy = root.get_merged_bot_config(kWallet, "QuestBot");
  copy.mutable_dict()["realms"] = ordered_json::array();
  // The node from `get_sell_config` shares the tree of `copy`, so this write lands in `copy`
  // although the node itself is a temporary.
  copy.get_sell_config().set_trader_enabled(Token::Gold, false);
  // Merging afresh reads the base and the wallet section again, so a write that had leaked from
  // `copy` into either of them would make the two results differ.
  EXPECT_EQ(root.get_merged_bot_config(kWallet, "QuestBot").to_dict(), merged.to_dict());
  // This reads the wallet's own section without the base, the place from which the replaced
  // "realms" list was taken.
  EXPECT_EQ(root.get_wallet_bot_config(kWallet, "QuestBot").get_realm_names(),
            std::vector<std::string>{"SD"});
}

TEST(SellConfig, DefaultsOfTheTenKeys) {
  // A node built from nothing reads like an empty map, so each getter below has to bring its own
  // default instead of throwing.
  const SellConfig selling;
  EXPECT_FALSE(selling.is_enabled());
  EXPECT_FALSE(selling.is_debug_enabled());
  EXPECT_EQ(selling.get_max_slippage(), 0.02);
  EXPECT_EQ(selling.get_minimum_value(Token::Gold, Chain::QelChain), -1.0);
  // The maximum is derived from the minimum when it has no entry: five times the default -1 is -5.
  EXPECT_EQ(selling.get_maximum_value(Token::Gold, Chain::QelChain), -5.0);
  EXPECT_EQ(selling.get_reserves(Token::Gold), -1.0);
  // The default currency depends on the chain, so it cannot be kept as one constant for the key.
  EXPECT_EQ(selling.get_currency_name(Token::Gold, Chain::QelChain), "Crystal");
  EXPECT_EQ(selling.get_currency_name(Token::Gold, Chain::Klaytn), "Jade");
  EXPECT_TRUE(selling.is_trader_enabled(Token::Gold, Chain::Klaytn));
  EXPECT_EQ(selling.get_vendor_discount(), -3.0);
  EXPECT_TRUE(selling.get_dex_routes(Chain::QelChain).empty());
}

TEST(SellConfig, ReadsEachKey) {
  // Flags and numbers are given partly as texts on purpose, since the getters convert on each
  // read. The maps mix realm sections, tokens, categories and "DEFAULT" to reach different steps
  // of the token look-up.
  const SellConfig selling(ordered_json::parse(R"({
      "enabled": "True", "debug_enabled": "0", "max_slippage": "0.1",
      "minimum_values": {"CV": {"Gold": 0.5}, "DEFAULT": 2},
      "maximum_values": {"Gold": 3},
      "currency_override": {"SD": {"Currency": "Jewel"}},
      "trader": {"Fishing": "false"},
      "vendor_discount": 4,
      "dex_routes": {"CV": [["Gold", "Crystal"], ["Gold", "Jewel", "Crystal"]], "SD": null}})"));
  EXPECT_TRUE(selling.is_enabled());
  EXPECT_FALSE(selling.is_debug_enabled());
  EXPECT_EQ(selling.get_max_slippage(), 0.1);
  EXPECT_EQ(selling.get_minimum_value(Token::Gold, Chain::QelChain), 0.5);
  // "minimum_values" has no "SD" section, so Klaytn skips the 0.5 under "CV" and ends at the
  // top-level "DEFAULT" of 2.
  EXPECT_EQ(selling.get_minimum_value(Token::Gold, Chain::Klaytn), 2.0);
  EXPECT_EQ(selling.get_maximum_value(Token::Gold, Chain::Klaytn), 3.0);
  // Without an entry of its own the maximum is five times the minimum.
  EXPECT_EQ(selling.get_maximum_value(Token::Shimmerskin, Chain::Klaytn), 10.0);
  // The "SD" section has no entry for Jade itself, so the one for its category "Currency" applies.
  // On QelChain, which has no section here, the chain's default stays.
  EXPECT_EQ(selling.get_currency_name(Token::Jade, Chain::Klaytn), "Jewel");
  EXPECT_EQ(selling.get_currency_name(Token::Jade, Chain::QelChain), "Crystal");
  EXPECT_FALSE(selling.is_trader_enabled(Token::Shimmerskin));
  EXPECT_TRUE(selling.is_trader_enabled(Token::Milkweed));
  EXPECT_EQ(selling.get_vendor_discount(), 4.0);
  EXPECT_EQ(
      selling.get_dex_routes(Chain::QelChain),
      (std::vector<std::vector<std::string>>{{"Gold", "Crystal"}, {"Gold", "Jewel", "Crystal"}}));
  // A null realm gives an empty route list, the same as a realm that is absent, and not a
  // conversion error.
  EXPECT_TRUE(selling.get_dex_routes(Chain::Klaytn).empty());
}

TEST(SellConfig, FlagTextsFollowTheirMeaning) {
  for (const auto& [value, expected] : std::vector<std::pair<ordered_json, bool>>{{true, true},
                                                                                  {false, false},
                                                                                  {"True", true},
                                                                                  {"true", true},
                                                                                  {"1", true},
                                                                                  {"False", false},
                                                                                  {"false", false},
                                                                                  {"0", false},
                                                                                  {1, true},
                                                                                  {0, false}}) {
    // The inner braces hold a key and its value, which nlohmann reads as an object with one
    // member.
    const SellConfig selling(ordered_json{{"enabled", value}});
    EXPECT_EQ(selling.is_enabled(), expected) << value.dump();
  }
  // The accepted spellings are exact: "False" and "false" pass but "FALSE" does not, and the
  // integer 0 passes but the number 0.0 does not. An empty text is an error and not a quiet false.
  for (const auto& value : std::vector<ordered_json>{"maybe", "FALSE", "", 2, 0.0, "yes"}) {
    // The second argument is the node's path in the tree. A node built on its own has no parent to
    // take it from, and the message puts it before the key.
    const SellConfig selling(ordered_json{{"enabled", value}}, "QuestBot/selling");
    EXPECT_EQ(thrown_message([&] { (void)selling.is_enabled(); }),
              R"(Configuration key "QuestBot/selling/enabled": not a flag (True or False))")
        << value.dump();
  }
}

TEST(TokenLookUp, SixStepsThenTheDefault) {
  const auto reserves = ordered_json::parse(R"({"SD": {"Fishing": 10}, "Jewel": 5, "DEFAULT": 0})");
  struct Case {
    Token token;
    std::optional<Chain> realm;
    double expected;
  };
  const std::vector<Case> cases = {
      {Token::Shimmerskin, Chain::Klaytn, 10.0},   // realm section, category
      {Token::Shimmerskin, Chain::QelChain, 0.0},  // no CV section: top-level DEFAULT
      {Token::Shimmerskin, std::nullopt, 0.0},     // no realm: top level only
      {Token::Jewel, Chain::Klaytn, 5.0},          // the SD section holds nothing for Jewel
      {Token::Milkweed, Chain::Klaytn, 0.0},
  };
  for (const auto& [token, realm, expected] : cases) {
    // An empty `RealmSection` stands for no realm, which makes the look-up start at the top level
    // of the map.
    const qel::RealmSection section = realm ? qel::RealmSection(*realm) : qel::RealmSection();
    // The -1 would come back only if all steps failed, which the top-level "DEFAULT" prevents
    // here. nlohmann compares numbers by value, so the integer 10 in the map equals 10.0.
    EXPECT_EQ(NodeConfig::get_entry_by_token(reserves, token, -1, section), expected)
        << token.name();
  }

  // Each place wins over the later ones; null counts as missing at every step, the last
  // top-level "DEFAULT" included.
  const std::vector<std::pair<const char*, ordered_json>> steps = {
      {R"({"SD": {"Shimmerskin": 1, "Fishing": 2, "DEFAULT": 3},
           "Shimmerskin": 4, "Fishing": 5, "DEFAULT": 6})",
       1},
      {R"({"SD": {"Shimmerskin": null, "Fishing": 2, "DEFAULT": 3},
           "Shimmerskin": 4, "Fishing": 5, "DEFAULT": 6})",
       2},
      {R"({"SD": {"Shimmerskin": null, "Fishing": null, "DEFAULT": 3},
           "Shimmerskin": 4, "Fishing": 5, "DEFAULT": 6})",
       3},
      {R"({"SD": {"Shimmerskin": null, "Fishing": null, "DEFAULT": null},
           "Shimmerskin": 4, "Fishing": 5, "DEFAULT": 6})",
       4},
      {R"({"SD": null, "Shimmerskin": null, "Fishing": 5, "DEFAULT": 6})", 5},
      {R"({"Shimmerskin": null, "Fishing": null, "DEFAULT": 6})", 6},
      {R"({"Shimmerskin": null, "Fishing": null, "DEFAULT": null})", "fallback"},
      {R"(null)", "fallback"},
  };
  // Row by row the previous winner becomes null or disappears, which lets the next place win and
  // fixes the order of the steps. The fallback is a text, so it cannot be taken for one of the
  // numbered entries.
  for (const auto& [map, expected] : steps) {
    EXPECT_EQ(NodeConfig::get_entry_by_token(ordered_json::parse(map), Token::Shimmerskin,
                                             "fallback", Chain::Klaytn),
              expected)
        << map;
  }

  // The found entry's key names it in conversion errors.
  const SellConfig selling(ordered_json::parse(R"({"reserves": {"SD": {"Fishing": "ten"}}})"),
                           "QuestBot/selling");
  // Ironscale does not occur in the map and is found through its category, so the message names
  // "SD/Fishing", the entry a user has to correct, and not the token asked for.
  EXPECT_EQ(thrown_message([&] { (void)selling.get_reserves(Token::Ironscale, Chain::Klaytn); }),
            R"(Configuration key "QuestBot/selling/reserves/SD/Fishing": not a number)");
}

TEST(TokenLookUp, SetEntryByToken) {
  ordered_json map;
  // The map starts as a null value, so this first write has to create both the outer map and its
  // "CV" section.
  NodeConfig::set_entry_by_token(map, Token::Gold, 3, Chain::QelChain);
  NodeConfig::set_entry_by_token(map, Token::Gold, 4);
  // A second token joins the existing "CV" section, and Gold must survive it. The entry goes under
  // the token's own name, not under its category.
  NodeConfig::set_entry_by_token(map, Token::Jade, 5, Chain::QelChain);
  // Comparing two `ordered_json` objects also compares the order of their keys, so this pins that
  // new entries are added at the end.
  EXPECT_EQ(map, ordered_json::parse(R"({"CV": {"Gold": 3, "Jade": 5}, "Gold": 4})"));
}

}  // namespace
