#pragma once
/// Hero gene decoding, gene labels, hero names and the small game look-ups built on them.

#include "eth/uint256.hpp"
#include "game/rules/game_types.hpp"
#include "game/rules/gene_tables.hpp"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qel {

struct QelPetInfo;

/// A colour gene read as (hexadecimal colour, label), or (skill name, "") when unknown.
using ColorPair = std::pair<std::string, std::string>;

/// Growth of each stat in percent, in stat order.
using StatGrowth = std::map<QelTypes::StatEnum, double, QelTypes::StatOrder>;

/// Chances of a Common, Uncommon, Rare, Legendary and Mythic offspring.
using RarityOdds = std::array<double, 5>;

/// Gene values of one trait: D, R1, R2, R3.
using TraitGeneValues = std::array<int, 4>;

/// Chances of a small, a medium and a large gain at a level-up; they sum to 1.
using GainChances = std::array<double, 3>;

/// The game's formulas and tables about heroes; never instantiated.
class QelGame {
 public:
  QelGame() = delete;

  /// The kai alphabet: the character at position v is the base-32 digit v.
  static constexpr std::string_view ALPHABET = "123456789abcdefghijkmnopqrstuvwx";
  static constexpr int MALE = 1;
  static constexpr int FEMALE = 3;
  /// When true, a miss in a gene label table raises instead of falling back.
  static inline std::atomic<bool> FAIL_ON_NOT_FOUND{false};

  /// Trait keys of the stat and visual genes, trait 0 (most significant) first.
  static constexpr std::array<std::string_view, 12> stat_traits{
      "class",   "subClass",   "profession", "passive1",      "passive2", "active1",
      "active2", "statBoost1", "statBoost2", "statsUnknown1", "element",  "statsUnknown2"};
  static constexpr std::array<std::string_view, 12> visual_traits{
      "gender",    "headAppendage",  "backAppendage",      "background",
      "hairStyle", "hairColor",      "visualUnknown1",     "eyeColor",
      "skinColor", "appendageColor", "backAppendageColor", "visualUnknown2"};

  /// Rarity id to the lower-case word of the pages.
  static constexpr std::array<std::pair<int, std::string_view>, 5> rarity{
      {{0, "common"}, {1, "uncommon"}, {2, "rare"}, {3, "legendary"}, {4, "mythic"}}};
  /// Stat-boost gene value to stat, for the pages.
  static constexpr std::array<std::pair<int, QelTypes::StatEnum>, 8> stat_value_to_enum{{
      {0, QelTypes::StatEnum::Strength},
      {2, QelTypes::StatEnum::Agility},
      {4, QelTypes::StatEnum::Intelligence},
      {6, QelTypes::StatEnum::Wisdom},
      {8, QelTypes::StatEnum::Luck},
      {10, QelTypes::StatEnum::Vitality},
      {12, QelTypes::StatEnum::Endurance},
      {14, QelTypes::StatEnum::Dexterity},
  }};
  /// Hero background names by gene value (read back by the duel settings).
  static constexpr const auto& backgrounds = gene_tables::backgrounds;

  // Gene numbers. A gene number holds 48 base-32 digits; one of 2^240 or more is a ValueError
  // (its traits would shift). Decimal texts are parsed exactly (a ValueError when not one).

  /// The 48-character kai text in groups of four separated by blanks.
  [[nodiscard]] static std::string kai_text(const eth::uint256& genes);
  /// The stat genes decoded into the hero record keys, or the raw digit map. In the record an
  /// enumeration member is held as its member name ("Knight") and a gene that names none as
  /// null; read it back with the enumeration's `named`.
  [[nodiscard]] static nlohmann::ordered_json parse_stat_genes(const eth::uint256& genes,
                                                               bool raw_values = false);
  [[nodiscard]] static nlohmann::ordered_json parse_stat_genes(std::string_view decimal,
                                                               bool raw_values = false);
  [[nodiscard]] static nlohmann::ordered_json parse_stat_genes(std::uint64_t genes,
                                                               bool raw_values = false);
  /// The visual genes decoded into the hero record keys, or the raw digit map.
  [[nodiscard]] static nlohmann::ordered_json parse_visual_genes(const eth::uint256& genes,
                                                                 bool raw_values = false);
  [[nodiscard]] static nlohmann::ordered_json parse_visual_genes(std::string_view decimal,
                                                                 bool raw_values = false);
  [[nodiscard]] static nlohmann::ordered_json parse_visual_genes(std::uint64_t genes,
                                                                 bool raw_values = false);

  // Gene labels.

  /// "Basic1" ... "Exalted4": the rank word and the position within the rank.
  [[nodiscard]] static std::string parse_skill(int gene_id);
  [[nodiscard]] static std::optional<std::string> parse_element(int gene_id);
  [[nodiscard]] static std::optional<std::string> parse_active_ability(int gene_id);
  [[nodiscard]] static std::optional<std::string> parse_passive_ability(int gene_id);
  [[nodiscard]] static std::string parse_back_appendage(int gene_id);
  [[nodiscard]] static std::string parse_head_appendage(int gene_id);
  [[nodiscard]] static std::string parse_background(int gene_id);
  [[nodiscard]] static std::string parse_male_hairstyle(int gene_id);
  [[nodiscard]] static std::string parse_female_hairstyle(int gene_id);
  [[nodiscard]] static std::string parse_hairstyle(int gene_id, bool is_male);
  /// Male label, "<br />", female label: for a child whose gender is still open.
  [[nodiscard]] static std::string parse_hairstyle_options(int gene_id);
  [[nodiscard]] static ColorPair parse_hair_color(int gene_id);
  [[nodiscard]] static ColorPair parse_appendage_color(int gene_id);
  [[nodiscard]] static ColorPair parse_eye_color(int gene_id);
  [[nodiscard]] static ColorPair parse_skin_color(int gene_id);
  /// "Male" for the value 1, "Female" for every other value.
  [[nodiscard]] static std::string_view parse_gender(int gene_id) noexcept;

  /// Adds the "D:...<br/>R1:..." display texts to a record holding both decoded gene sets.
  /// A class, sub-class or profession gene (or, with valid crafting genes, a crafting gene)
  /// that names no member is a ValueError.
  static void add_d_r1_r2_r3_info(nlohmann::ordered_json& hero);

  // Hero names. An id outside the supplied name lists gives an empty name and one warning.

  /// (first name, last name); the first name from the male list when is_male.
  [[nodiscard]] static std::pair<std::string, std::string> get_hero_name(std::int64_t first_name_id,
                                                                         std::int64_t last_name_id,
                                                                         bool is_male);
  [[nodiscard]] static std::string get_female_first_name(std::int64_t id);
  [[nodiscard]] static std::string get_male_first_name(std::int64_t id);
  [[nodiscard]] static std::string get_last_name(std::int64_t id);
  /// Decodes a JSON array text whose accented letters are written as "\xNN" escapes.
  [[nodiscard]] static nlohmann::ordered_json parse_names(std::string_view names_raw_string);

  /// The accounts that own dead heroes, in checksum form and file order.
  [[nodiscard]] static std::vector<std::string> graveyard_addresses();

  // Small look-ups.

  [[nodiscard]] static QelTypes::RankEnum get_class_rank(QelTypes::ClassEnum hero_class) noexcept {
    return QelTypes::get_rank(hero_class.id());
  }
  /// The two stats of a profession; none is a ValueError "Invalid Profession: None".
  [[nodiscard]] static std::array<QelTypes::StatEnum, 2> get_profession_stats(
      std::optional<QelTypes::ProfessionEnum> profession);

  /// A pet's summary lines for the pages: appearance, background, then its bonuses with stars.
  [[nodiscard]] static std::string format_pet_info_str(const QelPetInfo& pet_info);

  // Stat formulas.

  /// Stat points of a freshly summoned hero of that rarity (none adds nothing) and class.
  [[nodiscard]] static int get_base_stat_points(std::optional<QelTypes::RarityEnum> rarity,
                                                QelTypes::ClassEnum hero_class) noexcept;
  /// Extra stat points at every fifth level; none counts like Mythic.
  [[nodiscard]] static int get_extra_fifth_level_stats(
      std::optional<QelTypes::RarityEnum> rarity) noexcept;
  /// The two stats of a crafting kind; none is a ValueError "Invalid Crafting: None".
  [[nodiscard]] static std::array<QelTypes::StatEnum, 2> get_crafting_stats(
      std::optional<QelTypes::CraftingEnum> crafting);
  /// The element text that suits a crafting kind ("Fire" for Blacksmithing).
  [[nodiscard]] static std::string_view get_crafting_element_str(
      std::optional<QelTypes::CraftingEnum> crafting);
  /// The hero element that suits a crafting kind; none is a ValueError "Invalid Crafting: None".
  [[nodiscard]] static QelTypes::Hero::ElementEnum get_crafting_element(
      std::optional<QelTypes::CraftingEnum> crafting);
  /// How many of the two stat genes (0, 1 or 2) are among the profession's two stats; a
  /// profession that is none is a ValueError.
  [[nodiscard]] static int genes_matching_profession(
      std::optional<QelTypes::ProfessionEnum> profession, std::optional<QelTypes::StatEnum> gene1,
      std::optional<QelTypes::StatEnum> gene2);

  // Stat growth and level-up gains.

  /// Page positions of the three enhancement-stone boosts of each stat, by stat label.
  static constexpr std::array<std::pair<std::string_view, std::array<int, 3>>, 8>
      enhancement_boosts_to_index{{
          {"STR", {0, 1, 2}},
          {"DEX", {3, 4, 5}},
          {"AGI", {6, 7, 8}},
          {"VIT", {9, 10, 11}},
          {"END", {12, 13, 14}},
          {"INT", {15, 16, 17}},
          {"WIS", {18, 19, 20}},
          {"LCK", {21, 22, 23}},
      }};

  /// The growth the class gives as main class (is_primary) or, a quarter of it, as sub-class.
  [[nodiscard]] static StatGrowth get_stat_growth(QelTypes::ClassEnum class_enum, bool is_primary);
  /// Growth points a blue stat-boost gene adds to its stat.
  [[nodiscard]] static constexpr double get_blue_gene_boost(bool is_primary) noexcept {
    return is_primary ? 2.0 : 4.0;
  }
  /// Growth points of an enhancement stone used at summoning: regular unless a flag says
  /// otherwise; lesser wins when both are set.
  [[nodiscard]] static constexpr double get_enhancement_boost(bool is_primary,
                                                              bool is_lesser = false,
                                                              bool is_greater = false) noexcept {
    if (is_lesser) {
      return is_primary ? 3.0 : 5.0;
    }
    if (is_greater) {
      return is_primary ? 7.0 : 21.0;
    }
    return is_primary ? 5.0 : 13.0;
  }
  [[nodiscard]] static GainChances get_hp_increase_chances(QelTypes::ClassEnum hero_class) noexcept;
  [[nodiscard]] static GainChances get_mp_increase_chances(QelTypes::ClassEnum hero_class) noexcept;
  /// HP gained at a level-up: size "small", "medium", or any other text for the large gain.
  [[nodiscard]] static int get_hp_increase(std::string_view size, int vit) noexcept;
  /// MP gained at a level-up, from intelligence and wisdom; sizes as for HP.
  [[nodiscard]] static int get_mp_increase(std::string_view size, int int_, int wis) noexcept;

  // Summoning.

  /// Chances of a Common, Uncommon, Rare, Legendary and Mythic offspring for parents of these
  /// rarity ids, the lesser first; none when the lesser is above the greater. An id outside
  /// 0-4 is a ValueError.
  [[nodiscard]] static std::optional<RarityOdds> get_expected_rarity(int lesser_parent_rarity,
                                                                     int greater_parent_rarity);
  /// The rank level of a gene value: 3 from 28, 2 from 24, 1 from 16, else 0.
  [[nodiscard]] static constexpr int get_mutation_level_value(int value) noexcept {
    return value >= 28 ? 3 : value >= 24 ? 2 : value >= 16 ? 1 : 0;
  }
  /// True when the two gene values differ by exactly 1 and the smaller is even.
  [[nodiscard]] static constexpr bool can_mutate(int summoner_stat, int assistant_stat) noexcept {
    const int smaller = summoner_stat < assistant_stat ? summoner_stat : assistant_stat;
    const int larger = summoner_stat < assistant_stat ? assistant_stat : summoner_stat;
    return larger - smaller == 1 && smaller % 2 == 0;
  }
  /// The gene value of the next rank that the pair mutates into; none when it cannot mutate.
  [[nodiscard]] static std::optional<int> get_mutation_value(int first_stat, int second_stat);
  /// For the 14 traits that can mutate, in a fixed order: whether the dominant genes of the two
  /// decoded heroes can mutate.
  [[nodiscard]] static std::vector<std::pair<std::string_view, bool>> find_possible_mutations(
      const nlohmann::ordered_json& genes_1, const nlohmann::ordered_json& genes_2);
  /// The offspring's chance of each gene value for one trait, from the parents' genes D, R1,
  /// R2 and R3: [gene value, chance] for every value with a chance, highest chance first (ties
  /// in ascending gene value).
  [[nodiscard]] static std::vector<std::pair<int, double>> calculate_resulting_percentages(
      const TraitGeneValues& hero1_values, const TraitGeneValues& hero2_values,
      bool skip_mutation = false);
  /// For two decoded heroes, each trait category (and "rarity") to its outcomes as [name,
  /// percentage] pairs: an enumeration member as its name (null when the gene names none), a
  /// label text, or a colour pair as [hex, label].
  [[nodiscard]] static nlohmann::ordered_json calculate_summon_details(
      const nlohmann::ordered_json& hero1, const nlohmann::ordered_json& hero2);
  /// What summoning with a hero costs, as a whole number.
  [[nodiscard]] static constexpr std::int64_t calculate_summon_cost(
      std::int64_t gen, std::int64_t summons, std::int64_t summons_remaining,
      std::int64_t max_summons) noexcept {
    const std::int64_t cost = 6 + 10 * gen;
    if (gen == 0) {
      return cost + 2 * (summons < 12 ? summons : 12);
    }
    return cost + 2 * (max_summons - summons_remaining);
  }

  /// A plain-text summary of a decoded hero record, given its raw stat gene map: rarity,
  /// generation, level, classes and profession, HP and MP, crafting, abilities, stats with their
  /// boost marks, professions, and the four genes of class, sub-class and profession.
  [[nodiscard]] static std::string format_hero_info_str(const nlohmann::ordered_json& hero_data,
                                                        const nlohmann::ordered_json& stat_genes);
};

/// What the game-data module prints when run by itself: the summoning cost of a generation-0
/// hero with 13 summons and 11 of 11 remaining, "30" and a line break. Programs that want the
/// sample output call this.
void print_summon_cost_demo(std::ostream& out);

}  // namespace qel
