// Missing standard streams are opened on /dev/null before the program opens anything else.

#include "bot/client/standard_streams.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace {

// In a child process: closes the descriptors, calls the function, opens a file as a program
// would, and ends with 0 when every standard stream is open, the file took no standard
// stream's number, and a closed input now reads as ended.
int run_with_closed(const std::vector<int>& closed) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    for (const int fd : closed) ::close(fd);
    qel::client::open_missing_standard_streams();
    const int file = ::open("/dev/zero", O_RDONLY);
    if (file <= STDERR_FILENO) ::_exit(10);
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
      if (::fcntl(fd, F_GETFD) == -1) ::_exit(20 + fd);
    }
    char byte = 0;
    if (closed.front() == STDIN_FILENO && ::read(STDIN_FILENO, &byte, 1) != 0) ::_exit(30);
    ::_exit(0);
  }
  int status = -1;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StandardStreams, EachMissingStreamIsOpenedOnTheNullDevice) {
  const std::vector<std::vector<int>> cases = {
      {STDIN_FILENO},                                // started with its input closed
      {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO},  // started with none at all
      {STDOUT_FILENO},                               // a gap above an open input
  };
  for (const auto& closed : cases) {
    EXPECT_EQ(run_with_closed(closed), 0)
        << "first closed: " << closed.front() << ", " << closed.size() << " closed";
  }
}

TEST(StandardStreams, OpenStreamsAreLeftAlone) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0 || ::dup2(pipe_ends[0], STDIN_FILENO) < 0) ::_exit(1);
    if (::write(pipe_ends[1], "k", 1) != 1) ::_exit(2);
    qel::client::open_missing_standard_streams();
    char byte = 0;
    ::_exit(::read(STDIN_FILENO, &byte, 1) == 1 && byte == 'k' ? 0 : 3);
  }
  int status = -1;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the pipe given as input stays the input";
}

}  // namespace
