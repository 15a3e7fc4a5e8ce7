#pragma once
/// The EVM chains the system knows. The context in which a wallet acts on a chain is in
/// chain_data.hpp, so that users of the chain alone do not take in keys and loggers.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include <fmt/core.h>

#include "common/tokens/text_formatter.hpp"
#include "eth/uint256.hpp"
#include "support/enum_list.hpp"

namespace qel {

class Token;

/// The chains in declaration order: one list, from which the members, their numbers and
/// their names are all expanded (the chain rows follow it, checked).
#define QEL_CHAIN_MEMBERS(X) X(Harmony) X(QelChain) X(Klaytn)

namespace detail {
enum class ChainIndex : std::uint8_t { QEL_CHAIN_MEMBERS(QEL_ENUMERATOR) };
inline constexpr auto kChainNames =
    std::to_array<std::string_view>({QEL_CHAIN_MEMBERS(QEL_MEMBER_NAME)});
}  // namespace detail

/// A chain: its EVM chain id, the values by which the game's web API and its pet and
/// equipment records name it, its realm code, currency and gas tokens. Members iterate in
/// declaration order (`Chain::all()`); every reverse look-up that does not recognise its
/// input gives `Harmony`, which serves no realm.
class Chain {
 public:
#define QEL_DECLARE_CHAIN(member) static const Chain member;
  QEL_CHAIN_MEMBERS(QEL_DECLARE_CHAIN)
#undef QEL_DECLARE_CHAIN

  /// The member's number (0, 1, 2).
  [[nodiscard]] constexpr std::uint8_t value() const noexcept { return value_; }
  /// The member name, as log lines show it ("QelChain").
  [[nodiscard]] std::string_view name() const noexcept;
  [[nodiscard]] std::uint64_t chain_id() const noexcept;
  /// How the web API names the chain in a hero's network field ("qel").
  [[nodiscard]] std::string_view api_value() const noexcept;
  /// How the web API names the chain's realm in pet and equipment records ("CRY").
  [[nodiscard]] std::string_view pet_api_value() const noexcept;
  /// The realm code keying per-realm configuration ("CV").
  [[nodiscard]] std::string_view abbreviation() const noexcept;
  /// The realm's currency.
  [[nodiscard]] Token token() const noexcept;
  [[nodiscard]] std::string_view token_name() const noexcept;
  /// The wrapped native coin; none on Harmony.
  [[nodiscard]] std::optional<Token> gas_token() const noexcept;
  /// The gas token's member name; "One" on Harmony, which names no catalog token.
  [[nodiscard]] std::string_view gas_token_name() const noexcept;
  /// The highest hero id of the chain.
  [[nodiscard]] std::uint64_t max_hero_id() const noexcept;

  /// Every member, in declaration order.
  [[nodiscard]] static std::span<const Chain> all() noexcept;

  /// "qel" gives QelChain, "kla" Klaytn, anything else Harmony (exact, case-sensitive).
  [[nodiscard]] static Chain from_api_value(std::string_view value) noexcept;
  /// "CRY" gives QelChain, "SER2" Klaytn, anything else (also "SER1") Harmony.
  [[nodiscard]] static Chain from_equipment_api_value(std::string_view value) noexcept;
  /// "CV" gives QelChain, "SD" Klaytn, anything else (also "HY") Harmony.
  [[nodiscard]] static Chain from_abbreviation(std::string_view code) noexcept;
  /// Above 20000000000000 Klaytn, else above 10000000000000 QelChain, else Harmony.
  [[nodiscard]] static Chain from_auction_id(const eth::uint256& auction_id) noexcept;
  /// Above 2000000000000 Klaytn, else above 1000000000000 QelChain, else Harmony.
  [[nodiscard]] static Chain from_hero_id(const eth::uint256& hero_id) noexcept;

  friend constexpr bool operator==(Chain, Chain) noexcept = default;
  friend constexpr auto operator<=>(Chain, Chain) noexcept = default;

 private:
  constexpr explicit Chain(std::uint8_t value) noexcept : value_(value) {}
  std::uint8_t value_;
};

#define QEL_DEFINE_CHAIN(member) \
  inline constexpr Chain Chain::member{static_cast<std::uint8_t>(detail::ChainIndex::member)};
QEL_CHAIN_MEMBERS(QEL_DEFINE_CHAIN)
#undef QEL_DEFINE_CHAIN

}  // namespace qel

template <>
struct std::hash<qel::Chain> {
  [[nodiscard]] std::size_t operator()(qel::Chain chain) const noexcept { return chain.value(); }
};

/// A chain prints as its enumeration's text form, "Chain.QelChain"; log lines that show the
/// bare member name use `name()`.
template <>
struct fmt::formatter<qel::Chain> : qel::detail::TextFormatter {
  template <typename FormatContext>
  auto format(qel::Chain chain, FormatContext& ctx) const {
    return fmt::format_to(ctx.out(), "Chain.{}", chain.name());
  }
};
