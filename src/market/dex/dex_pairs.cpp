/*
 * Turns the tab-separated pair file into the two pair tables, one per source. The fixed layouts
 * decide which rows exist and in which order; the file only supplies addresses for them.
 * load_tables first checks every line against its source's layout and collects the addresses by
 * token, and then build_table walks the layout and creates the pairs, noting the rows that got no
 * line. One slot order of four runs through it all: quote arrays, file columns and table rows use
 * the same index.
 */
#include "market/dex/dex_pairs.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "eth/address.hpp"
#include "game/tables/data_files.hpp"
#include "support/errors.hpp"

namespace qel::dex_pairs {
namespace {

// The index is the slot. Column slot + 2 of the file is read into it, build_table takes the pair's
// quote from it, and the JSON export names its blocks by it, so reordering either array would tie
// addresses to the wrong quotes.
constexpr std::array<Token, 4> kSdQuotes = {Token::oUSDT, Token::Jewel, Token::Jade, Token::Gold};
constexpr std::array<Token, 4> kCvQuotes = {Token::USDC, Token::WJewel, Token::Crystal,
                                            Token::Gold};

// Compared with the first line as a whole, so a renamed, missing or reordered column is refused
// before any address is read into a wrong slot.
constexpr std::string_view kHeader = "dex\ttoken\tstable\tjewel\tcurrency\tgold";
constexpr std::string_view kNoPair = "-";

// The item rows both realms share, in the tables' order.
constexpr Token kItemRows[] = {
    Token::Shimmerskin,
    Token::Ambertaffy,
    Token::Milkweed,
    Token::Darkweed,
    Token::Spiderfruit,
    Token::Bluestem,
    Token::Ironscale,
    Token::Lanterneye,
    Token::Rockroot,
    Token::Goldvein,
    Token::Silverfin,
    Token::SwiftThistle,
    Token::Sailfish,
    Token::Redgill,
    Token::Redleaf,
    Token::Bloater,
    Token::Ragweed,
    Token::KingPincer,
    Token::ShaggyCaps,
    Token::SkunkShade,
    Token::ThreeEyedEel,
    Token::Knaproot,
    Token::SpeckleTail,
    Token::FrostBloater,
    Token::FrostDrum,
    Token::GaiasTears,
    Token::ShvasRune,
    Token::MokshaRune,
    Token::GoldPetEgg,
    Token::BluePetEgg,
    Token::GreyPetEgg,
    Token::GreenPetEgg,
    Token::YellowPetEgg,
    Token::RegularPetTreat,
    Token::PremiumPetTreat,
    Token::StaminaVial,
    Token::HealthVial,
    Token::ManaVial,
    Token::AntiPoisonPotion,
    Token::AntiBlindingPotion,
    Token::MagicResistancePotion,
    Token::ToughnessPotion,
    Token::FullHealthPotion,
    Token::FullManaPotion,
    Token::SwiftnessPotion,
    Token::LesserMightCrystal,
    Token::LesserFinesseCrystal,
    Token::LesserSwiftnessCrystal,
    Token::LesserVigorCrystal,
    Token::LesserFortitudeCrystal,
    Token::LesserWitCrystal,
    Token::LesserInsightCrystal,
    Token::LesserFortuneCrystal,
    Token::LesserChaosCrystal,
    Token::LesserAtonementCrystal,
    Token::MightCrystal,
    Token::FinesseCrystal,
    Token::SwiftnessCrystal,
    Token::VigorCrystal,
    Token::FortitudeCrystal,
    Token::WitCrystal,
    Token::InsightCrystal,
    Token::FortuneCrystal,
    Token::ChaosCrystal,
    Token::GreaterAtonementCrystal,
    Token::LesserMightStone,
    Token::LesserFinesseStone,
    Token::LesserSwiftnessStone,
    Token::LesserVigorStone,
    Token::LesserFortitudeStone,
    Token::LesserWitStone,
    Token::LesserInsightStone,
    Token::LesserFortuneStone,
    Token::LesserChaosStone,
};
// Adding or dropping an item fails to compile until this count is changed too. With it the SD
// layout has 5 + 74 + 9 = 88 rows and the CV layout 4 + 74 = 78.
static_assert(std::size(kItemRows) == 74);

// Currencies first, then the shared items; Serendale adds its plain stones.
constexpr RowLayout kSdHead[] = {
    {Token::WKlay}, {Token::Jewel}, {Token::Jade}, {Token::Crystal, true}, {Token::Gold}};
constexpr Token kSdStones[] = {Token::MightStone,   Token::FinesseStone,   Token::SwiftnessStone,
                               Token::VigorStone,   Token::FortitudeStone, Token::WitStone,
                               Token::InsightStone, Token::FortuneStone,   Token::ChaosStone};
constexpr RowLayout kCvHead[] = {
    {Token::WJewel}, {Token::Jade, true}, {Token::Crystal}, {Token::Gold}};

// Only the head can carry `none` rows; the shared items and the tail are added with the default,
// false, and so hold pairs.
std::vector<RowLayout> rows_of(std::span<const RowLayout> head, std::span<const Token> tail) {
  std::vector<RowLayout> rows(head.begin(), head.end());
  for (const Token token : kItemRows) rows.push_back({token});
  for (const Token token : tail) rows.push_back({token});
  return rows;
}

using Addresses = std::array<std::optional<std::string>, 4>;

std::optional<DexEnum> dex_named(std::string_view text) {
  if (text == "SD") return DexEnum::SD;
  if (text == "CV") return DexEnum::CV;
  return std::nullopt;
}

// The slot of the row's own token (a pair of a token with itself), if any.
std::optional<std::size_t> own_slot(DexEnum dex, Token token) {
  // The slot is the position in the quote array: Gold gives 3 for both sources, Jade gives 2 for
  // SD, and an item that is no quote gives none.
  const auto& quotes = slot_quotes(dex);
  const auto found = std::find(quotes.begin(), quotes.end(), token);
  if (found == quotes.end()) return std::nullopt;
  return static_cast<std::size_t>(found - quotes.begin());
}

// Pair addresses are kept as the table writes them: the price service answers in that form
// and the address index compares texts exactly. A mixed-case text must still be a valid
// checksum, so that a mistyped letter does not pass unnoticed.
std::optional<std::string> read_address(const std::filesystem::path& file, std::size_t line,
                                        std::string_view field) {
  // Tested before the parse, because "-" is a legal entry that the address parser would refuse.
  if (field == kNoPair) return std::nullopt;
  // The parse serves only as a check and its result is dropped; what is returned is the field's
  // own text, with its letter case untouched.
  try {
    (void)eth::Address::parse_checksummed(field);
  } catch (const support::ValueError&) {
    game_info::raise_data_error(
        file, line,
        fmt::format(
            "\"{}\" is no pair address (0x and 40 hexadecimal digits, a mixed case matching its checksum) nor \"-\"",
            field));
  }
  return std::string(field);
}

// The table of the source; rows the file has no line for go to `unsupplied` as well.
DexTable build_table(DexEnum dex, const std::vector<std::pair<Token, Addresses>>& supplied,
                     std::vector<Token>& unsupplied) {
  DexTable table;
  const auto& quotes = slot_quotes(dex);
  for (const RowLayout& layout : row_layout(dex)) {
    // A row of the other realm's currency stays in the table without pairs, so the table keeps the
    // layout's order. It is not reported as unsupplied, since the file may not have a line for it.
    if (layout.none) {
      table.push_back({layout.token, std::nullopt});
      continue;
    }
    // The first match is the only one, as load_tables refuses a second line for the same token in
    // one source.
    const auto found = std::find_if(supplied.begin(), supplied.end(),
                                    [&](const auto& entry) { return entry.first == layout.token; });
    if (found == supplied.end()) unsupplied.push_back(layout.token);
    DexRow row;
    // All four pairs are created even when the row has no line or a field is "-"; such a pair just
    // has no address. Readers such as the JSON export dereference each slot of a present row
    // without a null check and depend on this.
    for (std::size_t slot = 0; slot < row.size(); ++slot) {
      std::optional<std::string> address;
      if (found != supplied.end()) address = found->second[slot];
      row[slot] = std::make_shared<DexInfo>(dex, layout.token, quotes[slot], std::move(address));
    }
    table.push_back({layout.token, row});
  }
  return table;
}

}  // namespace

const std::array<Token, 4>& slot_quotes(DexEnum dex) noexcept {
  return dex == DexEnum::SD ? kSdQuotes : kCvQuotes;
}

std::span<const RowLayout> row_layout(DexEnum dex) noexcept {
  // Both layouts are built once, on the first call, and live until the program ends, so the spans
  // handed out stay valid.
  static const std::vector<RowLayout> sd = rows_of(kSdHead, kSdStones);
  static const std::vector<RowLayout> cv = rows_of(kCvHead, {});
  return dex == DexEnum::SD ? sd : cv;
}

Tables load_tables(const std::filesystem::path& game_dir) {
  const auto file = game_dir / kPairsFile;
  // Empty lines at the end are dropped next, so a file may end in several newlines. An empty line
  // between rows stays and fails the six-field check.
  std::vector<std::string> lines = game_info::read_data_lines(file);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.empty() || lines.front() != kHeader) {
    game_info::raise_data_error(
        file, 1, "the first line must be the header: dex, token, stable, jewel, currency, gold");
  }
  std::vector<std::pair<Token, Addresses>> sd;
  std::vector<std::pair<Token, Addresses>> cv;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::size_t number = i + 1;
    const auto fields = game_info::split_tabs(lines[i]);
    if (fields.size() != 6) {
      game_info::raise_data_error(file, number,
                                  fmt::format("{} fields where 6 are due", fields.size()));
    }
    const auto dex = dex_named(fields[0]);
    if (!dex) {
      game_info::raise_data_error(file, number,
                                  fmt::format("unknown source \"{}\" (SD or CV)", fields[0]));
    }
    // An unknown name gives no token and then matches no row, so it ends in the same error as a
    // token that has no row in this table or a `none` row. Past that check the token is known to
    // be set.
    const auto token = Tokens::get_token_by_name(fields[1]);
    const auto layout = row_layout(*dex);
    const auto row = std::find_if(layout.begin(), layout.end(), [&](const RowLayout& entry) {
      return token && entry.token == *token && !entry.none;
    });
    if (row == layout.end()) {
      game_info::raise_data_error(
          file, number, fmt::format("\"{}\" is no row of the {} table", fields[1], name(*dex)));
    }
    // Duplicates are looked for within one source only: Gold may have a line under SD and another
    // under CV.
    auto& rows = *dex == DexEnum::SD ? sd : cv;
    if (std::any_of(rows.begin(), rows.end(),
                    [&](const auto& entry) { return entry.first == *token; })) {
      game_info::raise_data_error(
          file, number, fmt::format("second row of {} in the {} table", fields[1], name(*dex)));
    }
    Addresses addresses;
    // Slots 0 to 3 come from fields 2 to 5; the six-field check above keeps the index in range.
    for (std::size_t slot = 0; slot < addresses.size(); ++slot) {
      addresses[slot] = read_address(file, number, fields[slot + 2]);
    }
    // Concerns rows whose token is itself a quote. The SD line of Jewel, for example, must have
    // "-" in slot 1, the Jewel column, while its other three slots may hold addresses.
    const auto self = own_slot(*dex, *token);
    if (self && addresses[*self]) {
      game_info::raise_data_error(
          file, number,
          fmt::format("{} cannot pair with itself: its slot must be \"-\"", fields[1]));
    }
    rows.emplace_back(*token, std::move(addresses));
  }
  // The tables are built only after the whole file has passed, so an error in a late line never
  // yields a half-filled result. Their row order follows the layout, whatever the order of the
  // lines.
  Tables tables;
  tables.sd = build_table(DexEnum::SD, sd, tables.sd_unsupplied);
  tables.cv = build_table(DexEnum::CV, cv, tables.cv_unsupplied);
  return tables;
}

}  // namespace qel::dex_pairs
