#pragma once
/// URL-safe Base64 (RFC 4648 section 5) with "=" padding, decoded strictly.

#include <string>
#include <string_view>

namespace support::base64url {

/// Encodes bytes as URL-safe Base64 text with "=" padding.
[[nodiscard]] std::string encode(std::string_view bytes);

/// Decodes URL-safe Base64 text; the "=" padding may be left out. Any other character,
/// a length no Base64 text has, or set bits past the last byte throw ValueError. The
/// message names the problem and its position, never the text (it may be a key).
[[nodiscard]] std::string decode(std::string_view text);

}  // namespace support::base64url
