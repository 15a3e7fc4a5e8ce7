/*
 * Drives the console through real descriptors: pipes stand in for redirected input and output, and
 * a pseudo-terminal shows how password entry treats echo. A test writes the typed text first,
 * closes the write end so that input can end, then reads answers and compares them with what the
 * console printed. The scripted console and the scoped replacement of the current console are
 * checked at the end.
 */
#include "support/console.hpp"

#include "support/errors.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// A pipe whose ends close with the test.
struct Pipe {
  // -1 means not open. When pipe() fails both ends keep it, and the close methods skip them.
  int read_end = -1;
  int write_end = -1;
  Pipe() {
    int fds[2];
    if (::pipe(fds) == 0) {
      read_end = fds[0];
      write_end = fds[1];
    }
  }
  ~Pipe() {
    close_read();
    close_write();
  }
  // Resetting to -1 makes a second call harmless: the destructor closes again, and by then the
  // number could belong to another descriptor.
  void close_read() {
    if (read_end >= 0) ::close(read_end);
    read_end = -1;
  }
  void close_write() {
    if (write_end >= 0) ::close(write_end);
    write_end = -1;
  }
  // The text has to fit the pipe's buffer, since nothing reads while this writes and a full pipe
  // would block. A failed ASSERT leaves only this function, not the calling test.
  void send(std::string_view text) const {
    ASSERT_EQ(::write(write_end, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // The write end is closed first because read() reports the end only when no writer is left;
  // nothing can be printed to this pipe afterwards.
  [[nodiscard]] std::string drain() {
    close_write();
    std::string text;
    char buffer[256];
    ssize_t got = 0;
    while ((got = ::read(read_end, buffer, sizeof buffer)) > 0) text.append(buffer, got);
    return text;
  }
};

// Standard input and output of the console under test, both real pipes.
struct PipedConsole {
  Pipe input;
  Pipe output;
  // Declared after the pipes because members are initialised in order and the console needs their
  // descriptors.
  support::FdConsole console{input.read_end, output.write_end};
};

TEST(FdConsole, ReadsLinesAndPasswordsFromAPipeWithoutShowingThePassword) {
  PipedConsole piped;
  piped.input.send("Enter\r\nhunter2\nnext\n");
  piped.input.close_write();
  piped.console.write("Enter PELK Credentials\n");
  EXPECT_EQ(piped.console.read_line("Username: "), "Enter");
  const support::Secret password = piped.console.read_password();
  EXPECT_EQ(password.reveal(), "hunter2");
  // Nothing beyond the answered line was consumed: another console on the same input goes on.
  support::FdConsole other(piped.input.read_end, piped.output.write_end);
  EXPECT_EQ(other.read_line("Again: "), "next");
  // Prompts follow each other with no line end after the password, because on a pipe nothing is
  // added for the unseen Enter key.
  EXPECT_EQ(piped.output.drain(), "Enter PELK Credentials\nUsername: Password: Again: ");
}

TEST(FdConsole, AnswersLoseOnlyTheirLineEnd) {
  const struct {
    std::string typed;
    std::string answer;
  } cases[] = {
      {"alice\n", "alice"},
      {"alice\r\n", "alice"},
      {"alice", "alice"},  // last line without a line end, then end of input
      {"\n", ""},          // an empty answer is still an answer
      {" padded \n", " padded "},
      {"cr\r\r\n", "cr\r"},  // only one line end is taken off
      {"Crème\n", "Crème"},
  };
  for (const auto& [typed, answer] : cases) {
    PipedConsole piped;
    piped.input.send(typed);
    piped.input.close_write();
    EXPECT_EQ(piped.console.read_line("Q: "), answer) << testing::PrintToString(typed);
    // A second set of pipes is needed because the first read has used up its input; both kinds of
    // read must give the same answer.
    PipedConsole hidden;
    hidden.input.send(typed);
    hidden.input.close_write();
    EXPECT_EQ(hidden.console.read_password().reveal(), answer) << testing::PrintToString(typed);
  }
}

// The name comes from the prompt's last line without its ": ", so a heading printed above
// "Username: " is left out. An empty prompt gives the general message.
TEST(FdConsole, EndOfInputNamesWhatWasAsked) {
  const struct {
    std::string prompt;
    std::string message;
  } cases[] = {
      {"Username: ", "Input ended while asking for \"Username\""},
      {"Enter PELK Credentials\nUsername: ", "Input ended while asking for \"Username\""},
      {"Password: ", "Input ended while asking for \"Password\""},
      {"", "Input ended at a console prompt"},
  };
  for (const auto& [prompt, message] : cases) {
    for (const bool hidden : {false, true}) {
      PipedConsole piped;
      piped.input.close_write();  // closed standard input
      try {
        if (hidden) {
          (void)piped.console.read_password(prompt);
        } else {
          (void)piped.console.read_line(prompt);
        }
        ADD_FAILURE() << "no error for " << testing::PrintToString(prompt);
      } catch (const support::EndOfInput& error) {
        EXPECT_EQ(std::string(error.what()), message);
      }
    }
  }
}

TEST(FdConsole, UnusableInputIsEndOfInput) {
  Pipe output;
  support::FdConsole console(-1, output.write_end);  // no standard input at all
  EXPECT_THROW((void)console.read_line("Username: "), support::EndOfInput);
  EXPECT_THROW((void)console.read_password(), support::EndOfInput);
}

// On a terminal the password is typed with echo off, and echo comes back afterwards.
TEST(FdConsole, TerminalPasswordIsNotEchoed) {
  // The master side plays keyboard and screen, while the console gets the terminal side. O_NOCTTY
  // keeps the pair from becoming the test process's controlling terminal.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    GTEST_SKIP() << "no pseudo-terminal available";
  }
  const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  termios before{};
  ASSERT_EQ(::tcgetattr(terminal, &before), 0);
  // Echo has to be on at the start, or finding it on afterwards would prove nothing.
  ASSERT_NE(before.c_lflag & ECHO, 0U);

  // Type only once echo is off: switching it off discards what was typed ahead.
  std::thread typist([&] {
    termios now{};
    // Waits at least 5 s at most in sleeps of 1 ms, then types anyway, so the reader still gets a
    // line if echo never goes off.
    for (int i = 0; i < 5000; ++i) {
      if (::tcgetattr(terminal, &now) == 0 && (now.c_lflag & ECHO) == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::string typed = "s3cret-word\n";
    (void)::write(master, typed.data(), typed.size());
  });
  support::FdConsole console(terminal, terminal);
  const support::Secret password = console.read_password("Password: ");
  typist.join();
  EXPECT_EQ(password.reveal(), "s3cret-word");

  termios after{};
  ASSERT_EQ(::tcgetattr(terminal, &after), 0);
  EXPECT_NE(after.c_lflag & ECHO, 0U);

  ::fcntl(master, F_SETFL, O_NONBLOCK);
  // The terminal side is still open, so a blocking read would wait for more output; with
  // O_NONBLOCK the loop ends once the master has nothing left.
  std::string shown;
  char buffer[256];
  ssize_t got = 0;
  while ((got = ::read(master, buffer, sizeof buffer)) > 0) shown.append(buffer, got);
  EXPECT_EQ(shown.find("s3cret"), std::string::npos) << "the password was echoed";
  EXPECT_EQ(shown.find("Password: "), 0U) << shown;
  ::close(terminal);
  ::close(master);
}

TEST(ScriptedConsole, AnswersInOrderKeepsPromptsAndEndsLikeClosedInput) {
  support::ScriptedConsole console({"bob", "pw-123"});
  console.write("Enter PELK Credentials\n");
  EXPECT_EQ(console.read_line("Username: "), "bob");
  EXPECT_EQ(console.read_password().reveal(), "pw-123");
  EXPECT_EQ(console.answers_left(), 0U);
  try {
    (void)console.read_password("Private key: ");
    ADD_FAILURE() << "no error";
  } catch (const support::EndOfInput& error) {
    EXPECT_EQ(std::string(error.what()), "Input ended while asking for \"Private key\"");
  }
  // The last prompt is kept too, although no answer was left for it.
  EXPECT_EQ(console.output(), "Enter PELK Credentials\nUsername: Password: Private key: ");
}

TEST(CurrentConsole, ScopedOverrideIsUsedAndThenRestored) {
  support::Console& original = support::current_console();
  support::ScriptedConsole scripted({"answer"});
  {
    const support::ScopedConsole scope(scripted);
    EXPECT_EQ(support::current_console().read_line("Q: "), "answer");
  }
  EXPECT_EQ(&support::current_console(), &original);
}

}  // namespace
