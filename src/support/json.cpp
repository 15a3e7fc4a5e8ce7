#include "support/json.hpp"

#include "support/errors.hpp"
#include "support/pytext.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <tuple>
#include <utility>
#include <vector>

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

// Line and column (both from 1) of the byte at `offset` (from 1, as the parser counts).
std::pair<std::size_t, std::size_t> line_and_column(std::string_view text, std::size_t offset) {
  const std::string_view read = text.substr(0, offset > 0 ? offset - 1 : 0);
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < read.size(); ++i) {
    if (read[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return {line, read.size() - line_start + 1};
}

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

// The DOM builder of the library, keeping the names of the members being read so that a
// refused value can be placed. With `exact`, an integer too large for 64 bits, which the
// library hands over as a double, is kept from its text.
template <class Json, bool exact>
class Builder : public nlohmann::detail::json_sax_dom_parser<Json> {
  using Base = nlohmann::detail::json_sax_dom_parser<Json>;

 public:
  using Base::Base;
  using typename Base::number_float_t;
  using typename Base::string_t;

  bool number_float(number_float_t value, const string_t& text) {
    if constexpr (exact) {
      if (is_integer_literal(text)) {
        const auto canonical = canonical_integer_text(text);
        typename Json::binary_t bytes(
            typename Json::binary_t::container_type(canonical.begin(), canonical.end()),
            big_integer_subtype);
        return Base::binary(bytes);
      }
    }
    return Base::number_float(value, text);
  }
  bool start_object(std::size_t size) {
    names_.emplace_back(true, std::string());
    return Base::start_object(size);
  }
  bool key(string_t& name) {
    names_.back().second = name;
    return Base::key(name);
  }
  bool end_object() {
    names_.pop_back();
    return Base::end_object();
  }
  bool start_array(std::size_t size) {
    names_.emplace_back(false, std::string());
    return Base::start_array(size);
  }
  bool end_array() {
    names_.pop_back();
    return Base::end_array();
  }
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& error) {
    position_ = position;
    return Base::parse_error(position, token, error);
  }

  [[nodiscard]] std::size_t position() const noexcept { return position_; }
  [[nodiscard]] std::string member() const {
    std::string path;
    for (const auto& [is_object, name] : names_) {
      if (!is_object) continue;
      if (!path.empty()) path += '.';
      path += name;
    }
    return path;
  }

 private:
  std::vector<std::pair<bool, std::string>> names_;  // (object level, member read) per level
  std::size_t position_ = 0;
};

[[noreturn]] void refuse(std::string_view text, JsonTextError::Problem problem, std::string reason,
                         std::size_t offset, std::string member = {}) {
  std::size_t line = 0;
  std::size_t column = 0;
  std::string message = "Invalid JSON text: " + reason;
  if (offset > 0) {
    std::tie(line, column) = line_and_column(text, offset);
    // The library's syntax messages say where already; a value is placed by its member.
    if (problem == JsonTextError::Problem::too_deep) {
      message += fmt::format(" at line {}, column {}", line, column);
    }
  }
  throw JsonTextError(problem, message, std::move(reason), line, column, std::move(member));
}

template <class Json, bool exact>
Json parse_within(std::string_view text, const JsonLimits& limits) {
  check_json_limits(text, limits);
  Json root;
  Builder<Json, exact> builder(root);
  try {
    Json::sax_parse(text.begin(), text.end(), &builder);
  } catch (const typename Json::exception& error) {
    const auto reason = plain_message(error.what());
    const bool overflow = reason == "number beyond the range of a double";
    // A value refused for its range is placed by its member; a syntax fault by position only.
    refuse(text,
           overflow ? JsonTextError::Problem::number_out_of_range : JsonTextError::Problem::syntax,
           reason, builder.position(), overflow ? builder.member() : std::string());
  }
  return root;
}

}  // namespace

JsonTextError::JsonTextError(Problem problem, const std::string& message, std::string reason,
                             std::size_t line, std::size_t column, std::string member)
    : ValueError(message),
      problem_(problem),
      reason_(std::move(reason)),
      line_(line),
      column_(column),
      member_(std::move(member)) {}

void check_json_limits(std::string_view text, const JsonLimits& limits) {
  if (text.size() > limits.max_bytes) {
    refuse(text, JsonTextError::Problem::too_large,
           fmt::format("{} bytes, more than the {} allowed", text.size(), limits.max_bytes), 0);
  }
  // Brackets nest only outside strings; inside one, a backslash hides the next byte.
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limits.max_depth) {
        refuse(text, JsonTextError::Problem::too_deep,
               fmt::format("nested deeper than {} levels", limits.max_depth), i + 1);
      }
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
}

ordered_json parse_json(std::string_view text, const JsonLimits& limits) {
  return parse_within<ordered_json, true>(text, limits);
}

nlohmann::json parse_plain_json(std::string_view text, const JsonLimits& limits) {
  return parse_within<nlohmann::json, false>(text, limits);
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
