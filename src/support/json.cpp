#include "support/json.hpp"

#include "support/errors.hpp"
#include "support/json_plain_reader.hpp"
#include "support/pytext.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <tuple>
#include <type_traits>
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

// Positions of an object's members by key hash: open addressing with linear probing, at most
// half full, so that a look-up costs O(1) on average without a node per member.
class KeyIndex {
 public:
  [[nodiscard]] bool empty() const noexcept { return slots_.empty(); }

  // Calls `matches(position)` for each member whose hash is `hash` until one returns true;
  // gives that position, or none.
  template <class Matches>
  [[nodiscard]] std::optional<std::size_t> find(std::size_t hash, Matches&& matches) const {
    if (slots_.empty()) return std::nullopt;
    for (std::size_t at = hash & mask(); slots_[at].position != kFree; at = (at + 1) & mask()) {
      if (slots_[at].hash == hash && matches(slots_[at].position)) return slots_[at].position;
    }
    return std::nullopt;
  }
  void add(std::size_t hash, std::size_t position) {
    if (2 * (size_ + 1) > slots_.size()) grow();
    put(hash, position);
    ++size_;
  }

 private:
  static constexpr std::size_t kFree = static_cast<std::size_t>(-1);
  struct Slot {
    std::size_t hash = 0;
    std::size_t position = kFree;
  };

  [[nodiscard]] std::size_t mask() const noexcept { return slots_.size() - 1; }
  void put(std::size_t hash, std::size_t position) {
    std::size_t at = hash & mask();
    while (slots_[at].position != kFree) at = (at + 1) & mask();
    slots_[at] = Slot{hash, position};
  }
  void grow() {
    std::vector<Slot> old(std::max<std::size_t>(64, 2 * slots_.size()));
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.position != kFree) put(slot.hash, slot.position);
    }
  }

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

// Objects up to this size find a repeated key by scanning; larger ones through a hash index,
// so that an object of n members is read in O(n) instead of O(n^2).
constexpr std::size_t kIndexFrom = 16;

// Builds the tree of one JSON text, keeping the names of the members being read so that a
// refused value can be placed. A repeated key keeps its first place and takes the last value,
// as the library's own builder (and Python) has it. With `exact`, an integer too large for 64
// bits, which the library hands over as a double, is kept from its text.
template <class Json, bool exact>
class Builder {
 public:
  using number_integer_t = typename Json::number_integer_t;
  using number_unsigned_t = typename Json::number_unsigned_t;
  using number_float_t = typename Json::number_float_t;
  using string_t = typename Json::string_t;
  using binary_t = typename Json::binary_t;

  explicit Builder(Json& root) : root_(root) {}

  bool null() { return put(nullptr); }
  bool boolean(bool value) { return put(value); }
  bool number_integer(number_integer_t value) { return put(value); }
  bool number_unsigned(number_unsigned_t value) { return put(value); }
  bool number_float(number_float_t value, const string_t& text) {
    if constexpr (exact) {
      if (is_integer_literal(text)) {
        const auto canonical = canonical_integer_text(text);
        return put(binary_t(typename binary_t::container_type(canonical.begin(), canonical.end()),
                            big_integer_subtype));
      }
    }
    return put(value);
  }
  bool string(string_t& value) { return put(std::move(value)); }
  bool binary(binary_t& value) { return put(std::move(value)); }
  bool start_object(std::size_t /*size*/) {
    levels_.push_back(Level{place(Json::value_t::object), true, nullptr, {}, {}});
    return true;
  }
  bool key(string_t& name) {
    Level& level = levels_.back();
    std::tie(level.name, element_) = member(level, name);
    return true;
  }
  bool end_object() {
    if constexpr (kOrdered) {
      // Moved in once, at the end: the map's keys are const, so each time the map grew it
      // would copy every key.
      auto& entries = as_vector(levels_.back().container->template get_ref<Object&>());
      auto& members = levels_.back().members;
      entries.reserve(members.size());
      for (auto& [key, value] : members) entries.emplace_back(std::move(key), std::move(value));
    }
    levels_.pop_back();
    return true;
  }
  bool start_array(std::size_t /*size*/) {
    levels_.push_back(Level{place(Json::value_t::array), false, nullptr, {}, {}});
    return true;
  }
  bool end_array() {
    levels_.pop_back();
    return true;
  }
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& /*token*/, const Exception& error) {
    position_ = position;
    throw error;
  }

  [[nodiscard]] std::size_t position() const noexcept { return position_; }
  [[nodiscard]] std::string member() const {
    std::string path;
    for (const Level& level : levels_) {
      if (!level.is_object) continue;
      if (!path.empty()) path += '.';
      if (level.name != nullptr) path += *level.name;
    }
    return path;
  }

 private:
  using Object = typename Json::object_t;
  // The library's ordered map is a vector of pairs that looks keys up by scanning.
  static constexpr bool kOrdered =
      std::is_base_of_v<std::vector<typename Object::value_type, typename Object::allocator_type>,
                        Object>;

  using Entries = std::vector<typename Object::value_type, typename Object::allocator_type>;
  static Entries& as_vector(Object& object) { return static_cast<Entries&>(object); }

  struct Level {
    Json* container;
    bool is_object;
    const string_t* name = nullptr;  // of the member being read
    // Of an ordered object: its members until it ends, and from kIndexFrom on an index of
    // their key hashes.
    std::vector<std::pair<string_t, Json>> members;
    KeyIndex index;
  };

  // The key and value of member `name` of the level's object, added as null when new.
  std::pair<const string_t*, Json*> member(Level& level, const string_t& name) {
    if constexpr (!kOrdered) {
      auto& object = level.container->template get_ref<Object&>();
      auto& entry = *object.try_emplace(name).first;
      return {&entry.first, &entry.second};
    } else {
      auto& members = level.members;
      const auto hash_of = [](std::string_view key) { return std::hash<std::string_view>{}(key); };
      if (members.size() < kIndexFrom) {
        for (auto& [key, value] : members) {
          if (key == name) return {&key, &value};
        }
      } else {
        if (level.index.empty()) {
          for (std::size_t i = 0; i < members.size(); ++i) {
            level.index.add(hash_of(members[i].first), i);
          }
        }
        const std::size_t hash = hash_of(name);
        const auto found = level.index.find(
            hash, [&](std::size_t position) { return members[position].first == name; });
        if (found) {
          auto& [key, value] = members[*found];
          return {&key, &value};
        }
        level.index.add(hash, members.size());
      }
      auto& [key, value] = members.emplace_back(name, nullptr);
      return {&key, &value};
    }
  }

  // Puts a new value where the text has it: the root, the next array entry or the member
  // whose key was read last.
  template <class Value>
  Json* place(Value&& value) {
    if (levels_.empty()) {
      root_ = Json(std::forward<Value>(value));
      return &root_;
    }
    Level& level = levels_.back();
    if (!level.is_object) {
      auto& array = level.container->template get_ref<typename Json::array_t&>();
      array.emplace_back(std::forward<Value>(value));
      return &array.back();
    }
    *element_ = Json(std::forward<Value>(value));
    return element_;
  }
  template <class Value>
  bool put(Value&& value) {
    place(std::forward<Value>(value));
    return true;
  }

  Json& root_;
  std::vector<Level> levels_;
  Json* element_ = nullptr;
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
    if (problem == JsonTextError::Problem::too_deep ||
        problem == JsonTextError::Problem::nul_byte) {
      message += fmt::format(" at line {}, column {}", line, column);
    }
  }
  throw JsonTextError(problem, message, std::move(reason), line, column, std::move(member));
}

template <class Json, bool exact>
Json parse_within(std::string_view text, const JsonLimits& limits) {
  check_json_limits(text, limits);
  {
    Json root;
    Builder<Json, exact> builder(root);
    if (detail::PlainJsonReader<Builder<Json, exact>, typename Json::string_t>(text, builder)
            .read()) {
      return root;
    }
  }
  // What the quick reader leaves is read again by the library, which refuses a faulty text.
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

// Where the string that opens at `quote` ends: at the first quote after it that an even run
// of backslashes leads (each escapes the next byte); at the text's end when none does. Found by
// memchr, as strings are most of a reply.
std::size_t string_end(std::string_view text, std::size_t quote) noexcept {
  for (std::size_t from = quote + 1; from < text.size();) {
    const void* found = std::memchr(text.data() + from, '"', text.size() - from);
    if (found == nullptr) break;
    const auto end = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    std::size_t backslashes = 0;
    while (end - backslashes > quote + 1 && text[end - backslashes - 1] == '\\') ++backslashes;
    if (backslashes % 2 == 0) return end;
    from = end + 1;
  }
  return text.size();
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
  // The parsers stop at a NUL byte, so the text after one would be dropped unread. JSON allows
  // it nowhere but escaped inside a string, so a text holding one is damaged or crafted.
  if (const void* nul = std::memchr(text.data(), '\0', text.size()); nul != nullptr) {
    const auto at = static_cast<std::size_t>(static_cast<const char*>(nul) - text.data());
    refuse(text, JsonTextError::Problem::nul_byte, "a NUL byte", at + 1);
  }
  // Brackets nest only outside strings; inside one, a backslash hides the next byte.
  std::size_t depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      i = string_end(text, i);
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
