#pragma once
/// Account and contract addresses: 20 bytes, parsed strictly, shown in EIP-55 checksum form.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <fmt/core.h>

#include "eth/bytes.hpp"

namespace eth {

/// A 20-byte address; zero by default, cheap to copy, ordered and hashable.
class Address {
 public:
  static constexpr std::size_t kSize = 20;
  using Raw = std::array<std::uint8_t, kSize>;

  constexpr Address() noexcept = default;
  constexpr explicit Address(const Raw& bytes) noexcept : bytes_(bytes) {}

  /// "0x" followed by exactly 40 hex digits of any letter case; anything else is a
  /// ValueError naming the text. The letter case is not checked (see parse_checksummed).
  [[nodiscard]] static Address parse(std::string_view text);
  /// As parse, and a text in mixed case must match its EIP-55 checksum (a ValueError
  /// otherwise); all-lower and all-upper texts carry no checksum and are accepted.
  [[nodiscard]] static Address parse_checksummed(std::string_view text);
  /// True when text is an address written exactly in its EIP-55 checksum form.
  [[nodiscard]] static bool is_checksummed(std::string_view text);
  /// Exactly 20 bytes (a ValueError otherwise).
  [[nodiscard]] static Address from_bytes(ByteView bytes);
  /// The low 20 bytes of a 32-byte word, as addresses sit in ABI words and log topics.
  [[nodiscard]] static Address from_word(const Bytes32& word) noexcept;

  /// EIP-55 mixed-case text, "0x" and 40 digits.
  [[nodiscard]] std::string checksum() const;
  /// Lower-case text, "0x" and 40 digits.
  [[nodiscard]] std::string hex() const;

  [[nodiscard]] constexpr const Raw& bytes() const noexcept { return bytes_; }
  [[nodiscard]] constexpr bool is_zero() const noexcept { return *this == Address{}; }

  constexpr auto operator<=>(const Address&) const noexcept = default;
  constexpr bool operator==(const Address&) const noexcept = default;

 private:
  Raw bytes_{};
};

namespace detail {

/// Decodes "0x" + 40 hex digits into out; false for any other text.
[[nodiscard]] constexpr bool parse_address_text(std::string_view text, Address::Raw& out) noexcept {
  if (text.size() != 2 + 2 * Address::kSize || text[0] != '0' ||
      (text[1] != 'x' && text[1] != 'X')) {
    return false;
  }
  return decode_hex_digits(text.substr(2), out.data());
}

void invalid_address_literal();  // not constexpr: reaching it stops compilation

}  // namespace detail

namespace literals {

/// "0x…"_address, checked at compile time.
[[nodiscard]] consteval Address operator""_address(const char* text, std::size_t size) {
  Address::Raw raw{};
  if (!detail::parse_address_text({text, size}, raw)) detail::invalid_address_literal();
  return Address(raw);
}

}  // namespace literals
}  // namespace eth

template <>
struct std::hash<eth::Address> {
  [[nodiscard]] std::size_t operator()(const eth::Address& address) const noexcept;
};

/// Addresses format in their checksum form, as users see them everywhere else.
template <>
struct fmt::formatter<eth::Address> {
  constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
  // format_to keeps this usable from files that include only fmt/core.h.
  template <typename FormatContext>
  auto format(const eth::Address& address, FormatContext& ctx) const {
    return fmt::format_to(ctx.out(), "{}", address.checksum());
  }
};
