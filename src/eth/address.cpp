#include "eth/address.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "eth/keccak.hpp"
#include "support/errors.hpp"
#include "support/recent_values.hpp"

namespace eth {

namespace {

// Upper-cases each letter of a lower-case address text whose hash nibble is 8 or more.
void apply_checksum(std::string& text) {
  const Bytes32 hash = keccak256(std::string_view(text).substr(2));
  for (std::size_t i = 0; i < 40; ++i) {
    const int nibble = (i % 2 == 0) ? hash[i / 2] >> 4 : hash[i / 2] & 0x0f;
    char& c = text[2 + i];
    if (c >= 'a' && c <= 'f' && nibble >= 8) c = static_cast<char>(c - 'a' + 'A');
  }
}

// A rejected address text as an error shows it. A text well past an address's length is not
// shown: a private key put in an address's place (a swapped field in a file) must not reach a
// log line.
std::string shown_address_text(std::string_view text) {
  constexpr std::size_t kLongestShown = 44;
  if (text.size() <= kLongestShown) return detail::quoted(text);
  return fmt::format("a text of {} characters", text.size());
}

}  // namespace

Address Address::parse(std::string_view text) {
  Raw raw{};
  if (!detail::parse_address_text(text, raw)) {
    throw support::ValueError(fmt::format("{} is not an address (expected 0x and 40 hex digits)",
                                          shown_address_text(text)));
  }
  return Address(raw);
}

Address Address::parse_checksummed(std::string_view text) {
  const Address address = parse(text);
  const std::string_view digits = text.substr(2);
  const bool has_lower =
      std::any_of(digits.begin(), digits.end(), [](char c) { return c >= 'a' && c <= 'f'; });
  const bool has_upper =
      std::any_of(digits.begin(), digits.end(), [](char c) { return c >= 'A' && c <= 'F'; });
  if (has_lower && has_upper && address.checksum().substr(2) != digits) {
    throw support::ValueError(
        fmt::format("address {} does not match its checksum", shown_address_text(text)));
  }
  return address;
}

bool Address::is_checksummed(std::string_view text) {
  Raw raw{};
  return detail::parse_address_text(text, raw) && text[1] == 'x' && Address(raw).checksum() == text;
}

Address Address::from_bytes(ByteView bytes) {
  if (bytes.size() != kSize) {
    throw support::ValueError(fmt::format("an address has 20 bytes, not {} ({})", bytes.size(),
                                          detail::quoted(to_hex(bytes))));
  }
  Raw raw;
  std::copy(bytes.begin(), bytes.end(), raw.begin());
  return Address(raw);
}

Address Address::from_word(const Bytes32& word) noexcept {
  Raw raw;
  std::copy(word.begin() + 12, word.end(), raw.begin());
  return Address(raw);
}

std::string Address::checksum() const {
  // The form is a hash of the address, and the same few addresses (the wallets, the contracts
  // they call) are shown and sent many times a pass: each thread keeps the last few it made.
  thread_local support::RecentValues<Raw, std::string, 16> kept;
  if (const std::string* known = kept.find(bytes_)) return *known;
  std::string text = hex();
  apply_checksum(text);
  kept.keep(bytes_, text);
  return text;
}

std::string Address::hex() const { return to_hex(bytes_); }

namespace detail {

void invalid_address_literal() {}

}  // namespace detail
}  // namespace eth

std::size_t std::hash<eth::Address>::operator()(const eth::Address& address) const noexcept {
  // Mix all 20 bytes: small addresses (precompiles, test accounts) differ only at the end.
  const auto& bytes = address.bytes();
  std::uint64_t words[3] = {};
  std::memcpy(words, bytes.data(), bytes.size());
  std::uint64_t h = 0x9e3779b97f4a7c15ULL;
  for (const std::uint64_t word : words) {
    h ^= word;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
  }
  return static_cast<std::size_t>(h);
}
