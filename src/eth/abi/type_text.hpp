#pragma once
/// Reader of ABI type texts, shared by the type, signature and JSON interface parsers.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "eth/abi/type.hpp"

namespace eth::abi {

/// Walks one text ("uint256[2]", "f(uint256,(bool,bytes))(address)"); blanks between tokens
/// are skipped. Every fault is a support::ValueError naming the text and the position.
class TypeTextReader {
 public:
  /// `what` names the kind of text in errors ("ABI type", "ABI signature").
  TypeTextReader(std::string_view text, std::string_view what) : text_(text), what_(what) {}

  /// A type with its array suffixes.
  [[nodiscard]] Type type();
  /// A parenthesised list "(T1 name1, T2, ...)" as a tuple; names are optional.
  [[nodiscard]] Type list();
  /// Array suffixes "[k]" and "[]" applied in order to `base` ("uint8[6][2]": two of uint8[6]).
  [[nodiscard]] Type suffixes(Type base);
  /// A name: letters, digits, '_' and '$', not starting with a digit; empty when none.
  [[nodiscard]] std::string identifier();

  void skip_blanks() noexcept;
  [[nodiscard]] bool at_end() noexcept;
  [[nodiscard]] bool next_is(char c) noexcept;
  void expect(char c);
  [[noreturn]] void fail(std::string_view why) const { fail_at(pos_, why); }
  [[noreturn]] void fail_at(std::size_t position, std::string_view why) const;

 private:
  [[nodiscard]] Type elementary(std::size_t start, std::string_view word);

  std::string_view text_;
  std::string_view what_;
  std::size_t pos_ = 0;
  std::size_t depth_ = 0;
};

}  // namespace eth::abi
