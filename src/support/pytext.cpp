#include "support/pytext.hpp"

#include "support/errors.hpp"
#include "support/json.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace support::py {
namespace {

// Python writes a float in exponent form when its decimal point would sit before the fourth
// place after it or beyond the sixteenth digit.
constexpr int kSmallestFixedPoint = -4;
constexpr int kLargestFixedPoint = 16;

std::string non_finite_text(double value) {
  if (std::isnan(value)) return "nan";
  return value < 0 ? "-inf" : "inf";
}

void require_digits(int digits) {
  if (digits < 0) throw ValueError(fmt::format("digits must be at least 0, got {}", digits));
}

}  // namespace

std::string repr(double value) {
  if (!std::isfinite(value)) return non_finite_text(value);
  // Shortest round-trip digits in the form "d[.ddd]e±XX"; the layout is then Python's.
  std::array<char, 32> buffer{};
  const char* const end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                        std::chars_format::scientific)
                              .ptr;
  const char* at = buffer.data();
  const bool negative = *at == '-';
  if (negative) ++at;
  std::array<char, 20> digits{};
  int count = 0;
  for (; *at != 'e'; ++at) {
    if (*at != '.') digits[static_cast<std::size_t>(count++)] = *at;
  }
  ++at;  // 'e'
  const bool exponent_negative = *at++ == '-';
  int exponent = 0;
  std::from_chars(at, end, exponent);
  if (exponent_negative) exponent = -exponent;

  const std::string_view all(digits.data(), static_cast<std::size_t>(count));
  const int point = exponent + 1;  // digits before the decimal point
  std::string out;
  out.reserve(32);
  if (negative) out += '-';
  if (point <= kSmallestFixedPoint || point > kLargestFixedPoint) {
    out += all.front();
    if (count > 1) (out += '.') += all.substr(1);
    out += exponent < 0 ? "e-" : "e+";
    const auto magnitude = std::abs(exponent);
    if (magnitude < 10) out += '0';
    out += std::to_string(magnitude);
  } else if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += all;
  } else if (point >= count) {
    out += all;
    out.append(static_cast<std::size_t>(point - count), '0');
    out += ".0";
  } else {
    out += all.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += all.substr(static_cast<std::size_t>(point));
  }
  return out;
}

std::string repr(std::optional<double> value) {
  return value ? repr(*value) : std::string(none_text);
}

std::string fixed(double value, int digits) {
  require_digits(digits);
  if (!std::isfinite(value)) return non_finite_text(value);
  // std::to_chars rounds on the exact binary value and breaks exact ties to even, like Python.
  const auto write = [&](char* begin, char* end) {
    return std::to_chars(begin, end, value, std::chars_format::fixed, digits);
  };
  std::array<char, 64> small{};
  if (const auto [end, error] = write(small.data(), small.data() + small.size());
      error == std::errc()) {
    return std::string(small.data(), end);
  }
  // Sign, the 309 digits of the largest double, the point and the places.
  std::string out(
      std::numeric_limits<double>::max_exponent10 + 3 + static_cast<std::size_t>(digits), '\0');
  out.resize(static_cast<std::size_t>(write(out.data(), out.data() + out.size()).ptr - out.data()));
  return out;
}

double round(double value, int digits) {
  require_digits(digits);
  if (!std::isfinite(value)) return value;
  // Beyond this many places every double is already exact (Python stops at the same bound).
  constexpr int kExactPlaces = 323;
  if (digits > kExactPlaces) return value;
  const auto text = fixed(value, digits);
  double rounded = 0;
  std::from_chars(text.data(), text.data() + text.size(), rounded);
  // A negative value that rounds to zero stays -0.0, as in Python.
  return std::copysign(rounded, value);
}

double round(double value) noexcept {
  if (!std::isfinite(value)) return value;
  const double nearest = std::round(value);  // halves away from zero
  if (std::fabs(nearest - value) == 0.5 && std::fmod(nearest, 2.0) != 0.0) {
    return nearest - std::copysign(1.0, value);
  }
  return nearest;
}

// ---- json.dumps ----

namespace {

void append_unicode_escape(std::string& out, std::uint32_t unit) {
  out += fmt::format("\\u{:04x}", unit);
}

// Decodes one UTF-8 sequence at `at`, advancing it; throws for malformed text.
std::uint32_t next_code_point(std::string_view text, std::size_t& at) {
  const auto fail = [&] {
    throw ValueError(fmt::format("text is not UTF-8: byte 0x{:02x} at position {}",
                                 static_cast<unsigned char>(text[at]), at));
  };
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  std::uint32_t point = 0;
  std::uint32_t least = 0;  // smallest code point this length may carry (no overlong forms)
  if (lead < 0x80) {
    ++at;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, point = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, point = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, point = lead & 0x07, least = 0x10000;
  } else {
    fail();
  }
  if (at + length > text.size()) fail();
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) fail();
    point = (point << 6) | (next & 0x3F);
  }
  if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) fail();
  at += length;
  return point;
}

void append_string(std::string& out, std::string_view text, bool ensure_ascii) {
  out += '"';
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = at;
    const std::uint32_t point = next_code_point(text, at);
    switch (point) {
      case '"':
        out += "\\\"";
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
    if (point < 0x20 || (ensure_ascii && point == 0x7F)) {
      append_unicode_escape(out, point);
    } else if (!ensure_ascii || point < 0x80) {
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

std::string json_float_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  return repr(value);
}

class Dumper {
 public:
  explicit Dumper(const DumpsOptions& options) : options_(options) {}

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
    if (!is_big_integer(value)) throw ValueError("Object of type bytes is not JSON serializable");
    const auto& bytes = value.get_binary();
    out_.append(bytes.begin(), bytes.end());
  }

  void write_array(const nlohmann::ordered_json& value, int depth) {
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
    if (!first) out_ += options_.indent ? "," : ", ";
    first = false;
    new_line(depth);
  }

  void close(int depth) { new_line(depth); }

  void new_line(int depth) {
    if (!options_.indent) return;
    out_ += '\n';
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
