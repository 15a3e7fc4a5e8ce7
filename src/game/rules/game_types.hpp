#pragma once
/// The game's vocabulary: classes, professions, stats, ranks, rarities, elements and pet kinds.

#include "game/rules/table_enum.hpp"
#include "support/enum_list.hpp"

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

// Each enumeration is one list, `X(Member, fields of its row...)`, in declaration order: the
// rows below and the `Value` enumerators of its class are both expanded from it.

#define QEL_HERO_ELEMENT_MEMBERS(X) \
  X(Fire, 0)                        \
  X(Water, 2)                       \
  X(Earth, 4)                       \
  X(Wind, 6)                        \
  X(Lightning, 8)                   \
  X(Ice, 10)                        \
  X(Light, 12)                      \
  X(Dark, 14)
inline constexpr auto kHeroElementRows =
    std::to_array<NamedValueRow>({QEL_HERO_ELEMENT_MEMBERS(QEL_NAMED_ROW)});

#define QEL_PET_ELEMENT_MEMBERS(X) \
  X(Fire, 0)                       \
  X(Water, 1)                      \
  X(Earth, 2)                      \
  X(Wind, 3)                       \
  X(Lightning, 4)                  \
  X(Ice, 5)                        \
  X(Light, 6)                      \
  X(Dark, 7)
inline constexpr auto kPetElementRows =
    std::to_array<NamedValueRow>({QEL_PET_ELEMENT_MEMBERS(QEL_NAMED_ROW)});

#define QEL_BACKGROUND_MEMBERS(X)                    \
  X(StillwoodMeadow, 0, "Stillwood Meadow")          \
  X(ForestTrail, 1, "Forest Trail")                  \
  X(SwampOfEoxis, 2, "Swamp of Eoxis")               \
  X(VithravenOutskirts, 3, "Vithraven Outskirts")    \
  X(PathOfFire, 4, "Path of Fire")                   \
  X(ReyalinMountainPass, 5, "Reyalin Mountain Pass") \
  X(AdelynSideStreet, 6, "Adelyn Side Street")       \
  X(BloaterFalls, 7, "Bloater Falls")                \
  X(HaywoodFarmstead, 8, "(Rare) Haywood Farmstead") \
  X(InnerGrove, 9, "(Rare) Inner Grove")             \
  X(VuhlmiraRuins, 10, "(Rare) Vuhlmira Ruins")
inline constexpr auto kBackgroundRows =
    std::to_array<LabelledIdRow>({QEL_BACKGROUND_MEMBERS(QEL_NAMED_ROW)});

#define QEL_CRAFT_BONUS_MEMBERS(X) \
  X(Blacksmithing, 0)              \
  X(Goldsmithing, 1)               \
  X(Armorsmithing, 2)              \
  X(Woodworking, 3)                \
  X(Leatherworking, 4)             \
  X(Tailoring, 5)                  \
  X(Enchanting, 6)                 \
  X(Alchemy, 7)
inline constexpr auto kCraftBonusRows =
    std::to_array<NamedValueRow>({QEL_CRAFT_BONUS_MEMBERS(QEL_NAMED_ROW)});

#define QEL_TREAT_MEMBERS(X) \
  X(Regular, 0)              \
  X(Premium, 1)
inline constexpr auto kTreatRows = std::to_array<NamedValueRow>({QEL_TREAT_MEMBERS(QEL_NAMED_ROW)});

#define QEL_RARITY_MEMBERS(X) \
  X(Common, 0, "white")       \
  X(Uncommon, 1, "green")     \
  X(Rare, 2, "blue")          \
  X(Legendary, 3, "orange")   \
  X(Mythic, 4, "purple")
inline constexpr auto kRarityRows = std::to_array<RarityRow>({QEL_RARITY_MEMBERS(QEL_NAMED_ROW)});

#define QEL_CLASS_MEMBERS(X) \
  X(Warrior, 0)              \
  X(Knight, 1)               \
  X(Thief, 2)                \
  X(Archer, 3)               \
  X(Priest, 4)               \
  X(Wizard, 5)               \
  X(Monk, 6)                 \
  X(Pirate, 7)               \
  X(Berserker, 8)            \
  X(Seer, 9)                 \
  X(Legionnaire, 10)         \
  X(Scholar, 11)             \
  X(Paladin, 16)             \
  X(DarkKnight, 17)          \
  X(Summoner, 18)            \
  X(Ninja, 19)               \
  X(Shapeshifter, 20)        \
  X(Bard, 21)                \
  X(Dragoon, 24)             \
  X(Sage, 25)                \
  X(SpellBow, 26)            \
  X(DreadKnight, 28)
inline constexpr auto kClassRows = std::to_array<NamedValueRow>({QEL_CLASS_MEMBERS(QEL_NAMED_ROW)});

#define QEL_PROFESSION_MEMBERS(X) \
  X(Mining, 0, "mining")          \
  X(Gardening, 2, "gardening")    \
  X(Fishing, 4, "fishing")        \
  X(Foraging, 6, "foraging")
inline constexpr auto kProfessionRows =
    std::to_array<LabelledIdRow>({QEL_PROFESSION_MEMBERS(QEL_NAMED_ROW)});

#define QEL_CRAFTING_MEMBERS(X)          \
  X(Blacksmithing, 0, "blacksmithing")   \
  X(Goldsmithing, 2, "goldsmithing")     \
  X(Armorsmithing, 4, "armorsmithing")   \
  X(Woodworking, 6, "woodworking")       \
  X(Leatherworking, 8, "leatherworking") \
  X(Tailoring, 10, "tailoring")          \
  X(Enchanting, 12, "enchanting")        \
  X(Alchemy, 14, "alchemy")
inline constexpr auto kCraftingRows =
    std::to_array<LabelledIdRow>({QEL_CRAFTING_MEMBERS(QEL_NAMED_ROW)});

#define QEL_RANK_COLOR_MEMBERS(X) \
  X(Basic, std::nullopt)          \
  X(Advanced, "#14c25a")          \
  X(Elite, "#21ccff")             \
  X(Exalted, "#f800f8")
inline constexpr auto kRankColorRows =
    std::to_array<RankColorRow>({QEL_RANK_COLOR_MEMBERS(QEL_NAMED_ROW)});

#define QEL_RANK_MEMBERS(X)    \
  X(Basic, 0, 0.25, 10, 0)     \
  X(Advanced, 1, 0.25, 40, 16) \
  X(Elite, 2, 0.125, 70, 24)   \
  X(Exalted, 3, 0.125, 100, 28)
inline constexpr auto kRankRows = std::to_array<RankRow>({QEL_RANK_MEMBERS(QEL_NAMED_ROW)});

#define QEL_STAT_MEMBERS(X)          \
  X(Strength, 0, 0, "STR", 0, 0)     \
  X(Agility, 2, 2, "AGI", 1, 4)      \
  X(Intelligence, 4, 5, "INT", 2, 1) \
  X(Wisdom, 6, 6, "WIS", 3, 2)       \
  X(Luck, 8, 7, "LCK", 4, 3)         \
  X(Vitality, 10, 3, "VIT", 5, 5)    \
  X(Endurance, 12, 4, "END", 6, 6)   \
  X(Dexterity, 14, 1, "DEX", 7, 7)
inline constexpr auto kStatRows = std::to_array<StatRow>({QEL_STAT_MEMBERS(QEL_NAMED_ROW)});

// The profession is an index into kProfessionRows (Mining 0, Gardening 1, Fishing 2, Foraging 3).
#define QEL_EGG_MEMBERS(X) \
  X(Blue, 0, 2)            \
  X(Grey, 1, 3)            \
  X(Green, 2, 1)           \
  X(Yellow, 3, 0)          \
  X(Golden, 4, std::nullopt)
inline constexpr auto kEggRows = std::to_array<EggRow>({QEL_EGG_MEMBERS(QEL_NAMED_ROW)});
}  // namespace detail

namespace QelTypes {

/// A hero's class (class and sub-class genes); `id` is the gene value.
class ClassEnum : public detail::TableEnum<ClassEnum, detail::kClassRows> {
 public:
  enum Value : std::uint8_t { QEL_CLASS_MEMBERS(QEL_ENUMERATOR) };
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
  enum Value : std::uint8_t { QEL_PROFESSION_MEMBERS(QEL_ENUMERATOR) };
  constexpr ProfessionEnum(Value v) noexcept : TableEnum(v) {}  // NOLINT
  constexpr operator Value() const noexcept { return static_cast<Value>(index()); }
  [[nodiscard]] constexpr int id() const noexcept { return row().id; }
  [[nodiscard]] constexpr std::string_view label() const noexcept { return row().label; }

  [[nodiscard]] static std::optional<ProfessionEnum> from_value(int id);
};

/// A hero's crafting gene; `label` is the member name in lower case.
class CraftingEnum : public detail::TableEnum<CraftingEnum, detail::kCraftingRows> {
 public:
  enum Value : std::uint8_t { QEL_CRAFTING_MEMBERS(QEL_ENUMERATOR) };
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
  enum Value : std::uint8_t { QEL_RARITY_MEMBERS(QEL_ENUMERATOR) };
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
  enum Value : std::uint8_t { QEL_RANK_COLOR_MEMBERS(QEL_ENUMERATOR) };
  constexpr RankColors(Value v) noexcept : TableEnum(v) {}  // NOLINT
  constexpr operator Value() const noexcept { return static_cast<Value>(index()); }
  [[nodiscard]] constexpr std::optional<std::string_view> color() const noexcept {
    return row().color;
  }
};

/// Rank of a class or skill gene, with its summoning figures.
class RankEnum : public detail::TableEnum<RankEnum, detail::kRankRows> {
 public:
  enum Value : std::uint8_t { QEL_RANK_MEMBERS(QEL_ENUMERATOR) };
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
  enum Value : std::uint8_t { QEL_STAT_MEMBERS(QEL_ENUMERATOR) };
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
  enum Value : std::uint8_t { QEL_HERO_ELEMENT_MEMBERS(QEL_ENUMERATOR) };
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
  enum Value : std::uint8_t { QEL_EGG_MEMBERS(QEL_ENUMERATOR) };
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
  enum Value : std::uint8_t { QEL_PET_ELEMENT_MEMBERS(QEL_ENUMERATOR) };
  constexpr ElementEnum(Value v) noexcept : TableEnum(v) {}  // NOLINT
  constexpr operator Value() const noexcept { return static_cast<Value>(index()); }
  [[nodiscard]] constexpr int value() const noexcept { return row().value; }
  [[nodiscard]] constexpr std::string_view label() const noexcept { return name(); }

  [[nodiscard]] static std::optional<ElementEnum> from_value(int value);
};

/// A pet's background scene: gene id and display label.
class BackgroundEnum : public detail::TableEnum<BackgroundEnum, detail::kBackgroundRows> {
 public:
  enum Value : std::uint8_t { QEL_BACKGROUND_MEMBERS(QEL_ENUMERATOR) };
  constexpr BackgroundEnum(Value v) noexcept : TableEnum(v) {}  // NOLINT
  constexpr operator Value() const noexcept { return static_cast<Value>(index()); }
  [[nodiscard]] constexpr int id() const noexcept { return row().id; }
  [[nodiscard]] constexpr std::string_view label() const noexcept { return row().label; }

  [[nodiscard]] static std::optional<BackgroundEnum> from_value(int id);
};

/// The crafting kind of a pet's crafting bonus, numbered like the pet element.
class CraftBonusEnum : public detail::TableEnum<CraftBonusEnum, detail::kCraftBonusRows> {
 public:
  enum Value : std::uint8_t { QEL_CRAFT_BONUS_MEMBERS(QEL_ENUMERATOR) };
  constexpr CraftBonusEnum(Value v) noexcept : TableEnum(v) {}  // NOLINT
  constexpr operator Value() const noexcept { return static_cast<Value>(index()); }
  [[nodiscard]] constexpr int value() const noexcept { return row().value; }
  [[nodiscard]] constexpr std::string_view label() const noexcept { return name(); }

  [[nodiscard]] static std::optional<CraftBonusEnum> from_value(int value);
};

/// The pet-treat kind as the feeding contract numbers it.
class TreatType : public detail::TableEnum<TreatType, detail::kTreatRows> {
 public:
  enum Value : std::uint8_t { QEL_TREAT_MEMBERS(QEL_ENUMERATOR) };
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
