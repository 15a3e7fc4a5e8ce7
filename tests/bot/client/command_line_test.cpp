/*
 * Checks the parsing of the client's two switches and the form of its version identifier. The
 * parser takes the raw argument count and array and returns a CommandLine that is compared as a
 * whole, so a flag set by mistake fails a row just as a missing one does. The version tests tie
 * the built-in identifier to the check that accepts only 40 lowercase hex digits, and to the
 * printed line.
 */
#include "bot/client/command_line.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "bot/client/version.hpp"

namespace {

using qel::client::CommandLine;
using qel::client::parse_command_line;

TEST(ClientCommandLine, OnlyTheExactSwitchesCountAnywhereAfterTheProgramName) {
  const struct {
    std::vector<const char*> argv;
    CommandLine expected;
  } cases[] = {
      {{"pelk_wendrake"}, {}},
      {{"pelk_wendrake", "-v"}, {.print_version = true}},
      {{"pelk_wendrake", "-l"}, {.local_service = true}},
      {{"pelk_wendrake", "-l", "-v"}, {.print_version = true, .local_service = true}},
      {{"pelk_wendrake", "extra", "-v", "--other"}, {.print_version = true}},
      // Near misses are ignored like any other argument.
      {{"pelk_wendrake", "-vl", "--v", "-V", "v", "-l=1", " -l"}, {}},
      // The program's own name is not an argument, whatever it is called.
      {{"-v"}, {}},
  };
  for (const auto& [argv, expected] : cases) {
    // The vector holds no null pointer after its last argument, so the parser has to stop by the
    // count it is given.
    EXPECT_EQ(parse_command_line(static_cast<int>(argv.size()), argv.data()), expected)
        << argv.size() << " arguments, last " << argv.back();
  }
  // With a count of zero there is not even a program name, and the null array must not be read.
  EXPECT_EQ(parse_command_line(0, nullptr), CommandLine{});
}

TEST(ClientVersion, TheVersionIsTheBuildsCommitIdAndTheLineNamesIt) {
  EXPECT_TRUE(qel::client::is_version_identifier(qel::client::client_version()))
      << qel::client::client_version();
  EXPECT_EQ(qel::client::version_line("0123456789abcdef0123456789abcdef01234567"),
            "PELK Wendrake Version: 0123456789abcdef0123456789abcdef01234567");
  // Without an argument the line names the built-in version, the same text that client_version
  // returns.
  EXPECT_EQ(qel::client::version_line(),
            "PELK Wendrake Version: " + std::string(qel::client::client_version()));
}

TEST(ClientVersion, AVersionIdentifierIsFortyLowercaseHexDigits) {
  const struct {
    std::string_view text;
    bool valid;
  } cases[] = {
      {"0123456789abcdef0123456789abcdef01234567", true},
      {"0123456789ABCDEF0123456789abcdef01234567", false},   // upper case
      {"0123456789abcdef0123456789abcdef0123456", false},    // 39 digits
      {"0123456789abcdef0123456789abcdef012345678", false},  // 41 digits
      {"0123456789abcdef0123456789abcdef0123456g", false},
      {"../../../../../../../../../../../../etc/", false},  // it goes into a request path
      {"", false},
  };
  // Length alone does not decide: the row ending in g has 40 characters too and fails on that last
  // one.
  for (const auto& [text, valid] : cases) {
    EXPECT_EQ(qel::client::is_version_identifier(text), valid) << text;
  }
}

}  // namespace
