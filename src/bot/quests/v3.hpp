#pragma once
/// The game's quest core contract (version 3), one per realm: starting and completing quests,
/// decoding a completion's events into per-hero results, and the reads of active quests,
/// heroes' quests and current stamina.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bot/quests/quest_kind.hpp"
#include "common/chain/blockchain.hpp"

namespace qel::quests {

/// The quest core of one realm. Its address is the realm table's "QuestCoreV3" entry
/// (data/realms/<realm>.json); its ABI is data/abi/QUEST_V3.json.
class QuestInterfaceV3 : public QuestCore {
 public:
  /// The events a completion's receipt is decoded for, in this order.
  static const std::vector<std::string>& completion_events();

  /// The ABI text of the quest core.
  [[nodiscard]] static std::string abi();

  [[nodiscard]] std::string_view name() const noexcept override { return name_; }
  [[nodiscard]] std::string core_address() const override;
  [[nodiscard]] Chain chain() const noexcept override { return chain_; }
  /// The realm code of the address table ("CV").
  [[nodiscard]] std::string_view realm() const noexcept { return realm_; }

  /// Sends startQuest (heroes, instance id, adjusted attempts, level, type) and reads the first
  /// hero's quest back (three tries, one second apart). A revert, a mined failure or no
  /// receipt logs "Invalid TX Receipt!" and gives none; no quest read back logs "Failed to get
  /// Quest Info" and gives none. Other errors reach the caller.
  [[nodiscard]] std::optional<QuestInfo> start(const QuestKind& kind, const ChainData& chain_data,
                                               const std::vector<eth::uint256>& heroes,
                                               int attempts) const override;
  /// Sends completeQuest with the quest's first hero; none when no receipt came. Every error
  /// reaches the caller, and a completion mined with status 0 is a ContractLogicError (its gas
  /// fields are set all the same: the fee was paid).
  [[nodiscard]] std::optional<QuestSummary> complete(const ChainData& chain_data,
                                                     QuestInfo& quest_info) const override;
  [[nodiscard]] std::vector<eth::abi::Value> get_active_quest(
      const ChainData& chain_data) const override;
  /// The raw record of the hero's current quest, or none when its id is 0.
  [[nodiscard]] std::optional<eth::abi::Value> get_hero_quest(const eth::uint256& hero_id,
                                                              const ChainData& chain_data) const;
  [[nodiscard]] eth::abi::Value get_quest_record(Chain chain,
                                                 const eth::uint256& quest_id) const override;
  /// One Multicall3 batch of getCurrentStamina, one call per hero.
  [[nodiscard]] MulticallValues get_hero_stamina(
      const ChainData& chain_data, const std::vector<eth::uint256>& hero_ids) const override;

  /// The per-hero results of a completion's receipt: rewards (raw amounts by reward address),
  /// then experience, skill gains (tenths / 10) and stamina, each summed per hero.
  [[nodiscard]] static QuestSummary parse_completed_quest(const TxReceipt& receipt);

 protected:
  QuestInterfaceV3(std::string_view name, std::string_view realm, Chain chain) noexcept
      : name_(name), realm_(realm), chain_(chain) {}

 private:
  std::string_view name_;
  std::string_view realm_;
  Chain chain_;
};

/// Serendale's quest core, on Klaytn.
class SdQuestInterfaceV3 final : public QuestInterfaceV3 {
 public:
  [[nodiscard]] static const SdQuestInterfaceV3& get();

 private:
  SdQuestInterfaceV3() noexcept : QuestInterfaceV3("SdQuestInterfaceV3", "SD", Chain::Klaytn) {}
};

/// Crystalvale's quest core, on QelChain.
class CvQuestInterfaceV3 final : public QuestInterfaceV3 {
 public:
  [[nodiscard]] static const CvQuestInterfaceV3& get();

 private:
  CvQuestInterfaceV3() noexcept : QuestInterfaceV3("CvQuestInterfaceV3", "CV", Chain::QelChain) {}
};

}  // namespace qel::quests
