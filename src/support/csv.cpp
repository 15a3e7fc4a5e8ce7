#include "support/csv.hpp"

#include "support/errors.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>

namespace support::csv {
namespace {

constexpr char kDelimiter = ',';
constexpr char kQuote = '"';

[[nodiscard]] bool needs_quotes(std::string_view cell) noexcept {
  return cell.find_first_of(",\"\r\n") != std::string_view::npos;
}

void append_cell(std::string& record, std::string_view cell) {
  if (!needs_quotes(cell)) {
    record += cell;
    return;
  }
  record += kQuote;
  for (const char c : cell) {
    if (c == kQuote) record += kQuote;
    record += c;
  }
  record += kQuote;
}

[[nodiscard]] std::string os_error_text() { return std::strerror(errno); }

// The reader's states, after CPython's _csv module; the parser is fed one physical line at a
// time (the way a file opened with newline="" yields them) followed by an end-of-line mark.
enum class State {
  kStartRecord,
  kStartField,
  kInField,
  kInQuotedField,
  kQuoteInQuotedField,
  kEatLineEnd,
};

class Parser {
 public:
  explicit Parser(ReadOptions options) noexcept : options_(options) {}

  std::vector<Row> run(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
      const std::size_t end = line_end(text, pos);
      ++line_number_;
      for (std::size_t i = pos; i < end; ++i) feed(text[i]);
      end_of_line();
      pos = end;
    }
    finish();
    return std::move(rows_);
  }

 private:
  // A physical line ends after "\n", after "\r\n", or after a "\r" not followed by "\n".
  [[nodiscard]] static std::size_t line_end(std::string_view text, std::size_t pos) noexcept {
    const std::size_t found = text.find_first_of("\r\n", pos);
    if (found == std::string_view::npos) return text.size();
    if (text[found] == '\r' && found + 1 < text.size() && text[found + 1] == '\n') {
      return found + 2;
    }
    return found + 1;
  }

  void save_field() {
    record_.push_back(std::move(field_));
    field_.clear();
  }

  void add_char(char c) { field_ += c; }

  void end_record() {
    rows_.push_back(std::move(record_));
    record_.clear();
  }

  void feed(char c) {
    const bool line_break = c == '\r' || c == '\n';
    switch (state_) {
      case State::kStartRecord:
        if (line_break) {
          state_ = State::kEatLineEnd;  // an empty line: an empty row
          return;
        }
        state_ = State::kStartField;
        [[fallthrough]];
      case State::kStartField:
        if (line_break) {
          save_field();
          state_ = State::kEatLineEnd;
        } else if (c == kQuote) {
          state_ = State::kInQuotedField;
        } else if (c == kDelimiter) {
          save_field();
        } else {
          add_char(c);
          state_ = State::kInField;
        }
        return;
      case State::kInField:
        if (line_break) {
          save_field();
          state_ = State::kEatLineEnd;
        } else if (c == kDelimiter) {
          save_field();
          state_ = State::kStartField;
        } else {
          add_char(c);
        }
        return;
      case State::kInQuotedField:
        if (c == kQuote) {
          state_ = State::kQuoteInQuotedField;
        } else {
          add_char(c);
        }
        return;
      case State::kQuoteInQuotedField:
        if (c == kQuote) {
          add_char(c);  // a doubled quote stands for one
          state_ = State::kInQuotedField;
        } else if (c == kDelimiter) {
          save_field();
          state_ = State::kStartField;
        } else if (line_break) {
          save_field();
          state_ = State::kEatLineEnd;
        } else if (!options_.strict) {
          add_char(c);  // text after the closing quote joins the cell, as Python takes it
          state_ = State::kInField;
        } else {
          throw ValueError(fmt::format("line {}: ',' expected after '\"'", line_number_));
        }
        return;
      case State::kEatLineEnd:
        // Lines are split at every line break, so only the "\n" of a "\r\n" arrives here.
        return;
    }
  }

  void end_of_line() {
    switch (state_) {
      case State::kStartRecord:
        end_record();
        return;
      case State::kStartField:
      case State::kInField:
      case State::kQuoteInQuotedField:
        save_field();
        end_record();
        state_ = State::kStartRecord;
        return;
      case State::kInQuotedField:
        return;  // the record goes on over the next line
      case State::kEatLineEnd:
        end_record();
        state_ = State::kStartRecord;
        return;
    }
  }

  // Every line's end closes its record unless a quoted cell is still open.
  void finish() {
    if (state_ != State::kInQuotedField) return;
    // Python keeps the open cell as it stands unless it is strict.
    if (options_.strict) {
      throw ValueError(fmt::format("line {}: unexpected end of data", line_number_));
    }
    save_field();
    end_record();
  }

  ReadOptions options_;
  State state_ = State::kStartRecord;
  std::size_t line_number_ = 0;
  std::string field_;
  Row record_;
  std::vector<Row> rows_;
};

}  // namespace

std::string format_row(std::span<const std::string> cells) {
  std::string record;
  bool first = true;
  for (const auto& cell : cells) {
    if (!first) record += kDelimiter;
    first = false;
    append_cell(record, cell);
  }
  if (cells.size() == 1 && cells.front().empty()) record = "\"\"";
  record += "\r\n";
  return record;
}

void Writer::write_row(std::span<const std::string> cells) {
  out_ << format_row(cells);
  if (!out_) throw IoError("Failed to write a CSV row");
}

void Writer::write_rows(std::span<const Row> rows) {
  for (const auto& row : rows) write_row(row);
}

void append_rows(const std::filesystem::path& file, std::span<const Row> rows) {
  std::ofstream out(file, std::ios::binary | std::ios::app);
  if (!out) {
    throw IoError(
        fmt::format("Failed to open '{}' for appending: {}", file.string(), os_error_text()));
  }
  std::string text;
  for (const auto& row : rows) text += format_row(row);
  out << text;
  out.flush();
  if (!out) {
    throw IoError(fmt::format("Failed to write '{}': {}", file.string(), os_error_text()));
  }
}

std::vector<Row> parse(std::string_view text, ReadOptions options) {
  return Parser(options).run(text);
}

std::vector<Row> read_file(const std::filesystem::path& file, ReadOptions options) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    throw IoError(
        fmt::format("Failed to open '{}' for reading: {}", file.string(), os_error_text()));
  }
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) {
    throw IoError(fmt::format("Failed to read '{}': {}", file.string(), os_error_text()));
  }
  return parse(text, options);
}

}  // namespace support::csv
