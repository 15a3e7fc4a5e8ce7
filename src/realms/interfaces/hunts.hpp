#pragma once
/// The void hunt contract: hunt kinds, potion slots, a wallet's hunts, when heroes may hunt
/// again, and starting a hunt with potions.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/chain/chain_data.hpp"
#include "eth/uint256.hpp"

namespace qel {

class RealmInfo;

/// The hunt kinds, valued by the contract's hunt data id.
enum class HuntId : std::uint8_t { MadBoar = 1, BadMotherclucker = 2 };

/// The member name ("MadBoar").
[[nodiscard]] std::string_view hunt_id_name(HuntId hunt) noexcept;
/// The kind of a hunt data id, or none when no kind has it.
[[nodiscard]] std::optional<HuntId> hunt_id_from_value(const eth::uint256& hunt_data_id) noexcept;

/// Potions by token label, in the order they are taken.
using PotionAmounts = std::vector<std::pair<std::string, double>>;

/// The outcome of a hunt start: the new hunt's id and "" on success, 0 and why on failure.
struct HuntStart {
  eth::uint256 hunt_id;
  std::string error;
};

/// Class-level operations on a void hunt contract given by its address.
class HuntInterface {
 public:
  HuntInterface() = delete;

  /// Each hero's hunt kind.
  using HeroHunts = std::map<eth::uint256, HuntId>;

  /// The time each hero gets when the realm has no hunt building: never in reach.
  static constexpr std::uint64_t kNeverAvailable = 1'000'000'000'000ULL;

  /// The potion labels in slot order: the contract takes one amount per slot.
  [[nodiscard]] static const std::array<std::string_view, 9>& get_potion_options() noexcept;

  /// Every hero of every hunt of the wallet, with its hunt's kind (a later hunt wins). A hunt
  /// data id no kind has is a ValueError naming it.
  [[nodiscard]] static HeroHunts get_hero_hunts(Chain chain, std::string_view contract_address,
                                                std::string_view wallet_address);

  /// The Unix time from which each hero may join that kind of hunt, in the order given; with
  /// no contract (empty address) every hero gets kNeverAvailable and nothing is read.
  [[nodiscard]] static std::vector<eth::uint256> get_hero_available_times(
      Chain chain, std::string_view contract_address, HuntId hunt,
      const std::vector<eth::uint256>& hero_ids);

  /// The nine slot amounts of the potions: amounts truncated toward zero, labels outside the
  /// slot table ignored. An amount outside 0..65535 is a ValueError naming its label.
  [[nodiscard]] static std::array<std::uint16_t, 9> potion_amounts(const PotionAmounts& potions);

  /// Ensures the contract's allowance for each potion carried (a RuntimeError "Failed to
  /// ensure <label> allowance!" when one cannot be), then starts the hunt at 1.2 times the
  /// context's gas price. Every failure of the transaction itself is reported in the result.
  [[nodiscard]] static HuntStart start_hunt_with_items(
      const ChainData& chain_data, const RealmInfo& realm, std::string_view contract_address,
      HuntId hunt, const std::vector<eth::uint256>& hero_ids, const PotionAmounts& potions);
};

}  // namespace qel
