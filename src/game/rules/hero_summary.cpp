/*
 * Turns a hero into a multi-line text summary. The decoded record supplies texts and numbers,
 * while the raw lists in stat_genes supply gene values, which the enums turn into class and
 * profession names. Lines are collected in display order and joined once at the end. A missing
 * required key raises a KeyError, so the caller gets either the whole text or none.
 */
#include "game/rules/game_data.hpp"

#include "game/rules/hero_record_keys.hpp"

#include "support/errors.hpp"
#include "support/pytext.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

namespace qel {
namespace {

using nlohmann::ordered_json;
using QelTypes::ClassEnum;
using QelTypes::ProfessionEnum;
using QelTypes::RarityEnum;
using QelTypes::StatEnum;

using hero_record::required;

/// A value as Python's str() writes it: texts bare, numbers and none through repr.
std::string text_of(const ordered_json& value) {
  // Strings are taken out first because repr would put quotes round them.
  return value.is_string() ? value.get<std::string>() : support::py::repr(value);
}

/// The dominant (first) entry of a decoded trait list, as text ("None" when it names nothing).
std::string dominant_text(const ordered_json& hero, std::string_view key) {
  const ordered_json& genes = required(hero, key);
  // An empty list or a value that is no list becomes "None"; a missing trait has already thrown in
  // required.
  return genes.is_array() && !genes.empty() ? text_of(genes[0])
                                            : std::string(support::py::none_text);
}

/// The gene values of a raw trait list.
std::vector<int> raw_genes(const ordered_json& raw, std::string_view key) {
  // The conversion throws when the value is not an array or when an entry is text or null.
  return required(raw, key).get<std::vector<int>>();
}

template <class E>
std::string summary_member_name(const std::optional<E>& member) {
  return member ? std::string(member->name()) : std::string(support::py::none_text);
}

/// The rank code of an ability label: "(B3) Heal" gives "B3".
std::string rank_code(const std::string& label) {
  const auto open = label.find('(');
  // Searching from the opening parenthesis skips a ")" that stands before it. For "(B3) Heal" open
  // is 0 and close is 3, so two characters are taken from index 1.
  const auto close = label.find(')', open == std::string::npos ? 0 : open);
  // A label without a pair of parentheses, such as "None", comes back whole.
  if (open == std::string::npos || close == std::string::npos) {
    return label;
  }
  return label.substr(open + 1, close - open - 1);
}

/// Stat boost marks: "(G)" for the green gene's stat, "(B)" for the blue one's, "(P)" for both.
std::array<std::string, StatEnum::count> boost_marks(const ordered_json& hero) {
  std::array<std::string, StatEnum::count> marks;
  const auto boosted_stat = [&hero](std::string_view key, std::string_view error) {
    const auto stat = hero_record::dominant<StatEnum>(hero, key);
    // A boost that is present but names no stat is an error, while an absent boost is skipped by
    // the checks below.
    if (!stat) {
      throw support::Error(std::string(error));
    }
    return *stat;
  };
  if (hero.contains("statBoost1")) {
    marks[boosted_stat("statBoost1", "Invalid Stat Boost 1").index()] = "(G)";
  }
  // Has to run after statBoost1: a mark already set means both boosts fall on one stat, which
  // turns "(G)" into "(P)".
  if (hero.contains("statBoost2")) {
    std::string& mark = marks[boosted_stat("statBoost2", "Invalid Stat Boost 2").index()];
    mark = mark.empty() ? "(B)" : "(P)";
  }
  return marks;
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  return fmt::format("{}", fmt::join(parts, separator));
}

}  // namespace

std::string QelGame::format_hero_info_str(const ordered_json& hero_data,
                                          const ordered_json& stat_genes) {
  const ordered_json& hero = hero_data;
  const auto marks = boost_marks(hero);

  const int rarity_id = required(hero, "rarity").get<int>();
  const auto rarity = RarityEnum::from_value(rarity_id);
  if (!rarity) {
    throw support::ValueError(fmt::format("Invalid Rarity: {}", rarity_id));
  }
  // Entry 0 is the dominant gene. at(0) throws on an empty list, and a value that matches no class
  // is printed as "None".
  const auto main_class = ClassEnum::from_value(raw_genes(stat_genes, "class").at(0));
  const auto sub_class = ClassEnum::from_value(raw_genes(stat_genes, "subClass").at(0));
  const ordered_json& max_summons = required(hero, "maxSummons");
  // With a maximum of 11 this part stays empty and summonsRemaining is not read, so such a record
  // may lack it.
  const std::string summons =
      max_summons == 11 ? std::string()
                        : fmt::format("Summons: {}/{}", text_of(required(hero, "summonsRemaining")),
                                      text_of(max_summons));

  std::vector<std::string> lines;
  lines.push_back(fmt::format(
      "{} Gen{} Level{} {}/{} {} {}", rarity->label(), text_of(required(hero, "generation")),
      text_of(required(hero, "level")), summary_member_name(main_class),
      summary_member_name(sub_class), dominant_text(hero, "profession"), summons));
  lines.push_back(fmt::format("HP: {}  MP: {} Element: {}", text_of(required(hero, "hp")),
                              text_of(required(hero, "mp")), dominant_text(hero, "element")));
  const auto crafting_flag = hero.find("hasValidCraftingGenes");
  // The type is tested before the value because get<bool> throws on a non-boolean. Unless the flag
  // is true, crafting1 and crafting2 are not read and may be absent.
  if (crafting_flag != hero.end() && crafting_flag->is_boolean() && crafting_flag->get<bool>()) {
    lines.push_back(dominant_text(hero, "crafting1") + "/" + dominant_text(hero, "crafting2"));
  } else {
    lines.emplace_back("Unknown Crafting Genes");
  }
  lines.push_back(fmt::format("A1:{} A2:{} P1:{} P2:{}", rank_code(dominant_text(hero, "active1")),
                              rank_code(dominant_text(hero, "active2")),
                              rank_code(dominant_text(hero, "passive1")),
                              rank_code(dominant_text(hero, "passive2"))));
  lines.emplace_back();

  // The boost mark sits between label and value, and is empty for a stat without a boost.
  const auto stat_cell = [&](StatEnum stat) {
    return fmt::format("{}{}: {}", stat.label(), marks[stat.index()],
                       text_of(required(hero, stat.key())));
  };
  const std::array<std::array<StatEnum, 2>, 4> stat_rows{{
      {StatEnum::Strength, StatEnum::Dexterity},
      {StatEnum::Agility, StatEnum::Vitality},
      {StatEnum::Endurance, StatEnum::Intelligence},
      {StatEnum::Wisdom, StatEnum::Luck},
  }};
  for (const auto& [left, right] : stat_rows) {
    lines.push_back(stat_cell(left) + "   " + stat_cell(right));
  }

  // One missing skill drops both lines instead of raising an error, and the check keeps at() below
  // from throwing on an absent key.
  if (hero.contains("mining") && hero.contains("gardening") && hero.contains("fishing") &&
      hero.contains("foraging")) {
    const auto skill = [&hero](std::string_view key) {
      return support::py::repr(support::py::round(hero.at(key).get<double>(), 1));
    };
    lines.push_back(fmt::format("Mining: {}  Gardening: {}", skill("mining"), skill("gardening")));
    lines.push_back(fmt::format("Fishing: {}  Foraging {}", skill("fishing"), skill("foraging")));
  }

  lines.emplace_back();
  lines.emplace_back("Genes (D/R1/R2/R3):");
  // Prints a raw list in its stored order and at its full length, so the D/R1/R2/R3 heading relies
  // on the list holding four genes, dominant first.
  const auto gene_labels = [&stat_genes](std::string_view key, auto label_of) {
    std::vector<std::string> labels;
    for (const int gene : raw_genes(stat_genes, key)) {
      labels.push_back(label_of(gene));
    }
    return join(labels, ", ");
  };
  const auto class_label = [](int gene) {
    return summary_member_name(ClassEnum::from_value(gene));
  };
  lines.push_back("Class: " + gene_labels("class", class_label));
  lines.push_back("Sub Class: " + gene_labels("subClass", class_label));
  lines.push_back("Profession: " + gene_labels("profession", [](int gene) {
                    const auto profession = ProfessionEnum::from_value(gene);
                    return profession ? std::string(profession->label())
                                      : std::string(support::py::none_text);
                  }));
  // The empty entries pushed above turn into blank lines here.
  return join(lines, "\n") + "\n";
}

}  // namespace qel
