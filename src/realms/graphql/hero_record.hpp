#pragma once
/// A hero map from the game API after cleaning, and the cleaning steps that make one.

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string>

namespace qel {

class HeroRecord;

/// Cleans a raw hero map in place and gives it back as a record: ids to whole numbers,
/// skills and growth scaled, prices in whole tokens, the owner split up, genes decoded.
/// The map is taken by rvalue so that a record's own map can only go through it again by an
/// explicit move; scaling twice would divide the skills twice. A missing `id` or `level` (or a
/// key the gene step needs) raises.
[[nodiscard]] HeroRecord clean_hero(nlohmann::ordered_json&& hero);

/// The data pack's folder, under which cleanings may be kept and given again; none while a
/// look-up raises on a miss (a test's switch), which cleans differently from a kept map.
[[nodiscard]] std::optional<std::string> keepable_pack();

/// Sets `xp_needed` from the record's `level`, as add_xp_required_for_next_level on its map;
/// a record that holds that value already is left as it is, sharing its map.
void add_xp_required_for_next_level(HeroRecord& hero);

/// The gene, experience and name steps of cleaning, in place. Running them again on the same
/// map sets the same values.
void clean_hero_genes(nlohmann::ordered_json& hero);

/// A cleaned hero map. Only `clean_hero` makes one, so holding a HeroRecord means the map was
/// cleaned exactly once. Callers read through `json()` and add keys through `edit()`.
///
/// Copies share one map until one of them is changed: a pass lists each hero in several
/// places (its hero list, its map of heroes, a quest set), and deep copies of a hundred-member
/// map per place were much of a pass's work. Records of the same raw map share the map that
/// was kept from cleaning it (see kept_heroes.hpp), on any thread. Reading never copies, so
/// only `edit()` gives write access: it gives the record a map of its own first, so neither a
/// copy nor the kept map ever sees another's change; the reference it gives is good until the
/// record is next copied. One record is used by one thread at a time.
class HeroRecord {
 public:
  HeroRecord(const HeroRecord& other) noexcept;
  HeroRecord(HeroRecord&& other) noexcept;
  HeroRecord& operator=(const HeroRecord& other) noexcept;
  HeroRecord& operator=(HeroRecord&& other) noexcept;
  ~HeroRecord();

  /// The map; a moved-from record has none and must not be read.
  [[nodiscard]] const nlohmann::ordered_json& json() const noexcept { return *map_; }
  [[nodiscard]] const nlohmann::ordered_json& operator*() const noexcept { return *map_; }
  [[nodiscard]] const nlohmann::ordered_json* operator->() const noexcept { return map_.get(); }
  /// The map to change, this record's own.
  [[nodiscard]] nlohmann::ordered_json& edit();

 private:
  friend HeroRecord clean_hero(nlohmann::ordered_json&& hero);
  explicit HeroRecord(std::shared_ptr<nlohmann::ordered_json> cleaned);

  std::shared_ptr<nlohmann::ordered_json> map_;
};

}  // namespace qel
