#pragma once
/// Decoding UTF-8 text one code point at a time.

#include <cstddef>
#include <optional>
#include <string_view>

namespace support {

/// Decodes the code point starting at `at` and moves `at` past it. Gives nothing, leaving `at`
/// unchanged, for a malformed sequence (a stray or cut-short byte, an overlong form, a
/// surrogate or a value above U+10FFFF).
[[nodiscard]] std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& at) noexcept;

}  // namespace support
