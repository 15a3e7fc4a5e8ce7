// json.dumps: Python's separators, escapes and number texts.

#include "support/pytext.hpp"

#include "support/errors.hpp"
#include "support/json.hpp"
#include "support/utf8.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace support::py {
namespace {

void append_unicode_escape(std::string& out, std::uint32_t unit) {
  out += fmt::format("\\u{:04x}", unit);
}

void append_string(std::string& out, std::string_view text, bool ensure_ascii) {
  out += '"';
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = at;
    const auto decoded = decode_utf8(text, at);
    if (!decoded) {
      // Throwing here abandons the whole dump, while str_repr writes such a byte as an escape and
      // goes on.
      throw ValueError(fmt::format("text is not UTF-8: byte 0x{:02x} at position {}",
                                   static_cast<unsigned char>(text[at]), at));
    }
    const std::uint32_t point = *decoded;
    switch (point) {
      case '"':
        out += "\\\"";
        // Inside the switch, continue goes on with the while loop, so a character with a short
        // escape skips the general rules below.
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\b':
        out += "\\b";
        continue;
      case '\f':
        out += "\\f";
        continue;
      default:
        break;
    }
    // DEL is escaped only with ensure_ascii, whereas the other control characters must be escaped
    // in either mode.
    if (point < 0x20 || (ensure_ascii && point == 0x7F)) {
      append_unicode_escape(out, point);
    } else if (!ensure_ascii || point < 0x80) {
      // decode_utf8 has moved `at` past the character, so start to `at` spans exactly its original
      // bytes, which are copied without encoding them again.
      out.append(text.substr(start, at - start));
    } else if (point <= 0xFFFF) {
      append_unicode_escape(out, point);
    } else {
      const std::uint32_t offset = point - 0x10000;
      append_unicode_escape(out, 0xD800 + (offset >> 10));
      append_unicode_escape(out, 0xDC00 + (offset & 0x3FF));
    }
  }
  out += '"';
}

// repr would spell these values "nan" and "inf", while json.dumps has its own names for them, so
// they are caught before it.
std::string json_float_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  return repr(value);
}

// Walks the tree depth first and appends everything to one string. It keeps a reference to the
// options, which must outlive it, and serves for one dump, since take() moves the text out.
class Dumper {
 public:
  explicit Dumper(const DumpsOptions& options) : options_(options) {}

  // `depth` is the level of the value itself; containers pass depth + 1 to their members. Each
  // nesting level uses a level of C++ recursion.
  void write(const nlohmann::ordered_json& value, int depth) {
    using Type = nlohmann::ordered_json::value_t;
    switch (value.type()) {
      case Type::null:
        out_ += "null";
        break;
      case Type::boolean:
        out_ += value.get<bool>() ? "true" : "false";
        break;
      case Type::number_integer:
        out_ += std::to_string(value.get<std::int64_t>());
        break;
      case Type::number_unsigned:
        out_ += std::to_string(value.get<std::uint64_t>());
        break;
      case Type::number_float:
        out_ += json_float_text(value.get<double>());
        break;
      case Type::string:
        append_string(out_, value.get_ref<const std::string&>(), options_.ensure_ascii);
        break;
      case Type::binary:
        write_binary(value);
        break;
      case Type::array:
        write_array(value, depth);
        break;
      case Type::object:
        write_object(value, depth);
        break;
      case Type::discarded:
        throw ValueError("a discarded JSON value cannot be written");
    }
  }

  [[nodiscard]] std::string take() { return std::move(out_); }

 private:
  void write_binary(const nlohmann::ordered_json& value) {
    // A big integer travels as a binary value whose bytes are its digits, so they are appended
    // bare, without quotes; other binary values are refused.
    if (!is_big_integer(value)) throw ValueError("Object of type bytes is not JSON serializable");
    const auto& bytes = value.get_binary();
    out_.append(bytes.begin(), bytes.end());
  }

  void write_array(const nlohmann::ordered_json& value, int depth) {
    // Returning early keeps an empty container on one line even with an indent, as close() would
    // otherwise put a line break between the brackets.
    if (value.empty()) {
      out_ += "[]";
      return;
    }
    out_ += '[';
    bool first = true;
    for (const auto& item : value) {
      separate(first, depth + 1);
      write(item, depth + 1);
    }
    close(depth);
    out_ += ']';
  }

  void write_object(const nlohmann::ordered_json& value, int depth) {
    if (value.empty()) {
      out_ += "{}";
      return;
    }
    out_ += '{';
    bool first = true;
    for (const auto& [key, item] : value.items()) {
      separate(first, depth + 1);
      append_string(out_, key, options_.ensure_ascii);
      out_ += ": ";
      write(item, depth + 1);
    }
    close(depth);
    out_ += '}';
  }

  // Starts a member: the separator after the previous one, then the line break and indent.
  void separate(bool& first, int depth) {
    // With an indent a line break follows the comma, so the blank is left out and no line ends in
    // one.
    if (!first) out_ += options_.indent ? "," : ", ";
    first = false;
    new_line(depth);
  }

  void close(int depth) { new_line(depth); }

  void new_line(int depth) {
    if (!options_.indent) return;
    out_ += '\n';
    // An indent of 0 or less still breaks lines but adds no blanks; an indent of 2 at depth 3
    // gives 6.
    out_.append(static_cast<std::size_t>(std::max(*options_.indent, 0) * depth), ' ');
  }

  const DumpsOptions& options_;
  std::string out_;
};

}  // namespace

std::string dumps(const nlohmann::ordered_json& value, const DumpsOptions& options) {
  Dumper dumper(options);
  dumper.write(value, 0);
  return dumper.take();
}

}  // namespace support::py
