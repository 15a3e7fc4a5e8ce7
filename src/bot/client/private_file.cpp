/*
 * Reads and writes small sensitive files through POSIX descriptors, so that checks apply to the
 * file actually opened and not to whatever its path names a moment later. Two ways of writing
 * exist: write_private_file changes the file in place, whereas replace_file_atomically and
 * create_private_file_once finish a temporary file first and then rename or link it into position.
 * Temporary files sit in the target's folder because rename and link work only within one file
 * system. Failures are reported as IoError with the path and the reason.
 */
#include "bot/client/private_file.hpp"

#include <fcntl.h>
#include <fmt/core.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/errors.hpp"

namespace qel::client {
namespace {

namespace fs = std::filesystem;

constexpr mode_t kPrivateMode = S_IRUSR | S_IWUSR;

[[noreturn]] void fail(const fs::path& path, std::string_view doing, int error_number) {
  throw support::IoError(
      fmt::format("{} {}: {}", doing, path.string(), std::strerror(error_number)));
}

[[noreturn]] void refuse(const fs::path& path, std::string_view why) {
  throw support::IoError(fmt::format("{} is refused: {}", path.string(), why));
}

// Owns one descriptor and closes it when the scope is left, also by an exception. Copying is
// disabled because two owners would close the same number twice.
class Descriptor {
 public:
  explicit Descriptor(int fd) noexcept : fd_(fd) {}
  ~Descriptor() { (void)close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  [[nodiscard]] int get() const noexcept { return fd_; }
  [[nodiscard]] int close() noexcept {
    if (fd_ < 0) return 0;
    const int result = ::close(fd_);
    // Forgetting the number makes a second close do nothing; otherwise the destructor could close
    // a descriptor that the process has since reused.
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

// write may take fewer bytes than asked, so the rest is offered again: of 10 bytes with 4 taken,
// the next round starts at the fifth. An empty text writes nothing.
void write_all(const fs::path& path, int fd, std::string_view text, const WriteFunction& write) {
  while (!text.empty()) {
    const ssize_t written =
        write ? write(fd, text.data(), text.size()) : ::write(fd, text.data(), text.size());
    // A signal interrupted the call before anything was written, so the same bytes are tried
    // again.
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) fail(path, "Cannot write", errno);
    // Zero progress sets no errno and would loop forever, so it is reported as an I/O error.
    if (written == 0) fail(path, "Cannot write", EIO);
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Inspects the open descriptor, so the path cannot be switched to another file between the check
// and the use.
void check_kind(const fs::path& path, int fd, bool owner_only) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) fail(path, "Cannot inspect", errno);
  if (!S_ISREG(info.st_mode)) refuse(path, "it is not a regular file");
  if (owner_only && info.st_uid != ::geteuid()) refuse(path, "it belongs to another user");
}

void sync_folder(const fs::path& folder) noexcept {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // the rename has happened; only its durability is at stake
  (void)::fsync(fd);
  (void)::close(fd);
}

fs::path folder_of(const fs::path& path) {
  const fs::path folder = path.parent_path();
  // A bare file name has no parent part; "." keeps its temporary file in the working directory.
  return folder.empty() ? fs::path(".") : folder;
}

// A new temporary file with mode 0600 next to `path`; its name is returned through `name`.
int make_temporary(const fs::path& path, std::string& name) {
  name = (folder_of(path) / ("." + path.filename().string() + ".XXXXXX")).string();
  // mkostemp overwrites the six X characters in place, so it needs a writable, null-terminated
  // copy; the final name is read back from it below.
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
  if (fd < 0) fail(path, "Cannot make a temporary file next to", errno);
  name.assign(buffer.data());
  if (::fchmod(fd, kPrivateMode) != 0) {
    // Saved because close and unlink may change errno before the message is built.
    const int error_number = errno;
    (void)::close(fd);
    (void)::unlink(name.c_str());
    fail(path, "Cannot set the mode of the temporary file for", error_number);
  }
  return fd;
}

// Writes a finished temporary file with the text; removes it again on any failure.
std::string write_temporary(const fs::path& path, std::string_view text,
                            const WriteFunction& write) {
  std::string name;
  Descriptor file(make_temporary(path, name));
  try {
    write_all(path, file.get(), text, write);
    // Flushed before the caller renames or links the file, so that a crash cannot leave the final
    // name on content that never reached the disk.
    if (::fsync(file.get()) != 0) fail(path, "Cannot flush", errno);
    // close can report a late write error, so its result counts here, unlike in the destructor.
    if (file.close() != 0) fail(path, "Cannot close", errno);
  } catch (...) {
    (void)file.close();
    (void)::unlink(name.c_str());
    throw;
  }
  return name;
}

}  // namespace

std::optional<support::Secret> read_file(const fs::path& path, const ReadRules& rules) {
  // O_NONBLOCK keeps the open from hanging on a named pipe without a writer; check_kind then
  // refuses the pipe.
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (rules.follow_links ? 0 : O_NOFOLLOW);
  Descriptor file(::open(path.c_str(), flags));
  if (file.get() < 0) {
    // Only a missing file is "none"; a file that exists but cannot be opened is an error, so
    // callers do not mistake it for a first start.
    if (errno == ENOENT) return std::nullopt;
    if (errno == ELOOP) refuse(path, "it is a symbolic link");
    fail(path, "Cannot open", errno);
  }
  check_kind(path, file.get(), rules.owner_only);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) fail(path, "Cannot inspect", errno);
  if (static_cast<std::size_t>(info.st_size) > rules.max_bytes) {
    refuse(path, fmt::format("it is larger than {} bytes", rules.max_bytes));
  }
  // Room for the whole file at once: a growing buffer would leave copies of keys behind.
  std::string content;
  content.reserve(static_cast<std::size_t>(info.st_size) + 1);
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::read(file.get(), chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      support::secure_wipe(chunk, sizeof chunk);
      support::secure_wipe(content.data(), content.size());
      fail(path, "Cannot read", errno);
    }
    if (got == 0) break;
    // The size from fstat may be out of date by now, so the limit is checked again. Staying within
    // the capacity also matters: appending beyond it would reallocate and free the old buffer
    // unwiped.
    if (content.size() + static_cast<std::size_t>(got) > rules.max_bytes ||
        content.size() + static_cast<std::size_t>(got) > content.capacity()) {
      support::secure_wipe(chunk, sizeof chunk);
      support::secure_wipe(content.data(), content.size());
      refuse(path, "it grew while it was read");
    }
    content.append(chunk, static_cast<std::size_t>(got));
  }
  support::secure_wipe(chunk, sizeof chunk);
  return support::Secret(std::move(content));
}

void replace_file_atomically(const fs::path& path, std::string_view text,
                             const WriteFunction& write) {
  fs::path target = path;
  std::error_code error;
  if (fs::is_symlink(path, error)) {
    // Resolved first because rename would replace the link itself, and so that the temporary file
    // is made in the real file's folder.
    target = fs::canonical(path, error);
    if (error) fail(path, "Cannot follow the link", error.value());
  }
  const std::string temporary = write_temporary(target, text, write);
  // Up to this point the old file is untouched, so a failure only has to remove the temporary
  // file.
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int error_number = errno;
    (void)::unlink(temporary.c_str());
    fail(target, "Cannot replace", error_number);
  }
  sync_folder(folder_of(target));
}

void write_private_file(const fs::path& path, std::string_view text, const WriteFunction& write) {
  // There is no O_TRUNC here: opening with it would empty the file before its owner and kind are
  // known.
  Descriptor file(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, kPrivateMode));
  if (file.get() < 0) {
    if (errno == ELOOP) refuse(path, "it is a symbolic link");
    fail(path, "Cannot open", errno);
  }
  // Checked before anything is changed: someone else's file is neither emptied nor written.
  check_kind(path, file.get(), true);
  // The mode given to open applies only to a file it creates, so an existing one is narrowed here
  // before the text goes in.
  if (::fchmod(file.get(), kPrivateMode) != 0) fail(path, "Cannot set the mode of", errno);
  if (::ftruncate(file.get(), 0) != 0) fail(path, "Cannot empty", errno);
  write_all(path, file.get(), text, write);
  if (::fsync(file.get()) != 0) fail(path, "Cannot flush", errno);
  if (file.close() != 0) fail(path, "Cannot close", errno);
}

bool create_private_file_once(const fs::path& path, std::string_view text) {
  const std::string temporary = write_temporary(path, text, {});
  // link fails when the name exists, where rename would overwrite it; that is how the first of two
  // processes wins.
  const int linked = ::link(temporary.c_str(), path.c_str());
  const int error_number = errno;
  (void)::unlink(temporary.c_str());
  if (linked == 0) {
    sync_folder(folder_of(path));
    return true;
  }
  // Another process or an earlier start made the file; the caller should read that one instead of
  // using its own text.
  if (error_number == EEXIST) return false;
  fail(path, "Cannot make", error_number);
}

void make_private_directories(const fs::path& folder) {
  if (folder.empty()) return;
  std::error_code error;
  if (fs::is_directory(folder, error)) return;
  const fs::path parent = folder.parent_path();
  // Parents come first: "a/b/c" makes "a", then "a/b", then "a/b/c". The root is its own parent,
  // so the comparison ends the recursion there.
  if (!parent.empty() && parent != folder) make_private_directories(parent);
  // EEXIST is accepted because another process may make the folder after the check above.
  if (::mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST) {
    fail(folder, "Cannot make the folder", errno);
  }
}

}  // namespace qel::client
