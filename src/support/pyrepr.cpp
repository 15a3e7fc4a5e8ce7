// Python's repr of texts and of the values a JSON tree stands for.

#include "support/pytext.hpp"

#include "support/json.hpp"
#include "support/utf8.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace support::py {
namespace {

// Code points above ASCII that Python does not print as they are: control and format
// characters, separators other than the ASCII blank, and private use (Unicode 14).
constexpr std::array<std::pair<char32_t, char32_t>, 27> kUnprintable = {{
    {0x80, 0xA0},       {0xAD, 0xAD},       {0x600, 0x605},       {0x61C, 0x61C},
    {0x6DD, 0x6DD},     {0x70F, 0x70F},     {0x890, 0x891},       {0x8E2, 0x8E2},
    {0x1680, 0x1680},   {0x180E, 0x180E},   {0x2000, 0x200F},     {0x2028, 0x202F},
    {0x205F, 0x2064},   {0x2066, 0x206F},   {0x3000, 0x3000},     {0xE000, 0xF8FF},
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},   {0x110CD, 0x110CD},
    {0x13430, 0x13438}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},   {0xE0001, 0xE0001},
    {0xE0020, 0xE007F}, {0xF0000, 0xFFFFD}, {0x100000, 0x10FFFD},
}};

// Finds the last range starting at or below the point and checks whether the point lies past its
// end, which needs the table sorted and free of overlaps. For 0x200B that range is 0x2000 to
// 0x200F, so it is unprintable; 0x2010 lies past the end and is printable. Everything below 0x80
// counts as printable here, control characters too, so callers must deal with those first.
bool printable(char32_t point) noexcept {
  const auto after =
      std::upper_bound(kUnprintable.begin(), kUnprintable.end(), point,
                       [](char32_t value, const std::pair<char32_t, char32_t>& range) {
                         return value < range.first;
                       });
  return after == kUnprintable.begin() || point > std::prev(after)->second;
}

// Double quotes are chosen only when they save escaping: it's becomes "it's", but a text holding
// both kinds gets single quotes and its single quotes are escaped.
char quote_for(std::string_view text) noexcept {
  const bool single = text.find('\'') != std::string_view::npos;
  const bool double_ = text.find('"') != std::string_view::npos;
  return single && !double_ ? '"' : '\'';
}

// The escape shared by texts and bytes, or false when the character needs none.
bool append_common_escape(std::string& out, char32_t point, char quote) {
  // Only the quote that encloses the text is escaped; the other kind falls through and is written
  // as it is.
  if (point == static_cast<char32_t>(quote) || point == '\\') {
    out += '\\';
    out += static_cast<char>(point);
  } else if (point == '\t') {
    out += "\\t";
  } else if (point == '\n') {
    out += "\\n";
  } else if (point == '\r') {
    out += "\\r";
  } else if (point < 0x20 || point == 0x7F) {
    out += fmt::format("\\x{:02x}", static_cast<std::uint32_t>(point));
  } else {
    return false;
  }
  return true;
}

std::string bytes_repr(const nlohmann::ordered_json::binary_t& bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const char quote = quote_for(text);
  std::string out = "b";
  out += quote;
  for (const char c : text) {
    // char may be signed, so without this conversion a byte such as 0xE9 could turn negative and
    // miss the test for 0x80 and above.
    const auto byte = static_cast<unsigned char>(c);
    if (append_common_escape(out, byte, quote)) continue;
    if (byte >= 0x80) {
      out += fmt::format("\\x{:02x}", byte);
    } else {
      out += c;
    }
  }
  out += quote;
  return out;
}

// Appends to the caller's string at every level of the recursion, so nested containers build no
// texts of their own to be joined.
void append_repr(std::string& out, const nlohmann::ordered_json& value) {
  using Type = nlohmann::ordered_json::value_t;
  switch (value.type()) {
    case Type::null:
      out += none_text;
      break;
    case Type::boolean:
      out += bool_text(value.get<bool>());
      break;
    case Type::number_integer:
      out += std::to_string(value.get<std::int64_t>());
      break;
    case Type::number_unsigned:
      out += std::to_string(value.get<std::uint64_t>());
      break;
    case Type::number_float:
      out += repr(value.get<double>());
      break;
    case Type::string:
      out += str_repr(value.get_ref<const std::string&>());
      break;
    case Type::binary:
      // Both kinds share the binary type, so the big integer test must come first, or its digits
      // would be shown as a b'...' text.
      out += is_big_integer(value) ? integer_text(value) : bytes_repr(value.get_binary());
      break;
    case Type::array: {
      out += '[';
      bool first = true;
      for (const auto& item : value) {
        // std::exchange gives the old flag and clears it in one step, so the separator precedes
        // every item but the first.
        if (!std::exchange(first, false)) out += ", ";
        append_repr(out, item);
      }
      out += ']';
      break;
    }
    case Type::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, item] : value.items()) {
        if (!std::exchange(first, false)) out += ", ";
        out += str_repr(key);
        out += ": ";
        append_repr(out, item);
      }
      out += '}';
      break;
    }
    case Type::discarded:
      out += "<discarded>";
      break;
  }
}

}  // namespace

std::string str_repr(std::string_view text) {
  const char quote = quote_for(text);
  std::string out(1, quote);
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = at;
    const auto decoded = decode_utf8(text, at);
    if (!decoded) {
      // The increment steps over the byte just written, so decoding resumes at the next one and a
      // bad byte costs only itself, not the rest of the text.
      out += fmt::format("\\x{:02x}", static_cast<unsigned char>(text[at++]));
      continue;
    }
    const char32_t point = *decoded;
    if (append_common_escape(out, point, quote)) continue;
    // ASCII control characters were already escaped above, so whatever is left below 0x80 can be
    // copied without a table search.
    if (point < 0x80 || printable(point)) {
      out.append(text.substr(start, at - start));
    } else if (point <= 0xFF) {
      out += fmt::format("\\x{:02x}", static_cast<std::uint32_t>(point));
    } else if (point <= 0xFFFF) {
      out += fmt::format("\\u{:04x}", static_cast<std::uint32_t>(point));
    } else {
      out += fmt::format("\\U{:08x}", static_cast<std::uint32_t>(point));
    }
  }
  out += quote;
  return out;
}

std::string repr(const nlohmann::ordered_json& value) {
  std::string out;
  append_repr(out, value);
  return out;
}

}  // namespace support::py
