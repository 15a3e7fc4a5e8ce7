/*
 * Checks the hero name lists and the graveyard address list, both through the game's lookup
 * functions and through the loaders behind them. Lookup tests first create a GameDataScope, which
 * selects the data directory and catches the log; loader tests write a file into a scratch
 * directory and pass its game folder directly. A list may be shorter than the game's, in which
 * case a lookup past its end gives an empty name and a warning. Malformed content makes the loader
 * throw an error with file and line.
 */
#include "game/tables/hero_names.hpp"

#include "game/rules/game_data.hpp"
#include "game/tables/game_data_files.hpp"
#include "game/tables/graveyard.hpp"
#include "rig/paths.hpp"
#include "support/errors.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using qel::QelGame;
using qel::test::GameDataScope;
using qel::test::ScratchDataDir;

// Ends each name with a newline, the last one too, so the name with id n stands on line n + 1.
std::string lines(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) {
    text += name + "\n";
  }
  return text;
}

/// A complete female list: the known first and last names around generated ones.
std::vector<std::string> full_female_list() {
  // One known name, 2054 generated ones and the known last name make 2056, with ids 0 to 2055.
  std::vector<std::string> names{"Alexandria"};
  // The number in a generated name equals its id.
  for (int i = 1; i < 2055; ++i) {
    names.push_back("Name" + std::to_string(i));
  }
  names.emplace_back("Argoel");
  return names;
}

// The last argument picks the male list when true and the female list when false; the last name
// comes from the same list in both cases. The accented names are written as UTF-8 bytes, so the
// lookup must return the file's bytes unchanged.
TEST(HeroNames, NamesByPosition) {
  const GameDataScope scope;
  EXPECT_EQ(QelGame::get_hero_name(0, 0, true),
            std::make_pair(std::string("Dernere"), std::string("Ironsteam")));
  EXPECT_EQ(QelGame::get_hero_name(0, 0, false),
            std::make_pair(std::string("Alexandria"), std::string("Ironsteam")));
  EXPECT_EQ(QelGame::get_female_first_name(1), "\xC3\x81ine");
  EXPECT_EQ(QelGame::get_female_first_name(2), "P'Lholih");
  EXPECT_EQ(QelGame::get_female_first_name(3), "Alexandria");  // repeated names keep their id
  EXPECT_EQ(QelGame::get_last_name(1), "D\xC3\xBAgheli");
  EXPECT_TRUE(scope.log_lines().empty());
}

// Each half of a name is looked up on its own, so a missing first name still leaves the last name
// in place. Repeating a missing id, here male 2 and last name -1, adds no second warning.
TEST(HeroNames, IdBeyondTheSuppliedListGivesEmptyNamesAndOneWarning) {
  const GameDataScope scope;
  // Male id 2 is past the fixture's two names; female id 2 exists.
  EXPECT_EQ(QelGame::get_hero_name(2, 1, true),
            std::make_pair(std::string(), std::string("D\xC3\xBAgheli")));
  EXPECT_EQ(QelGame::get_hero_name(2, 1, false),
            std::make_pair(std::string("P'Lholih"), std::string("D\xC3\xBAgheli")));
  EXPECT_EQ(QelGame::get_male_first_name(2), "");
  EXPECT_EQ(QelGame::get_last_name(-1), "");
  EXPECT_EQ(QelGame::get_last_name(-1), "");
  EXPECT_EQ(scope.log_lines(),
            (std::vector<std::string>{
                "Warning: No name with id 2 in maleFirstNames.txt (2 names supplied)",
                "Warning: No name with id -1 in lastNames.txt (2 names supplied)"}));
}

// The first name is checked in a short list too, but the last one can be checked only when the
// list reaches id 2055.
TEST(HeroNames, ACompleteListIsCheckedAtBothEnds) {
  const ScratchDataDir dir("complete");
  dir.write("femaleFirstNames.txt", lines(full_female_list()));
  EXPECT_EQ(
      qel::game_info::load_name_list(dir.game_dir(), qel::game_info::kFemaleFirstNames).size(),
      2056U);
}

TEST(HeroNames, BadListsNameFileAndLine) {
  auto wrong_last = full_female_list();
  wrong_last.back() = "Argoe";
  auto too_long = full_female_list();
  too_long.emplace_back("Extra");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Alexandria\n\nAine\n", "2: empty name"},
      {"Alexandria\nAine \n", "2: name padded with blanks"},
      {"Alexandra\n", "1: expected 'Alexandria' at id 0"},
      {"Alexandria\nA\xC3\n", "2: not UTF-8 text"},      // cut-off sequence
      {"Alexandria\nA\xC0\xAF\n", "2: not UTF-8 text"},  // overlong form of "/"
      {"Alexandria\nA\x01n\n", "2: control character in line"},
      {lines(wrong_last), "2056: expected 'Argoel' at id 2055"},
      {lines(too_long), "2057: more names than the game's 2056"},
  };
  const ScratchDataDir dir("bad");
  const auto file = (dir.game_dir() / "femaleFirstNames.txt").string();
  for (const auto& [content, problem] : cases) {
    dir.write("femaleFirstNames.txt", content);
    try {
      (void)qel::game_info::load_name_list(dir.game_dir(), qel::game_info::kFemaleFirstNames);
      ADD_FAILURE() << "no error for " << problem;
    } catch (const support::ValueError& error) {
      EXPECT_EQ(error.what(), file + ":" + problem);
    }
  }
}

// The byte order mark and the carriage returns must both be gone from the result, or "Dernere"
// would not compare equal.
TEST(HeroNames, AcceptsWindowsLineEndsAndAByteOrderMark) {
  const ScratchDataDir dir("crlf");
  // The mark is a literal of its own because a hex escape takes in all hex digits that follow, and
  // the "D" of "Dernere" is one.
  dir.write("maleFirstNames.txt",
            "\xEF\xBB\xBF"
            "Dernere\r\nBrom\r\n");
  EXPECT_EQ(qel::game_info::load_name_list(dir.game_dir(), qel::game_info::kMaleFirstNames),
            (std::vector<std::string>{"Dernere", "Brom"}));
}

// A last name is asked for, yet the error names the female list, so a lookup reads more than the
// list it needs.
TEST(HeroNames, AMissingFileIsAnIoErrorNamingIt) {
  const ScratchDataDir dir("missing");
  // The scope gets the root and not game_dir(), because the "game" folder is added when files are
  // looked up.
  const GameDataScope scope(dir.root());
  try {
    (void)QelGame::get_last_name(0);
    FAIL();
  } catch (const support::IoError& error) {
    EXPECT_EQ(error.what(),
              "Cannot read game data file " + (dir.game_dir() / "femaleFirstNames.txt").string());
  }
}

// The first address sorts after the second, which shows that the file's order is kept.
TEST(Graveyard, AddressesInChecksumFormAndFileOrder) {
  const GameDataScope scope;
  EXPECT_EQ(QelGame::graveyard_addresses(),
            (std::vector<std::string>{"0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed",
                                      "0x000000000000000000000000000000000000dEaD"}));
}

TEST(Graveyard, BadFilesNameFileAndLine) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAEd\n", "1: not a checksummed address"},
      {"0x5aaeb6053f3e94c9b9a09f33669435e7ef1beaed\nnot an address\n",
       "2: not a checksummed address"},
      {"0x0000000000000000000000000000000000000001\n0x0000000000000000000000000000000000000002\n"
       "0x0000000000000000000000000000000000000003\n",
       "3: more than the game's 2 addresses"},
  };
  const ScratchDataDir dir("graveyard");
  const auto file = (dir.game_dir() / qel::game_info::kGraveyardFile).string();
  for (const auto& [content, problem] : cases) {
    dir.write(std::string(qel::game_info::kGraveyardFile), content);
    try {
      (void)qel::game_info::load_graveyard_addresses(dir.game_dir());
      ADD_FAILURE() << "no error for " << problem;
    } catch (const support::ValueError& error) {
      EXPECT_EQ(error.what(), file + ":" + problem);
    }
  }
}

// Runs against the data directory of the repository instead of the fixture. The graveyard file
// just has to load, so its addresses can change without touching this test.
TEST(GameData, TheRepositoryPackLoads) {
  const GameDataScope scope(::test::source_dir() / "data");
  EXPECT_EQ(QelGame::get_hero_name(0, 0, true),
            std::make_pair(std::string("Dernere"), std::string("Ironsteam")));
  EXPECT_EQ(QelGame::get_female_first_name(0), "Alexandria");
  EXPECT_NO_THROW((void)QelGame::graveyard_addresses());
}

}  // namespace
