/*
 * Scans the arguments for two independent switches, which may repeat or come in either order.
 */
#include "bot/client/command_line.hpp"

namespace qel::client {

CommandLine parse_command_line(std::span<const char* const> arguments) {
  CommandLine line;
  for (const char* argument : arguments) {
    if (argument == nullptr) continue;
    const std::string_view text(argument);
    if (text == "-v") line.print_version = true;
    if (text == "-l") line.local_service = true;
  }
  return line;
}

CommandLine parse_command_line(int argc, const char* const* argv) {
  // Keeps argc - 1 from wrapping to a huge size when argc is 0; argc 3 gives a span of two.
  if (argc <= 1 || argv == nullptr) return {};
  return parse_command_line(
      std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
}

}  // namespace qel::client
