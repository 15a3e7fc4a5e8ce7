/*
 * Keeps the data directory, the warning sink and the gaps already reported in one state guarded by
 * a mutex, and reads data files into checked lines. A reader gets the folder from game_data_dir
 * and passes a file to read_data_lines, which strips line ends and tests each line before it
 * returns any. Switching the directory also raises a separate atomic counter, by which cached
 * tables learn that they are stale.
 */
#include "qel_ambrel/game_info/data_files.hpp"

#include "support/errors.hpp"

#include <fmt/format.h>

#include <atomic>
#include <fstream>
#include <iostream>
#include <mutex>
#include <set>
#include <utility>

namespace qel::game_info {
namespace {

struct State {
  std::mutex mutex;
  std::filesystem::path data_dir = "data";
  std::function<void(std::string_view)> sink;
  std::set<std::pair<std::string, std::int64_t>> warned;
};

State& state() {
  static State instance;
  return instance;
}

std::atomic<std::uint64_t> generation{0};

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
  if (i + length > text.size()) {
    return 0;
  }
  // Keeps the payload bits of the lead byte: five, four or three for lengths 2, 3 and 4. For E2 82
  // AC, 0xE2 & 0x0F gives 2, and the loop makes it 0x82, then 0x20AC.
  unsigned code = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      return 0;
    }
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  // A code below the minimum is an overlong form: C0 AF decodes to 0x2F, under 0x80, and is
  // refused.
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
  const std::lock_guard lock(state().mutex);
  return state().data_dir / "game";
}

void use_data_dir(const std::filesystem::path& data_dir) {
  {
    const std::lock_guard lock(state().mutex);
    state().data_dir = data_dir;
    state().warned.clear();  // a new data pack has gaps of its own
  }
  // Raised after the folder is changed: in the other order a table could load from the old folder
  // and be cached under the new count.
  generation.fetch_add(1);
}

std::uint64_t data_generation() noexcept { return generation.load(); }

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
    // Removed before the check, which would refuse a carriage return as a control character.
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (lines.empty() && line.starts_with("\xEF\xBB\xBF")) {
      line.erase(0, 3);  // a byte-order mark some editors write
    }
    check_line(file, lines.size() + 1, line);
    lines.push_back(std::move(line));
  }
  // getline also stops on a read error; without this test a partly read file would pass as whole.
  if (in.bad()) {
    throw support::IoError(fmt::format("Cannot read game data file {}", file.string()));
  }
  return lines;
}

void warn_data_gap_once(std::string_view table, std::int64_t id, std::string_view message) {
  std::function<void(std::string_view)> sink;
  {
    const std::lock_guard lock(state().mutex);
    if (!state().warned.emplace(std::string(table), id).second) {
      return;
    }
    sink = state().sink;
  }
  // The copied sink runs after the lock is released, so one that calls back into these functions
  // does not deadlock.
  if (sink) {
    sink(message);
  } else {
    std::cerr << "Warning: " << message << '\n';
  }
}

void set_data_warning_sink(std::function<void(std::string_view)> sink) {
  const std::lock_guard lock(state().mutex);
  state().sink = std::move(sink);
}

}  // namespace qel::game_info
