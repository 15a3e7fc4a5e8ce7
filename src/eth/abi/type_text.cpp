/*
 * Parses ABI type texts by recursive descent over a single position that moves forward through the
 * text. type() reads a parenthesised list or a word and hands the result to suffixes(), which
 * wraps it in arrays; list() calls type() again for each component. Width, size and length rules
 * stay in the Type factories, whose errors are caught here and raised again with the text and a
 * position.
 */
#include "eth/abi/type_text.hpp"

#include <fmt/format.h>

#include <cctype>
#include <optional>

#include "support/errors.hpp"

namespace eth::abi {
namespace {

// The cast to unsigned char is needed because std::isalnum is undefined for negative char values.
bool is_name_char(char c) noexcept {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '$';
}

// Decimal digits without a leading zero, at most 9 of them (array lengths and widths).
std::optional<std::size_t> small_number(std::string_view digits) {
  // Nine digits reach at most 999999999, so the loop below cannot overflow. "0" passes and is left
  // for the Type factories to refuse, while "08" is rejected here.
  if (digits.empty() || digits.size() > 9 || (digits.size() > 1 && digits[0] == '0')) {
    return std::nullopt;
  }
  std::size_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::size_t>(c - '0');
  }
  return value;
}

// Long texts are cut in messages so that a hostile interface text cannot flood the log.
std::string shown(std::string_view text) {
  constexpr std::size_t kShown = 120;
  if (text.size() <= kShown) return std::string(text);
  return std::string(text.substr(0, kShown)) + "...";
}

}  // namespace

// The position counts from the start of the full text, so it may lie beyond the part that the
// message shows.
void TypeTextReader::fail_at(std::size_t position, std::string_view why) const {
  throw support::ValueError(
      fmt::format("invalid {} \"{}\" at position {}: {}", what_, shown(text_), position, why));
}

void TypeTextReader::skip_blanks() noexcept {
  while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_])) != 0) ++pos_;
}

bool TypeTextReader::at_end() noexcept {
  skip_blanks();
  return pos_ == text_.size();
}

bool TypeTextReader::next_is(char c) noexcept {
  skip_blanks();
  return pos_ < text_.size() && text_[pos_] == c;
}

void TypeTextReader::expect(char c) {
  if (!next_is(c)) {
    // next_is has already skipped blanks, so pos_ stands on the offending character or at the end.
    fail(pos_ < text_.size() ? fmt::format("expected '{}', found '{}'", c, text_[pos_])
                             : fmt::format("expected '{}' at the end", c));
  }
  ++pos_;
}

std::string TypeTextReader::identifier() {
  skip_blanks();
  const auto start = pos_;
  // A leading digit gives an empty result and leaves pos_ on that digit, which lets type() name it
  // in its error.
  if (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_])) != 0) return {};
  while (pos_ < text_.size() && is_name_char(text_[pos_])) ++pos_;
  return std::string(text_.substr(start, pos_ - start));
}

Type TypeTextReader::type() {
  skip_blanks();
  const auto start = pos_;
  if (next_is('(')) return suffixes(list());
  const auto word = identifier();
  if (word.empty()) {
    fail(pos_ < text_.size() ? fmt::format("expected a type, found '{}'", text_[pos_])
                             : "expected a type at the end");
  }
  // "tuple" counts as a keyword only before a parenthesis; alone it goes on to elementary() and
  // fails as an unknown type.
  if (word == "tuple" && next_is('(')) return suffixes(list());
  return suffixes(elementary(start, word));
}

Type TypeTextReader::elementary(std::size_t start, std::string_view word) {
  if (word == "address") return Type::address();
  if (word == "bool") return Type::boolean();
  if (word == "string") return Type::string();
  if (word == "bytes") return Type::bytes();
  if (word == "uint") return Type::unsigned_integer();
  if (word == "int") return Type::signed_integer();
  for (const std::string_view prefix : {"uint", "int", "bytes"}) {
    if (!word.starts_with(prefix)) continue;
    const auto size = small_number(word.substr(prefix.size()));
    // Sizes above 256 and malformed digits leave the loop and are reported as an unknown type:
    // "uint300" and "uint08" end there. "uint7" gets through and fails in the factory with the
    // width rule as its reason.
    if (!size || *size > 256) break;
    const auto n = static_cast<unsigned>(*size);
    try {
      if (prefix == "uint") return Type::unsigned_integer(n);
      if (prefix == "int") return Type::signed_integer(n);
      return Type::fixed_bytes(n);
    } catch (const support::ValueError& error) {
      fail_at(start, error.what());
    }
  }
  fail_at(start, fmt::format("unknown type \"{}\"", word));
}

Type TypeTextReader::list() {
  const auto open = pos_;
  expect('(');
  // Counted on the way down, before the recursion continues, because Type::tuple can check depth
  // only once the inner types exist. A long run of "(" therefore stops at the 33rd instead of
  // using up the stack.
  if (++depth_ > kMaxTypeDepth) {
    fail_at(open, fmt::format("types nest deeper than {} levels", kMaxTypeDepth));
  }
  std::vector<Type> components;
  std::vector<std::string> names;
  if (!next_is(')')) {
    while (true) {
      // A comma must be followed by another type, so "(uint8,)" fails here at the closing
      // parenthesis.
      components.push_back(type());
      names.push_back(identifier());
      if (!next_is(',')) break;
      ++pos_;
    }
  }
  expect(')');
  --depth_;
  // Only the tuple's own construction is inside the try block; faults in components already carry
  // their position and must not be wrapped a second time.
  try {
    return Type::tuple(std::move(components), std::move(names));
  } catch (const support::ValueError& error) {
    fail_at(open, error.what());
  }
}

Type TypeTextReader::suffixes(Type base) {
  while (next_is('[')) {
    const auto open = pos_++;
    skip_blanks();
    const auto start = pos_;
    while (pos_ < text_.size() && text_[pos_] != ']' && text_[pos_] != '[') ++pos_;
    auto digits = text_.substr(start, pos_ - start);
    while (!digits.empty() && std::isspace(static_cast<unsigned char>(digits.back())) != 0) {
      digits.remove_suffix(1);
    }
    expect(']');
    std::optional<std::size_t> length;
    if (!digits.empty()) {
      length = small_number(digits);
      if (!length) fail_at(start, fmt::format("invalid array length \"{}\"", digits));
    }
    try {
      // Each round wraps what was built so far, so "uint8[6][2]" becomes an array of 6 and then an
      // array of 2 of those.
      base = length ? Type::array(std::move(base), *length) : Type::dynamic_array(std::move(base));
    } catch (const support::ValueError& error) {
      fail_at(open, error.what());
    }
  }
  return base;
}

Type parse_type(std::string_view text) {
  TypeTextReader reader(text, "ABI type text");
  auto type = reader.type();
  // type() stops after the last suffix, so "uint256 x" is refused here at position 8, while
  // trailing blanks are accepted.
  if (!reader.at_end()) reader.fail("unexpected text after the type");
  return type;
}

}  // namespace eth::abi
