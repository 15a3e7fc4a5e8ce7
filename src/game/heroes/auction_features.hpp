#pragma once
/// The feature vectors of the web service's hero price models: features, column lists and the
/// four models by generation.

#include "game/rules/table_enum.hpp"
#include "support/enum_list.hpp"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qel {
namespace detail {

/// A feature's name, and either the name of the value read from the hero or the number of a
/// computed feature.
struct AuctionFeatureRow {
  std::string_view name;
  std::variant<std::string_view, int> value;
};

// `X(Member, value)` in declaration order; the stat, growth and ability groups run Strength,
// Endurance, Vitality, Intelligence, Wisdom, Agility, Luck, Dexterity and Act1 ... Pass2R1.
#define QEL_HERO_AUCTION_FEATURE_MEMBERS(X)           \
  X(PurchasePrice, "purchase_price")                  \
  X(Rarity, "rarity")                                 \
  X(Level, "level")                                   \
  X(HP, "hp")                                         \
  X(MP, "mp")                                         \
  X(SurvivedPj, "survived_pj")                        \
  X(Gen, "gen")                                       \
  X(SummonsRemaining, "summons_remaining")            \
  X(MainClass, "main_class")                          \
  X(MainClassR1, "main_class_r1")                     \
  X(SubClass, "sub_class")                            \
  X(SubClassR1, "sub_class_r1")                       \
  X(Strength, "strength")                             \
  X(Endurance, "endurance")                           \
  X(Vitality, "vitality")                             \
  X(Intelligence, "intelligence")                     \
  X(Wisdom, "wisdom")                                 \
  X(Agility, "agility")                               \
  X(Luck, "luck")                                     \
  X(Dexterity, "dexterity")                           \
  X(StrengthGrowthPri, "strength_growth_pri")         \
  X(EnduranceGrowthPri, "endurance_growth_pri")       \
  X(VitalityGrowthPri, "vitality_growth_pri")         \
  X(IntelligenceGrowthPri, "intelligence_growth_pri") \
  X(WisdomGrowthPri, "wisdom_growth_pri")             \
  X(AgilityGrowthPri, "agility_growth_pri")           \
  X(LuckGrowthPri, "luck_growth_pri")                 \
  X(DexterityGrowthPri, "dexterity_growth_pri")       \
  X(StrengthGrowthSec, "strength_growth_sec")         \
  X(EnduranceGrowthSec, "endurance_growth_sec")       \
  X(VitalityGrowthSec, "vitality_growth_sec")         \
  X(IntelligenceGrowthSec, "intelligence_growth_sec") \
  X(WisdomGrowthSec, "wisdom_growth_sec")             \
  X(AgilityGrowthSec, "agility_growth_sec")           \
  X(LuckGrowthSec, "luck_growth_sec")                 \
  X(DexterityGrowthSec, "dexterity_growth_sec")       \
  X(Act1, "active1")                                  \
  X(Act1R1, "active1_r1")                             \
  X(Act2, "active2")                                  \
  X(Act2R1, "active2_r1")                             \
  X(Pass1, "passive1")                                \
  X(Pass1R1, "passive1_r1")                           \
  X(Pass2, "passive2")                                \
  X(Pass2R1, "passive2_r1")                           \
  X(HairStyle, "hair_style")                          \
  X(HeadApp, "head_app")                              \
  X(BackApp, "back_app")                              \
  X(IsGen0, 0)                                        \
  X(IsGen1TenOfTen, 1)                                \
  X(MakesDread, 2)                                    \
  X(MainClassBasic, 3)                                \
  X(MainClassAdvanced, 4)                             \
  X(MainClassElite, 5)                                \
  X(MainClassExalted, 6)                              \
  X(SubClassBasic, 7)                                 \
  X(SubClassAdvanced, 8)                              \
  X(SubClassElite, 9)                                 \
  X(SubClassExalted, 10)                              \
  X(TotalStats, 11)                                   \
  X(MainClassR1Elite, 12)                             \
  X(MainClassR1Exalted, 13)                           \
  X(ElementCraftingAlignment, 14)
inline constexpr auto kHeroAuctionFeatureRows =
    std::to_array<AuctionFeatureRow>({QEL_HERO_AUCTION_FEATURE_MEMBERS(QEL_NAMED_ROW)});

}  // namespace detail

/// A column of a price model: its name is the column name.
class HeroAuctionFeatures
    : public detail::TableEnum<HeroAuctionFeatures, detail::kHeroAuctionFeatureRows> {
 public:
  enum Value : std::uint8_t { QEL_HERO_AUCTION_FEATURE_MEMBERS(QEL_ENUMERATOR) };
  constexpr HeroAuctionFeatures(Value v) noexcept : TableEnum(v) {}  // NOLINT
  constexpr operator Value() const noexcept { return static_cast<Value>(index()); }
  [[nodiscard]] constexpr const std::variant<std::string_view, int>& value() const noexcept {
    return row().value;
  }
};

using FeatureColumns = std::vector<HeroAuctionFeatures>;

/// The column lists the models are made of.
struct HeroAuctionColumns {
  HeroAuctionColumns() = delete;
  /// PurchasePrice, Rarity, Level, HP, MP, MainClass, SubClass, TotalStats.
  [[nodiscard]] static const FeatureColumns& basic();
  /// Act1, Act2, Pass1, Pass2.
  [[nodiscard]] static const FeatureColumns& abilities();
  /// The eight stats.
  [[nodiscard]] static const FeatureColumns& stats();
  [[nodiscard]] static const FeatureColumns& primary_growth();
  /// No model uses these.
  [[nodiscard]] static const FeatureColumns& secondary_growth();
  /// HairStyle, HeadApp, BackApp.
  [[nodiscard]] static const FeatureColumns& visuals();
};

/// One price model: its name, its columns (feature names) and its rule on the generation of
/// the stored hero sales it learns from.
struct HeroAuctionModelData {
  std::string model_name;
  std::vector<std::string> columns;
  bool (*filter)(std::int64_t generation);
};

/// The four price models.
enum class HeroAuctionModels : std::uint8_t { Gen0s, Gen1s, Gen2s, LateGens };

[[nodiscard]] const HeroAuctionModelData& model_data(HeroAuctionModels model);
/// The model's columns as features.
[[nodiscard]] const FeatureColumns& model_columns(HeroAuctionModels model);
/// Gen0s for generation 0, Gen1s for 1, Gen2s for 2, LateGens for any other.
[[nodiscard]] HeroAuctionModels from_hero(std::int64_t generation) noexcept;

/// One feature's value for a decoded hero record (D and R1 of the raw genes, see the
/// members): numbers as the record holds them, flags as booleans, PurchasePrice 0.0. A missing
/// key is a KeyError.
[[nodiscard]] nlohmann::ordered_json feature_value(const nlohmann::ordered_json& hero_data,
                                                   HeroAuctionFeatures feature);
/// The model's feature values, one per column in column order.
[[nodiscard]] nlohmann::ordered_json hero_to_obj(const nlohmann::ordered_json& hero_data,
                                                 HeroAuctionModels model_type);

}  // namespace qel
