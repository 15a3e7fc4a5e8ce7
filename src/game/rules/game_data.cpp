/*
 * Turns a hero's packed gene numbers into JSON records and readable text. A number is read as 48
 * five-bit digits, raw_map groups them into twelve traits of four genes, and the parse functions
 * convert each digit to a member name, a label, a colour pair or a skill name. Lookups that miss a
 * label or colour table either throw or fall back, depending on the shared flag
 * QelGame::FAIL_ON_NOT_FOUND. The info texts are a later step: they need a record that already
 * holds the decoded stat and visual traits.
 */
#include "game/rules/game_data.hpp"

#include "game/rules/hero_record_keys.hpp"

#include "support/errors.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace qel {
namespace {

using nlohmann::ordered_json;
using QelTypes::ClassEnum;
using QelTypes::CraftingEnum;
using QelTypes::ProfessionEnum;
using QelTypes::StatEnum;

// The three sizes belong together: 12 traits times 4 genes is 48 digits, and at 5 bits each that
// is 240 bits of the 256.
constexpr int kDigits = 48;
constexpr int kTraits = 12;
constexpr int kGenesPerTrait = 4;
// Same order as the values raw_map writes, so a list index picks the right prefix: index 0 is D,
// index 3 is R3.
constexpr std::array<std::string_view, kGenesPerTrait> kGenePrefixes{"D", "R1", "R2", "R3"};

/// Genes must fit 48 base-32 digits; a larger number would shift every trait.
void check_fits(const eth::uint256& genes) {
  // The limit is 2^240: 2^240 - 1 passes and 2^240 is refused. Without the check digit_at would
  // leave the top 16 bits of a 256-bit number unread, and two different numbers could decode
  // alike.
  static const eth::uint256 kLimit = eth::uint256(1) << (5 * kDigits);
  if (genes >= kLimit) {
    throw support::ValueError(
        fmt::format("Gene number {} does not fit 48 kai digits", eth::to_decimal(genes)));
  }
}

/// The base-32 digit at position p (0 = most significant of the 48).
int digit_at(const eth::uint256& genes, int position) {
  // Position 0 shifts by 235 bits and position 47 by 0; the mask then keeps five bits, so the
  // result is 0 to 31. The position must lie in 0 to 47, since anything larger makes the shift
  // negative.
  return static_cast<int>((genes >> (5 * (kDigits - 1 - position))) & 31U);
}

/// Per trait key, the four digit values D, R1, R2, R3 (D is the least significant digit).
ordered_json raw_map(const eth::uint256& genes, const std::array<std::string_view, kTraits>& keys) {
  check_fits(genes);
  ordered_json raw = ordered_json::object();
  for (int trait = 0; trait < kTraits; ++trait) {
    ordered_json values = ordered_json::array();
    for (int gene = 0; gene < kGenesPerTrait; ++gene) {
      // Walks each group of four backwards. For trait 0 the genes D, R1, R2, R3 come from
      // positions 3, 2, 1, 0; for trait 11 D is position 47. The number 5 therefore gives the last
      // key [5, 0, 0, 0] and every other key zeros.
      values.push_back(digit_at(genes, trait * kGenesPerTrait + kGenesPerTrait - 1 - gene));
    }
    raw[std::string(keys[static_cast<std::size_t>(trait)])] = std::move(values);
  }
  return raw;
}

// An unknown value becomes null instead of being left out, so the list keeps four entries and
// index 0 stays the D gene. This path does not consult FAIL_ON_NOT_FOUND.
template <class E>
ordered_json member_or_null(const std::optional<E>& member) {
  return member ? ordered_json(std::string(member->name())) : ordered_json(nullptr);
}

// Null keeps the place of a gene without a label; info_text later writes it as "None".
ordered_json text_or_null(const std::optional<std::string>& text) {
  return text ? ordered_json(*text) : ordered_json(nullptr);
}

/// Converts the four values of a raw list one by one.
template <class Convert>
ordered_json convert_each(const ordered_json& values, Convert convert) {
  ordered_json out = ordered_json::array();
  for (const auto& value : values) {
    // get<int> throws for an entry that is not a number, so this takes raw lists only, not lists
    // that were already converted.
    out.push_back(convert(value.get<int>()));
  }
  return out;
}

/// The row of a gene value in a label or colour table; null when the table lacks it.
template <class Row, std::size_t N>
const Row* find_gene(const std::array<Row, N>& table, int gene) {
  for (const auto& row : table) {
    if (row.gene == gene) {
      return &row;
    }
  }
  return nullptr;
}

// Returns normally when the flag is off, and the caller goes on to its fallback. The flag is read
// at each miss, so a change applies from the next miss on.
void raise_if_failing(std::string_view miss_text) {
  if (QelGame::FAIL_ON_NOT_FOUND.load()) {
    throw support::KeyError(std::string(miss_text));
  }
}

/// A label, or none on a miss.
template <std::size_t N>
std::optional<std::string> label_or_none(const std::array<gene_tables::Label, N>& table, int gene,
                                         std::string_view miss_text) {
  if (const auto* row = find_gene(table, gene)) {
    return std::string(row->label);
  }
  raise_if_failing(miss_text);
  return std::nullopt;
}

/// A label, or the skill name on a miss.
template <std::size_t N>
std::string label_or_skill(const std::array<gene_tables::Label, N>& table, int gene,
                           std::string_view miss_text) {
  if (const auto* row = find_gene(table, gene)) {
    return std::string(row->label);
  }
  raise_if_failing(miss_text);
  return QelGame::parse_skill(gene);
}

/// A colour pair, or (skill name, "") on a miss.
template <std::size_t N>
ColorPair color_or_skill(const std::array<gene_tables::Color, N>& table, int gene,
                         std::string_view miss_text) {
  if (const auto* row = find_gene(table, gene)) {
    return {std::string(row->hex), std::string(row->label)};
  }
  raise_if_failing(miss_text);
  return {QelGame::parse_skill(gene), ""};
}

// The explicit array() calls fix the shape as [[first, second], extra]; nlohmann can otherwise
// read a brace list of string-led pairs as an object.
ordered_json pair_json(const ColorPair& color, ordered_json second) {
  return ordered_json::array({ordered_json::array({color.first, color.second}), std::move(second)});
}

using hero_record::required;

/// "D:x<br/>R1:y<br/>...": one entry per prefix and gene, stopping at the shorter list.
/// Member traits need a member at every gene; text traits write "None" for a missing label.
std::string info_text(const ordered_json& hero, std::string_view key, bool members) {
  const ordered_json& genes = required(hero, key);
  std::string text;
  std::size_t index = 0;
  // With genes ["A", null] and members false the text is "D:A<br/>R1:None"; with members true the
  // null throws and names R1. An empty list gives an empty text.
  for (const auto& gene : genes) {
    if (index == kGenePrefixes.size()) {
      break;
    }
    // Text is empty only before the first gene, because each pass adds at least a prefix and a
    // colon, so this puts breaks between entries and none at the ends.
    if (!text.empty()) {
      text += "<br/>";
    }
    if (!gene.is_string() && members) {
      throw support::ValueError(
          fmt::format("Gene {} of '{}' names no member", kGenePrefixes[index], key));
    }
    // Labels go in as they are; the page escapes what it inserts.
    text += kGenePrefixes[index];
    text += ':';
    text += gene.is_string() ? std::string_view(gene.get_ref<const std::string&>())
                             : std::string_view("None");
    ++index;
  }
  return text;
}

}  // namespace

// Writes the most significant digit first, in twelve groups of four: 48 characters and 11 spaces,
// 59 in all. Each group is one trait with its D gene last, the reverse of the order in raw_map.
std::string QelGame::kai_text(const eth::uint256& genes) {
  check_fits(genes);
  std::string text;
  for (int position = 0; position < kDigits; ++position) {
    if (position > 0 && position % 4 == 0) {
      text += ' ';
    }
    text += ALPHABET[static_cast<std::size_t>(digit_at(genes, position))];
  }
  return text;
}

ordered_json QelGame::parse_stat_genes(const eth::uint256& genes, bool raw_values) {
  ordered_json raw = raw_map(genes, stat_traits);
  // The crafting traits have no digits of their own: they repeat the two unknown stat traits under
  // a second name. Doing this before the early return gives raw callers both names as well.
  raw["crafting1"] = raw["statsUnknown1"];
  raw["crafting2"] = raw["statsUnknown2"];
  if (raw_values) {
    return raw;
  }
  const auto as_class = [](int v) { return member_or_null(ClassEnum::from_value(v)); };
  const auto as_stat = [](int v) { return member_or_null(StatEnum::from_value(v)); };
  const auto as_crafting = [](int v) { return member_or_null(CraftingEnum::from_value(v)); };
  const auto as_skill = [](int v) { return ordered_json(parse_skill(v)); };
  ordered_json out = ordered_json::object();
  // The keys must be spelled as in stat_traits. Indexing a missing key adds a null instead of
  // throwing, and convert_each turns that into an empty list.
  out["class"] = convert_each(raw["class"], as_class);
  out["subClass"] = convert_each(raw["subClass"], as_class);
  out["profession"] = convert_each(
      raw["profession"], [](int v) { return member_or_null(ProfessionEnum::from_value(v)); });
  out["statBoost1"] = convert_each(raw["statBoost1"], as_stat);
  out["statBoost2"] = convert_each(raw["statBoost2"], as_stat);
  out["element"] =
      convert_each(raw["element"], [](int v) { return text_or_null(parse_element(v)); });
  const auto as_active = [](int v) { return text_or_null(parse_active_ability(v)); };
  const auto as_passive = [](int v) { return text_or_null(parse_passive_ability(v)); };
  out["active1"] = convert_each(raw["active1"], as_active);
  out["active2"] = convert_each(raw["active2"], as_active);
  out["passive1"] = convert_each(raw["passive1"], as_passive);
  out["passive2"] = convert_each(raw["passive2"], as_passive);
  out["statsUnknown1"] = convert_each(raw["statsUnknown1"], as_skill);
  out["statsUnknown2"] = convert_each(raw["statsUnknown2"], as_skill);
  // The same digits as statsUnknown1, read as crafting members instead of skill names. A digit
  // without a crafting member becomes null here but still has a skill name there.
  out["crafting1"] = convert_each(raw["statsUnknown1"], as_crafting);
  out["crafting2"] = convert_each(raw["statsUnknown2"], as_crafting);
  // Must stay last: the move empties raw, and the conversions above read from it.
  out["raw"] = std::move(raw);
  return out;
}

// 64 bits fill at most the lowest 13 digits, so only the last three traits and the D gene of the
// one before them can be non-zero.
ordered_json QelGame::parse_stat_genes(std::uint64_t genes, bool raw_values) {
  return parse_stat_genes(eth::uint256(genes), raw_values);
}

// Decimal text carries numbers wider than 64 bits without loss.
ordered_json QelGame::parse_stat_genes(std::string_view decimal, bool raw_values) {
  return parse_stat_genes(eth::uint256_from_decimal(decimal), raw_values);
}

ordered_json QelGame::parse_visual_genes(const eth::uint256& genes, bool raw_values) {
  ordered_json raw = raw_map(genes, visual_traits);
  if (raw_values) {
    return raw;
  }
  // The hero's own gender decides the hairstyle table for the recessive genes too.
  const bool is_male = raw["gender"][0].get<int>() == MALE;
  // Pairs a colour with the skill name of the same gene. If gene 0 is missing from the colour
  // table and the flag is off, the entry is [["Basic1", ""], "Basic1"].
  const auto with_skill = [](ColorPair (*color)(int)) {
    return [color](int v) { return pair_json(color(v), parse_skill(v)); };
  };
  // Same shape, but the second part is the gene number itself: the missing gene 0 gives
  // [["Basic1", ""], 0].
  const auto with_value = [](ColorPair (*color)(int)) {
    return [color](int v) { return pair_json(color(v), v); };
  };
  const auto as_skill = [](int v) { return ordered_json(parse_skill(v)); };
  ordered_json out = ordered_json::object();
  out["gender"] = convert_each(raw["gender"], [](int v) { return ordered_json(parse_gender(v)); });
  out["hairStyle"] = convert_each(
      raw["hairStyle"], [is_male](int v) { return ordered_json(parse_hairstyle(v, is_male)); });
  out["hairColor"] = convert_each(raw["hairColor"], with_skill(&parse_hair_color));
  out["headAppendage"] = convert_each(raw["headAppendage"],
                                      [](int v) { return ordered_json(parse_head_appendage(v)); });
  out["backAppendage"] = convert_each(raw["backAppendage"],
                                      [](int v) { return ordered_json(parse_back_appendage(v)); });
  out["appendageColor"] = convert_each(raw["appendageColor"], with_skill(&parse_appendage_color));
  out["backAppendageColor"] =
      convert_each(raw["backAppendageColor"], with_skill(&parse_appendage_color));
  out["background"] =
      convert_each(raw["background"], [](int v) { return ordered_json(parse_background(v)); });
  out["eyeColor"] = convert_each(raw["eyeColor"], with_value(&parse_eye_color));
  out["skinColor"] = convert_each(raw["skinColor"], with_value(&parse_skin_color));
  out["visualUnknown1"] = convert_each(raw["visualUnknown1"], as_skill);
  out["visualUnknown2"] = convert_each(raw["visualUnknown2"], as_skill);
  // Moved only after the last conversion has read it. The key differs from the "raw" of the stat
  // genes, so both results can be merged into one record without one replacing the other.
  out["rawVisuals"] = std::move(raw);
  return out;
}

ordered_json QelGame::parse_visual_genes(std::uint64_t genes, bool raw_values) {
  return parse_visual_genes(eth::uint256(genes), raw_values);
}

ordered_json QelGame::parse_visual_genes(std::string_view decimal, bool raw_values) {
  return parse_visual_genes(eth::uint256_from_decimal(decimal), raw_values);
}

// Tests from the top tier down, so each branch needs only its lower bound. Digits 0 to 15 give
// Basic1 to Basic16, 16 to 23 Advanced1 to Advanced8, 24 to 27 Elite1 to Elite4, and 28 to 31
// Exalted1 to Exalted4.
std::string QelGame::parse_skill(int gene_id) {
  if (gene_id > 27) {
    return fmt::format("Exalted{}", gene_id - 27);
  }
  if (gene_id > 23) {
    return fmt::format("Elite{}", gene_id - 23);
  }
  if (gene_id > 15) {
    return fmt::format("Advanced{}", gene_id - 15);
  }
  return fmt::format("Basic{}", gene_id + 1);
}

std::optional<std::string> QelGame::parse_element(int gene_id) {
  return label_or_none(gene_tables::elements, gene_id, "Element not found");
}

std::optional<std::string> QelGame::parse_active_ability(int gene_id) {
  return label_or_none(gene_tables::active_abilities, gene_id, "Active Ability not found");
}

std::optional<std::string> QelGame::parse_passive_ability(int gene_id) {
  return label_or_none(gene_tables::passive_abilities, gene_id, "Passive Ability not found");
}

std::string QelGame::parse_back_appendage(int gene_id) {
  return label_or_skill(gene_tables::back_appendages, gene_id, "Back Appendage not found");
}

std::string QelGame::parse_head_appendage(int gene_id) {
  return label_or_skill(gene_tables::head_appendages, gene_id, "Head Appendage not found");
}

std::string QelGame::parse_background(int gene_id) {
  return label_or_skill(gene_tables::backgrounds, gene_id, "Background not found");
}

std::string QelGame::parse_male_hairstyle(int gene_id) {
  return label_or_skill(gene_tables::male_hairstyles, gene_id, "Male Hairstyle not found");
}

std::string QelGame::parse_female_hairstyle(int gene_id) {
  return label_or_skill(gene_tables::female_hairstyles, gene_id, "Female Hairstyle not found");
}

std::string QelGame::parse_hairstyle(int gene_id, bool is_male) {
  return is_male ? parse_male_hairstyle(gene_id) : parse_female_hairstyle(gene_id);
}

// Gives both readings, male first, for when the gender is not known. With the flag on, a miss in
// either table throws, even if the other has the gene.
std::string QelGame::parse_hairstyle_options(int gene_id) {
  return parse_male_hairstyle(gene_id) + "<br />" + parse_female_hairstyle(gene_id);
}

ColorPair QelGame::parse_hair_color(int gene_id) {
  return color_or_skill(gene_tables::hair_color, gene_id, "Hair Color not found");
}

ColorPair QelGame::parse_appendage_color(int gene_id) {
  return color_or_skill(gene_tables::appendage_color, gene_id, "Appendage Color not found");
}

ColorPair QelGame::parse_eye_color(int gene_id) {
  return color_or_skill(gene_tables::eye_color, gene_id, "Eye Color not found");
}

ColorPair QelGame::parse_skin_color(int gene_id) {
  return color_or_skill(gene_tables::skin_colors, gene_id, "Skin Color not found");
}

// Has no miss path: any value other than MALE reads as "Female", whatever the flag says.
std::string_view QelGame::parse_gender(int gene_id) noexcept {
  return gene_id == MALE ? "Male" : "Female";
}

// Adds the texts in place, one trait at a time. If a trait is missing or a gene names no member,
// the exception leaves the keys written so far in the record.
void QelGame::add_d_r1_r2_r3_info(ordered_json& hero) {
  struct Info {
    std::string_view trait;
    std::string_view key;
    // True for traits decoded through member_or_null, where a null gene is an error; false for
    // traits decoded to text.
    bool members;
  };
  static constexpr std::array kInfos{
      Info{"class", "classInfo", true},
      Info{"subClass", "subClassInfo", true},
      Info{"profession", "profInfo", true},
      Info{"element", "elementInfo", false},
      Info{"active1", "active1Info", false},
      Info{"active2", "active2Info", false},
      Info{"passive1", "passive1Info", false},
      Info{"passive2", "passive2Info", false},
      Info{"crafting1", "crafting1Info", true},
      Info{"crafting2", "crafting2Info", true},
      Info{"gender", "genderInfo", false},
      Info{"hairStyle", "hairStyleInfo", false},
      Info{"headAppendage", "headAppendageInfo", false},
      Info{"backAppendage", "backAppendageInfo", false},
  };
  // A missing flag, or one that is not a JSON boolean, such as the string "true", counts as false.
  // The result is copied out before the loop because adding keys to an ordered_json can invalidate
  // the iterator.
  const auto flag = hero.find("hasValidCraftingGenes");
  const bool valid_crafting = flag != hero.end() && flag->is_boolean() && flag->get<bool>();
  for (const auto& info : kInfos) {
    // Crafting genes without a member are null and would make info_text throw, so they are read
    // only when the record vouches for them. Skipping leaves any existing crafting info key as it
    // was.
    if ((info.trait == "crafting1" || info.trait == "crafting2") && !valid_crafting) {
      continue;
    }
    hero[std::string(info.key)] = info_text(hero, info.trait, info.members);
  }
}

}  // namespace qel
