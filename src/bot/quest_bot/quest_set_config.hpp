#pragma once
/// The quest selection's record of one quest set: its heroes, target stamina, stamina-potion
/// switch and whether it is already on a quest. Built in memory, never read from the tree.

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "bot/framework/config_node.hpp"
#include "common/tokens/text_formatter.hpp"
#include "realms/graphql/hero_record.hpp"

namespace qel {

class QuestSetConfig : public NodeConfig {
 public:
  explicit QuestSetConfig(bool set_busy = false);
  /// An idle set of the map (placement makes its new sets so).
  explicit QuestSetConfig(Json map);
  QuestSetConfig(Json map, bool set_busy);

  /// True when the set is already on a quest.
  [[nodiscard]] bool set_busy() const noexcept { return set_busy_; }

  /// Keeps the records and sets "heroes" to their ids.
  void set_hero_data(std::vector<HeroRecord> heroes);
  /// Keeps one more record after those held, as `set_hero_data` of them all would.
  void add_hero(HeroRecord hero);
  [[nodiscard]] const std::vector<HeroRecord>& get_hero_data() const noexcept { return hero_data_; }
  /// "heroes", empty by default.
  [[nodiscard]] std::vector<HeroId> get_hero_list() const;
  /// "target_stamina", default 25.
  [[nodiscard]] std::int64_t get_target_stamina() const;
  void set_stam_pot_enabled(bool enabled);
  /// "stam_pot", default false.
  [[nodiscard]] bool is_stam_pot_enabled() const;

  /// "QuestSetConfig(2: [101, 102] - busy)": the hero count, the ids, " - busy" when busy.
  [[nodiscard]] std::string text() const;

 private:
  bool set_busy_;
  std::vector<HeroRecord> hero_data_;
};

}  // namespace qel

template <>
struct fmt::formatter<qel::QuestSetConfig> : qel::detail::DescribedFormatter<qel::QuestSetConfig> {
};
