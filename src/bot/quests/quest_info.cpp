/*
 * Turns a quest core's raw record into a QuestInfo and renders such records as text for logs.
 * from_raw checks the length, reads the fields by position and normalises stamina and type
 * according to the instance id. The gas figures and the matched kind are not in the raw record, so
 * they keep their defaults until other code sets them.
 */
#include "bot/quests/quest_info.hpp"

#include <fmt/format.h>

#include "bot/quests/quest_kind.hpp"
#include "support/clock.hpp"
#include "support/errors.hpp"
#include "support/pytext.hpp"

namespace qel::quests {
namespace {

using QelTypes::StatEnum;

constexpr std::size_t kRawQuestLength = 11;

// For these kinds the ninth raw field counts attempts, which from_raw multiplies into stamina; for
// the others it is taken as stamina already.
bool counts_attempts(InstanceId id) noexcept {
  return id == InstanceId::Training || id == InstanceId::Fishing || id == InstanceId::Foraging;
}

// An unknown stat number gives an empty type instead of an error. Pool ids are numbered per realm,
// so the chain decides which enumeration reads them.
QuestType quest_type(InstanceId id, std::int64_t type, Chain chain) {
  if (id == InstanceId::Training) {
    if (const auto stat = StatEnum::from_core_value(static_cast<int>(type))) return *stat;
    return std::monostate{};
  }
  if (id == InstanceId::Gardening) {
    return chain == Chain::QelChain ? CvPoolId::from_value(type) : SdPoolId::from_value(type);
  }
  return std::monostate{};
}

int small(const eth::abi::Value& value) { return static_cast<int>(value.as_u64()); }

}  // namespace

std::string QuestInfo::quest_name(std::string_view default_name) const {
  return quest_class != nullptr ? std::string(quest_class->name()) : std::string(default_name);
}

bool QuestInfo::ready_to_complete() const {
  // The comparison is strict: with completed_time 1000 the quest is not ready at 1020.0, but is at
  // 1020.5.
  return support::current_clock().unix_time() > static_cast<double>(completed_time) + 20.0;
}

QuestInfo QuestInfo::from_raw(const eth::abi::Value& raw_quest, Chain chain) {
  const auto& fields = raw_quest.items();
  // Checked before any field is read, because the code below indexes up to fields[10].
  if (fields.size() != kRawQuestLength) {
    throw support::ValueError(fmt::format("Unexpected raw_quest length: {}", fields.size()));
  }
  QuestInfo quest;
  quest.id = fields[0].as_uint();
  // Goes through decimal text because instance_id_of looks members up by their text value.
  quest.instance_id = instance_id_of(eth::to_decimal(fields[1].as_uint()));
  quest.level = small(fields[2]);
  for (const auto& hero : fields[3].items()) quest.heroes.push_back(hero.as_uint());
  quest.address = fields[4].as_address().checksum();
  quest.start_block = fields[5].as_u64();
  quest.start_time = fields[6].as_u64();
  quest.completed_time = fields[7].as_u64();
  quest.stamina_used = small(fields[8]);
  // Needs the instance id set above; five attempts become five times kStaminaPerAttempt.
  if (counts_attempts(quest.instance_id)) quest.stamina_used *= kStaminaPerAttempt;
  quest.status = quest_status_of(static_cast<std::int64_t>(fields[9].as_u64()));
  quest.type = quest_type(quest.instance_id, static_cast<std::int64_t>(fields[10].as_u64()), chain);
  return quest;
}

// A training or gardening type prints its member; the empty alternative prints Python's None.
std::string type_text(const QuestType& type) {
  if (const auto* stat = std::get_if<StatEnum>(&type)) return stat->repr();
  if (const auto* pool = std::get_if<GardenPool>(&type)) {
    return fmt::format("{}.{}", pool->enumeration(), pool->name());
  }
  return std::string(support::py::none_text);
}

std::string to_text(const QuestInfo& quest) {
  std::vector<std::string> heroes;
  heroes.reserve(quest.heroes.size());
  for (const auto& hero : quest.heroes) heroes.push_back(eth::to_decimal(hero));
  namespace py = support::py;
  // quest_class is left out of the text, so a log line does not show whether a kind was matched.
  return fmt::format(
      "QuestInfo(id={}, instance_id=InstanceId.{}, level={}, heroes=[{}], address={}, "
      "start_block={}, start_time={}, completed_time={}, stamina_used={}, "
      "status=QuestStatus.{}, type={}, gas_use_at_start={}, gas_price_at_start={}, "
      "gas_fee_at_start={}, gas_use_at_complete={}, gas_price_at_complete={}, "
      "gas_fee_at_complete={})",
      eth::to_decimal(quest.id), name(quest.instance_id), quest.level, fmt::join(heroes, ", "),
      quest.address ? py::str_repr(*quest.address) : std::string(py::none_text), quest.start_block,
      quest.start_time, quest.completed_time, quest.stamina_used, name(quest.status),
      type_text(quest.type), py::repr(quest.gas_use_at_start), py::repr(quest.gas_price_at_start),
      py::repr(quest.gas_fee_at_start), py::repr(quest.gas_use_at_complete),
      py::repr(quest.gas_price_at_complete), py::repr(quest.gas_fee_at_complete));
}

}  // namespace qel::quests
