#pragma once
/// The game's vocabulary: classes, professions, stats, ranks, rarities, elements and pet kinds.

#include "qel_ambrel/table_enum.hpp"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qel {

class Token;

namespace detail {

struct NamedValueRow {
  std::string_view name;
  int value;
};

struct LabelledIdRow {
  std::string_view name;
  int id;
  std::string_view label;
};

struct RarityRow {
  std::string_view name;
  int id;
  std::string_view color;
};

struct RankColorRow {
  std::string_view name;
  std::optional<std::string_view> color;
};

struct RankRow {
  std::string_view name;
  int id;
  double mutation_chance;
  int base_summoning_tears;
  int lowest_value_for_rank;
};

struct StatRow {
  std::string_view name;
  int id;  // value of the stat-boost genes
  int bit_value;
  std::string_view label;
  int meditation_value;
  int core_value;
};

struct EggRow {
  std::string_view name;
  int value;
  std::optional<std::size_t> profession;  // index into the profession rows; none for Golden
};

inline constexpr std::array kHeroElementRows{
    NamedValueRow{"Fire", 0},   NamedValueRow{"Water", 2},     NamedValueRow{"Earth", 4},
    NamedValueRow{"Wind", 6},   NamedValueRow{"Lightning", 8}, NamedValueRow{"Ice", 10},
    NamedValueRow{"Light", 12}, NamedValueRow{"Dark", 14},
};

inline constexpr std::array kPetElementRows{
    NamedValueRow{"Fire", 0},  NamedValueRow{"Water", 1},     NamedValueRow{"Earth", 2},
    NamedValueRow{"Wind", 3},  NamedValueRow{"Lightning", 4}, NamedValueRow{"Ice", 5},
    NamedValueRow{"Light", 6}, NamedValueRow{"Dark", 7},
};

inline constexpr std::array kBackgroundRows{
    LabelledIdRow{"StillwoodMeadow", 0, "Stillwood Meadow"},
    LabelledIdRow{"ForestTrail", 1, "Forest Trail"},
    LabelledIdRow{"SwampOfEoxis", 2, "Swamp of Eoxis"},
    LabelledIdRow{"VithravenOutskirts", 3, "Vithraven Outskirts"},
    LabelledIdRow{"PathOfFire", 4, "Path of Fire"},
    LabelledIdRow{"ReyalinMountainPass", 5, "Reyalin Mountain Pass"},
    LabelledIdRow{"AdelynSideStreet", 6, "Adelyn Side Street"},
    LabelledIdRow{"BloaterFalls", 7, "Bloater Falls"},
    LabelledIdRow{"HaywoodFarmstead", 8, "(Rare) Haywood Farmstead"},
    LabelledIdRow{"InnerGrove", 9, "(Rare) Inner Grove"},
    LabelledIdRow{"VuhlmiraRuins", 10, "(Rare) Vuhlmira Ruins"},
};

inline constexpr std::array kCraftBonusRows{
    NamedValueRow{"Blacksmithing", 0},  NamedValueRow{"Goldsmithing", 1},
    NamedValueRow{"Armorsmithing", 2},  NamedValueRow{"Woodworking", 3},
    NamedValueRow{"Leatherworking", 4}, NamedValueRow{"Tailoring", 5},
    NamedValueRow{"Enchanting", 6},     NamedValueRow{"Alchemy", 7},
};

inline constexpr std::array kTreatRows{NamedValueRow{"Regular", 0}, NamedValueRow{"Premium", 1}};

inline constexpr std::array kRarityRows{
    RarityRow{"Common", 0, "white"},  RarityRow{"Uncommon", 1, "green"},
    RarityRow{"Rare", 2, "blue"},     RarityRow{"Legendary", 3, "orange"},
    RarityRow{"Mythic", 4, "purple"},
};

inline constexpr std::array kClassRows{
    NamedValueRow{"Warrior", 0},       NamedValueRow{"Knight", 1},
    NamedValueRow{"Thief", 2},         NamedValueRow{"Archer", 3},
    NamedValueRow{"Priest", 4},        NamedValueRow{"Wizard", 5},
    NamedValueRow{"Monk", 6},          NamedValueRow{"Pirate", 7},
    NamedValueRow{"Berserker", 8},     NamedValueRow{"Seer", 9},
    NamedValueRow{"Legionnaire", 10},  NamedValueRow{"Scholar", 11},
    NamedValueRow{"Paladin", 16},      NamedValueRow{"DarkKnight", 17},
    NamedValueRow{"Summoner", 18},     NamedValueRow{"Ninja", 19},
    NamedValueRow{"Shapeshifter", 20}, NamedValueRow{"Bard", 21},
    NamedValueRow{"Dragoon", 24},      NamedValueRow{"Sage", 25},
    NamedValueRow{"SpellBow", 26},     NamedValueRow{"DreadKnight", 28},
};

inline constexpr std::array kProfessionRows{
    LabelledIdRow{"Mining", 0, "mining"},
    LabelledIdRow{"Gardening", 2, "gardening"},
    LabelledIdRow{"Fishing", 4, "fishing"},
    LabelledIdRow{"Foraging", 6, "foraging"},
};

inline constexpr std::array kCraftingRows{
    LabelledIdRow{"Blacksmithing", 0, "blacksmithing"},
    LabelledIdRow{"Goldsmithing", 2, "goldsmithing"},
    LabelledIdRow{"Armorsmithing", 4, "armorsmithing"},
    LabelledIdRow{"Woodworking", 6, "woodworking"},
    LabelledIdRow{"Leatherworking", 8, "leatherworking"},
    LabelledIdRow{"Tailoring", 10, "tailoring"},
    LabelledIdRow{"Enchanting", 12, "enchanting"},
    LabelledIdRow{"Alchemy", 14, "alchemy"},
};

inline constexpr std::array kRankColorRows{
    RankColorRow{"Basic", std::nullopt},
    RankColorRow{"Advanced", "#14c25a"},
    RankColorRow{"Elite", "#21ccff"},
    RankColorRow{"Exalted", "#f800f8"},
};

inline constexpr std::array kRankRows{
    RankRow{"Basic", 0, 0.25, 10, 0},
    RankRow{"Advanced", 1, 0.25, 40, 16},
    RankRow{"Elite", 2, 0.125, 70, 24},
    RankRow{"Exalted", 3, 0.125, 100, 28},
};

inline constexpr std::array kStatRows{
    StatRow{"Strength", 0, 0, "STR", 0, 0},     StatRow{"Agility", 2, 2, "AGI", 1, 4},
    StatRow{"Intelligence", 4, 5, "INT", 2, 1}, StatRow{"Wisdom", 6, 6, "WIS", 3, 2},
    StatRow{"Luck", 8, 7, "LCK", 4, 3},         StatRow{"Vitality", 10, 3, "VIT", 5, 5},
    StatRow{"Endurance", 12, 4, "END", 6, 6},   StatRow{"Dexterity", 14, 1, "DEX", 7, 7},
};

// The profession is an index into kProfessionRows (Mining 0, Gardening 1, Fishing 2, Foraging 3).
inline constexpr std::array kEggRows{
    EggRow{"Blue", 0, 2},
    EggRow{"Grey", 1, 3},
    EggRow{"Green", 2, 1},
    EggRow{"Yellow", 3, 0},
    EggRow{"Golden", 4, std::nullopt},
};

}  // namespace detail

namespace QelTypes {

/// A hero's class (class and sub-class genes); `id` is the gene value.
class ClassEnum : public detail::TableEnum<ClassEnum, detail::kClassRows> {
 public:
  enum Value : std::uint8_t {
    Warrior,
    Knight,
    Thief,
    Archer,
    Priest,
    Wizard,
    Monk,
    Pirate,
    Berserker,
    Seer,
    Legionnaire,
    Scholar,
    Paladin,
    DarkKnight,
    Summoner,
    Ninja,
    Shapeshifter,
    Bard,
    Dragoon,
    Sage,
    SpellBow,
    DreadKnight,
  };
  constexpr ClassEnum(Value v) noexcept : TableEnum(v) {}  // NOLINT: members convert implicitly
  constexpr operator Value() const noexcept { return static_cast<Value>(index()); }
  [[nodiscard]] constexpr int id() const noexcept { return row().value; }
  [[nodiscard]] constexpr std::string_view label() const noexcept { return name(); }

  /// The class of that gene value; a value that names no class is a ValueError.
  [[nodiscard]] static ClassEnum of(int value);
  [[nodiscard]] static std::optional<ClassEnum> from_value(int value);
  [[nodiscard]] static std::optional<ClassEnum> from_label(std::string_view label);
};

/// A hero's gathering profession; `label` is the key of the skill in a hero record.
class ProfessionEnum : public detail::TableEnum<ProfessionEnum, detail::kProfessionRows> {
 public:
  enum Value : std::uint8_t { Mining, Gardening, Fishing, Foraging };
  constexpr ProfessionEnum(Value v) noexcept : TableEnum(v) {}  // NOLINT
  constexpr operator Value() const noexcept { return static_cast<Value>(index()); }
  [[nodiscard]] constexpr int id() const noexcept { return row().id; }
  [[nodiscard]] constexpr std::string_view label() const noexcept { return row().label; }

  [[nodiscard]] static std::optional<ProfessionEnum> from_value(int id);
};

/// A hero's crafting gene; `label` is the member name in lower case.
class CraftingEnum : public detail::TableEnum<CraftingEnum, detail::kCraftingRows> {
 public:
  enum Value : std::uint8_t {
    Blacksmithing,
    Goldsmithing,
    Armorsmithing,
    Woodworking,
    Leatherworking,
    Tailoring,
    Enchanting,
    Alchemy,
  };
  constexpr CraftingEnum(Value v) noexcept : TableEnum(v) {}  // NOLINT
  constexpr operator Value() const noexcept { return static_cast<Value>(index()); }
  [[nodiscard]] constexpr int id() const noexcept { return row().id; }
  [[nodiscard]] constexpr std::string_view label() const noexcept { return row().label; }

  [[nodiscard]] static std::optional<CraftingEnum> from_value(int id);
  /// The member's name ("Alchemy") for a gene value.
  [[nodiscard]] static std::optional<std::string_view> name_from_value(int id);
};

/// Rarity of a hero or pet, with the colour word the pages use.
class RarityEnum : public detail::TableEnum<RarityEnum, detail::kRarityRows> {
 public:
  enum Value : std::uint8_t { Common, Uncommon, Rare, Legendary, Mythic };
  constexpr RarityEnum(Value v) noexcept : TableEnum(v) {}  // NOLINT
  constexpr operator Value() const noexcept { return static_cast<Value>(index()); }
  [[nodiscard]] constexpr int id() const noexcept { return row().id; }
  [[nodiscard]] constexpr std::string_view color() const noexcept { return row().color; }
  [[nodiscard]] constexpr std::string_view label() const noexcept { return name(); }

  [[nodiscard]] static std::optional<RarityEnum> from_value(int id);
  [[nodiscard]] static std::optional<RarityEnum> from_label(std::string_view label);
};

/// Display colour of a class rank on the pages; Basic has none.
class RankColors : public detail::TableEnum<RankColors, detail::kRankColorRows> {
 public:
  enum Value : std::uint8_t { Basic, Advanced, Elite, Exalted };
  constexpr RankColors(Value v) noexcept : TableEnum(v) {}  // NOLINT
  constexpr operator Value() const noexcept { return static_cast<Value>(index()); }
  [[nodiscard]] constexpr std::optional<std::string_view> color() const noexcept {
    return row().color;
  }
};

/// Rank of a class or skill gene, with its summoning figures.
class RankEnum : public detail::TableEnum<RankEnum, detail::kRankRows> {
 public:
  enum Value : std::uint8_t { Basic, Advanced, Elite, Exalted };
  constexpr RankEnum(Value v) noexcept : TableEnum(v) {}  // NOLINT
  constexpr operator Value() const noexcept { return static_cast<Value>(index()); }
  [[nodiscard]] constexpr int id() const noexcept { return row().id; }
  [[nodiscard]] constexpr double mutation_chance() const noexcept { return row().mutation_chance; }
  [[nodiscard]] constexpr int base_summoning_tears() const noexcept {
    return row().base_summoning_tears;
  }
  [[nodiscard]] constexpr int lowest_value_for_rank() const noexcept {
    return row().lowest_value_for_rank;
  }
  [[nodiscard]] constexpr std::string_view label() const noexcept { return name(); }
  /// This rank and every higher one, lowest first.
  [[nodiscard]] constexpr std::span<const RankEnum> greater_or_equal() const noexcept {
    return std::span<const RankEnum>(members()).subspan(index());
  }

  [[nodiscard]] static std::optional<RankEnum> from_value(int id);
  [[nodiscard]] static std::optional<RankEnum> from_name(std::string_view name);
};

/// The eight hero stats with their five numberings: the stat-boost gene value (`id`), the
/// weapon reader's `bit_value`, the three-letter `label`, the meditation contract's number
/// and the training quest type (`core_value`). Look up by the numbering you hold.
class StatEnum : public detail::TableEnum<StatEnum, detail::kStatRows> {
 public:
  enum Value : std::uint8_t {
    Strength,
    Agility,
    Intelligence,
    Wisdom,
    Luck,
    Vitality,
    Endurance,
    Dexterity,
  };
  constexpr StatEnum(Value v) noexcept : TableEnum(v) {}  // NOLINT
  constexpr operator Value() const noexcept { return static_cast<Value>(index()); }
  [[nodiscard]] constexpr int id() const noexcept { return row().id; }
  [[nodiscard]] constexpr int bit_value() const noexcept { return row().bit_value; }
  [[nodiscard]] constexpr std::string_view label() const noexcept { return row().label; }
  [[nodiscard]] constexpr int meditation_value() const noexcept { return row().meditation_value; }
  [[nodiscard]] constexpr int core_value() const noexcept { return row().core_value; }
  /// Text form, "StatEnum.Strength".
  [[nodiscard]] std::string repr() const;
  /// Key of the stat in a hero record ("strength").
  [[nodiscard]] std::string key() const;

  [[nodiscard]] static std::optional<StatEnum> from_name(std::string_view name);
  [[nodiscard]] static std::optional<StatEnum> from_value(int id);
  [[nodiscard]] static std::optional<StatEnum> from_bit_value(int bit_value);
  /// Converts the text to a whole number first; a text that is not one is a ValueError.
  [[nodiscard]] static std::optional<StatEnum> from_bit_value(std::string_view bit_value);
  [[nodiscard]] static std::optional<StatEnum> from_core_value(int core_value);
  [[nodiscard]] static std::optional<StatEnum> from_meditation_value(int meditation_value);
  /// Converts the text to a whole number first; a text that is not one is a ValueError.
  [[nodiscard]] static std::optional<StatEnum> from_meditation_value(std::string_view value);
  [[nodiscard]] static std::optional<StatEnum> from_label(std::string_view label);
};

/// Orders stats as they are declared (Strength, Agility, ... Dexterity), for maps keyed by stat.
struct StatOrder {
  [[nodiscard]] constexpr bool operator()(StatEnum a, StatEnum b) const noexcept {
    return a.index() < b.index();
  }
};

namespace Hero {

/// A hero's element gene value; the label is the member name.
class ElementEnum : public detail::TableEnum<ElementEnum, detail::kHeroElementRows> {
 public:
  enum Value : std::uint8_t { Fire, Water, Earth, Wind, Lightning, Ice, Light, Dark };
  constexpr ElementEnum(Value v) noexcept : TableEnum(v) {}  // NOLINT
  constexpr operator Value() const noexcept { return static_cast<Value>(index()); }
  [[nodiscard]] constexpr int value() const noexcept { return row().value; }
  [[nodiscard]] constexpr std::string_view label() const noexcept { return name(); }

  [[nodiscard]] static std::optional<ElementEnum> from_value(int value);
  [[nodiscard]] static std::optional<ElementEnum> from_label(std::string_view label);
};

}  // namespace Hero

namespace Pet {

/// A pet's egg type as the game API numbers it, with the profession it serves.
class EggEnum : public detail::TableEnum<EggEnum, detail::kEggRows> {
 public:
  enum Value : std::uint8_t { Blue, Grey, Green, Yellow, Golden };
  constexpr EggEnum(Value v) noexcept : TableEnum(v) {}  // NOLINT
  constexpr operator Value() const noexcept { return static_cast<Value>(index()); }
  [[nodiscard]] constexpr int value() const noexcept { return row().value; }
  [[nodiscard]] constexpr std::string_view label() const noexcept { return name(); }
  /// The profession the egg's pets help; none for Golden.
  [[nodiscard]] constexpr std::optional<ProfessionEnum> profession() const noexcept {
    if (!row().profession) {
      return std::nullopt;
    }
    return ProfessionEnum::members()[*row().profession];
  }
  /// The egg's token in the catalog.
  [[nodiscard]] Token egg_token() const noexcept;
  /// The picture address of the egg's token.
  [[nodiscard]] std::optional<std::string> egg_image() const;
  /// The appearance row at list position `appearance` (the appearance id minus one) of the
  /// egg's table; gold and yellow eggs give their stub map. A position the supplied table
  /// does not hold gives an empty map (and one warning).
  [[nodiscard]] nlohmann::ordered_json get_data(std::int64_t appearance) const;

  [[nodiscard]] static std::optional<EggEnum> from_value(int value);
};

/// A pet's element (numbered apart from the hero element).
class ElementEnum : public detail::TableEnum<ElementEnum, detail::kPetElementRows> {
 public:
  enum Value : std::uint8_t { Fire, Water, Earth, Wind, Lightning, Ice, Light, Dark };
  constexpr ElementEnum(Value v) noexcept : TableEnum(v) {}  // NOLINT
  constexpr operator Value() const noexcept { return static_cast<Value>(index()); }
  [[nodiscard]] constexpr int value() const noexcept { return row().value; }
  [[nodiscard]] constexpr std::string_view label() const noexcept { return name(); }

  [[nodiscard]] static std::optional<ElementEnum> from_value(int value);
};

/// A pet's background scene: gene id and display label.
class BackgroundEnum : public detail::TableEnum<BackgroundEnum, detail::kBackgroundRows> {
 public:
  enum Value : std::uint8_t {
    StillwoodMeadow,
    ForestTrail,
    SwampOfEoxis,
    VithravenOutskirts,
    PathOfFire,
    ReyalinMountainPass,
    AdelynSideStreet,
    BloaterFalls,
    HaywoodFarmstead,
    InnerGrove,
    VuhlmiraRuins,
  };
  constexpr BackgroundEnum(Value v) noexcept : TableEnum(v) {}  // NOLINT
  constexpr operator Value() const noexcept { return static_cast<Value>(index()); }
  [[nodiscard]] constexpr int id() const noexcept { return row().id; }
  [[nodiscard]] constexpr std::string_view label() const noexcept { return row().label; }

  [[nodiscard]] static std::optional<BackgroundEnum> from_value(int id);
};

/// The crafting kind of a pet's crafting bonus, numbered like the pet element.
class CraftBonusEnum : public detail::TableEnum<CraftBonusEnum, detail::kCraftBonusRows> {
 public:
  enum Value : std::uint8_t {
    Blacksmithing,
    Goldsmithing,
    Armorsmithing,
    Woodworking,
    Leatherworking,
    Tailoring,
    Enchanting,
    Alchemy,
  };
  constexpr CraftBonusEnum(Value v) noexcept : TableEnum(v) {}  // NOLINT
  constexpr operator Value() const noexcept { return static_cast<Value>(index()); }
  [[nodiscard]] constexpr int value() const noexcept { return row().value; }
  [[nodiscard]] constexpr std::string_view label() const noexcept { return name(); }

  [[nodiscard]] static std::optional<CraftBonusEnum> from_value(int value);
};

/// The pet-treat kind as the feeding contract numbers it.
class TreatType : public detail::TableEnum<TreatType, detail::kTreatRows> {
 public:
  enum Value : std::uint8_t { Regular, Premium };
  constexpr TreatType(Value v) noexcept : TableEnum(v) {}  // NOLINT
  constexpr operator Value() const noexcept { return static_cast<Value>(index()); }
  [[nodiscard]] constexpr int value() const noexcept { return row().value; }

  /// The treat kind of that contract number; a number that names none is a ValueError.
  [[nodiscard]] static TreatType of(int value);
};

}  // namespace Pet

/// The rank of a class or skill gene value: 28 and up Exalted, 24 Elite, 16 Advanced, else Basic.
[[nodiscard]] constexpr RankEnum get_rank(int value) noexcept {
  if (value >= 28) {
    return RankEnum::Exalted;
  }
  if (value >= 24) {
    return RankEnum::Elite;
  }
  if (value >= 16) {
    return RankEnum::Advanced;
  }
  return RankEnum::Basic;
}

// Each enumeration's Value list follows its rows: the last enumerator names the last row.
template <class E>
constexpr bool rows_follow_values(typename E::Value last, std::string_view name) {
  return E(last).index() + 1 == E::count && E(last).name() == name;
}
static_assert(rows_follow_values<ClassEnum>(ClassEnum::DreadKnight, "DreadKnight"));
static_assert(rows_follow_values<ProfessionEnum>(ProfessionEnum::Foraging, "Foraging"));
static_assert(rows_follow_values<CraftingEnum>(CraftingEnum::Alchemy, "Alchemy"));
static_assert(rows_follow_values<RarityEnum>(RarityEnum::Mythic, "Mythic"));
static_assert(rows_follow_values<RankColors>(RankColors::Exalted, "Exalted"));
static_assert(rows_follow_values<RankEnum>(RankEnum::Exalted, "Exalted"));
static_assert(rows_follow_values<StatEnum>(StatEnum::Dexterity, "Dexterity"));
static_assert(rows_follow_values<Hero::ElementEnum>(Hero::ElementEnum::Dark, "Dark"));
static_assert(rows_follow_values<Pet::EggEnum>(Pet::EggEnum::Golden, "Golden"));
static_assert(rows_follow_values<Pet::ElementEnum>(Pet::ElementEnum::Dark, "Dark"));
static_assert(rows_follow_values<Pet::BackgroundEnum>(Pet::BackgroundEnum::VuhlmiraRuins,
                                                      "VuhlmiraRuins"));
static_assert(rows_follow_values<Pet::CraftBonusEnum>(Pet::CraftBonusEnum::Alchemy, "Alchemy"));
static_assert(rows_follow_values<Pet::TreatType>(Pet::TreatType::Premium, "Premium"));

}  // namespace QelTypes

/// One active meditation, as the meditation contract reports it.
struct QelMeditation {
  std::int64_t id;
  std::string address;
  std::int64_t hero_id;
  QelTypes::StatEnum primary_stat;
  QelTypes::StatEnum secondary_stat;
  QelTypes::StatEnum tertiary_stat;
  std::string crystal_address;
  std::int64_t start_block;
  int status;
};

}  // namespace qel
