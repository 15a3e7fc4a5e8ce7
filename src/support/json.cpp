#include "support/json.hpp"

#include "support/errors.hpp"
#include "support/pytext.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace support {
namespace {

using nlohmann::ordered_json;

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// True for the text of a JSON number without fraction or exponent ("-123").
bool is_integer_literal(std::string_view text) noexcept {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  return !text.empty() && std::all_of(text.begin(), text.end(), is_digit);
}

ordered_json big_integer(std::string_view canonical) {
  return ordered_json::binary(
      ordered_json::binary_t::container_type(canonical.begin(), canonical.end()),
      big_integer_subtype);
}

// The DOM builder of the library, except that an integer too large for 64 bits, which the
// library hands over as a double, is kept from its text.
class ExactIntegerBuilder : public nlohmann::detail::json_sax_dom_parser<ordered_json> {
 public:
  using json_sax_dom_parser::json_sax_dom_parser;

  bool number_float(double value, const std::string& text) {
    if (is_integer_literal(text)) {
      auto exact = big_integer(canonical_integer_text(text));
      return binary(exact.get_binary());
    }
    return json_sax_dom_parser::number_float(value, text);
  }
};

// The library's message without its "[json.exception.parse_error.101] " tag and without the
// echo of the text read ("last read: '...'"): the text may be a file holding keys.
std::string plain_message(std::string_view what) {
  if (!what.empty() && what.front() == '[') {
    const auto end = what.find("] ");
    if (end != std::string_view::npos) what.remove_prefix(end + 2);
  }
  if (what.starts_with("number overflow")) return "number beyond the range of a double";
  const auto echo = what.find("; last read: ");
  if (echo == std::string_view::npos) return std::string(what);
  std::string message(what.substr(0, echo));
  const auto expected = what.rfind("; expected ");
  if (expected != std::string_view::npos && expected > echo) message += what.substr(expected);
  return message;
}

}  // namespace

ordered_json parse_json(std::string_view text) {
  ordered_json root;
  try {
    ExactIntegerBuilder builder(root);
    ordered_json::sax_parse(text.begin(), text.end(), &builder);
  } catch (const ordered_json::exception& error) {
    throw ValueError(fmt::format("Invalid JSON text: {}", plain_message(error.what())));
  }
  return root;
}

std::string canonical_integer_text(std::string_view text) {
  const auto refuse = [&] { throw ValueError(fmt::format("not an integer: '{}'", text)); };
  std::string_view body = text;
  const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!body.empty() && blank(body.front())) body.remove_prefix(1);
  while (!body.empty() && blank(body.back())) body.remove_suffix(1);
  bool negative = false;
  if (!body.empty() && (body.front() == '-' || body.front() == '+')) {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  if (body.empty() || !std::all_of(body.begin(), body.end(), is_digit)) refuse();
  const auto first = body.find_first_not_of('0');
  if (first == std::string_view::npos) return "0";
  body.remove_prefix(first);
  return (negative ? "-" : "") + std::string(body);
}

ordered_json make_integer(std::string_view decimal) {
  const auto canonical = canonical_integer_text(decimal);
  const char* begin = canonical.data();
  const char* end = begin + canonical.size();
  if (canonical.front() == '-') {
    std::int64_t value = 0;
    if (const auto [ptr, error] = std::from_chars(begin, end, value);
        error == std::errc() && ptr == end) {
      return value;
    }
  } else {
    std::uint64_t value = 0;
    if (const auto [ptr, error] = std::from_chars(begin, end, value);
        error == std::errc() && ptr == end) {
      return value;
    }
  }
  return big_integer(canonical);
}

bool is_big_integer(const ordered_json& value) noexcept {
  return value.is_binary() && value.get_binary().has_subtype() &&
         value.get_binary().subtype() == big_integer_subtype;
}

std::string integer_text(const ordered_json& value) {
  if (value.is_number_unsigned()) return std::to_string(value.get<std::uint64_t>());
  if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
  if (is_big_integer(value)) {
    const auto& bytes = value.get_binary();
    return std::string(bytes.begin(), bytes.end());
  }
  if (value.is_number_float()) {
    const double number = value.get<double>();
    if (!std::isfinite(number) || std::trunc(number) != number) {
      throw ValueError(fmt::format("not a whole number: {}", py::repr(number)));
    }
    const auto text = py::fixed(number, 0);  // whole doubles are written exactly
    return text == "-0" ? "0" : text;
  }
  if (value.is_string()) return canonical_integer_text(value.get_ref<const std::string&>());
  throw ValueError(fmt::format("not an integer: {} value", value.type_name()));
}

}  // namespace support
