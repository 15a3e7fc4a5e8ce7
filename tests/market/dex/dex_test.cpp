// The pair tables: their layout, the shipped pair file, look-ups, the liquidity choice, the
// pair records and the JSON export.

#include "market/dex/dex.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "market/dex/dex_fixture.hpp"
#include "market/pack_warning.hpp"
#include "rig/thrown_message.hpp"
#include "support/errors.hpp"

namespace {

using qel::Dex;
using qel::DexEnum;
using qel::DexInfo;
using qel::Token;
using qel::test::DexFeedTest;
using qel::test::PairLine;

// Writes pair files into a scratch folder and reads them back through Dex's static functions,
// which hold one table for SD and one for CV. Those tables are shared state, so replacing the file
// also needs Dex::reload, and the fixture does both for a fresh start. Records come from the file
// without prices. Tests set figures on them directly, since look-ups hand out pointers into the
// tables, or let the JSON export fetch them from the API stub. Missing rows, the start-up warning
// and faults in a bad file are checked through the same calls.
const std::string kWJewelUsdc = "0xcf329b34049033de26e4449aebcb41f1992724d3";
// The mixed case is the address checksum and has to match the pair file letter for letter: the
// address index compares exact text, and a copy with one letter in the wrong case is refused when
// the file is read.
const std::string kDexWJewelCrystal = "0x48658E69D741024b4686C8f7b236D3F1D291f386";
const std::string kWJewelGold = "0xd2df51059ab32cc8680fd2c030e66f08b13bc9bd";

// Takes the fixture's default argument, so a test starts on the repository's pair file until it
// calls write_pairs itself.
class DexTables : public DexFeedTest {};

// The expected sizes, positions and addresses describe the shipped data, so adding a token row or
// changing a currency pair there means changing them here too.
TEST_F(DexTables, ShippedRowsAndSlots) {
  const auto cv = Dex::get_dict(DexEnum::CV);
  const auto sd = Dex::get_dict(DexEnum::SD);
  // Both sizes include the row of none for the other realm's currency, Jade in CV and Crystal in
  // SD. That is why the start-up warning can count at most 77 and 87 missing rows.
  ASSERT_EQ(cv->size(), 78U);
  ASSERT_EQ(sd->size(), 88U);
  EXPECT_EQ(cv->front().token, Token::WJewel);
  EXPECT_EQ(cv->back().token, Token::LesserChaosStone);
  // Currencies come before items. Crystal holds index 3 of the SD table although its row is empty,
  // which puts Gold at 4 and the first item at 5.
  EXPECT_EQ(sd->at(4).token, Token::Gold);
  EXPECT_EQ(sd->at(5).token, Token::Shimmerskin);
  EXPECT_EQ(sd->back().token, Token::ChaosStone);

  // CV looks Jewel up as its WJewel row, addresses as the table writes them.
  const auto row = Dex::get_info_list(DexEnum::CV, Token::Jewel);
  ASSERT_TRUE(row);
  const std::vector<std::optional<std::string>> addresses = {
      (*row)[0]->address, (*row)[1]->address, (*row)[2]->address, (*row)[3]->address};
  // Slots follow the file's columns: stable coin, Jewel, realm currency, Gold. Slot 1 would pair
  // WJewel with itself, so it has no address.
  EXPECT_EQ(addresses, (std::vector<std::optional<std::string>>{kWJewelUsdc, std::nullopt,
                                                                kDexWJewelCrystal, kWJewelGold}));
  const std::vector<Token> quotes = {(*row)[0]->quote_token, (*row)[1]->quote_token,
                                     (*row)[2]->quote_token, (*row)[3]->quote_token};
  // The self-pair slot still holds a record with its quote token, so code may dereference all four
  // slots of a row that exists and need only test the address.
  EXPECT_EQ(quotes, (std::vector<Token>{Token::USDC, Token::WJewel, Token::Crystal, Token::Gold}));
  for (const auto& pair : *row) {
    EXPECT_EQ(pair->base_token, Token::WJewel);
    EXPECT_EQ(pair->dex, DexEnum::CV);
    // Reading the tables asks the price API for nothing, so a price is absent here, which is not
    // the same as a price of zero.
    EXPECT_FALSE(pair->price);
  }
  const auto sd_jade = Dex::get_info_list(DexEnum::SD, Token::Jade);
  ASSERT_TRUE(sd_jade);
  // SD differs from CV in two slots: its stable coin is oUSDT and its realm currency is Jade.
  EXPECT_EQ((*sd_jade)[0]->quote_token, Token::oUSDT);
  EXPECT_EQ((*sd_jade)[2]->address, std::nullopt) << "Jade cannot pair with itself";

  // The other realm's currency is a row of none; a token without a row gives none too.
  EXPECT_FALSE(Dex::get_info_list(DexEnum::CV, Token::Jade));
  EXPECT_FALSE(Dex::get_info_list(DexEnum::SD, Token::Crystal));
  EXPECT_FALSE(Dex::get_info_list(DexEnum::CV, Token::MightStone));
  EXPECT_FALSE(Dex::get_info_by_liquidity(DexEnum::CV, Token::Jade));
  // A row the pack does not supply has its pairs, none of them with an address.
  const auto bloater = Dex::get_info_list(DexEnum::CV, Token::Bloater);
  ASSERT_TRUE(bloater);
  for (const auto& pair : *bloater) EXPECT_FALSE(pair->address);
}

// Two kinds of "no price" are kept apart. An existing slot without a price gives nullopt, while a
// quote token without a slot, or a base token whose row is none, gives 0.0. Callers that merge the
// two would take an unfetched price for a pair that cannot exist.
TEST_F(DexTables, PricesBySlotAndZeroWhereNoSlot) {
  auto row = *Dex::get_info_list(DexEnum::CV, Token::WJewel);
  EXPECT_EQ(Dex::get_price(DexEnum::CV, Token::WJewel, Token::USDC), std::nullopt)
      << "none before any fetch";
  // The row is a copy, but its elements point at the table's own records, so get_price sees what
  // is written here.
  row[0]->price = 21.0;
  row[2]->price = 3.0;
  row[3]->price = 40.0;
  const std::vector<std::tuple<DexEnum, Token, Token, std::optional<double>>> cases = {
      {DexEnum::CV, Token::WJewel, Token::USDC, 21.0},
      {DexEnum::CV, Token::Jewel, Token::USDC, 21.0},  // Jewel reads the WJewel row
      {DexEnum::CV, Token::WJewel, Token::Crystal, 3.0},
      {DexEnum::CV, Token::WJewel, Token::Gold, 40.0},
      {DexEnum::CV, Token::WJewel, Token::Jewel, std::nullopt},  // the self-pair slot
      {DexEnum::CV, Token::WJewel, Token::Jade, 0.0},            // no Jade slot on CV
      {DexEnum::CV, Token::WJewel, Token::Shimmerskin, 0.0},
      {DexEnum::CV, Token::Jade, Token::Crystal, 0.0},  // row of none
      {DexEnum::SD, Token::Crystal, Token::Jewel, 0.0},
      {DexEnum::SD, Token::Jewel, Token::Crystal, 0.0},  // no Crystal slot on SD
      {DexEnum::SD, Token::Jewel, Token::oUSDT, std::nullopt},
  };
  for (const auto& [dex, base, quote, expected] : cases) {
    EXPECT_EQ(Dex::get_price(dex, base, quote), expected)
        << qel::name(dex) << " " << base.name() << " in " << quote.name();
  }
}

// The rule the cases trace: rank the slots by liquidity, highest first, and take the first, or the
// second if the stable coin leads. With 900, 10 and 500 the ranking is slots 0, 2, 1, so slot 2 is
// chosen; with 5, 700 and 500 slot 1 leads and is taken at once.
TEST_F(DexTables, LiquidityChoiceNeverPicksTheStableCoinPair) {
  auto row = *Dex::get_info_list(DexEnum::CV, Token::Gold);
  using Liquidities = std::array<std::optional<double>, 4>;
  // Liquidity per slot (USDC, WJewel, Crystal, Gold) and the chosen slot.
  const std::vector<std::pair<Liquidities, std::size_t>> cases = {
      {{std::nullopt, std::nullopt, std::nullopt, std::nullopt}, 1},  // slot order stands
      {{900.0, 10.0, 500.0, std::nullopt}, 2},  // stable coin first: the second most liquid
      {{5.0, 10.0, 500.0, std::nullopt}, 2},
      {{5.0, 700.0, 500.0, std::nullopt}, 1},
      {{900.0, 0.0, std::nullopt, 0.0}, 1},  // ties keep slot order after the stable coin
      {{std::nullopt, 3.0, 3.0, std::nullopt}, 1},
  };
  for (const auto& [liquidity, expected] : cases) {
    // All four figures are overwritten, nullopt included, so nothing from the case before can
    // affect the ranking.
    for (std::size_t slot = 0; slot < 4; ++slot) row[slot]->liquidity_usd = liquidity[slot];
    // Compares pointers: the answer must be the table's own record, not an equal copy.
    EXPECT_EQ(Dex::get_info_by_liquidity(DexEnum::CV, Token::Gold), row[expected])
        << "expected slot " << expected;
  }
}

// One address can belong to two records, as a pair of two currencies is listed from both sides.
// The index keeps one of them, and callers must expect base and quote to be the reverse of the row
// they had in mind.
TEST_F(DexTables, AddressIndexMatchesExactText) {
  const auto pair = Dex::get_pair_by_address(kDexWJewelCrystal);
  ASSERT_NE(pair, nullptr);
  // The pair stands in both currency rows; the later row (Crystal's) is indexed.
  EXPECT_EQ(pair->base_token, Token::Crystal);
  EXPECT_EQ(pair->quote_token, Token::WJewel);
  std::string lowered = kDexWJewelCrystal;
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char may hold.
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(Dex::get_pair_by_address(lowered), nullptr);
  // SD's table comes first, then CV's.
  const auto sd = Dex::get_pair_by_address("0x85db3cc4bcdb8bffa073a3307d48ed97c78af0ae");
  ASSERT_NE(sd, nullptr);
  EXPECT_EQ(sd->dex, DexEnum::SD);
  EXPECT_EQ(sd->base_token, Token::Jade);
  // A well-formed address that is in neither table gives a null pointer and does not throw.
  EXPECT_EQ(Dex::get_pair_by_address("0x0000000000000000000000000000000000000001"), nullptr);
}

// Follows one record from construction through its text, page address and yield. The constructor
// refuses a quote token that has no slot in that source: Jade for CV, USDC for SD.
TEST_F(DexTables, PairRecords) {
  EXPECT_EQ(test_rig::thrown_message<std::invalid_argument>(
                [] { DexInfo(DexEnum::CV, Token::Gold, Token::Jade, std::nullopt); }),
            "Jade is no quote token of the CV pairs");
  EXPECT_EQ(test_rig::thrown_message<std::invalid_argument>(
                [] { DexInfo(DexEnum::SD, Token::Gold, Token::USDC, std::nullopt); }),
            "USDC is no quote token of the SD pairs");

  DexInfo pair(DexEnum::CV, Token::Gold, Token::Crystal,
               "0xAbC0000000000000000000000000000000000001");
  EXPECT_EQ(pair.text(),
            "DexInfo(dex=CV, bt=Gold, qt=Crystal, price=None, change=None, liq=None, vol24=None, "
            "yield24=None)");
  // The page address is the host from the settings, the chain name and the pair address with its
  // case unchanged.
  EXPECT_EQ(pair.href(),
            "https://pairs.test/avalancheqel/0xAbC0000000000000000000000000000000000001");
  // Seven decimals, so that the text below shows the rounding to 0.123457.
  pair.price = 0.1234567;
  // The windows are printed in the order given here, m5 before h24, not sorted by name.
  pair.price_change = qel::PriceChange{{"m5", 0.5}, {"h24", -4.0}};
  pair.daily_volume = 50.0;
  pair.liquidity_usd = 0.0;
  EXPECT_EQ(pair.daily_yield(), std::nullopt) << "no yield from a pool without liquidity";
  pair.liquidity_usd = 200.0;
  // Yield is daily volume over liquidity: 50 / 200 = 0.25. It is worked out from the current
  // fields on the call, so it follows the changes made between these checks.
  EXPECT_EQ(pair.daily_yield(), 0.25);
  EXPECT_EQ(pair.text(),
            "DexInfo(dex=CV, bt=Gold, qt=Crystal, price=0.123457, change={'m5': 0.5, 'h24': "
            "-4.0}, liq=200.0, vol24=50.0, yield24=0.25)");
  pair.daily_volume.reset();
  // Liquidity is still 200 here, so the missing volume alone is enough to leave no yield.
  EXPECT_EQ(pair.daily_yield(), std::nullopt);
  pair.address.reset();
  EXPECT_EQ(pair.href(), std::nullopt);
}

// The counts are the rows the tables expect less those the file supplies. The shipped file
// supplies four on each side: 77 - 73 for CV and 87 - 83 for SD. A row of four dashes counts as
// supplied, so the second case lacks 76 in CV and still 87 in SD.
TEST_F(DexTables, TheStartUpWarningNamesThePairRowsTheFileLacks) {
  const struct {
    const char* name;
    std::string file;
    std::string part;
  } cases[] = {
      {"the shipped file: currency rows only", qel::test::shipped_pair_file(),
       "game/dexPairs.tsv: 73 CV pair rows (Shimmerskin, Ambertaffy, Milkweed, ...), 83 SD pair "
       "rows (Shimmerskin, Ambertaffy, Milkweed, ...)"},
      {"a row given, if without pairs",
       qel::test::pair_file({{"CV", "Shimmerskin", {"-", "-", "-", "-"}}}),
       "game/dexPairs.tsv: 76 CV pair rows (WJewel, Crystal, Gold, ...), 87 SD pair rows"},
      {"an unreadable file lacks every row", "not a pair file",
       "game/dexPairs.tsv: 77 CV pair rows (WJewel, Crystal, Gold, ...), 87 SD pair rows"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Also drops the tables already read, without which the warning would describe the file of the
    // case before.
    write_pairs(c.file);
    const std::string warning = qel::pack_warning();
    // Looks for a part of the text only, so other wording in the warning does not matter. For the
    // unreadable file this also shows that the warning is returned and no exception escapes.
    EXPECT_NE(warning.find(c.part), std::string::npos) << warning;
  }
}

TEST_F(DexTables, JsonExportKeysAndOrder) {
  // Must come before the export, which asks the stub for prices. This is the one pair given an
  // answer, so the others keep null figures.
  api_.answer(kWJewelUsdc, qel::test::pair_reply("WJEWEL", "USDC", "0.05", 1000.0, 250.0));
  const auto exported = nlohmann::ordered_json::parse(Dex::to_json());
  // One entry for each SD row. CV's WJewel row has no key of its own and appears under Jewel.
  ASSERT_EQ(exported.size(), 88U);
  std::vector<std::string> first_keys;
  for (const auto& [key, value] : exported.items()) {
    first_keys.push_back(key);
    if (first_keys.size() == 6) break;
  }
  EXPECT_EQ(first_keys,
            (std::vector<std::string>{"wKlay", "Jewel", "Jade", "Crystal", "Gold", "Shimmerskin"}));
  EXPECT_EQ(exported.at("Crystal").at("SD"), nullptr) << "SD has no Crystal row";
  EXPECT_EQ(exported.at("Jade").at("CV"), nullptr) << "CV has no Jade row";
  EXPECT_EQ(exported.at("Might Stone").at("CV"), nullptr) << "CV has no plain stone rows";
  const auto& jewel = exported.at("Jewel");
  std::vector<std::string> slots;
  for (const auto& [key, value] : jewel["CV"].items()) slots.push_back(key);
  // Keys are display labels: the WJewel quote is written as "Jewel", and SD's oUSDT below as
  // "USDC", so both realms share the same stable coin key.
  EXPECT_EQ(slots, (std::vector<std::string>{"USDC", "Jewel", "Crystal", "Gold"}));
  slots.clear();
  for (const auto& [key, value] : jewel["SD"].items()) slots.push_back(key);
  EXPECT_EQ(slots, (std::vector<std::string>{"USDC", "Jewel", "Jade", "Gold"}));
  // "v/r" is daily volume over liquidity: 250 / 1000 = 0.25. It is null when those figures are
  // missing, as in the SD pair below.
  EXPECT_EQ(jewel["CV"]["USDC"],
            nlohmann::ordered_json::parse(
                R"({"daily_volume": 250.0, "liquidity_usd": 1000.0, "v/r": 0.25})"));
  EXPECT_EQ(jewel["SD"]["USDC"],
            nlohmann::ordered_json::parse(
                R"({"daily_volume": null, "liquidity_usd": null, "v/r": null})"));
  // Two-space indent, Python's separators.
  EXPECT_EQ(Dex::to_json().substr(0, 42), "{\n  \"wKlay\": {\n    \"SD\": {\n      \"USDC\": {");
}

// The result follows the SD table's order, so the indexes match the JSON export's keys: 0 wKlay, 1
// Jewel, 3 Crystal. A token stays in the list when one of its two rows is missing.
TEST_F(DexTables, GetPairsEachSdTokenWithBothRows) {
  const auto rows = Dex::get();
  ASSERT_EQ(rows.size(), 88U);
  EXPECT_EQ(rows[1].token, Token::Jewel);
  ASSERT_TRUE(rows[1].cv);
  EXPECT_EQ((*rows[1].cv)[0]->address, kWJewelUsdc) << "CV's Jewel is its WJewel row";
  EXPECT_EQ(rows[0].token, Token::WKlay);
  EXPECT_FALSE(rows[0].cv);
  EXPECT_FALSE(rows[3].sd) << "Crystal";
  EXPECT_TRUE(rows[3].cv);
}

TEST_F(DexTables, PairFileFaultsNameFileAndLine) {
  // Well formed on purpose, so that the Gold row fails for its self-pair slot and not for the
  // address.
  const std::string good_address = "0x00000000000000000000000000000000000000a1";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"dex\ttoken\n", ":1: the first line must be the header"},
      {qel::test::pair_file({{"XX", "Gold", {"-", "-", "-", "-"}}}),
       ":2: unknown source \"XX\" (SD or CV)"},
      {qel::test::pair_file({{"CV", "Jade", {"-", "-", "-", "-"}}}),
       ":2: \"Jade\" is no row of the CV table"},
      {qel::test::pair_file({{"CV", "MightStone", {"-", "-", "-", "-"}}}),
       ":2: \"MightStone\" is no row of the CV table"},
      {qel::test::pair_file({{"CV", "Gold", {good_address, "-", "-", good_address}}}),
       ":2: Gold cannot pair with itself: its slot must be \"-\""},
      {qel::test::pair_file(
           {{"SD", "Gold", {"-", "-", "-", "-"}}, {"SD", "Gold", {"-", "-", "-", "-"}}}),
       ":3: second row of Gold in the SD table"},
      {qel::test::pair_file({{"SD", "Bloater", {"0x12", "-", "-", "-"}}}),
       ":2: \"0x12\" is no pair address"},
      // One letter of a checksummed address in the wrong case.
      {qel::test::pair_file(
           {{"CV", "WJewel", {"-", "-", "0x48658e69D741024b4686C8f7b236D3F1D291f386", "-"}}}),
       ":2: \"0x48658e69D741024b4686C8f7b236D3F1D291f386\" is no pair address"},
      {qel::test::kPairHeader + "\n" + "CV\tGold\t-\t-\n", ":2: 4 fields where 6 are due"},
  };
  for (const auto& [file, expected] : cases) {
    write_pairs(file);
    // Asking for CV also reports faults in SD rows, as several cases show: the whole file is read
    // at once, and one bad line withholds both tables.
    const std::string message =
        test_rig::thrown_message<support::ValueError>([] { (void)Dex::get_dict(DexEnum::CV); });
    EXPECT_NE(message.find("dexPairs.tsv" + expected), std::string::npos) << message;
  }
  std::filesystem::remove(data_.root() / "game" / "dexPairs.tsv");
  // Needed here because the file is removed without write_pairs. A missing file raises IoError,
  // unlike the ValueError for bad content.
  Dex::reload();
  EXPECT_NE(test_rig::thrown_message<support::IoError>([] {
              (void)Dex::get_dict(DexEnum::SD);
            }).find("dexPairs.tsv"),
            std::string::npos);
}

}  // namespace
