// The built console program, run as a user runs it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <regex>
#include <string>
#include <vector>

#include "bot/client/version.hpp"

extern char** environ;

namespace {

struct ProgramRun {
  std::string out;
  int status = -1;
};

// Runs the program with the arguments, its standard input closed, and waits for it.
ProgramRun run_program(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), PELK_WENDRAKE_PROGRAM);
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  int out[2];
  EXPECT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ProgramRun run;
  if (spawned != 0) {
    ::close(out[0]);
    ADD_FAILURE() << "cannot start " << argv[0];
    return run;
  }
  std::array<char, 4096> buffer{};
  for (ssize_t got; (got = ::read(out[0], buffer.data(), buffer.size())) > 0;) {
    run.out.append(buffer.data(), static_cast<std::size_t>(got));
  }
  ::close(out[0]);
  int wait_status = 0;
  ::waitpid(pid, &wait_status, 0);
  run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  return run;
}

TEST(PelkWendrakeProgram, VersionSwitchPrintsTheVersionLineAndEndsWithStatusZero) {
  // Anywhere among the arguments, before anything else (here no settings file exists, and
  // -l would need one).
  const std::vector<std::vector<std::string>> argument_lists = {
      {"-v"}, {"-l", "-v"}, {"--other", "-v", "x"}};
  for (const auto& arguments : argument_lists) {
    const ProgramRun run = run_program(arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, qel::client::version_line() + "\n");
    EXPECT_TRUE(std::regex_match(run.out, std::regex("PELK Wendrake Version: [0-9a-f]{40}\n")))
        << run.out;
  }
}

}  // namespace
