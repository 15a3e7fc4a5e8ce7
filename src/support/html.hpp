#pragma once
/// Escaping of values that go into HTML text or attribute values.

#include <string>
#include <string_view>

namespace support {

/// The text with "&", "<", ">", '"' and "'" replaced by their character references, as
/// Python's html.escape writes them ("&amp;", "&lt;", "&gt;", "&quot;", "&#x27;").
[[nodiscard]] std::string html_escape(std::string_view text);

}  // namespace support
