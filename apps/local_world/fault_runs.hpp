#pragma once
/// Runs of the real client in a world that fails it in one way (a service that refuses the
/// quest results, a pause, an error reply, a node that stops, a market that cannot price, a
/// saved login behind a symbolic link, input that ends at the sign-in prompt, a stop request as
/// a pass begins), each judged by
/// what the client must do then, and by the secrets it must keep.

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "world.hpp"

namespace world {

/// The names `run_fault` takes, in the order of the help text.
[[nodiscard]] std::vector<std::string> fault_names();

/// One line per fault: its name and what the run checks.
[[nodiscard]] std::string fault_help();

/// Starts a world for the fault (its own settings over `options`), runs `client` in it, prints
/// the client's log, the run's facts and the fault's verdict. 0 when the client did what it
/// must, 1 when not, 2 for a fault name that is not known.
[[nodiscard]] int run_fault(std::string_view name, const std::filesystem::path& client,
                            WorldOptions options, std::chrono::seconds limit);

}  // namespace world
