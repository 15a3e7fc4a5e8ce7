#pragma once
/// Append-only line and CSV writers that outlast a file locked by another program, and readers.

#include <sys/types.h>

#include <concepts>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/csv.hpp"
#include "support/pytext.hpp"

namespace qel {

/// How a writer opens its file, with open(2)'s arguments: a descriptor, or -1 with errno set.
/// Tests put a function here that reports a locked file (EWOULDBLOCK) or a refusal.
using OpenFunction = std::function<int(const char* path, int flags, mode_t mode)>;

/// Appends batches of lines to a file. While another program holds a lock on the file (flock,
/// a POSIX record lock, or a lease that makes open(2) refuse with EWOULDBLOCK), batches wait in
/// memory and are written first, oldest first, by the next call that can lock it. Any other
/// failure (access denied, a read-only file system, a missing folder, a symbolic link in
/// place of the file) ends storing for the writer's life; it is printed once, naming the file,
/// with the number of waiting lines given up. Nothing is raised to the caller.
class FileWriter {
 public:
  /// With delete_existing, an existing file is removed first; a failed removal ends storing.
  explicit FileWriter(std::filesystem::path file_name, bool delete_existing = true,
                      OpenFunction open = {});
  /// One last try for waiting batches; what still cannot be written is reported by file name.
  virtual ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  /// Appends the lines as given (the caller supplies the line ends).
  void write_data(const std::vector<std::string>& lines);

  [[nodiscard]] const std::filesystem::path& file_name() const noexcept { return file_name_; }
  /// False once a failure has ended storing.
  [[nodiscard]] bool storing() const noexcept { return save_data_; }
  /// Batches waiting for the file to be free.
  [[nodiscard]] std::size_t pending_batches() const noexcept { return pending_data_.size(); }

 protected:
  /// Appends one batch of texts, each written exactly as it is.
  void write_texts(std::vector<std::string> batch);

 private:
  enum class Outcome { written, locked, failed };
  [[nodiscard]] Outcome append(const std::vector<std::string>& batch, int& error_number) const;

  std::filesystem::path file_name_;
  std::vector<std::vector<std::string>> pending_data_;
  bool save_data_ = true;
  OpenFunction open_;
};

/// One CSV cell in its text form: text unchanged, whole numbers in decimal, fractional numbers
/// in their shortest round-trip form ("3.3", "1e-05"), flags "True"/"False", none as empty.
class CsvCell {
 public:
  CsvCell() = default;
  CsvCell(std::nullopt_t /*none*/) {}  // NOLINT: cells are written in brace lists
  CsvCell(std::string text) : text_(std::move(text)) {}
  CsvCell(std::string_view text) : text_(text) {}
  CsvCell(const char* text) : text_(text) {}
  template <class T>
  requires std::same_as<T, bool> CsvCell(T flag) : text_(support::py::bool_text(flag)) {}
  template <std::integral T>
  requires(!std::same_as<T, bool>) CsvCell(T value) : text_(std::to_string(value)) {}
  template <std::floating_point T>
  CsvCell(T value) : text_(support::py::repr(static_cast<double>(value))) {}
  template <class T>
  CsvCell(const std::optional<T>& value) : text_(value ? CsvCell(*value).text() : std::string()) {}

  [[nodiscard]] const std::string& text() const noexcept { return text_; }

 private:
  std::string text_;
};

using CsvRow = std::vector<CsvCell>;

/// A FileWriter of CSV records (Python's default dialect, "\r\n" ends). The header rows are
/// written only when the writer creates the file; an existing file is continued without one.
class CsvFileWriter : public FileWriter {
 public:
  explicit CsvFileWriter(std::filesystem::path file_name, bool delete_existing = true,
                         const std::vector<CsvRow>& header_cells = {}, OpenFunction open = {});

  /// Appends one record per row.
  void write_data(const std::vector<CsvRow>& rows);
};

/// Reads a text file's lines, each with its line end.
class FileReader {
 public:
  explicit FileReader(std::filesystem::path file_name) : file_name_(std::move(file_name)) {}
  /// Lines end at "\n", "\r\n" or "\r", kept as they are. A file that cannot be read is
  /// printed naming it and gives no lines.
  [[nodiscard]] std::vector<std::string> read_data() const;

  [[nodiscard]] const std::filesystem::path& file_name() const noexcept { return file_name_; }

 private:
  std::filesystem::path file_name_;
};

/// Reads a CSV file's rows after its header row.
class CsvFileReader {
 public:
  explicit CsvFileReader(std::filesystem::path file_name) : file_name_(std::move(file_name)) {}
  /// The rows without the first; an empty or unreadable file gives none (the latter printed).
  [[nodiscard]] std::vector<support::csv::Row> read_data() const;

 private:
  std::filesystem::path file_name_;
};

}  // namespace qel
