/*
 * Decides which quest kind belongs to a quest, an address, a name or a hero, and reads the hero
 * fields needed for that. Fixed tables per chain and level hold pointers to catalogue entries, and
 * the look-ups scan them in table order and return null when nothing fits. Hero records arrive as
 * JSON and pass through checked readers that raise an error naming the hero and key. Stamina is
 * computed from the clock, and busy addresses are cached for each data pack behind a mutex.
 */
#include "bot/quest_bot/quest_selection.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>

#include <fmt/format.h>

#include "bot/quests/catalogue.hpp"
#include "common/chain/addresses.hpp"
#include "eth/address.hpp"
#include "game/rules/game_data.hpp"
#include "game/rules/hero_record_keys.hpp"
#include "realms/contract_data.hpp"
#include "realms/realms.hpp"
#include "support/ascii.hpp"
#include "support/clock.hpp"
#include "support/errors.hpp"

namespace qel {
namespace {

using Json = nlohmann::ordered_json;
using QelTypes::ProfessionEnum;
using QelTypes::StatEnum;
using quests::InstanceId;
using quests::QuestCatalogue;
using quests::QuestKind;
using Kinds = std::vector<const QuestKind*>;

// Fixes the chain order in which profession kinds are listed. Harmony has no table, so it adds
// nothing.
constexpr std::array kTableChains = {Chain::Harmony, Chain::Klaytn, Chain::QelChain};
constexpr std::array kTableLevels = {0, 10};

Kinds kinds_named(std::initializer_list<const char*> names) {
  Kinds kinds;
  // Only the address of the catalogue's entry is stored, so these entries must live as long as the
  // static tables built from them.
  for (const char* name : names) kinds.push_back(&QuestCatalogue::get(name));
  return kinds;
}

/// The training table; its order is the tie-break of the best training.
const Kinds& training_table(Chain chain) {
  static const Kinds none;
  static const Kinds klaytn = kinds_named(
      {"SdStrengthTraining", "SdIntelligenceTraining", "SdDexterityTraining", "SdVitalityTraining",
       "SdAgilityTraining", "SdWisdomTraining", "SdEnduranceTraining", "SdLuckTraining"});
  static const Kinds qel_chain = kinds_named(
      {"CvStrengthTraining", "CvIntelligenceTraining", "CvDexterityTraining", "CvVitalityTraining",
       "CvAgilityTraining", "CvWisdomTraining", "CvEnduranceTraining", "CvLuckTraining"});
  if (chain == Chain::Klaytn) return klaytn;
  if (chain == Chain::QelChain) return qel_chain;
  return none;
}

/// The profession table; its order decides which pool a gardener tries first. Level 10 has
/// no gold mining, and token mining is in neither level: the bot only recognises it.
const Kinds& profession_table(int level, Chain chain) {
  static const Kinds none;
  static const Kinds klaytn_0 = kinds_named(
      {"SdJewelJadeGardening", "SdJewelKlayGardening", "SdJewelAvaxGardening",
       "SdJadeKlayGardening", "SdJadeAvaxGardening", "SdGoldMining", "SdFishing", "SdForaging"});
  static const Kinds qel_chain_0 =
      kinds_named({"CvCrystalAvaxGardening", "CvCrystalJewelGardening", "CvCrystalUsdcGardening",
                   "CvEthUsdcGardening", "CvJewelUsdcGardening", "CvCrystalEthGardening",
                   "CvCrystalBtcGardening", "CvCrystalKlayGardening", "CvJewelKlayGardening",
                   "CvJewelAvaxGardening", "CvJewelBtcGardening", "CvJewelEthGardening",
                   "CvBtcUsdcGardening", "CvGoldMining", "CvFishing", "CvForaging"});
  static const Kinds klaytn_10 = kinds_named(
      {"SdJewelJadeGardening10", "SdJewelKlayGardening10", "SdJewelAvaxGardening10",
       "SdJadeKlayGardening10", "SdJadeAvaxGardening10", "SdFishing10", "SdForaging10"});
  static const Kinds qel_chain_10 =
      kinds_named({"CvCrystalAvaxGardening10", "CvCrystalJewelGardening10",
                   "CvCrystalUsdcGardening10", "CvEthUsdcGardening10", "CvJewelUsdcGardening10",
                   "CvCrystalEthGardening10", "CvCrystalBtcGardening10", "CvCrystalKlayGardening10",
                   "CvJewelKlayGardening10", "CvJewelAvaxGardening10", "CvJewelBtcGardening10",
                   "CvJewelEthGardening10", "CvBtcUsdcGardening10", "CvFishing10", "CvForaging10"});
  if (level == 0 && chain == Chain::Klaytn) return klaytn_0;
  if (level == 0 && chain == Chain::QelChain) return qel_chain_0;
  if (level == 10 && chain == Chain::Klaytn) return klaytn_10;
  if (level == 10 && chain == Chain::QelChain) return qel_chain_10;
  return none;
}

/// Every kind of the tables, training kinds first, as the look-ups by name and id scan them.
const Kinds& table_kinds() {
  // Built once, on first use. The two getters called here must not themselves use table_kinds,
  // since re-entering a static's initialisation is undefined behaviour.
  static const Kinds all = [] {
    Kinds kinds = QuestSelection::get_training_quests();
    const auto professions = QuestSelection::get_profession_quests();
    kinds.insert(kinds.end(), professions.begin(), professions.end());
    return kinds;
  }();
  return all;
}

/// The instance id of a quest core number, or none.
std::optional<InstanceId> instance_of_number(int number) {
  for (const auto id : {InstanceId::Fishing, InstanceId::Foraging, InstanceId::GoldMining,
                        InstanceId::TokenMining, InstanceId::Gardening, InstanceId::Training}) {
    // Compares numbers instead of casting, so a byte that matches no listed kind gives none rather
    // than an invalid enum value.
    if (quests::number(id) == number) return id;
  }
  return std::nullopt;
}

const QuestKind* first_of(const Kinds& kinds) { return kinds.empty() ? nullptr : kinds.front(); }

// The record itself may be faulty, so a missing id is shown as "?" instead of raising a second
// error. As it never returns, the readers below can end with a call to it.
[[noreturn]] void bad_key(const Json& hero, std::string_view key, std::string_view what) {
  const auto id = hero.find("id");
  throw support::ValueError(fmt::format(
      "Hero {}: '{}' is not {}", id == hero.end() ? std::string("?") : id->dump(), key, what));
}

const Json& key_of(const Json& hero, std::string_view key) {
  return hero_record::required(hero, key);
}

std::int64_t whole_of(const Json& hero, std::string_view key) {
  const auto& value = key_of(hero, key);
  if (value.is_number_integer()) return value.get<std::int64_t>();
  // A float is accepted when it has no fraction: 5.0 reads as 5, while 5.5 and the text "5" are
  // errors.
  if (value.is_number_float() && std::trunc(value.get<double>()) == value.get<double>()) {
    return static_cast<std::int64_t>(value.get<double>());
  }
  bad_key(hero, key, "a whole number");
}

double number_of(const Json& hero, std::string_view key) {
  const auto& value = key_of(hero, key);
  if (!value.is_number()) bad_key(hero, key, "a number");
  return value.get<double>();
}

}  // namespace

namespace selection_detail {

std::uint64_t hero_id(const Json& hero) {
  const auto id = whole_of(hero, "id");
  // Checked before the cast, which would turn -1 into 18446744073709551615.
  if (id < 0) bad_key(hero, "id", "a hero id");
  return static_cast<std::uint64_t>(id);
}

Chain hero_chain(const Json& hero) {
  const auto& network = key_of(hero, "network");
  if (!network.is_string()) bad_key(hero, "network", "a text");
  return Chain::from_api_value(network.get<std::string>());
}

std::string current_quest(const Json& hero) {
  const auto& quest = key_of(hero, "currentQuest");
  if (!quest.is_string()) bad_key(hero, "currentQuest", "an address text");
  return quest.get<std::string>();
}

std::optional<ProfessionEnum> dominant_profession(const Json& hero) {
  return hero_record::dominant<ProfessionEnum>(hero, "profession");
}

double skill(const Json& hero, ProfessionEnum profession) {
  return number_of(hero, profession.label());
}

std::int64_t stat_value(const Json& hero, StatEnum stat) { return whole_of(hero, stat.key()); }

bool is_no_quest(std::string_view address) {
  // Only the argument is lowered, so the constant has to be written in lower case for the match to
  // work.
  return support::ascii_lower(address) == QuestAddress::NO_QUEST;
}

}  // namespace selection_detail

// Finds the kind for a decoded quest by its instance, level and type. Null means the tables have
// no such kind, or the type does not hold what the instance needs: a pool for gardening, a stat
// for training. An instance outside the listed ones raises an error.
const QuestKind* QuestSelection::get(const quests::QuestInfo& quest, Chain chain) {
  switch (quest.instance_id) {
    case InstanceId::Gardening:
      if (const auto* pool = std::get_if<GardenPool>(&quest.type)) {
        return get_gardening_quest(*pool, chain, quest.level);
      }
      return nullptr;
    case InstanceId::Fishing:
      return first_of(get_profession_quests(quest.level, chain, ProfessionEnum::Fishing));
    case InstanceId::Foraging:
      return first_of(get_profession_quests(quest.level, chain, ProfessionEnum::Foraging));
    case InstanceId::GoldMining:
      return first_of(get_profession_quests(quest.level, chain, ProfessionEnum::Mining));
    case InstanceId::TokenMining:
      return nullptr;  // the bot does not run token mining as sets
    case InstanceId::Training:
      if (const auto* stat = std::get_if<StatEnum>(&quest.type)) {
        // The level plays no part here, as the training tables are split by chain only.
        return get_training_quest(chain, *stat);
      }
      return nullptr;
  }
  throw support::RuntimeError(
      fmt::format("Unexpected Instance ID: {}", static_cast<int>(quest.instance_id)));
}

const QuestKind* QuestSelection::get_by_current_quest_address(Chain chain,
                                                              std::string_view address) {
  // Bits 144-151, 136-143 and 128-135 of the 160-bit address: its bytes 1, 2 and 3.
  const auto parsed = eth::Address::parse(address);
  // Each byte is two hex digits after the "0x": an address starting 0x00050a03 gives instance 5,
  // level 10 and type 3.
  const auto& bytes = parsed.bytes();
  const int instance = bytes[1];
  const int level = bytes[2];
  const int type = bytes[3];
  const bool cv = chain == Chain::QelChain;
  const auto id = instance_of_number(instance);
  if (!id) return nullptr;  // the zero address among others
  switch (*id) {
    case InstanceId::Gardening: {
      // Pool numbers are read per realm: every chain but QelChain uses the Sd numbering. A chain
      // without tables then still ends in null.
      const auto pool = cv ? CvPoolId::from_value(type) : SdPoolId::from_value(type);
      return get_gardening_quest(pool, chain, level);
    }
    case InstanceId::Fishing:
      return first_of(get_profession_quests(level, chain, ProfessionEnum::Fishing));
    case InstanceId::Foraging:
      return first_of(get_profession_quests(level, chain, ProfessionEnum::Foraging));
    case InstanceId::GoldMining:
      return first_of(get_profession_quests(level, chain, ProfessionEnum::Mining));
    case InstanceId::TokenMining: {
      // Token mining is in no table, so it comes straight from the catalogue. Any level other than
      // 0 selects the "10" name.
      const char* name = cv ? (level == 0 ? "CvCrystalMining" : "CvCrystalMining10")
                            : (level == 0 ? "SdJadeMining" : "SdJadeMining10");
      return &QuestCatalogue::get(name);
    }
    case InstanceId::Training: {
      const auto stat = StatEnum::from_core_value(type);
      return stat ? get_training_quest(chain, *stat) : nullptr;
    }
  }
  return nullptr;
}

std::vector<const QuestKind*> QuestSelection::get_training_quests(std::optional<Chain> chain) {
  if (chain) return training_table(*chain);
  Kinds kinds;
  // Without a chain the tables are joined in the order of Chain::all, which also sets the scan
  // order of the look-ups by name and id.
  for (const Chain member : Chain::all()) {
    const auto& cell = training_table(member);
    kinds.insert(kinds.end(), cell.begin(), cell.end());
  }
  return kinds;
}

const QuestKind* QuestSelection::get_training_quest(Chain chain, StatEnum stat) {
  for (const auto* kind : training_table(chain)) {
    if (kind->stat() == stat) return kind;
  }
  return nullptr;
}

// Each absent filter matches everything. The result is ordered by level, then chain, then table
// position, and a level that has no table, such as 5, gives an empty list.
std::vector<const QuestKind*> QuestSelection::get_profession_quests(
    std::optional<int> level, std::optional<Chain> chain,
    std::optional<ProfessionEnum> profession) {
  Kinds kinds;
  for (const int table_level : kTableLevels) {
    if (level && *level != table_level) continue;
    for (const Chain table_chain : kTableChains) {
      if (chain && *chain != table_chain) continue;
      for (const auto* kind : profession_table(table_level, table_chain)) {
        if (!profession || kind->profession() == profession) kinds.push_back(kind);
      }
    }
  }
  return kinds;
}

const QuestKind* QuestSelection::get_gardening_quest(const GardenPool& pool, Chain chain,
                                                     int level) {
  for (const auto* kind : get_profession_quests(level, chain, ProfessionEnum::Gardening)) {
    // Chain and level are already filtered, so the pool number alone tells the remaining gardening
    // kinds apart.
    if (kind->type() == static_cast<int>(pool.id())) return kind;
  }
  return nullptr;
}

// Switches between the level 0 and level 10 form of a kind by its name: "CvFishing" leads to
// "CvFishing10" and back. Kinds without a counterpart in the tables, such as "CvGoldMining" or the
// training kinds, give null.
const QuestKind* QuestSelection::get_related_quest(const QuestKind& kind) {
  const std::string_view name = kind.name();
  if (name.size() >= 2 && name.substr(name.size() - 2) == "10") {
    return get_by_name(name.substr(0, name.size() - 2));
  }
  return get_by_name(std::string(name) + "10");
}

const QuestKind* QuestSelection::get_by_name(std::string_view name) {
  for (const auto* kind : table_kinds()) {
    if (kind->name() == name) return kind;
  }
  return nullptr;
}

const QuestKind* QuestSelection::get_by_unique_id(std::uint32_t unique_id) {
  for (const auto* kind : table_kinds()) {
    if (kind->get_unique_id() == unique_id) return kind;
  }
  return nullptr;
}

SkillAndStats QuestSelection::get_skill_and_stats(const QuestKind& kind, const Json& hero) {
  if (const auto profession = kind.profession()) {
    // A profession kind reports the hero's skill and the two stats tied to that profession; a
    // training kind reports skill 0 and its single stat, leaving the second empty.
    const auto stats = QelGame::get_profession_stats(*profession);
    return {selection_detail::skill(hero, *profession),
            selection_detail::stat_value(hero, stats[0]),
            selection_detail::stat_value(hero, stats[1])};
  }
  if (const auto stat = kind.stat()) {
    return {0.0, selection_detail::stat_value(hero, *stat), std::nullopt};
  }
  return {};
}

std::int64_t QuestSelection::now() {
  return static_cast<std::int64_t>(std::floor(support::current_clock().unix_time()));
}

// Works back from the time at which stamina will be full, counting the points still missing and
// taking them off the maximum.
std::int64_t QuestSelection::calculate_current_stamina(const Json& hero) {
  const std::int64_t full = whole_of(hero, "stamina");
  const std::int64_t full_at = whole_of(hero, "staminaFullAt");
  const std::int64_t level = whole_of(hero, "level");
  const std::int64_t current = now();
  // A full time strictly in the past means nothing is missing. When it equals the current second,
  // the ten-second margin below still counts one point as missing.
  if (full_at < current) return full;
  const double seconds_per_point = static_cast<double>(1200 - 2 * level);
  // Rounding up counts a partly regained point as missing. At level 10 a point takes 1180 seconds:
  // full in 2350 seconds gives 2360 / 1180 = 2 missing, and one second more gives 3.
  const double missing = std::ceil(static_cast<double>(full_at - current + 10) / seconds_per_point);
  return full - static_cast<std::int64_t>(missing);
}

// Lists the meditation circle and void hunt addresses plus the no-quest address, built once per
// data pack and returned as a copy.
std::vector<std::string> QuestSelection::busy_addresses() {
  static std::mutex mutex;
  static std::map<std::string, std::vector<std::string>, std::less<>> by_pack;
  const auto pack = data_dir_text();
  {
    const std::lock_guard lock(mutex);
    if (const auto found = by_pack.find(pack); found != by_pack.end()) return found->second;
  }
  // The lock is not held while the addresses are gathered, so two threads may both build the list;
  // try_emplace then keeps the first one stored and both return it.
  auto addresses = Realms::meditation_circle_addresses();
  const auto hunts = Realms::void_hunt_addresses();
  addresses.insert(addresses.end(), hunts.begin(), hunts.end());
  addresses.emplace_back(QuestAddress::NO_QUEST);
  const std::lock_guard lock(mutex);
  return by_pack.try_emplace(pack, std::move(addresses)).first->second;
}

bool QuestSelection::is_busy_address(std::string_view address) {
  // Asked for every hero of every set in a pass: the addresses are lowered once per pack. Map
  // entries stay where they are, so the list found stays good outside the lock.
  static std::mutex mutex;
  static std::map<std::string, std::vector<std::string>, std::less<>> lowered_by_pack;
  const auto pack = data_dir_text();
  const std::vector<std::string>* lowered = nullptr;
  {
    const std::lock_guard lock(mutex);
    if (const auto found = lowered_by_pack.find(pack); found != lowered_by_pack.end()) {
      lowered = &found->second;
    }
  }
  // busy_addresses takes its own lock, so it is called while this one is free. If another thread
  // stores its list first, the pointer is set to that stored list.
  if (lowered == nullptr) {
    std::vector<std::string> addresses;
    for (const auto& busy : busy_addresses()) addresses.push_back(support::ascii_lower(busy));
    const std::lock_guard lock(mutex);
    lowered = &lowered_by_pack.try_emplace(pack, std::move(addresses)).first->second;
  }
  const auto wanted = support::ascii_lower(address);
  return std::find(lowered->begin(), lowered->end(), wanted) != lowered->end();
}

// Picks the training of the hero's highest stat after the gene boosts. Null results when the chain
// has no training table or no eligible stat comes out above zero.
const QuestKind* QuestSelection::get_best_training_quest(const Json& hero, Chain chain) const {
  using selection_detail::stat_value;
  const auto green = hero_record::dominant<StatEnum>(hero, "statBoost1");
  const auto blue = hero_record::dominant<StatEnum>(hero, "statBoost2");
  std::int64_t best_value = 0;
  const QuestKind* best = nullptr;
  for (const auto* kind : training_table(chain)) {
    const auto stat = *kind->stat();
    std::int64_t value = stat_value(hero, stat);
    // The limit is tested on the plain stat, before boosts: a stat exactly at the maximum still
    // qualifies, and a boost cannot rule one out.
    if (value > QuestKind::get_max_stat_value()) continue;
    // Both boosts are added when the two genes name the same stat.
    if (green == stat) value += QuestKind::get_green_gene_boost();
    if (blue == stat) value += QuestKind::get_blue_gene_boost();
    // The strict comparison keeps the earlier kind on a tie: with strength and luck both at 40 and
    // no boosts, strength wins because it comes first in the table.
    if (value > best_value) {
      best_value = value;
      best = kind;
    }
  }
  return best;
}

}  // namespace qel
