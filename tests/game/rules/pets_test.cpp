/*
 * Checks how pet bonus codes turn into rarity bands and names and back, how egg appearance rows
 * are found by position, and how a pet is summed up as text. The bonus tests call the parsing
 * functions directly and need no data files. The appearance tests go two ways: lookups run inside
 * a GameDataScope, which must be alive first because it sets the data directory and catches
 * warnings, while the table loader is called directly on files written to a scratch directory.
 * Lookups answer a bad position with an empty object and a warning, whereas the loader throws on a
 * bad table.
 */
#include "game/rules/pet_info.hpp"

#include "common/tokens/tokens.hpp"
#include "game/rules/game_data.hpp"
#include "game/tables/egg_data.hpp"
#include "game/tables/game_data_files.hpp"
#include "rig/paths.hpp"
#include "support/errors.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <numeric>
#include <string>
#include <vector>

namespace {

using nlohmann::ordered_json;
using qel::QelPetInfo;
using qel::QelTypes::RarityEnum;
using qel::QelTypes::Pet::EggEnum;
using qel::test::GameDataScope;
using qel::test::ScratchDataDir;
namespace game_info = qel::game_info;

// A code is first reduced modulo 10000, then placed in a band: 1 to 79 is Common, 80 to 159 Rare,
// and from 160 Mythic. So 10160 counts as 160, and 10000 becomes 0, which belongs to no band.
TEST(PetBonuses, BandOfACode) {
  const std::vector<std::pair<std::int64_t, std::optional<RarityEnum>>> cases = {
      {0, std::nullopt},           {1, RarityEnum::Common},
      {79, RarityEnum::Common},                              // band end
      {80, RarityEnum::Rare},      {159, RarityEnum::Rare},  // band end
      {160, RarityEnum::Mythic},   {171, RarityEnum::Mythic},
      {10160, RarityEnum::Mythic},  // the API's multiple of 10000 does not count
      {10000, std::nullopt},
  };
  for (const auto& [code, band] : cases) {
    EXPECT_EQ(QelPetInfo::parse_bonus_rarity(code), band) << code;
  }
}

// The same bonus has one code per band, at equal offsets: for green, 90 is 79 + 11 and 170 is 159
// + 11, so both give "Power Surge". Golden, Yellow and an absent egg type yield "Unknown" rather
// than an error.
TEST(PetBonuses, NamesOfCodes) {
  const std::vector<std::tuple<std::optional<EggEnum>, std::int64_t, std::string>> cases = {
      {EggEnum::Blue, 1, "Unrevealed"},
      {EggEnum::Blue, 82, "Bountiful Catch"},
      {EggEnum::Blue, 10082, "Bountiful Catch"},
      {EggEnum::Blue, 90, "Gaia's Chosen"},
      {EggEnum::Blue, 171, "Innate Angler"},
      {EggEnum::Green, 90, "Power Surge"},
      {EggEnum::Green, 170, "Power Surge"},
      {EggEnum::Green, 164, "Clutch Collector"},
      {EggEnum::Grey, 8, "Skilled Scavenger"},
      {EggEnum::Grey, 171, "Innate Scavenger"},
      {EggEnum::Golden, 82, "Unknown"},
      {EggEnum::Yellow, 3, "Unknown"},
      {std::nullopt, 3, "Unknown"},
  };
  for (const auto& [egg, code, name] : cases) {
    EXPECT_EQ(QelPetInfo::parse_prof_bonus(egg, code), name) << code;
  }
}

// The message carries the reduced code, so 10172 is reported as 172. Grey 91 is the first code
// past the Rare band's eleven names, which end at 90.
TEST(PetBonuses, CodesOutsideATableAreKeyErrors) {
  const std::vector<std::tuple<EggEnum, std::int64_t, std::string>> cases = {
      {EggEnum::Green, 11, "No profession bonus 11 for a green egg"},  // green has no code 11
      {EggEnum::Blue, 0, "No profession bonus 0 for a blue egg"},
      {EggEnum::Blue, 12, "No profession bonus 12 for a blue egg"},
      {EggEnum::Grey, 91, "No profession bonus 91 for a grey egg"},
      {EggEnum::Blue, 10172, "No profession bonus 172 for a blue egg"},
  };
  for (const auto& [egg, code, text] : cases) {
    try {
      (void)QelPetInfo::parse_prof_bonus(egg, code);
      // Records a failure without throwing, so the catch below is not entered and the remaining
      // cases still run.
      ADD_FAILURE() << "no error for " << code;
    } catch (const support::KeyError& error) {
      EXPECT_EQ(error.what(), text);
    }
  }
}

// A full table names 11 codes in each band (1 to 11, 80 to 90, 160 to 170) plus the innate code
// 171, which makes 34. Green lacks code 11 and so has 33.
TEST(PetBonuses, EveryTableHoldsItsThreeBandsAndTheInnateCode) {
  const std::vector<std::tuple<EggEnum, std::size_t>> cases = {
      {EggEnum::Blue, 34}, {EggEnum::Green, 33}, {EggEnum::Grey, 34}};
  // Every code up to well past the bands, and a few far beyond (each refused code costs an error
  // with its trace, which made ten thousand a table take 11 s under AddressSanitizer).
  std::vector<int> codes(512);
  std::iota(codes.begin(), codes.end(), 0);
  // These lie below 10000, so the reduction must leave them as they are: 1171 must not pass for
  // 171.
  codes.insert(codes.end(), {1000, 1171, 4096, 9999});
  for (const auto& [egg, expected] : cases) {
    std::size_t named = 0;
    for (const int code : codes) {
      try {
        const std::string name = QelPetInfo::parse_prof_bonus(egg, code);
        ++named;
        // Each name leads back to the first code stored for it, the Common one if any.
        const int first = code >= 160 ? code - 159 : code >= 80 ? code - 79 : code;
        // Green offset 11 has no Common code, so the first code stored for that name is the Rare
        // one: 170 gives first = 11, and the lookup must return 90.
        const bool no_common = egg == EggEnum::Green && first == 11;
        // The innate code needs its own case, because the band arithmetic would turn 171 into 12,
        // which names nothing.
        const int back = code == 171 ? 171 : no_common ? 90 : first;
        EXPECT_EQ(QelPetInfo::get_raw_bonus(egg, name), back) << name;
      } catch (const support::KeyError&) {
        // Lists the gaps between the named ranges; a refusal anywhere else means that a table has
        // lost an entry.
        EXPECT_TRUE(code == 0 || (code > 11 && code < 80) || (code > 90 && code < 160) ||
                    code > 171 || (egg == EggEnum::Green && code == 11))
            << code;
      }
    }
    // Complements the check on refusals: that one finds named codes that are refused, this count
    // finds gap codes that are wrongly given a name.
    EXPECT_EQ(named, expected) << egg.name();
  }
}

// A name that occurs in several bands leads to its lowest code, as with "Power Surge" at 90. A
// name from another egg's table gives no value, and neither does Golden's "Unknown", although
// parse_prof_bonus returns that text for Golden.
TEST(PetBonuses, ReverseLookup) {
  EXPECT_EQ(QelPetInfo::get_raw_bonus(EggEnum::Blue, "Efficient Angler"), 2);
  EXPECT_EQ(QelPetInfo::get_raw_bonus(EggEnum::Blue, "Unrevealed"), 1);
  EXPECT_EQ(QelPetInfo::get_raw_bonus(EggEnum::Green, "Power Surge"), 90);
  EXPECT_EQ(QelPetInfo::get_raw_bonus(EggEnum::Grey, "Innate Scavenger"), 171);
  EXPECT_EQ(QelPetInfo::get_raw_bonus(EggEnum::Blue, "Efficient Scavenger"), std::nullopt);
  EXPECT_EQ(QelPetInfo::get_raw_bonus(EggEnum::Golden, "Unknown"), std::nullopt);
  EXPECT_EQ(QelPetInfo::get_raw_bonus(EggEnum::Yellow, "Unrevealed"), std::nullopt);
}

// Positions count from 0 and appearance ids from 1, so position 0 holds id 1. Golden and Yellow
// give the same blank row at the positions tried, even at -3, and log nothing.
TEST(PetAppearance, RowsByPosition) {
  const GameDataScope scope;
  EXPECT_EQ(game_info::get_grey_get_data(0), ordered_json::parse(R"({
      "season": 0, "appearanceId": 1, "family": "Blubs", "displayName": "Blub",
      "variant": "Gray", "rarity": 0, "pool": "Normal", "credits": "",
      "path": "Blubs/Blub_Gray_Idle.png"})"));
  EXPECT_EQ(EggEnum(EggEnum::Blue).get_data(0)["credits"], "https://artist.example/blub");
  EXPECT_EQ(EggEnum(EggEnum::Blue).get_data(35)["displayName"], "Dragonfly");
  EXPECT_EQ(EggEnum(EggEnum::Green).get_data(143)["displayName"], "Abyssal Leaf Dragon");
  // The blank row's keys are in snake case, unlike the camel case of the table rows, so code that
  // reads both kinds cannot use the same key for the id or the display name.
  const ordered_json stub = ordered_json::parse(R"({"appearance_id": 0, "family": "",
      "display_name": "", "variant": "", "pool": "", "credits": "", "path": ""})");
  EXPECT_EQ(game_info::get_yellow_egg_data(57), stub);
  EXPECT_EQ(EggEnum(EggEnum::Golden).get_data(-3), stub);
  EXPECT_TRUE(scope.log_lines().empty());
}

TEST(PetAppearance, PositionOutsideTheSuppliedTableGivesNoFieldsAndOneWarning) {
  const GameDataScope scope;
  EXPECT_EQ(EggEnum(EggEnum::Blue).get_data(99), ordered_json::object());  // a gap
  // Repeats the lookup on purpose: the log below must still hold a single line for position 99.
  EXPECT_EQ(EggEnum(EggEnum::Blue).get_data(99), ordered_json::object());
  EXPECT_EQ(EggEnum(EggEnum::Blue).get_data(143), ordered_json::object());  // past the game's
  EXPECT_EQ(EggEnum(EggEnum::Grey).get_data(-1), ordered_json::object());
  // Compares the whole log, so a fourth line from the repeated lookup would fail the test as well
  // as a missing one.
  EXPECT_EQ(scope.log_lines(),
            (std::vector<std::string>{
                "Warning: No blue egg appearance at position 99 in blueEggData.tsv",
                "Warning: No blue egg appearance at position 143 in blueEggData.tsv",
                "Warning: No grey egg appearance at position -1 in greyEggData.tsv"}));
}

const std::string kHeader =
    "season\tappearanceId\tfamily\tdisplayName\tvariant\trarity\tpool\tcredits\tpath\n";

// Builds one tab-separated line. Season is fixed at 0 and credits are left empty, which is why two
// tabs stand together before the path. Values are not escaped, so a tab inside one would shift the
// later fields.
std::string row(int id, const std::string& family, const std::string& name,
                const std::string& variant, int rarity, const std::string& pool,
                const std::string& path) {
  return "0\t" + std::to_string(id) + "\t" + family + "\t" + name + "\t" + variant + "\t" +
         std::to_string(rarity) + "\t" + pool + "\t\t" + path + "\n";
}

/// A complete blue table with the game's counts, optionally with one row's pool changed.
std::string complete_blue_table(int odd_row_to_normal = 0) {
  // The counts include the Odd rows and add up to 138; the five Ultra Odd rows bring the table to
  // 143.
  const std::array<int, 5> plain{41, 31, 28, 23, 15};  // per rarity, without Ultra Odd
  std::string text = kHeader;
  // Runs on through both loops, because the loader demands rising ids.
  int id = 1;
  for (int rarity = 0; rarity < 5; ++rarity) {
    const int odd = rarity < 4 ? 4 : 3;  // 19 Odd rows in all
    for (int i = 0; i < plain[static_cast<std::size_t>(rarity)]; ++i, ++id) {
      // The last rows of each rarity are the Odd ones: for rarity 0, i from 37 to 40, which is ids
      // 38 to 41. The default odd_row_to_normal of 0 matches no id, since ids start at 1.
      const bool is_odd =
          i >= plain[static_cast<std::size_t>(rarity)] - odd && id != odd_row_to_normal;
      // Row 1 needs its real values because the loader compares it with the game's Blub; the other
      // rows in this loop can hold filler.
      text += id == 1 ? row(1, "Blubs", "Blub", "Blue", 0, "Normal", "Blubs/Blub_Blue_Idle.png")
                      : row(id, "F", "P" + std::to_string(id), "V", rarity,
                            is_odd ? "Odd" : "Normal", "F/P_Idle.png");
    }
  }
  // Gives ids 139 to 143 the rarities 0 to 4, one row each.
  for (int rarity = 0; rarity < 5; ++rarity, ++id) {
    text += id == 143 ? row(143, "Riverhold Whelps", "Riverhold Drake", "", 4, "Ultra Odd",
                            "Ultraodd/Riverhold_Drake_Idle_v2.png")
                      : row(id, "U", "U" + std::to_string(id), "", rarity, "Ultra Odd",
                            "Ultraodd/U_Idle.png");
  }
  return text;
}

TEST(PetAppearance, ACompleteTableLoads) {
  const ScratchDataDir dir("complete_eggs");
  dir.write("blueEggData.tsv", complete_blue_table());
  const ordered_json rows =
      game_info::load_appearance_table(dir.game_dir(), game_info::kBlueEggTable);
  // Stops the test here if rows are missing, since the lines below index into them.
  ASSERT_EQ(rows.size(), 143U);
  EXPECT_EQ(rows[138]["pool"], "Ultra Odd");  // the Ultra Odd rows come last, rarity 0 first
  EXPECT_EQ(rows[138]["rarity"], 0);
  EXPECT_EQ(rows[142]["rarity"], 4);
}

TEST(PetAppearance, BadTablesNameFileAndLine) {
  const std::string blub = row(1, "Blubs", "Blub", "Blue", 0, "Normal", "Blubs/Blub_Blue_Idle.png");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"season\tid\n", "1: expected the header line of an appearance table"},
      {kHeader + "0\t1\tBlubs\n", "2: expected 9 fields, found 3"},
      {kHeader + blub + row(1, "F", "P", "V", 0, "Normal", "p.png"),
       "3: appearanceId does not rise"},
      {kHeader + row(144, "F", "P", "V", 0, "Normal", "p.png"),
       "2: appearanceId is not a number from 1 to 143"},
      {kHeader + row(2, "F", "P", "V", 5, "Normal", "p.png"),
       "2: rarity is not a number from 0 to 4"},
      {kHeader + row(2, "F", "P", "V", 0, "odd", "p.png"),
       "2: pool is not Normal, Odd or Ultra Odd"},
      {kHeader + row(2, "F", "P", "V", 0, "Normal", ""),
       "2: family, displayName and path must not be empty"},
      {kHeader + row(1, "Blubs", "Blub", "Green", 0, "Normal", "Blubs/Blub_Blue_Idle.png"),
       "2: appearance 1 is not the game's Blub"},
      {complete_blue_table(138),  // the last Odd row of rarity 4 made Normal
       "144: a complete table needs the game's row counts per rarity and pool"},
  };
  const ScratchDataDir dir("bad_eggs");
  const auto file = (dir.game_dir() / "blueEggData.tsv").string();
  for (const auto& [content, problem] : cases) {
    dir.write("blueEggData.tsv", content);
    try {
      (void)game_info::load_appearance_table(dir.game_dir(), game_info::kBlueEggTable);
      ADD_FAILURE() << "no error for " << problem;
    } catch (const support::ValueError& error) {
      // The problem text starts with the line number, which makes the full message "path:line:
      // problem".
      EXPECT_EQ(error.what(), file + ":" + problem);
    }
  }
}

TEST(PetAppearance, TheRepositoryTablesLoad) {
  const GameDataScope scope(::test::source_dir() / "data");
  EXPECT_EQ(game_info::get_blue_egg_data(142)["displayName"], "Riverhold Drake");
  EXPECT_EQ(game_info::get_green_egg_data(0)["variant"], "White");
  EXPECT_EQ(game_info::get_grey_get_data(139)["path"], "Ultraodd/PetCrystal_Idle.png");
}

TEST(PetEggs, TokensAndImages) {
  // The second argument adds settings beside the data directory; the scope merges both into one
  // tree.
  const GameDataScope scope(qel::test::fixture_data_dir(),
                            ordered_json{{"game_api", {{"art_host", "http://127.0.0.1:1"}}}});
  EXPECT_EQ(EggEnum(EggEnum::Golden).egg_token(), qel::Token::GoldPetEgg);
  EXPECT_EQ(EggEnum(EggEnum::Grey).egg_token(), qel::Token::GreyPetEgg);
  EXPECT_EQ(EggEnum(EggEnum::Blue).egg_image(), qel::Token::BluePetEgg.image_url());
  // Must hold before the next line dereferences the optional.
  ASSERT_TRUE(EggEnum(EggEnum::Yellow).egg_image().has_value());
  EXPECT_TRUE(EggEnum(EggEnum::Yellow).egg_image()->ends_with("pet-egg-yellow.png"));
}

QelPetInfo blue_dragonfly() {
  using namespace qel::QelTypes;
  // The values are matched to fields by position, and the inline names are not checked, so a field
  // added to the struct must be added here at the same place. The inner braces fill the appearance
  // part, whose members, such as pool, are reached directly on the pet.
  return QelPetInfo{
      {0, 36, "Dragonflies", "Dragonfly", "Gold", RarityEnum::Common, "Odd", "", "p.png", ""},
      /*id=*/7,
      /*origin_id=*/7,
      /*name=*/"Zip",
      /*network=*/qel::Chain::QelChain,
      /*egg_type=*/Pet::EggEnum::Blue,
      /*element=*/Pet::ElementEnum::Water,
      /*bonus_count=*/2,
      /*prof_bonus=*/10082,
      /*prof_bonus_type=*/"Bountiful Catch",
      /*prof_bonus_rarity=*/RarityEnum::Rare,
      /*prof_bonus_scalar=*/10,
      /*craft_bonus=*/0,
      /*craft_bonus_type=*/std::nullopt,
      /*craft_bonus_rarity=*/std::nullopt,
      /*craft_bonus_scalar=*/0,
      /*combat_bonus=*/0,
      /*combat_bonus_scalar=*/0,
      /*background=*/Pet::BackgroundEnum::ForestTrail,
      /*shiny=*/false,
      /*hungry_at=*/1700000000,
      /*equipped_to=*/std::nullopt,
      /*sale_price=*/std::nullopt,
      /*user_name=*/"owner",
      /*user_address=*/"0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed",
  };
}

// Stars follow the band: Common one, Rare two, Mythic three. "Bonuses: 2" stays in the second
// summary although three bonuses are then set, because the stored bonus_count is printed and not
// recounted.
TEST(PetInfo, RawBonusesAndSummary) {
  QelPetInfo pet = blue_dragonfly();
  EXPECT_EQ(pet.raw_prof_bonus(), 82);
  pet.prof_bonus = 10171;
  EXPECT_EQ(pet.raw_prof_bonus(), 171);
  pet.prof_bonus = 82;
  EXPECT_EQ(qel::QelGame::format_pet_info_str(pet),
            "ODD Common Gold Dragonfly (Blue Egg)\nForest Trail\n\nBonuses: 2\n"
            "\tProf: Bountiful Catch * * \n\tCraft: None\n\tCombat: None");

  // A Normal pool drops the "ODD" prefix seen above, and shiny adds a word before the background.
  pet.pool = "Normal";
  pet.shiny = true;
  pet.craft_bonus = 165;
  pet.craft_bonus_type = qel::QelTypes::Pet::CraftBonusEnum::Alchemy;
  pet.craft_bonus_rarity = RarityEnum::Mythic;
  pet.combat_bonus = 10079;  // one star: the band ends at 79
  EXPECT_EQ(qel::QelGame::format_pet_info_str(pet),
            "Common Gold Dragonfly (Blue Egg)\nShiny Forest Trail\n\nBonuses: 2\n"
            "\tProf: Bountiful Catch * * \n\tCraft: Alchemy * * * \n\tCombat: * ");
}

}  // namespace
