/*
 * Compares the data folder with what the program expects and words the differences as one warning
 * line. Realm address tables come first, then contract ABIs, then the game tables, and each
 * shortfall is appended to one shared list of gaps. Loading errors are caught per file and counted
 * as missing entries, so one broken file does not hide the gaps of the others. The order in which
 * gaps are appended matters, because the text builder joins neighbouring gaps of the same file.
 */
#include "realms/data_pack.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include "game/tables/data_files.hpp"
#include "game/tables/egg_data.hpp"
#include "game/tables/graveyard.hpp"
#include "game/tables/hero_names.hpp"
#include "realms/contract_data.hpp"
#include "realms/cv.hpp"
#include "realms/interfaces/garden_pools.hpp"
#include "realms/sd.hpp"

namespace qel {
namespace {

/// The contract ABIs the program reads (data/abi/<name>.json).
constexpr std::array<std::string_view, 19> kAbiNames = {
    "AIR_DROP",      "BAZAAR",       "DUELS",        "ERC20",           "HERO_CORE",
    "ITEM_CONSUMER", "LP_STAKING",   "NUTRITIONIST", "PET_CORE",        "POWER_UP",
    "RAFFLE_MASTER", "SALE_AUCTION", "STONE_CARVER", "SUMMONER",        "TRADER",
    "VENDOR",        "VOID_HUNT",    "WANDERER",     "WHOLESALE_RAFFLE"};

// Longer name lists are cut to this many and end in "...".
constexpr std::size_t kShownNames = 3;

// The member table is held as a function pointer, so the list of realms can be constexpr while the
// tokens are built only when asked for.
struct RealmTable {
  std::string_view code;
  std::span<const Token> (*members)() noexcept;
};

// This order is also the order of the realms in the warning.
constexpr std::array<RealmTable, 2> kRealms = {
    {{"CV", &CvTokenContract::members}, {"SD", &SdTokenContract::members}}};

void add_gap(std::vector<DataPackGap>& gaps, std::string file, std::string what,
             std::vector<std::string> names) {
  // An empty list means nothing is missing, so no gap is recorded. The count is taken before the
  // names are moved away.
  if (names.empty()) return;
  const std::size_t missing = names.size();
  gaps.push_back({std::move(file), std::move(what), missing, std::move(names)});
}

void add_count(std::vector<DataPackGap>& gaps, std::string file, std::string what,
               std::size_t missing) {
  // For entries without names: the empty name list makes gap_text print the number alone.
  if (missing > 0) gaps.push_back({std::move(file), std::move(what), missing, {}});
}

/// The names in `all` that `supplied` does not accept, in order.
template <class Range, class Name>
std::vector<std::string> unsupplied(const Range& all, Name name,
                                    const std::function<bool(std::string_view)>& supplied) {
  std::vector<std::string> names;
  for (const auto& entry : all) {
    const std::string text(name(entry));
    if (!supplied(text)) names.push_back(text);
  }
  return names;
}

void realm_gaps(std::vector<DataPackGap>& gaps, const RealmTable& realm) {
  const std::string file =
      (std::filesystem::path("realms") / RealmAddresses::file_of(realm.code).filename()).string();
  // Read afresh: the summary is of the files as they are now.
  std::optional<RealmAddresses> table;
  // A file that fails to load leaves the optional empty, and the three checks below then report
  // each of their names as missing.
  try {
    table = RealmAddresses::load(RealmAddresses::file_of(realm.code), realm.code);
  } catch (const std::exception&) {
    table.reset();  // an unreadable table supplies nothing
  }
  // An entry counts as supplied once the table holds it, even as "" for a contract the realm does
  // not have; only an absent entry is a gap.
  const auto tokens = unsupplied(
      realm.members(), [](Token token) { return token.name(); },
      [&](std::string_view name) {
        return table && table->find_token(*Tokens::get_token_by_name(name)).has_value();
      });
  const auto contracts = unsupplied(
      kRealmContractNames, [](std::string_view name) { return name; },
      [&](std::string_view name) { return table && table->find_contract(name).has_value(); });
  const auto pools = unsupplied(
      garden_pools_of(realm.code), [](const GardenPool& pool) { return pool.name(); },
      [&](std::string_view name) { return table && table->find_garden_pool(name).has_value(); });
  // The three gaps carry the same file text and are added back to back, which lets the warning
  // list them under one file name.
  add_gap(gaps, file, "tokens", tokens);
  add_gap(gaps, file, "contracts", contracts);
  add_gap(gaps, file, "garden pools", pools);
}

void abi_gaps(std::vector<DataPackGap>& gaps) {
  for (const std::string_view name : kAbiNames) {
    const auto file = data_dir() / "abi" / fmt::format("{}.json", name);
    try {
      std::ifstream in(file, std::ios::binary);
      std::ostringstream text;
      // Streaming a buffer that yields no characters sets the fail bit, so an empty file counts as
      // unreadable too. The throw only leads to the catch below, which handles read and parse
      // errors alike.
      if (!in || !(text << in.rdbuf())) throw std::runtime_error("unreadable");
      (void)parse_contract_abi(std::string(name), file, text.str());
    } catch (const std::exception&) {
      add_gap(gaps, fmt::format("abi/{}.json", name), "ABIs", {std::string(name)});
    }
  }
}

/// The count a game table holds, or 0 when it cannot be read.
std::size_t held(const std::function<std::size_t()>& count) {
  // Turns a failed load into a count of 0, so the caller's subtraction reports the table's full
  // size as missing.
  try {
    return count();
  } catch (const std::exception&) {
    return 0;
  }
}

void game_gaps(std::vector<DataPackGap>& gaps) {
  const auto dir = game_info::game_data_dir();
  for (const auto* list :
       {&game_info::kFemaleFirstNames, &game_info::kMaleFirstNames, &game_info::kLastNames}) {
    const std::size_t names = held([&] { return game_info::load_name_list(dir, *list).size(); });
    add_count(gaps, fmt::format("game/{}", list->file), "names", list->full_size - names);
  }
  for (const auto* table :
       {&game_info::kBlueEggTable, &game_info::kGreenEggTable, &game_info::kGreyEggTable}) {
    // A row that loaded as null holds no data and is not counted: a table of 10 rows with 2 nulls
    // gives 8 held and 2 missing.
    const std::size_t rows = held([&] {
      const auto loaded = game_info::load_appearance_table(dir, *table);
      return static_cast<std::size_t>(std::count_if(
          loaded.begin(), loaded.end(), [](const auto& row) { return !row.is_null(); }));
    });
    add_count(gaps, fmt::format("game/{}", table->file), "appearance rows", table->rows - rows);
  }
  const std::size_t graves = held([&] { return game_info::load_graveyard_addresses(dir).size(); });
  add_count(gaps, fmt::format("game/{}", game_info::kGraveyardFile), "graveyard addresses",
            game_info::kGraveyardCount - graves);
}

std::string gap_text(const DataPackGap& gap) {
  std::string text = fmt::format("{} {}", gap.missing, gap.what);
  if (gap.names.empty()) return text;
  // With five names the text is "5 tokens (A, B, C, ...)"; with exactly three, all are shown and
  // the dots are left out.
  const std::size_t shown = std::min(gap.names.size(), kShownNames);
  const std::vector<std::string> head(gap.names.begin(), gap.names.begin() + shown);
  return fmt::format("{} ({}{})", text, fmt::join(head, ", "),
                     shown < gap.names.size() ? ", ..." : "");
}

}  // namespace

std::vector<DataPackGap> data_pack_gaps() {
  std::vector<DataPackGap> gaps;
  for (const RealmTable& realm : kRealms) realm_gaps(gaps, realm);
  abi_gaps(gaps);
  game_gaps(gaps);
  return gaps;
}

std::string data_pack_warning() { return data_pack_warning(data_pack_gaps()); }

std::string data_pack_warning(const std::vector<DataPackGap>& gaps) {
  if (gaps.empty()) return {};
  std::vector<std::string> files;  // one part per file, its gaps in order
  std::string last_file;
  for (const DataPackGap& gap : gaps) {
    // Only the previous gap's file is compared, so gaps of one file must be neighbours to share a
    // part. The empty check starts the first part whatever the first file's name is.
    if (files.empty() || gap.file != last_file) {
      files.push_back(fmt::format("{}: {}", gap.file, gap_text(gap)));
      last_file = gap.file;
    } else {
      files.back() += fmt::format(", {}", gap_text(gap));
    }
  }
  return fmt::format("Data pack {} lacks: {}", data_dir().string(), fmt::join(files, "; "));
}

}  // namespace qel
