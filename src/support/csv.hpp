#pragma once
/// CSV in Python's default ("excel") dialect: ',' between cells, '"' quoting, "\r\n" row ends.

#include <filesystem>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace support::csv {

using Row = std::vector<std::string>;

/// One record as Python's csv.writer writes it, ended by "\r\n". A cell is quoted only when it
/// holds ',', '"', '\r' or '\n' (quotes inside are doubled); a row of one empty cell is written
/// as "\"\"" so that it reads back as one cell rather than as an empty row.
[[nodiscard]] std::string format_row(std::span<const std::string> cells);

/// Appends formatted rows to a stream; raises IoError when the stream fails.
class Writer {
 public:
  explicit Writer(std::ostream& out) noexcept : out_(out) {}
  void write_row(std::span<const std::string> cells);
  void write_rows(std::span<const Row> rows);

 private:
  std::ostream& out_;
};

/// Appends rows to a file (created when missing), bytes unchanged; raises IoError naming the
/// file when it cannot be opened or written.
void append_rows(const std::filesystem::path& file, std::span<const Row> rows);

struct ReadOptions {
  /// Python's `strict`: text after a closing quote, or a quote still open at the end of the
  /// input, raises ValueError naming the line instead of being taken as it stands.
  bool strict = false;
};

/// Parses text into rows exactly as Python's csv.reader does on a file opened with newline="":
/// "\r\n", "\n" and "\r" end a row, line breaks inside quotes stay in the cell, an empty line is
/// an empty row, and a final row needs no line end.
[[nodiscard]] std::vector<Row> parse(std::string_view text, ReadOptions options = {});

/// Reads and parses a whole file; raises IoError naming the file when it cannot be read.
[[nodiscard]] std::vector<Row> read_file(const std::filesystem::path& file,
                                         ReadOptions options = {});

}  // namespace support::csv
