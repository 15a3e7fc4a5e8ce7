#pragma once
/// A quick reader of ordinary JSON texts that hands their values to a SAX consumer in the
/// order and form the library's parser does. Internal to support/json.cpp.
///
/// The library's parser looks at one byte at a time and copies each into a token buffer for its
/// error messages; reading a game API reply that way cost more than all that is done with it.
/// This reader takes ASCII texts with the common escapes and numbers a double holds, and gives
/// up on anything else (a syntax fault, a byte above 0x7F, a \u escape, a number out of a
/// double's range), so that the library's parser reads those texts instead, with its checks
/// and its error messages.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace support::detail {

template <class Sax, class String>
class PlainJsonReader {
 public:
  PlainJsonReader(std::string_view text, Sax& sax)
      : at_(text.data()), end_(text.data() + text.size()), sax_(sax) {}

  /// True when the whole text was read and handed over; false when the reader gave up, having
  /// handed over part of it.
  [[nodiscard]] bool read() {
    bool value_next = true;
    for (;;) {
      skip_blanks();
      if (value_next) {
        if (at_ == end_) return false;
        const char opening = *at_;
        if (opening == '{' || opening == '[') {
          ++at_;
          open(opening);
          skip_blanks();
          if (at_ != end_ && *at_ == closing(opening)) {
            ++at_;
            close();
            value_next = false;
          } else if (opening == '{' && !read_key()) {
            return false;
          }
          continue;
        }
        if (!read_scalar()) return false;
        value_next = false;
        continue;
      }
      if (open_.empty()) return at_ == end_;
      if (at_ == end_) return false;
      const char next = *at_++;
      if (next == ',') {
        if (open_.back() == '{' && !read_key()) return false;
        value_next = true;
      } else if (next == closing(open_.back())) {
        close();
      } else {
        return false;
      }
    }
  }

 private:
  // What the library hands to start_object and start_array: the size is not known.
  static constexpr std::size_t kUnknownSize = static_cast<std::size_t>(-1);

  static char closing(char opening) noexcept { return opening == '{' ? '}' : ']'; }

  void skip_blanks() noexcept {
    while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
  }

  void open(char opening) {
    if (opening == '{') {
      sax_.start_object(kUnknownSize);
    } else {
      sax_.start_array(kUnknownSize);
    }
    open_.push_back(opening);
  }

  void close() {
    if (open_.back() == '{') {
      sax_.end_object();
    } else {
      sax_.end_array();
    }
    open_.pop_back();
  }

  // A member's name and its colon.
  bool read_key() {
    skip_blanks();
    if (at_ == end_ || *at_ != '"' || !read_string()) return false;
    sax_.key(text_);
    skip_blanks();
    if (at_ == end_ || *at_ != ':') return false;
    ++at_;
    return true;
  }

  bool read_scalar() {
    switch (*at_) {
      case '"':
        if (!read_string()) return false;
        sax_.string(text_);
        return true;
      case 't':
        if (!read_word("true")) return false;
        sax_.boolean(true);
        return true;
      case 'f':
        if (!read_word("false")) return false;
        sax_.boolean(false);
        return true;
      case 'n':
        if (!read_word("null")) return false;
        sax_.null();
        return true;
      default:
        return read_number();
    }
  }

  bool read_word(std::string_view word) noexcept {
    if (static_cast<std::size_t>(end_ - at_) < word.size() ||
        std::string_view(at_, word.size()) != word) {
      return false;
    }
    at_ += word.size();
    return true;
  }

  // The string that starts at the quote under `at_`, into text_.
  bool read_string() {
    text_.clear();
    ++at_;
    for (;;) {
      const char* run = at_;
      while (at_ != end_ && is_plain(*at_)) ++at_;
      text_.append(run, static_cast<std::size_t>(at_ - run));
      if (at_ == end_) return false;
      const char stop = *at_++;
      if (stop == '"') return true;
      if (stop != '\\' || at_ == end_) return false;  // a control byte or one above 0x7F
      switch (*at_++) {
        case '"':
          text_.push_back('"');
          break;
        case '\\':
          text_.push_back('\\');
          break;
        case '/':
          text_.push_back('/');
          break;
        case 'b':
          text_.push_back('\b');
          break;
        case 'f':
          text_.push_back('\f');
          break;
        case 'n':
          text_.push_back('\n');
          break;
        case 'r':
          text_.push_back('\r');
          break;
        case 't':
          text_.push_back('\t');
          break;
        default:
          return false;  // \u and faults
      }
    }
  }

  static bool is_plain(char c) noexcept {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\';
  }

  static bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

  void skip_digits() noexcept {
    while (at_ != end_ && is_digit(*at_)) ++at_;
  }

  // JSON's number grammar; integers in 64 bits as the library gives them (unsigned unless
  // negative), every other number as a double with its text.
  bool read_number() {
    const char* begin = at_;
    if (at_ != end_ && *at_ == '-') ++at_;
    if (at_ == end_ || !is_digit(*at_)) return false;
    if (*at_ == '0') {
      ++at_;
    } else {
      skip_digits();
    }
    bool whole = true;
    if (at_ != end_ && *at_ == '.') {
      whole = false;
      ++at_;
      if (at_ == end_ || !is_digit(*at_)) return false;
      skip_digits();
    }
    if (at_ != end_ && (*at_ == 'e' || *at_ == 'E')) {
      whole = false;
      ++at_;
      if (at_ != end_ && (*at_ == '+' || *at_ == '-')) ++at_;
      if (at_ == end_ || !is_digit(*at_)) return false;
      skip_digits();
    }
    if (whole) {
      if (*begin == '-') {
        std::int64_t value = 0;
        if (std::from_chars(begin, at_, value).ec == std::errc()) {
          sax_.number_integer(value);
          return true;
        }
      } else {
        std::uint64_t value = 0;
        if (std::from_chars(begin, at_, value).ec == std::errc()) {
          sax_.number_unsigned(value);
          return true;
        }
      }
    }
    // Past 64 bits the library reads an integer as a double too.
    double value = 0;
    if (std::from_chars(begin, at_, value).ec != std::errc()) return false;
    text_.assign(begin, at_);
    sax_.number_float(value, text_);
    return true;
  }

  const char* at_;
  const char* end_;
  Sax& sax_;
  std::vector<char> open_;
  String text_;
};

}  // namespace support::detail
