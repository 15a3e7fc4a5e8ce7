// Game data the pack does not supply: every step that needs a missing entry stops with the same
// error naming realm, entry and file, and the start-up summary of what the pack lacks.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "common/chain/contract_data_files.hpp"
#include "game/tables/egg_data.hpp"
#include "game/tables/graveyard.hpp"
#include "game/tables/hero_names.hpp"
#include "realms/contract_data.hpp"
#include "realms/cv.hpp"
#include "realms/data_pack.hpp"
#include "realms/interfaces/garden_pools.hpp"
#include "realms/sd.hpp"
#include "rig/thrown_message.hpp"
#include "support/errors.hpp"
#include "support/log.hpp"

namespace {

using qel::DataPackGap;
using qel::Token;
namespace game_info = qel::game_info;

/// A distinct made-up address per realm, section and row, in checksum form.
std::string made_up_address(int realm, int section, std::size_t row) {
  // Two hex digits for the realm, two for the section and 36 for the row make the 40 digits of an
  // address. Realm 1, section 2, row 0 gives 0x0102, then 35 zeros and a 1.
  return eth::Address::parse(fmt::format("0x{:02x}{:02x}{:036x}", realm, section, row + 1))
      .checksum();
}

/// A realm's whole address table; the entries named in `lacking` are left out, the members in
/// `none` are "" (no such contract in the realm).
nlohmann::ordered_json realm_table(std::string_view code, std::span<const Token> members,
                                   const std::vector<std::string>& lacking,
                                   const std::vector<Token>& none = {}) {
  const int realm = code == "CV" ? 1 : 2;
  // One list of names serves the three sections, so a token, a contract and a garden pool can be
  // left out together.
  const auto lacks = [&](std::string_view name) {
    return std::find(lacking.begin(), lacking.end(), name) != lacking.end();
  };
  nlohmann::ordered_json tokens = nlohmann::ordered_json::object();
  // The address comes from the row in the full member list, so leaving out one entry does not
  // shift the addresses of those after it.
  for (std::size_t row = 0; row < members.size(); ++row) {
    const Token member = members[row];
    if (lacks(member.name())) continue;
    const bool absent = std::find(none.begin(), none.end(), member) != none.end();
    // An empty address is an entry too: it states that the realm has no such contract. Only a name
    // missing from the table counts as a gap.
    tokens[std::string(member.name())] = absent ? "" : made_up_address(realm, 1, row);
  }
  nlohmann::ordered_json contracts = nlohmann::ordered_json::object();
  for (std::size_t row = 0; row < qel::kRealmContractNames.size(); ++row) {
    const std::string name(qel::kRealmContractNames[row]);
    if (!lacks(name)) contracts[name] = made_up_address(realm, 2, row);
  }
  nlohmann::ordered_json pools = nlohmann::ordered_json::object();
  const auto garden = qel::garden_pools_of(code);
  for (std::size_t row = 0; row < garden.size(); ++row) {
    const std::string name(garden[row].name());
    if (!lacks(name)) pools[name] = made_up_address(realm, 3, row);
  }
  return {{"realm", code}, {"tokens", tokens}, {"contracts", contracts}, {"garden_pools", pools}};
}

/// A complete name list: the game's first and last names around made-up ones.
std::string name_list(const game_info::NameListFile& list) {
  std::string text = std::string(list.first_name) + "\n";
  // Ids run from 1 to full_size - 2, between the two known names, which makes full_size lines. A
  // size of 5 gives the first name, Name1 to Name3 and the last name.
  for (std::size_t id = 1; id + 1 < list.full_size; ++id) text += fmt::format("Name{}\n", id);
  return text + std::string(list.last_name) + "\n";
}

/// A complete appearance table: the known first and last rows around made-up ones that bring
/// the counts per rarity and pool to the game's.
std::string appearance_table(const game_info::AppearanceTableFile& table) {
  // The order has to match `rows_by_pool`, because a pool's position here is its index into those
  // counts.
  constexpr std::array<std::string_view, 3> kPools = {"Normal", "Odd", "Ultra Odd"};
  // Copies of the game's counts, which the code below uses up as it hands out rows.
  auto rarities = table.rows_by_rarity;
  auto pools = table.rows_by_pool;
  for (const auto& known : table.known) {
    // The known rows are written separately, so they are taken off the counts first; otherwise
    // their rarity and pool would come out one too high.
    --rarities[static_cast<std::size_t>(known.rarity)];
    --pools[static_cast<std::size_t>(std::find(kPools.begin(), kPools.end(), known.pool) -
                                     kPools.begin())];
  }
  const auto row = [](std::int64_t id, std::string_view family, std::string_view name,
                      std::string_view variant, int rarity, std::string_view pool,
                      std::string_view path) {
    // Nine tab-separated columns as in the header: the season is fixed at 0, and the two tabs in a
    // row leave the credits empty.
    return fmt::format("0\t{}\t{}\t{}\t{}\t{}\t{}\t\t{}\n", id, family, name, variant, rarity, pool,
                       path);
  };
  std::string text =
      "season\tappearanceId\tfamily\tdisplayName\tvariant\trarity\tpool\tcredits\tpath\n";
  const auto& first = table.known[0];
  text += row(first.appearance_id, first.family, first.display_name, first.variant, first.rarity,
              first.pool, first.path);
  std::size_t rarity = 0;
  std::size_t pool = 0;
  // Ids 2 to rows - 1 lie between the two known rows. Rarity and pool are used up independently,
  // each moving on when its count reaches zero: counts left of {2, 1} give rarities 0, 0, 1. The
  // counts left must add up to the number of rows made here, or the search for the next non-zero
  // count would run off the end.
  for (std::int64_t id = 2; id < static_cast<std::int64_t>(table.rows); ++id) {
    while (rarities[rarity] == 0) ++rarity;
    while (pools[pool] == 0) ++pool;
    --rarities[rarity];
    --pools[pool];
    text += row(id, "Family", "Pet", "", static_cast<int>(rarity), kPools[pool], "Pets/Pet.png");
  }
  const auto& last = table.known[1];
  return text + row(last.appearance_id, last.family, last.display_name, last.variant, last.rarity,
                    last.pool, last.path);
}

// The ABIs a complete pack holds. With them copied in, an ABI shows up as a gap only when a test
// removes its file.
constexpr std::array<std::string_view, 19> kAbis = {
    "AIR_DROP",      "BAZAAR",       "DUELS",        "ERC20",           "HERO_CORE",
    "ITEM_CONSUMER", "LP_STAKING",   "NUTRITIONIST", "PET_CORE",        "POWER_UP",
    "RAFFLE_MASTER", "SALE_AUCTION", "STONE_CARVER", "SUMMONER",        "TRADER",
    "VENDOR",        "VOID_HUNT",    "WANDERER",     "WHOLESALE_RAFFLE"};

// Tokens the SD table lists with an empty address, so they count as supplied although the realm
// has no such contract.
const std::vector<Token> kSdAtonement = {Token::LesserAtonementCrystal, Token::AtonementCrystal,
                                         Token::GreaterAtonementCrystal};

/// A complete pack, except that Crystalvale's table lacks the Gold token, the vendor and the
/// CRYSTAL_USDC garden pool.
class MissingData : public ::testing::Test {
 protected:
  // Googletest builds a new fixture for each test, so files a test overwrites or removes are back
  // in place for the next.
  MissingData() : data("missing_data") {
    // One gap in each section of the realm table, so the tests can tell the three kinds of missing
    // entry apart.
    write_cv({"Gold", "Vendor", "CRYSTAL_USDC"});
    data.write("realms/sd.json",
               realm_table("SD", qel::SdTokenContract::members(), {}, kSdAtonement).dump());
    for (const std::string_view abi : kAbis) data.copy_shipped_abi(std::string(abi));
    std::filesystem::create_directories(data.root() / "game");
    for (const auto* list :
         {&game_info::kFemaleFirstNames, &game_info::kMaleFirstNames, &game_info::kLastNames}) {
      data.write("game/" + std::string(list->file), name_list(*list));
    }
    for (const auto* table :
         {&game_info::kBlueEggTable, &game_info::kGreenEggTable, &game_info::kGreyEggTable}) {
      data.write("game/" + std::string(table->file), appearance_table(*table));
    }
    // Two addresses are the full content of this file: emptying it is later reported as two
    // missing.
    data.write("game/" + std::string(game_info::kGraveyardFile),
               made_up_address(9, 9, 0) + "\n" + made_up_address(9, 9, 1) + "\n");
  }

  // Replaces the whole file, so a test can call it again to change what the constructor left out.
  void write_cv(const std::vector<std::string>& lacking) const {
    data.write("realms/cv.json",
               realm_table("CV", qel::CvTokenContract::members(), lacking).dump());
  }

  /// The one form of the error, for this pack's Crystalvale table.
  [[nodiscard]] std::string missing(std::string_view kind, std::string_view name) const {
    // The file is named by its full path under this pack's root, so the text differs from run to
    // run and is built here, not written out in the tests.
    return fmt::format("No address of {} {} in realm CV ({})", kind, name,
                       (data.root() / "realms" / "cv.json").string());
  }

  qel::test::ContractDataDir data;
};

TEST_F(MissingData, EveryStepThatNeedsAMissingEntryNamesItTheSameWay) {
  const qel::Cv cv;
  const std::string wallet = "0x0000000000000000000000000000000000007c01";
  const qel::ChainData context(qel::Chain::QelChain, eth::Address::parse(wallet));
  // step, the entry it needs that the pack lacks
  const std::vector<std::tuple<std::string, std::function<void()>, std::string>> cases = {
      // No inventory, supply or transfer is made of a token table with a gap in it.
      {"detailed inventory", [&] { (void)cv.get_user_inventory(wallet); },
       missing("token", "Gold")},
      {"basic inventory", [&] { (void)cv.get_user_inventory_basic(wallet); },
       missing("token", "Gold")},
      {"token supply", [&] { (void)cv.get_token_supply(); }, missing("token", "Gold")},
      {"transfer", [&] { (void)cv.transfer_item(Token::Gold, 1.0, context, wallet); },
       missing("token", "Gold")},
      {"item use", [&] { (void)cv.item_consumer().consume_item(Token::Gold, 1, context); },
       missing("token", "Gold")},
      // Selling for Gold needs the Gold contract, before the allowance is asked for.
      {"vendor sale", [&] { (void)cv.vendor().sell_for_gold(context, Token::GaiasTears, 1); },
       missing("token", "Gold")},
      // A duel entry allows the duels contract its Gold fee: the gap is named, not a failed
      // allowance.
      {"duel entry",
       [&] {
         (void)cv.duels().enter_ranked_match(context, {1}, qel::DuelFee::Small, 0,
                                             qel::QelTypes::StatEnum::Luck, 1);
       },
       missing("token", "Gold")},
      {"vendor address", [&] { (void)cv.vendor().address(); }, missing("contract", "Vendor")},
      {"garden deposits", [&] { (void)cv.get_garden_deposits(wallet); },
       missing("garden pool", "CRYSTAL_USDC")},
  };
  // The whole message is compared, so a step that stops for another reason, or names another
  // entry, fails here with its label.
  for (const auto& [step, run, expected] : cases) {
    EXPECT_EQ(test_rig::thrown_message<support::KeyError>(run), expected) << step;
  }
  // Price lists give nothing on any error, and say which.
  const support::CapturedOutput output;
  // The pack lacks the Vendor contract as well, yet Gold is the entry named: its lookup fails
  // first. Each list comes back empty and writes one line to the error stream, in the order of
  // these two calls.
  EXPECT_TRUE(cv.vendor().get_prices().empty());
  EXPECT_TRUE(cv.bazaar().get_prices().empty());
  EXPECT_EQ(output.err(),
            fmt::format("Vendor prices unavailable: {}\nBazaar prices unavailable: {}\n",
                        missing("token", "Gold"), missing("token", "Gold")));
  // The allowance step of a purchase names the gap, not a failed allowance.
  EXPECT_FALSE(cv.vendor().buy_with_gold(context, Token::GaiasTears, 1, 1.0));
  // A purchase reports the gap on standard output and returns false, unlike the sale above, which
  // lets the KeyError through.
  EXPECT_NE(output.out().find("KeyError: " + missing("token", "Gold")), std::string::npos)
      << output.out();
}

TEST_F(MissingData, TheWarningSumsUpWhatThePackLacks) {
  std::filesystem::remove(data.root() / "abi" / "VENDOR.json");
  // One name is left in the list, so the count reported is that of the names still wanting.
  data.write("game/lastNames.txt", "Ironsteam\n");
  // The file is still there but empty, which is reported as a lack of addresses just as a missing
  // file would be.
  data.write("game/graveyardAddresses.txt", "");
  // The order counts in the comparison: realm tables first, then ABIs, then game files. Realm and
  // ABI gaps carry the missing names, while gaps in the game files carry only a count.
  const std::vector<DataPackGap> expected = {
      {"realms/cv.json", "tokens", 1, {"Gold"}},
      {"realms/cv.json", "contracts", 1, {"Vendor"}},
      {"realms/cv.json", "garden pools", 1, {"CRYSTAL_USDC"}},
      {"abi/VENDOR.json", "ABIs", 1, {"VENDOR"}},
      {"game/lastNames.txt", "names", 2006, {}},
      {"game/graveyardAddresses.txt", "graveyard addresses", 2, {}},
  };
  EXPECT_EQ(qel::data_pack_gaps(), expected);
  // Gaps of one file share its name and are joined by commas; a semicolon starts the next file.
  // The three cv.json gaps therefore read as one group.
  EXPECT_EQ(
      qel::data_pack_warning(),
      fmt::format("Data pack {} lacks: realms/cv.json: 1 tokens (Gold), 1 contracts (Vendor), "
                  "1 garden pools (CRYSTAL_USDC); abi/VENDOR.json: 1 ABIs (VENDOR); "
                  "game/lastNames.txt: 2006 names; game/graveyardAddresses.txt: 2 graveyard "
                  "addresses",
                  data.root().string()));
}

TEST_F(MissingData, AnUnreadableFileLacksEverythingItShouldHold) {
  // One unknown name makes the whole table unusable, so it is counted as if it held nothing.
  data.write("realms/sd.json", R"({"realm": "SD", "tokens": {"Jewell": ""}})");  // unknown name
  std::filesystem::remove(data.root() / "game" / "greyEggData.tsv");
  const auto gaps = qel::data_pack_gaps();
  // Returns a pointer into `gaps`, or null when no gap has that file and kind, so `gaps` must stay
  // unchanged while the result is in use.
  const auto gap = [&](const std::string& file, const std::string& what) -> const DataPackGap* {
    for (const auto& found : gaps) {
      if (found.file == file && found.what == what) return &found;
    }
    return nullptr;
  };
  // Stops the test before the next lines follow a null pointer.
  ASSERT_NE(gap("realms/sd.json", "tokens"), nullptr);
  // The count is the full member list, including the tokens that the fixture's SD table had listed
  // with an empty address.
  EXPECT_EQ(gap("realms/sd.json", "tokens")->missing, qel::SdTokenContract::members().size());
  EXPECT_EQ(gap("realms/sd.json", "contracts")->missing, qel::kRealmContractNames.size());
  EXPECT_EQ(gap("realms/sd.json", "garden pools")->missing, qel::SdPoolId::all().size());
  ASSERT_NE(gap("game/greyEggData.tsv", "appearance rows"), nullptr);
  // The removed file lacks its whole set of rows, the two known ones included.
  EXPECT_EQ(gap("game/greyEggData.tsv", "appearance rows")->missing, 140U);
}

TEST_F(MissingData, ACompletePackLacksNothing) {
  // Writes the Crystalvale table again with nothing left out, which closes the three gaps the
  // constructor made.
  write_cv({});
  EXPECT_EQ(qel::data_pack_gaps(), std::vector<DataPackGap>{});
  // Without gaps the text is empty: not even the opening words with the pack's path are left.
  EXPECT_EQ(qel::data_pack_warning(), "");
}

// Stands outside the fixture, because it looks at the data directory as shipped and not at a
// made-up pack.
TEST(ShippedDataPack, TheWarningNamesWhatAUserMustSupply) {
  // Points the data directory at the shipped files for as long as this object lives.
  const support::ScopedSettings shipped(support::Settings(
      nlohmann::ordered_json{{"data_dir", qel::test::shipped_data_dir().string()}}));
  const std::string warning = qel::data_pack_warning();
  // A gap with many entries gives the full count but only its first three names, then dots. Parts
  // are looked for one by one, so the rest of the warning may change without breaking the test.
  for (const std::string part :
       {"realms/cv.json: 106 tokens (WJewel, Crystal, USDC, ...), 20 contracts (StoneCarver, "
        "Bazaar, Vendor, ...), 13 garden pools (CRYSTAL_AVAX, CRYSTAL_JEWEL, CRYSTAL_USDC, ...); ",
        "realms/sd.json: 104 tokens (WKlay, Jewel, Jade, ...), ",
        "game/femaleFirstNames.txt: 2055 names; ", "game/blueEggData.tsv: 141 appearance rows; ",
        "game/graveyardAddresses.txt: 2 graveyard addresses"}) {
    EXPECT_NE(warning.find(part), std::string::npos) << part << "\nin: " << warning;
  }
  EXPECT_EQ(warning.find("abi/"), std::string::npos) << warning;  // every ABI is shipped
}

}  // namespace
