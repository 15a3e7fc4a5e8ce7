#pragma once
/// Files that hold keys: read only when they are what they should be, written only by this
/// user, replaced atomically.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "support/secret.hpp"

namespace qel::client {

/// How bytes reach a file: write(2)'s arguments and result. Tests put one here that fails
/// part-way, as a full disk or a crash leaves a write.
using WriteFunction = std::function<ssize_t(int fd, const void* data, std::size_t size)>;

/// Which files a reader takes.
struct ReadRules {
  /// False: a symbolic link in place of the file is refused.
  bool follow_links = true;
  /// True: the file must belong to this user.
  bool owner_only = false;
  std::size_t max_bytes = std::size_t{8} << 20;
};

/// The whole content of a regular file, or none when there is no file. A file that breaks
/// the rules, is not a regular file, is larger than allowed or cannot be read is an IoError
/// naming the path and why. The content comes as a Secret: these files hold keys.
[[nodiscard]] std::optional<support::Secret> read_file(const std::filesystem::path& path,
                                                       const ReadRules& rules = {});

/// Replaces the file atomically: the text goes to a temporary file with mode 0600 in the same
/// folder, is flushed to disk and renamed over the file, so a reader (or a crash) sees the
/// old file or the new one, never half of one. On failure the temporary file is removed, the
/// old file stays and an IoError names the file. When the path is a symbolic link, the file
/// it points to is replaced and the link stays.
void replace_file_atomically(const std::filesystem::path& path, std::string_view text,
                             const WriteFunction& write = {});

/// Writes the text to the file in place, for this user's eyes only: created with mode 0600,
/// never opened through a symbolic link; a file of another user or one that is not a regular
/// file is refused. An existing file is emptied first and set to mode 0600.
void write_private_file(const std::filesystem::path& path, std::string_view text,
                        const WriteFunction& write = {});

/// Makes the file with the text and mode 0600 unless it exists already; an existing file
/// wins and is left alone. True when this call made it. The file appears whole (hard link of
/// a finished temporary file), so two processes starting at once agree on one content.
[[nodiscard]] bool create_private_file_once(const std::filesystem::path& path,
                                            std::string_view text);

/// Makes the folder and any missing parents with mode 0700; an existing folder is left alone.
void make_private_directories(const std::filesystem::path& folder);

}  // namespace qel::client
