// The local world of the demo and the end-to-end test: starts the chains and stand-ins, then
// either waits (for a client run by hand), checks itself, or runs the given client through a
// start pass and a completion pass and prints what happened.

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include <unistd.h>

#include "client_run.hpp"
#include "fault_runs.hpp"
#include "self_check.hpp"
#include "summary.hpp"
#include "world.hpp"

namespace {

using namespace std::chrono_literals;

// Written by the signal handler and polled by the wait loop in main and by the stop test in
// run_client.
std::atomic<bool> interrupted{false};

// Runs in the middle of whatever the signal interrupted, so anything called from here is limited
// to async-signal-safe operations.
void on_signal(int) {
  interrupted.store(true);
  world::stop_running_client();
}

// The %FAULTS% marker has to stay in the text: main looks it up to insert the fault list, and
// std::string::replace throws when the search finds nothing.
constexpr const char* kUsage =
    "usage: pelk_local_world [--folder DIR] [--plain-key] [--quest-seconds N] [--pass-seconds N]\n"
    "                        [--hunt]\n"
    "                        (--client PATH [--fault NAME] [--max-passes N] [--limit SECONDS]\n"
    "                         | --self-check)\n"
    "  --client PATH   run the client binary in the world (-l) for a start and a completion\n"
    "                  pass, then stop it with SIGTERM and print its log and a summary\n"
    "  --fault NAME    with --client: run it in a world that fails it in one way and check\n"
    "                  what it does then; the faults:\n"
    "%FAULTS%"
    "  --self-check    check the world with the client's own library code, no client\n"
    "  neither         start the world, print its settings and wait for Ctrl-C\n"
    "  --hunt          the configuration also asks for a void hunt of three more heroes\n"
    "  PELK_WORLD_KEEP=1 keeps a world folder that was made under the temporary folder\n";

// The defaults describe the waiting mode: with no client and no self-check, main starts the world
// and sleeps until a signal.
struct Arguments {
  world::WorldOptions options;
  std::filesystem::path client;
  std::string fault;
  bool self_check = false;
  std::size_t max_passes = 3;
  std::chrono::seconds limit{300};
};

// Throws on an unknown option, a missing value or a number that std::stoul, std::stol or std::stod
// cannot read; main answers all of these with the usage text and exit code 2.
Arguments parse(int argc, char** argv) {
  Arguments args;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument and moves i onto it, so the loop does not read it as an option. For
    // `--limit 60` at i = 1 it returns "60" and leaves i at 2, and the loop goes on at 3.
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--client") {
      args.client = value();
    } else if (arg == "--fault") {
      args.fault = value();
    } else if (arg == "--self-check") {
      args.self_check = true;
    } else if (arg == "--folder") {
      args.options.folder = value();
    } else if (arg == "--plain-key") {
      args.options.plain_key = true;
    } else if (arg == "--hunt") {
      args.options.hunt = true;
    } else if (arg == "--quest-seconds") {
      args.options.quest_seconds = static_cast<unsigned>(std::stoul(value()));
    } else if (arg == "--pass-seconds") {
      args.options.pass_seconds = std::stod(value());
    } else if (arg == "--max-passes") {
      args.max_passes = std::stoul(value());
    } else if (arg == "--limit") {
      args.limit = std::chrono::seconds(std::stol(value()));
    } else {
      throw std::invalid_argument("unknown argument " + arg);
    }
  }
  // Applied after the loop, so these settings win over --quest-seconds wherever it stands on the
  // command line.
  if (args.self_check) {
    args.options.quest_seconds = 0;  // completes right after the start
    args.options.connections = {};   // its client code keeps its connections in this process
  }
  // Also waits for the whole command line, since --fault may come before --client.
  if (!args.fault.empty() && args.client.empty()) {
    throw std::invalid_argument("--fault needs --client");
  }
  return args;
}

// Runs the client with a stop test that is given the number of passes so far, then has the outcome
// judged. The result is main's exit code: 0 for a good verdict, 1 otherwise.
int run_client(world::World& world, const Arguments& args) {
  const auto log_file = world.folder() / "client.log";
  std::cout << "== Client log (" << args.client.string() << " -l) ==" << std::endl;
  const auto run = world::run_client(
      args.client, world, log_file, true,
      [&](std::size_t passes) {
        // Enough once a pass has completed the quest, or after the last pass allowed.
        const auto quests = world.quests(world::Site::CV);
        // The list may still be empty, so that is tested before front() is read.
        const bool completed = !quests.empty() && quests.front() == 2;
        // A completed quest alone does not end the run; the service must hold quest results too.
        // Failing that, the pass count ends it, at 3 by default, or a signal does.
        return (completed && !world.service().quest_results().empty()) ||
               passes >= args.max_passes || interrupted.load();
      },
      args.limit);
  const auto verdict = world::judge(world, run);
  std::cout << "\n" << world::summary_text(world, run, verdict);
  // The path is printed only when the folder is meant to outlast the run. The variable counts as
  // soon as it is set, whatever its value.
  if (std::getenv("PELK_WORLD_KEEP") != nullptr || !args.options.folder.empty()) {
    std::cout << "Client log: " << log_file.string() << std::endl;
  }
  return verdict.ok() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  try {
    args = parse(argc, argv);
  } catch (const std::exception& error) {
    std::string usage = kUsage;
    // 8 is the length of the marker, so the fault list replaces exactly that text.
    usage.replace(usage.find("%FAULTS%"), 8, world::fault_help());
    std::cerr << error.what() << "\n" << usage;
    return 2;
  }
  // Tested before any world is started, so a wrong path fails at once with exit code 2.
  if (!args.client.empty() && ::access(args.client.c_str(), X_OK) != 0) {
    std::cerr << "pelk_wendrake is not built: " << args.client.string() << " is not an "
              << "executable file" << std::endl;
    return 2;
  }
  // Installed before the world starts: the default action would end the process without running
  // destructors, while the flag lets main return normally.
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  // With SIGPIPE ignored, writing to a closed pipe or socket fails with an error instead of ending
  // this process.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    // Comes before the World below because run_fault starts its own from the same options.
    if (!args.fault.empty()) {
      return world::run_fault(args.fault, args.client, args.options, args.limit);
    }
    std::cout << "Starting the local world..." << std::endl;
    world::World world(args.options);
    std::cout << world.describe() << std::flush;
    // The self-check goes first, so --client has no effect when both are given.
    if (args.self_check) {
      const int failed = world::self_check(world);
      std::cout << (failed == 0 ? "Self-check passed" : "Self-check FAILED") << std::endl;
      return failed == 0 ? 0 : 1;
    }
    if (!args.client.empty()) return run_client(world, args);
    // `env -i` clears the caller's environment, so the client sees only the variables printed
    // here.
    std::cout << "Run the client in the world with:\n  cd " << world.run_dir().string()
              << " && env -i";
    for (const auto& entry : world.client_environment()) std::cout << " " << entry;
    std::cout << " <path of pelk_wendrake> -l\nThe world runs until Ctrl-C." << std::endl;
    while (!interrupted.load()) std::this_thread::sleep_for(200ms);
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "The local world failed: " << error.what() << std::endl;
    return 2;
  }
}
