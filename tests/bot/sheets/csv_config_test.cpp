// The configuration tree as spreadsheet lines: cell texts, every row form the reader takes,
// malformed rows, the printed lines, the flattening and round trips.

#include "bot/sheets/csv_config.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "bot/framework/bot_config.hpp"
#include "bot/framework/config_values.hpp"
#include "bot/quest_bot/quest_set_config.hpp"
#include "rig/thrown_message.hpp"
#include "support/log.hpp"

namespace {

using nlohmann::ordered_json;
using qel::CsvConfig;
using Lines = std::vector<std::string>;

// Written in mixed case on purpose of comparison: the address has to come back from the
// configuration exactly as it stands in the line.
constexpr const char* kCsvWallet = "0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266";

// The wallet's line with the parameters after "QuestBot".
std::string quest_line(const std::string& parameters) {
  return std::string("wallets,") + kCsvWallet + ",QuestBot," + parameters;
}

// Wraps a section in the levels that a wallet line creates. In these brace lists nlohmann reads a
// list as an object when every element is a pair starting with a text, and as an array otherwise,
// so the nesting of the braces decides the shape of each expected tree.
ordered_json with_quest_bot(const ordered_json& section) {
  return {{"wallets", {{kCsvWallet, {{"QuestBot", section}}}}}};
}

// The reader prints each line it handles, so the output is captured for as long as the call runs
// to keep the test log quiet.
ordered_json read(const Lines& lines) {
  const support::CapturedOutput quiet;
  return CsvConfig::to_obj(lines);
}

// A floating-point number keeps its ".0" or takes an exponent, whole numbers stay bare, and flags
// and null become True, False and None. An empty row still yields an empty line, so the number of
// lines equals the number of rows.
TEST(CsvConfig, CellsAreJoinedInTheirTextForms) {
  const qel::SheetRows rows = {
      {"sleep", 60},
      {"gas", "amount_over_market", 2.5},
      {"flag", true, false, nullptr},
      {"small", 1e-05, 1e16, 3.0},
      {},
      {"a", "", "b"},
  };
  EXPECT_EQ(CsvConfig::csv_from_2d_array(rows),
            (Lines{"sleep,60", "gas,amount_over_market,2.5", "flag,True,False,None",
                   "small,1e-05,1e+16,3.0", "", "a,,b"}));
}

// A trailing comma adds an empty last cell, and an empty line becomes a row with one empty cell. A
// row without cells therefore does not come back as it was: it is written as "" and read as {""}.
TEST(CsvConfig, LinesAreSplitAtEveryComma) {
  EXPECT_EQ(CsvConfig::csv_to_2d_array({"sleep,60", "a,,b,", "", "one"}),
            (qel::TextRows{{"sleep", "60"}, {"a", "", "b", ""}, {""}, {"one"}}));
}

// Whole trees are compared, and an ordered_json object also compares the order of its keys.
// "wallets" comes first even when the lines begin with "sleep", and it is present without any
// wallet line.
TEST(CsvConfig, EveryRowForm) {
  struct Case {
    std::string name;
    Lines lines;
    ordered_json tree;
  };
  // Root and section values stay texts, while the gas adjustment, hero ids and target stamina
  // become numbers. Set numbers count from 1: naming set 2 first creates two sets, and the hero
  // goes into the second. Naming set 3 and then set 1 leaves three sets, of which the middle one
  // has an empty hero list.
  const std::vector<Case> cases = {
      {"root values are texts, the gas adjustment a number",
       {"sleep,60", "gas,amount_over_market,2.5"},
       {{"wallets", ordered_json::object()},
        {"sleep", "60"},
        {"gas", {{"amount_over_market", 2.5}}}}},
      {"other gas keys are ignored", {"gas,max_gwei,5"}, {{"wallets", ordered_json::object()}}},
      {"cells after the value are ignored",
       {"sleep,60,extra"},
       {{"wallets", ordered_json::object()}, {"sleep", "60"}}},
      {"a later line wins",
       {"sleep,60", "sleep,30"},
       {{"wallets", ordered_json::object()}, {"sleep", "30"}}},
      {"another bot gets the empty section",
       {std::string("wallets,") + kCsvWallet + ",OtherBot,a,b"},
       {{"wallets", {{kCsvWallet, {{"OtherBot", ordered_json::object()}}}}}}},
      {"a set number beyond the list extends it with empty sets",
       {quest_line("quest_sets,CvFishing,2,heroes,7")},
       with_quest_bot(
           {{"quest_sets",
             {{"CvFishing", {{{"heroes", ordered_json::array()}}, {{"heroes", {7}}}}}}}})},
      {"heroes append in order",
       {quest_line("quest_sets,CvFishing,1,heroes,7"),
        quest_line("quest_sets,CvFishing,1,heroes,8"),
        quest_line("quest_sets,CvFishing,1,target_stamina,20")},
       with_quest_bot(
           {{"quest_sets", {{"CvFishing", {{{"heroes", {7, 8}}, {"target_stamina", 20}}}}}}})},
      {"a set named again is not extended",
       {quest_line("quest_sets,CvFishing,3,heroes,1"),
        quest_line("quest_sets,CvFishing,1,heroes,2")},
       with_quest_bot(
           {{"quest_sets",
             {{"CvFishing",
               {{{"heroes", {2}}}, {{"heroes", ordered_json::array()}}, {{"heroes", {1}}}}}}}})},
      {"an unknown set field still extends the sets",
       {quest_line("quest_sets,CvMining,1,colour,blue")},
       with_quest_bot({{"quest_sets", {{"CvMining", {{{"heroes", ordered_json::array()}}}}}}})},
      {"two parameters are a key and value",
       {quest_line("transaction_delay,1.5")},
       with_quest_bot({{"transaction_delay", "1.5"}})},
      // Looked at as a key and value before its first cell names a section.
      {"two parameters even when the key names a section",
       {quest_line("quest_sets,x")},
       with_quest_bot({{"quest_sets", "x"}})},
      {"tavern sales",
       {quest_line("tavern_sales,CV,123,50.5"), quest_line("tavern_sales,CV,124,60")},
       with_quest_bot({{"tavern_sales", {{"CV", {{"123", "50.5"}, {"124", "60"}}}}}})},
      {"an unknown form changes nothing but makes the section",
       {quest_line("selling,enabled,True")},
       with_quest_bot(ordered_json::object())},
  };
  for (const auto& [name, lines, tree] : cases) {
    EXPECT_EQ(read(lines), tree) << name;
  }
}

// Cells are read up to the first empty one, so "stam_pot,,False" counts as having nothing after
// the name and switches the potion on. Only a text that names false turns it off.
TEST(CsvConfig, StamPotIsOnWhateverFollowsButAFalseText) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"stam_pot", true},
      {"stam_pot,yes", true},
      {"stam_pot,no", true},
      {"stam_pot,,False", true},  // the empty cell ends the line
      {"stam_pot,True", true},
      {"stam_pot,1", true},
      // A text that names false never switches a feature on.
      {"stam_pot,False", false},
      {"stam_pot,false", false},
      {"stam_pot,0", false},
  };
  for (const auto& [parameters, on] : cases) {
    const auto tree = read({quest_line("quest_sets,CvFishing,1," + parameters)});
    // Set number 1 of the line is index 0 of the list. The flag is checked in the tree and again
    // through QuestSetConfig, so both must agree on it.
    const auto& set = tree["wallets"][kCsvWallet]["QuestBot"]["quest_sets"]["CvFishing"][0];
    EXPECT_EQ(set["stam_pot"], on) << parameters;
    EXPECT_EQ(qel::QuestSetConfig(set, false).is_stam_pot_enabled(), on) << parameters;
  }
}

// The reader leaves "60" and "1.5" as texts, and the configuration classes turn them into numbers
// when asked. This ties the two halves together.
TEST(CsvConfig, TheTreeReadsAsTheConfiguration) {
  const auto root = qel::RootConfig::from_dict(
      read({"sleep,60", "gas,amount_over_market,2.5", quest_line("transaction_delay,1.5")}));
  EXPECT_EQ(root.get_sleep_seconds(), 60.0);
  EXPECT_EQ(root.get_gas_config().get_adjustment(qel::Chain::Klaytn), 2.5);
  EXPECT_EQ(root.get_wallet_addresses(), std::vector<std::string>{kCsvWallet});
  EXPECT_EQ(root.get_merged_bot_config(kCsvWallet, "QuestBot").get_transaction_delay(), 1.5);
}

TEST(CsvConfig, AMalformedLineRaisesNamingIt) {
  // Cell counts stop at the first empty cell, so ",x" has 0, and for the parts of a QuestBot line
  // they start after the bot's name: "quest_sets,CvFishing,1" has 3. Set numbers are tried just
  // outside both ends of the range, at 0 and 1001. The path in a hero error names the set by its
  // number from 1.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {quest_line(",x"), "a \"QuestBot\" line needs its parameters"},
      {quest_line(""), "a \"QuestBot\" line needs its parameters"},
      {std::string("wallets,") + kCsvWallet, "a \"wallets\" line needs at least 3 cells, it has 2"},
      {"sleep", "a \"key, value\" line needs at least 2 cells, it has 1"},
      {"", "a \"key, value\" line needs at least 2 cells, it has 0"},
      {",x", "a \"key, value\" line needs at least 2 cells, it has 0"},
      {"gas,amount_over_market", "a \"gas\" line needs at least 3 cells, it has 2"},
      {"gas,amount_over_market,lots", "Configuration key \"gas/amount_over_market\": not a number"},
      {quest_line("quest_sets,CvFishing,two,heroes,7"),
       std::string("Configuration key \"wallets/") + kCsvWallet +
           "/QuestBot/quest_sets/CvFishing\": not a whole number"},
      {quest_line("quest_sets,CvFishing,0,heroes,7"),
       std::string("Configuration key \"wallets/") + kCsvWallet +
           "/QuestBot/quest_sets/CvFishing\": a set number is from 1 to 1000"},
      {quest_line("quest_sets,CvFishing,1001,heroes,7"), "a set number is from 1 to 1000"},
      {quest_line("quest_sets,CvFishing,1,heroes,seven"),
       std::string("Configuration key \"wallets/") + kCsvWallet +
           "/QuestBot/quest_sets/CvFishing[1]/heroes\": not a hero id"},
      {quest_line("quest_sets,CvFishing,1,heroes,-7"), "not a hero id"},
      {quest_line("quest_sets,CvFishing,1,target_stamina,2.5"), "not a whole number"},
      {quest_line("quest_sets,CvFishing,1"),
       "a \"quest_sets\" line needs at least 4 cells, it has 3"},
      {quest_line("quest_sets,CvFishing,1,heroes"), "a \"heroes\" line needs at least 5 cells"},
      {quest_line("tavern_sales,CV,123"),
       "a \"tavern_sales\" line needs at least 4 cells, it has 3"},
  };
  for (const auto& [line, message] : cases) {
    // The faulty line is placed second, after a good one, so the number in the message is tested
    // too and is seen to count from 1.
    const auto thrown = test_rig::thrown_message([&] { (void)read({"sleep,60", line}); });
    EXPECT_TRUE(thrown.starts_with("Line 2 of the bot configuration: ")) << line << ": " << thrown;
    EXPECT_NE(thrown.find(message), std::string::npos) << line << ": " << thrown;
  }
}

// The first line has two parameters and so stores the text "x" under tavern_sales. The second
// needs a map under that same key.
TEST(CsvConfig, AnEarlierTextIsNotOverwrittenByASection) {
  // A key set as text cannot become a map: the line is refused, not the text lost.
  const auto thrown = test_rig::thrown_message([] {
    (void)read({quest_line("tavern_sales,x"), quest_line("tavern_sales,CV,1,2")});
  });
  EXPECT_NE(thrown.find("Line 2 of the bot configuration: Configuration key \"wallets/"),
            std::string::npos)
      << thrown;
  EXPECT_NE(thrown.find("/QuestBot/tavern_sales\": not a map"), std::string::npos) << thrown;
}

// The address is cut only in the print, down to its scheme and host, because the rest of a webhook
// address is what grants the right to post. The gas line is printed although the reader ignores
// its key.
TEST(CsvConfig, EveryLineIsPrintedWithAddressesCutToTheirHost) {
  const std::string webhook = "https://discord.example/api/webhooks/123/hook-token-93ab?wait=true";
  const support::CapturedOutput captured;
  const auto tree = CsvConfig::to_obj(
      {"sleep,60", quest_line("discord_webhook_url," + webhook), "gas,max_gwei,5"});
  EXPECT_EQ(captured.out(), "sleep,60\n" +
                                quest_line("discord_webhook_url,https://discord.example") +
                                "\ngas,max_gwei,5\n");
  EXPECT_EQ(tree["wallets"][kCsvWallet]["QuestBot"]["discord_webhook_url"], webhook)
      << "the tree keeps the whole address";
}

// The good line and the faulty one are printed, and the third is not, because reading ends with
// the error.
TEST(CsvConfig, TheLineOfAMalformedRowIsPrintedBeforeItRaises) {
  const support::CapturedOutput captured;
  EXPECT_THROW((void)CsvConfig::to_obj({"sleep,60", quest_line(",x"), "never,read"}),
               support::ValueError);
  EXPECT_EQ(captured.out(), "sleep,60\n" + quest_line(",x") + "\n");
}

// A path through the maps becomes the leading cells and the value the last one, visited in
// insertion order. The big number is beyond the signed 64-bit range and must still be written
// digit for digit.
TEST(CsvConfig, Flattening) {
  struct Case {
    std::string name;
    ordered_json tree;
    Lines lines;
  };
  // Quest sets are an exception to the rule for maps in a list, as their lines do carry the set
  // number. The first set has no heroes and gives no line, but the second keeps its number 2, from
  // which the reader builds the empty first set again.
  const std::vector<Case> cases = {
      {"lists are numbered from 1",
       {{"sleep", 60}, {"realms", {"CV", "SD"}}},
       {"sleep,60", "realms,1,CV", "realms,2,SD"}},
      {"maps nest depth first in order",
       {{"b", {{"y", 1.5}, {"x", {{"deep", true}}}}}, {"a", nullptr}},
       {"b,y,1.5", "b,x,deep,True", "a,None"}},
      {"flags and numbers in their text forms",
       {{"f", false}, {"n", 1e-05}, {"w", 3.0}, {"big", 12345678901234567890ULL}},
       {"f,False", "n,1e-05", "w,3.0", "big,12345678901234567890"}},
      // Maps inside a list are not numbered; their lists are.
      {"maps in a list keep the prefix",
       {{"hunts", {{{"id", 1}, {"heroes", {5, 6}}}, {{"id", 2}}}}},
       {"hunts,id,1", "hunts,heroes,1,5", "hunts,heroes,2,6", "hunts,id,2"}},
      {"empty maps and lists give no line",
       {{"a", ordered_json::object()}, {"b", ordered_json::array()}},
       {}},
      {"a value at the top is its text", "plain", {"plain"}},
      {"quest sets in the form the reader takes",
       with_quest_bot({{"quest_sets",
                        {{"CvFishing",
                          {{{"heroes", ordered_json::array()}},
                           {{"heroes", {7, 8}}, {"target_stamina", 20}, {"stam_pot", false}}}}}}}),
       {quest_line("quest_sets,CvFishing,2,heroes,7"),
        quest_line("quest_sets,CvFishing,2,heroes,8"),
        quest_line("quest_sets,CvFishing,2,target_stamina,20"),
        quest_line("quest_sets,CvFishing,2,stam_pot,False")}},
  };
  for (const auto& [name, tree, lines] : cases) {
    EXPECT_EQ(CsvConfig::to_csv(tree), lines) << name;
  }
}

// Trees are compared and not lines, because the written lines may differ from those read: a bare
// "stam_pot" comes out with an explicit True, and the lines of set 1 move ahead of those of set 2.
// The input names set 2 first so that an empty set is created and filled later.
TEST(CsvConfig, WhatTheReaderBuildsReadsBackTheSame) {
  const Lines lines = {
      "sleep,60",
      "chain_tx_timeout,90.5",
      "gas,amount_over_market,2.5",
      quest_line("transaction_delay,1.5"),
      quest_line("discord_webhook_url,https://discord.example/api/webhooks/1/t"),
      quest_line("enabled,False"),
      quest_line("quest_sets,CvFishing,2,heroes,7"),
      quest_line("quest_sets,CvFishing,2,heroes,9"),
      quest_line("quest_sets,CvFishing,1,target_stamina,15"),
      quest_line("quest_sets,CvFishing,2,stam_pot"),
      quest_line("quest_sets,SdGardening,1,heroes,3"),
      quest_line("quest_sets,SdGardening,1,stam_pot,False"),
      quest_line("tavern_sales,CV,123,50.5"),
      std::string("wallets,0x70997970C51812dc3A010C7d01b50e0d17dc79C8,QuestBot,sleep,1"),
  };
  const auto tree = read(lines);
  const auto written = CsvConfig::to_csv(tree);
  EXPECT_EQ(read(written), tree);
  // Through the rows the sheet is written with and read back from.
  qel::SheetRows cells;
  // Each text cell becomes a JSON text, which is written without change, so this detour must lead
  // to the same tree.
  for (const auto& row : CsvConfig::csv_to_2d_array(written)) {
    cells.emplace_back(row.begin(), row.end());
  }
  EXPECT_EQ(read(CsvConfig::csv_from_2d_array(cells)), tree);
}

// A JSON false is written as "False" and comes back as a text, which has to be read with to_flag
// rather than taken as set because it is not empty. Inside a quest set the reader already makes
// stam_pot a real flag.
TEST(CsvConfig, AFalseFlagWrittenAsTextReadsBackFalse) {
  const ordered_json tree =
      with_quest_bot({{"enabled", false},
                      {"debug_enabled", true},
                      {"quest_sets", {{"CvFishing", {{{"heroes", {7}}, {"stam_pot", false}}}}}}});
  const auto lines = CsvConfig::to_csv(tree);
  EXPECT_NE(std::find(lines.begin(), lines.end(), quest_line("enabled,False")), lines.end());
  const auto root = qel::RootConfig::from_dict(read(lines));
  const auto section = root.get_merged_bot_config(kCsvWallet, "QuestBot").to_dict();
  EXPECT_EQ(section["enabled"], "False") << "kept as the text the sheet holds";
  EXPECT_FALSE(qel::to_flag(section["enabled"], "enabled"));
  EXPECT_TRUE(qel::to_flag(section["debug_enabled"], "debug_enabled"));
  EXPECT_FALSE(
      qel::QuestSetConfig(section["quest_sets"]["CvFishing"][0], false).is_stam_pot_enabled());
}

}  // namespace
