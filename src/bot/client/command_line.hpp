#pragma once
/// The console client's command line: `-v` and `-l`, anywhere among the arguments.

#include <span>
#include <string_view>

namespace qel::client {

struct CommandLine {
  /// `-v`: print the version line and end with status 0, before anything else happens.
  bool print_version = false;
  /// `-l`: talk to the local development service instead of the real one.
  bool local_service = false;

  friend bool operator==(const CommandLine&, const CommandLine&) = default;
};

/// Reads the switches from the arguments after the program's name; every other argument is
/// ignored, and only the exact texts "-v" and "-l" count.
[[nodiscard]] CommandLine parse_command_line(std::span<const char* const> arguments);

/// As above from main's arguments (argv[0], the program's name, is skipped).
[[nodiscard]] CommandLine parse_command_line(int argc, const char* const* argv);

}  // namespace qel::client
