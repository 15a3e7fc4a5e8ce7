#pragma once
/// Hero gene decoding, gene labels, hero names and the small game look-ups built on them.

#include "eth/uint256.hpp"
#include "qel_ambrel/game_types.hpp"
#include "qel_ambrel/gene_tables.hpp"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qel {

struct QelPetInfo;

/// A colour gene read as (hexadecimal colour, label), or (skill name, "") when unknown.
using ColorPair = std::pair<std::string, std::string>;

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
};

}  // namespace qel
