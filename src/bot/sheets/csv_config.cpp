#include "bot/sheets/csv_config.hpp"

#include <fmt/format.h>

#include <span>
#include <string_view>

#include "bot/framework/config_values.hpp"
#include "support/errors.hpp"
#include "support/http.hpp"
#include "support/log.hpp"
#include "support/pytext.hpp"

namespace qel {
namespace {

using Json = nlohmann::ordered_json;
using Cells = std::span<const std::string>;

constexpr std::string_view kWallets = "wallets";
constexpr std::string_view kGas = "gas";
constexpr std::string_view kAmountOverMarket = "amount_over_market";
constexpr std::string_view kQuestSets = "quest_sets";
constexpr std::string_view kTavernSales = "tavern_sales";
constexpr std::string_view kHeroes = "heroes";
constexpr std::string_view kTargetStamina = "target_stamina";
constexpr std::string_view kStamPot = "stam_pot";

// A set number is read from a cell; a typo must not make the tree grow without bound.
constexpr std::int64_t kMostQuestSets = 1000;

std::vector<std::string> split(std::string_view line) {
  std::vector<std::string> cells;
  for (;;) {
    const auto comma = line.find(',');
    cells.emplace_back(line.substr(0, comma));
    if (comma == std::string_view::npos) return cells;
    line.remove_prefix(comma + 1);
  }
}

// A spreadsheet leaves cells empty after the last one a row uses; the row ends there.
std::vector<std::string> used_cells(std::string_view line) {
  auto cells = split(line);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (cells[i].empty()) {
      cells.resize(i);
      break;
    }
  }
  return cells;
}

std::string join(const std::vector<std::string>& cells) {
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) line += ',';
    line += cells[i];
  }
  return line;
}

// Webhook and service addresses carry tokens in their path and query.
std::string printable(std::string_view line) {
  auto cells = split(line);
  for (auto& cell : cells) {
    if (cell.find("://") != std::string::npos) cell = support::http::redact_url(cell);
  }
  return join(cells);
}

// Python's str() of a cell or tree value.
std::string cell_text(const Json& value) {
  return value.is_string() ? value.get<std::string>() : support::py::repr(value);
}

void need(Cells cells, std::size_t count, std::string_view form) {
  if (cells.size() < count) {
    throw support::ValueError(
        fmt::format("a \"{}\" line needs at least {} cells, it has {}", form, count, cells.size()));
  }
}

// The member as a map (made when missing); a member that holds something else is refused
// rather than overwritten.
Json& member_map(Json& parent, const std::string& key, std::string_view path) {
  Json& member = parent[key];
  if (member.is_null()) member = Json::object();
  if (!member.is_object()) throw_bad_value(join_key(path, key), "a map");
  return member;
}

Json& member_list(Json& parent, const std::string& key, std::string_view path) {
  Json& member = parent[key];
  if (member.is_null()) member = Json::array();
  if (!member.is_array()) throw_bad_value(join_key(path, key), "a list");
  return member;
}

bool is_false_text(std::string_view text) {
  return text == "False" || text == "false" || text == "0";
}

// "quest_sets", quest, set number, field[, value]: the quest's sets are extended to the set
// number before the field is looked at.
void apply_quest_set(Json& section, Cells params, const std::string& path) {
  need(params, 4, kQuestSets);
  const std::string sets_path = join_key(path, kQuestSets);
  Json& quests = member_map(section, std::string(kQuestSets), path);
  Json& sets = member_list(quests, params[1], sets_path);
  const std::string quest_path = join_key(sets_path, params[1]);
  const std::int64_t number = to_whole(Json(params[2]), quest_path);
  if (number < 1 || number > kMostQuestSets) {
    throw support::ValueError(fmt::format("Configuration key \"{}\": a set number is from 1 to {}",
                                          quest_path, kMostQuestSets));
  }
  while (sets.size() < static_cast<std::size_t>(number)) {
    sets.push_back(Json{{std::string(kHeroes), Json::array()}});
  }
  Json& set = sets[static_cast<std::size_t>(number - 1)];
  if (!set.is_object()) throw_bad_value(quest_path, "a list of maps");
  const std::string set_path = fmt::format("{}[{}]", quest_path, number);
  const std::string& field = params[3];
  if (field == kHeroes) {
    need(params, 5, kHeroes);
    member_list(set, field, set_path)
        .push_back(to_hero_id(Json(params[4]), join_key(set_path, field)));
  } else if (field == kTargetStamina) {
    need(params, 5, kTargetStamina);
    set[field] = to_whole(Json(params[4]), join_key(set_path, field));
  } else if (field == kStamPot) {
    // Any value switches it on but one that names false: a written-back False must not.
    set[field] = !(params.size() > 4 && is_false_text(params[4]));
  }
}

// The parameters of a quest bot line. Two of them are a plain key and value whatever the
// key; longer forms are named by their first cell; other forms change nothing.
void apply_quest_bot(Json& section, Cells params, const std::string& path) {
  if (params.size() == 2) {
    section[params[0]] = params[1];
    return;
  }
  if (params.empty()) {
    throw support::ValueError(
        fmt::format("a \"{}\" line needs its parameters", CsvConfig::kQuestBot));
  }
  if (params[0] == kQuestSets) {
    apply_quest_set(section, params, path);
  } else if (params[0] == kTavernSales) {
    need(params, 4, kTavernSales);
    const std::string sales_path = join_key(path, kTavernSales);
    Json& sales = member_map(section, params[0], path);
    member_map(sales, params[1], sales_path)[params[2]] = params[3];
  }
}

void apply_line(Json& tree, const std::vector<std::string>& cells) {
  const Cells all(cells);
  // A row without cells is as short as any other: it takes the key-value form's refusal.
  if (!cells.empty() && cells[0] == kWallets) {
    need(all, 3, kWallets);
    Json& wallet = member_map(member_map(tree, cells[0], ""), cells[1], kWallets);
    const std::string wallet_path = join_key(kWallets, cells[1]);
    Json& section = member_map(wallet, cells[2], wallet_path);
    if (cells[2] == CsvConfig::kQuestBot) {
      apply_quest_bot(section, all.subspan(3), join_key(wallet_path, cells[2]));
    }
  } else if (!cells.empty() && cells[0] == kGas) {
    need(all, 3, kGas);
    if (cells[1] == kAmountOverMarket) {
      const std::string key = join_key(kGas, kAmountOverMarket);
      member_map(tree, cells[0], "")[cells[1]] = to_fraction(Json(cells[2]), key);
    }
  } else {
    need(all, 2, "key, value");
    tree[cells[0]] = cells[1];
  }
}

void flatten(const Json& value, const std::string& prefix, std::vector<std::string>& lines);

// The form the reader takes: quest, set number, then "heroes" once per hero, or a field and
// its value.
void flatten_quest_sets(const Json& quests, const std::string& prefix,
                        std::vector<std::string>& lines) {
  for (const auto& [quest, sets] : quests.items()) {
    if (!sets.is_array()) {
      flatten(Json{{quest, sets}}, prefix, lines);
      continue;
    }
    for (std::size_t i = 0; i < sets.size(); ++i) {
      const std::string set_prefix = fmt::format("{}{},{},", prefix, quest, i + 1);
      const Json& set = sets[i];
      if (!set.is_object()) {
        flatten(set, set_prefix, lines);
        continue;
      }
      for (const auto& [field, entry] : set.items()) {
        if (field == kHeroes && entry.is_array()) {
          for (const auto& hero : entry) {
            if (hero.is_structured()) {
              flatten(hero, set_prefix + field + ",", lines);
            } else {
              lines.push_back(set_prefix + field + "," + cell_text(hero));
            }
          }
        } else {
          flatten(Json{{field, entry}}, set_prefix, lines);
        }
      }
    }
  }
}

void flatten(const Json& value, const std::string& prefix, std::vector<std::string>& lines) {
  if (value.is_object()) {
    for (const auto& [key, member] : value.items()) {
      if (key == kQuestSets && member.is_object()) {
        flatten_quest_sets(member, prefix + key + ",", lines);
      } else if (member.is_structured()) {
        flatten(member, prefix + key + ",", lines);
      } else {
        lines.push_back(prefix + key + "," + cell_text(member));
      }
    }
  } else if (value.is_array()) {
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (value[i].is_structured()) {
        flatten(value[i], prefix, lines);
      } else {
        lines.push_back(fmt::format("{}{},{}", prefix, i + 1, cell_text(value[i])));
      }
    }
  } else {
    lines.push_back(prefix + cell_text(value));
  }
}

}  // namespace

std::vector<std::string> CsvConfig::csv_from_2d_array(const SheetRows& rows) {
  std::vector<std::string> lines;
  lines.reserve(rows.size());
  for (const auto& row : rows) {
    std::vector<std::string> cells;
    cells.reserve(row.size());
    for (const auto& cell : row) cells.push_back(cell_text(cell));
    lines.push_back(join(cells));
  }
  return lines;
}

TextRows CsvConfig::csv_to_2d_array(const std::vector<std::string>& lines) {
  TextRows rows;
  rows.reserve(lines.size());
  for (const auto& line : lines) rows.push_back(split(line));
  return rows;
}

Json CsvConfig::to_obj(const std::vector<std::string>& lines) {
  Json tree = {{std::string(kWallets), Json::object()}};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    support::out_line(printable(lines[i]));
    try {
      apply_line(tree, used_cells(lines[i]));
    } catch (const support::ValueError& error) {
      throw support::ValueError(
          fmt::format("Line {} of the bot configuration: {}", i + 1, error.what()));
    }
  }
  return tree;
}

std::vector<std::string> CsvConfig::to_csv(const Json& tree) {
  std::vector<std::string> lines;
  flatten(tree, "", lines);
  return lines;
}

}  // namespace qel
