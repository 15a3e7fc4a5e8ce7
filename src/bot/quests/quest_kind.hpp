#pragma once
/// What every quest kind offers: its description (instance id, level, type, heroes per quest,
/// attempts rule, rewards), the chain operations of its realm's quest core, and the reads and
/// waits built on them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bot/quests/quest_enums.hpp"
#include "bot/quests/quest_info.hpp"
#include "bot/quests/quest_result.hpp"
#include "common/chain/chain_data.hpp"
#include "common/chain/multicall.hpp"
#include "eth/abi/value.hpp"
#include "eth/uint256.hpp"
#include "game/rules/game_types.hpp"
#include "realms/interfaces/garden_pools.hpp"

namespace qel::quests {

/// Stamina an attempt takes: time-based kinds spend it, the others count attempts of it.
inline constexpr int kStaminaPerAttempt = 5;

class QuestKind;

/// A realm's quest core contract: the chain operations a quest kind runs through it. One
/// constant object per realm; kinds refer to it.
class QuestCore {
 public:
  QuestCore() = default;
  QuestCore(const QuestCore&) = delete;
  QuestCore& operator=(const QuestCore&) = delete;
  virtual ~QuestCore() = default;

  /// The binding's name, the default quest name in logs ("CvQuestInterfaceV3").
  [[nodiscard]] virtual std::string_view name() const noexcept = 0;
  /// The contract's address in checksum form.
  [[nodiscard]] virtual std::string core_address() const = 0;
  [[nodiscard]] virtual Chain chain() const noexcept = 0;

  /// Starts a quest of the kind; the started quest, or none when it could not be confirmed.
  [[nodiscard]] virtual std::optional<QuestInfo> start(const QuestKind& kind,
                                                       const ChainData& chain_data,
                                                       const std::vector<eth::uint256>& heroes,
                                                       int attempts) const = 0;
  /// Completes the quest (gas fields set on the record); none when no receipt came.
  [[nodiscard]] virtual std::optional<QuestSummary> complete(const ChainData& chain_data,
                                                             QuestInfo& quest_info) const = 0;
  /// The raw quest records of the context's wallet.
  [[nodiscard]] virtual std::vector<eth::abi::Value> get_active_quest(
      const ChainData& chain_data) const = 0;
  /// The raw quest record of one quest id.
  [[nodiscard]] virtual eth::abi::Value get_quest_record(Chain chain,
                                                         const eth::uint256& quest_id) const = 0;
  /// Each hero's current stamina under its id as decimal text.
  [[nodiscard]] virtual MulticallValues get_hero_stamina(
      const ChainData& chain_data, const std::vector<eth::uint256>& hero_ids) const = 0;
};

/// The operations of the training kinds.
struct TrainingQuest {
  TrainingQuest() = delete;
  /// Above this value of its stat a hero is not trained.
  static constexpr int kMaxStatValue = 50;
  /// Stat points a matching blue or green stat-boost gene adds when heroes are compared.
  static constexpr int kBlueGeneBoost = 3;
  static constexpr int kGreenGeneBoost = 1;
  /// The rewards every training kind can yield; each kind adds its stat's lesser crystal.
  [[nodiscard]] static const std::vector<std::string>& reward_options();
};

/// The operations of the fishing, foraging, gardening and mining kinds.
struct ProfessionQuest {
  ProfessionQuest() = delete;
  /// No limit on how many sets of a kind the selection fills.
  static constexpr int kNoSetLimit = -1;
};

/// What tells one quest kind from another.
struct QuestKindDescription {
  std::string name;  ///< the class name, also the quest name in logs, CSV and posts
  const QuestCore* core = nullptr;
  InstanceId instance_id = InstanceId::Fishing;
  Level level = Level::Profession;
  /// The quest type the core takes: the pool id of a gardening kind, the stat's core value of
  /// a training kind, 0 otherwise.
  int type = 0;
  std::optional<QelTypes::ProfessionEnum> profession;  ///< profession kinds
  std::optional<QelTypes::StatEnum> stat;              ///< training kinds
  std::optional<GardenPool> pool;                      ///< gardening kinds
  int max_heroes = 6;
  /// What the core receives for an attempts count: the count (1) or the stamina (5).
  int attempts_multiplier = 1;
  int max_ideal_sets = ProfessionQuest::kNoSetLimit;
  std::vector<std::string> rewards;
};

/// One quest kind: a row of the catalogue with the operations of its realm's quest core.
/// Kinds are made once, by the catalogue, and referred to by address.
class QuestKind {
 public:
  explicit QuestKind(QuestKindDescription description);

  [[nodiscard]] const std::string& name() const noexcept { return d_.name; }
  /// The kind's instance id as decimal text ("5").
  [[nodiscard]] std::string address() const { return value(d_.instance_id); }
  [[nodiscard]] InstanceId instance_id() const noexcept { return d_.instance_id; }
  [[nodiscard]] const QuestCore& core() const noexcept { return *d_.core; }
  [[nodiscard]] std::string core_address() const { return d_.core->core_address(); }
  [[nodiscard]] Chain chain() const noexcept { return d_.core->chain(); }
  [[nodiscard]] int max_heroes() const noexcept { return d_.max_heroes; }
  [[nodiscard]] Level level() const noexcept { return d_.level; }
  [[nodiscard]] int type() const noexcept { return d_.type; }
  [[nodiscard]] int adjust_attempts(int attempts) const noexcept {
    return attempts * d_.attempts_multiplier;
  }
  [[nodiscard]] const std::vector<std::string>& reward_options() const noexcept {
    return d_.rewards;
  }

  [[nodiscard]] bool is_training() const noexcept { return d_.stat.has_value(); }
  [[nodiscard]] bool is_profession() const noexcept { return d_.profession.has_value(); }
  [[nodiscard]] std::optional<QelTypes::StatEnum> stat() const noexcept { return d_.stat; }
  [[nodiscard]] std::optional<QelTypes::ProfessionEnum> profession() const noexcept {
    return d_.profession;
  }
  [[nodiscard]] std::optional<GardenPool> pool() const noexcept { return d_.pool; }
  [[nodiscard]] int max_ideal_sets() const noexcept { return d_.max_ideal_sets; }
  [[nodiscard]] static constexpr int get_max_stat_value() noexcept {
    return TrainingQuest::kMaxStatValue;
  }
  [[nodiscard]] static constexpr int get_blue_gene_boost() noexcept {
    return TrainingQuest::kBlueGeneBoost;
  }
  [[nodiscard]] static constexpr int get_green_gene_boost() noexcept {
    return TrainingQuest::kGreenGeneBoost;
  }

  /// chain value x 2^24 + (instance id & 255) x 2^16 + type x 2^8 + level.
  [[nodiscard]] std::uint32_t get_unique_id() const noexcept;

  [[nodiscard]] std::optional<QuestInfo> start(const ChainData& chain_data,
                                               const std::vector<eth::uint256>& heroes,
                                               int attempts) const {
    return d_.core->start(*this, chain_data, heroes, attempts);
  }
  [[nodiscard]] std::optional<QuestSummary> complete(const ChainData& chain_data,
                                                     QuestInfo& quest_info) const {
    return d_.core->complete(chain_data, quest_info);
  }
  [[nodiscard]] std::vector<eth::abi::Value> get_active_quest(const ChainData& chain_data) const {
    return d_.core->get_active_quest(chain_data);
  }
  [[nodiscard]] MulticallValues get_hero_stamina(const ChainData& chain_data,
                                                 const std::vector<eth::uint256>& hero_ids) const {
    return d_.core->get_hero_stamina(chain_data, hero_ids);
  }

  /// The wallet's active quests: up to three tries of the core's read, each failure logged
  /// with its trace and followed by a step to the chain's next node; all three failing logs
  /// "ERROR: <name>.get_quests failed!" and gives none. An error turning a record reaches the
  /// caller.
  [[nodiscard]] std::vector<QuestInfo> get_quests(const ChainData& chain_data) const;
  /// One quest by id.
  [[nodiscard]] QuestInfo get_quest(Chain chain, const eth::uint256& quest_id) const;
  [[nodiscard]] static bool is_done(const QuestInfo& quest_info) {
    return quest_info.ready_to_complete();
  }
  /// Waits until the quest can be completed (wait_for_quest_to_complete).
  static void wait(const ChainData& chain_data, const QuestInfo& quest_info);

  friend bool operator==(const QuestKind& a, const QuestKind& b) noexcept { return &a == &b; }

 private:
  QuestKindDescription d_;
};

/// The wallet's active quests on the core: up to three tries of its read, each failure logged
/// with its trace and followed by a step to the chain's next node; all three failing logs
/// "ERROR: <reader_name>.get_quests failed!" and gives none. An error turning a record reaches
/// the caller. The quest loop reads a core directly and logs under the core's name.
[[nodiscard]] std::vector<QuestInfo> read_active_quests(const QuestCore& core,
                                                        std::string_view reader_name,
                                                        const ChainData& chain_data);

/// Logs "Waiting <h:mm:ss> for quest to complete" for the time left until 60 seconds after the
/// quest's completion time (rounded up to whole seconds), then sleeps in steps of 2 seconds
/// until that time has passed.
void wait_for_quest_to_complete(const ChainData& chain_data, const QuestInfo& quest_info);

/// Python's text of a time span of whole seconds: "0:01:05", "1 day, 2:03:04", "-1 day, 23:59:50".
[[nodiscard]] std::string duration_text(std::int64_t seconds);

/// The context's logger, or the quest kinds' own when the context has none.
[[nodiscard]] support::Logger quest_logger(const ChainData& chain_data);

}  // namespace qel::quests
