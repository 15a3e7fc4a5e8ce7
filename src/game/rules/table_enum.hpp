#pragma once
/// Enumerations that carry data: a constexpr row table scanned in declaration order.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace qel {

namespace QelTypes {
/// When true, a look-up of a game enumeration that finds nothing raises instead of giving none.
/// Nothing in the system sets it; tests switch it on to see the miss texts.
inline std::atomic<bool> FAIL_ON_NOT_FOUND{false};
}  // namespace QelTypes

namespace detail {

/// Raises the look-up miss error (support::KeyError) with the given text.
[[noreturn]] void raise_not_found(std::string_view text);

template <class E, std::size_t... I>
constexpr std::array<E, sizeof...(I)> make_members(std::index_sequence<I...> /*unused*/) noexcept {
  return {E(static_cast<typename E::Value>(I))...};
}

/// Every member of E in declaration order (instantiated once E is complete).
template <class E>
inline constexpr auto all_members = make_members<E>(std::make_index_sequence<E::count>{});

/// Base of an enumeration whose members are the rows of `Rows`, in row order.
/// The derived class declares `enum Value` with one enumerator per row, in the same order,
/// and converts to it, so members work in `switch` and compare with `==`. Both come from one
/// list macro (support/enum_list.hpp): the rows by QEL_NAMED_ROW, the enumerators by
/// QEL_ENUMERATOR, so a row's name is always its enumerator's spelling.
template <class Derived, const auto& Rows>
class TableEnum {
 public:
  using Row = typename std::remove_cvref_t<decltype(Rows)>::value_type;
  static constexpr std::size_t count = Rows.size();

  /// The member's row of data.
  [[nodiscard]] constexpr const Row& row() const noexcept { return Rows[index_]; }
  /// The member's name as declared ("Strength").
  [[nodiscard]] constexpr std::string_view name() const noexcept { return row().name; }
  /// Position in declaration order.
  [[nodiscard]] constexpr std::size_t index() const noexcept { return index_; }

  /// Every member, in declaration order.
  [[nodiscard]] static constexpr const std::array<Derived, count>& members() noexcept {
    return all_members<Derived>;
  }

  /// The first member, in declaration order, whose row satisfies `pred`; none on a miss.
  template <class Pred>
  [[nodiscard]] static constexpr std::optional<Derived> find(Pred pred) {
    for (const Derived& member : members()) {
      if (pred(member.row())) {
        return member;
      }
    }
    return std::nullopt;
  }

  /// The member of that declared name; none on a miss (no fail-on-miss switch).
  [[nodiscard]] static constexpr std::optional<Derived> named(std::string_view name) noexcept {
    return find([name](const Row& row) { return row.name == name; });
  }

 protected:
  constexpr TableEnum() noexcept = default;
  constexpr explicit TableEnum(std::size_t index) noexcept
      : index_(static_cast<std::uint8_t>(index)) {}

  /// `find`, raising `miss_text` on a miss while the switch is on.
  template <class Pred>
  [[nodiscard]] static std::optional<Derived> look_up(Pred pred, std::string_view miss_text) {
    auto found = find(pred);
    if (!found && QelTypes::FAIL_ON_NOT_FOUND.load()) {
      raise_not_found(miss_text);
    }
    return found;
  }

 private:
  std::uint8_t index_ = 0;
};

}  // namespace detail
}  // namespace qel
