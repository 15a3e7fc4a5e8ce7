/*
 * Finds the game data folder, reads its text files into checked lines and reports problems in
 * them, either as an error naming file and line or as a warning logged once. Line ends and a
 * leading byte-order mark are stripped before a line is checked, so callers receive valid UTF-8 in
 * which a tab is the one character below 0x20 that can occur. The folder is asked of the settings
 * on each call, which lets CachedData notice a change and load again.
 */
#include "game/tables/data_files.hpp"

#include "support/errors.hpp"
#include "support/log.hpp"
#include "support/settings.hpp"

#include <fmt/format.h>

#include <fstream>
#include <mutex>
#include <set>
#include <tuple>
#include <utility>

namespace qel::game_info {
namespace {

struct Warned {
  std::mutex mutex;
  std::set<std::tuple<std::string, std::string, std::int64_t>> keys;  // folder, table, id
};

/// Length of the UTF-8 sequence at text[i], or 0 when it is not a valid one.
std::size_t utf8_length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  unsigned min = 0;
  if (lead < 0x80) {
    return 1;
  }
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the line is invalid; this test also keeps the loop below
  // inside the text.
  if (i + length > text.size()) {
    return 0;
  }
  // Keeps the payload bits of the lead byte: 0x1F for length 2, 0x0F for 3, 0x07 for 4. The bytes
  // C3 BA give 3, then 3 << 6 | 0x3A = 0xFA.
  unsigned code = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      return 0;
    }
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  // The minimum rejects overlong forms: C0 80 decodes to 0, which is below 0x80.
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  return (code < min || code > 0x10FFFF || surrogate) ? 0 : length;
}

void check_line(const std::filesystem::path& file, std::size_t number, std::string_view line) {
  for (std::size_t i = 0; i < line.size();) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c < 0x20 && c != '\t') {
      raise_data_error(file, number, "control character in line");
    }
    const std::size_t length = utf8_length(line, i);
    if (length == 0) {
      raise_data_error(file, number, "not UTF-8 text");
    }
    i += length;
  }
}

}  // namespace

std::filesystem::path game_data_dir() {
  return std::filesystem::path(support::settings().text_or("data_dir", "data")) / "game";
}

std::vector<std::string_view> split_tabs(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t tab = line.find('\t', start);
    // A length of npos takes the rest of the line, so a trailing tab yields a last, empty field.
    fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) {
      return fields;
    }
    start = tab + 1;
  }
}

void raise_data_error(const std::filesystem::path& file, std::size_t line,
                      std::string_view problem) {
  throw support::ValueError(fmt::format("{}:{}: {}", file.string(), line, problem));
}

std::vector<std::string> read_data_lines(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    throw support::IoError(fmt::format("Cannot read game data file {}", file.string()));
  }
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (lines.empty() && line.starts_with("\xEF\xBB\xBF")) {
      line.erase(0, 3);  // a byte-order mark some editors write
    }
    check_line(file, lines.size() + 1, line);
    lines.push_back(std::move(line));
  }
  // getline also stops on a read failure; without this test a partly read file would pass as
  // complete.
  if (in.bad()) {
    throw support::IoError(fmt::format("Cannot read game data file {}", file.string()));
  }
  return lines;
}

void warn_data_gap_once(std::string_view table, std::int64_t id, std::string_view message) {
  static Warned warned;
  {
    // Test and insertion are one step under the lock, so when threads report the same gap at once,
    // one of them logs it.
    const std::lock_guard lock(warned.mutex);
    if (!warned.keys.emplace(game_data_dir().string(), std::string(table), id).second) {
      return;
    }
  }
  static const support::Logger logger("qel.game_data");
  logger.warning("Warning: {}", message);
}

}  // namespace qel::game_info
