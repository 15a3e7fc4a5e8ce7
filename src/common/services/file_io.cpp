#include "common/services/file_io.hpp"

#include <fcntl.h>
#include <fmt/core.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "support/errors.hpp"
#include "support/log.hpp"

namespace qel {
namespace {

// A lock another program holds: open(2) refuses with these under a lease, flock(2) and
// fcntl(2) when they find a lock. The data waits for it. Any other refusal (EACCES, EPERM,
// EROFS, a missing folder, a symbolic link...) does not go away by waiting.
bool is_lock(int error_number) noexcept {
  return error_number == EWOULDBLOCK || error_number == EAGAIN;
}

// Looks for both kinds of advisory lock without waiting, so that a program holding either
// keeps the rows back; 0, or the errno of the lock found. A file system that knows no locks is
// written without. The flock is only tried and given back before the record lock is taken
// (and held until close): where flock is emulated with record locks (NFS), holding both would
// make the writer its own obstacle.
int lock_for_writing(int fd) noexcept {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (is_lock(errno)) return errno;
  } else {
    ::flock(fd, LOCK_UN);
  }
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &range) != 0 && (is_lock(errno) || errno == EACCES)) {
    return EWOULDBLOCK;
  }
  return 0;
}

// Writes all of the text; 0, or the errno of the failure.
int write_all(int fd, std::string_view text) noexcept {
  while (!text.empty()) {
    const ssize_t count = ::write(fd, text.data(), text.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    text.remove_prefix(static_cast<std::size_t>(count));
  }
  return 0;
}

// An operating-system error as Python shows it: "[Errno 13] Permission denied: 'rewards.csv'".
std::string os_error_text(int error_number, const std::filesystem::path& file) {
  return fmt::format("[Errno {}] {}: '{}'", error_number, std::strerror(error_number),
                     file.string());
}

std::size_t line_count(const std::vector<std::vector<std::string>>& batches) {
  std::size_t lines = 0;
  for (const auto& batch : batches) lines += batch.size();
  return lines;
}

// Reads the whole file into out; 0, or the errno of the failure.
int read_whole_file(const std::filesystem::path& file, std::string& out) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  char buffer[8192];
  int failure = 0;
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      failure = errno;
      break;
    }
    out.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(fd);
  return failure;
}

}  // namespace

FileWriter::FileWriter(std::filesystem::path file_name, bool delete_existing, OpenFunction open)
    : file_name_(std::move(file_name)), open_(std::move(open)) {
  if (!open_)
    open_ = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); };
  if (!delete_existing) return;
  std::error_code error;
  std::filesystem::remove(file_name_, error);
  if (error) {
    support::out_line(fmt::format("Failed to remove '{}' file, data will not be stored:\n\t{}",
                                  file_name_.string(), os_error_text(error.value(), file_name_)));
    save_data_ = false;
  }
}

FileWriter::~FileWriter() {
  if (!save_data_ || pending_data_.empty()) return;
  write_texts({});
  if (pending_data_.empty()) return;
  support::err_line(
      fmt::format("Failed to write {} waiting line(s) to '{}': the file stayed locked",
                  line_count(pending_data_), file_name_.string()));
}

void FileWriter::write_data(const std::vector<std::string>& lines) { write_texts(lines); }

void FileWriter::write_texts(std::vector<std::string> batch) {
  if (!save_data_) return;
  int error_number = 0;
  switch (append(batch, error_number)) {
    case Outcome::written:
      pending_data_.clear();
      return;
    case Outcome::locked:
      // Kept as it is: a long lock costs one move per batch, never a copy of what waits.
      if (!batch.empty()) pending_data_.push_back(std::move(batch));
      return;
    case Outcome::failed:
      break;
  }
  support::out_line(
      fmt::format("Failed to open '{}' file, no additional data will be stored:\n\t{}",
                  file_name_.string(), os_error_text(error_number, file_name_)));
  const auto lost = line_count(pending_data_) + batch.size();
  if (lost > 0) {
    support::out_line(
        fmt::format("{} line(s) were not written to '{}'", lost, file_name_.string()));
  }
  save_data_ = false;
  pending_data_.clear();
}

// Appends the waiting batches and then the new one, all or nothing: a write that fails part
// way is cut back to where it began, so a batch kept for later is never written twice. The
// file is never opened through a symbolic link: a link planted where the rows go would have
// them appended to any file the process may write.
FileWriter::Outcome FileWriter::append(const std::vector<std::string>& batch,
                                       int& error_number) const {
  int fd = -1;
  do {
    fd = open_(file_name_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error_number = errno;
    return is_lock(error_number) ? Outcome::locked : Outcome::failed;
  }
  if (const int held = lock_for_writing(fd); held != 0) {
    ::close(fd);  // closing also drops any lock of ours
    error_number = held;
    return Outcome::locked;
  }
  // Joined only once the file is ours, so each waiting line is copied once in all.
  std::string data;
  for (const auto& waiting : pending_data_) {
    for (const auto& text : waiting) data += text;
  }
  for (const auto& text : batch) data += text;
  const off_t start = ::lseek(fd, 0, SEEK_END);
  int failure = write_all(fd, data);
  if (failure != 0 && start >= 0) {
    [[maybe_unused]] const int cut = ::ftruncate(fd, start);
  }
  if (::close(fd) != 0 && failure == 0 && errno != EINTR) failure = errno;
  if (failure == 0) return Outcome::written;
  error_number = failure;
  return is_lock(failure) ? Outcome::locked : Outcome::failed;
}

CsvFileWriter::CsvFileWriter(std::filesystem::path file_name, bool delete_existing,
                             const std::vector<CsvRow>& header_cells, OpenFunction open)
    : FileWriter(std::move(file_name), delete_existing, std::move(open)) {
  std::error_code error;
  if (!std::filesystem::exists(this->file_name(), error)) write_data(header_cells);
}

void CsvFileWriter::write_data(const std::vector<CsvRow>& rows) {
  std::vector<std::string> records;
  records.reserve(rows.size());
  std::vector<std::string> cells;
  for (const auto& row : rows) {
    cells.clear();
    for (const auto& cell : row) cells.push_back(cell.text());
    records.push_back(support::csv::format_row(cells));
  }
  write_texts(std::move(records));
}

std::vector<std::string> FileReader::read_data() const {
  std::string all;
  if (const int error_number = read_whole_file(file_name_, all); error_number != 0) {
    support::out_line(fmt::format("Failed to open '{}' file:\n\t{}", file_name_.string(),
                                  os_error_text(error_number, file_name_)));
    return {};
  }
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i] != '\n' && all[i] != '\r') continue;
    if (all[i] == '\r' && i + 1 < all.size() && all[i + 1] == '\n') ++i;
    lines.push_back(all.substr(start, i + 1 - start));
    start = i + 1;
  }
  if (start < all.size()) lines.push_back(all.substr(start));
  return lines;
}

std::vector<support::csv::Row> CsvFileReader::read_data() const {
  try {
    auto rows = support::csv::read_file(file_name_);
    if (!rows.empty()) rows.erase(rows.begin());
    return rows;
  } catch (const std::exception& error) {
    support::out_line(
        fmt::format("Failed to open '{}' file:\n\t{}", file_name_.string(), error.what()));
    return {};
  }
}

}  // namespace qel
