/*
 * Exercises how the console client keeps a login between starts: a file with the user name on one
 * line and the password sealed by a Fernet cipher, and the key for that cipher, taken from a
 * setting or from a key file made on first use. Each test gets its own scratch folder, so a path
 * holds nothing until the test or the client writes it. Login tests call write, read and forget
 * directly, or go through the start-up step that reads the file and otherwise asks at the console.
 * Key tests call one function twice to tell making a key from reusing it.
 */
#include "bot/client/saved_login.hpp"

#include <gtest/gtest.h>

#include "bot/client/client_fixture.hpp"
#include "bot/client/program_exit.hpp"
#include "rig/thrown_message.hpp"
#include "support/log.hpp"

namespace {

namespace fs = std::filesystem;
using client_test::kPassword;
using client_test::kUser;
using client_test::mode_of;
using client_test::read_text;
using client_test::write_text;
using qel::client::ProgramExit;
using qel::client::SavedLogin;
using support::fernet::Cipher;

// The fixture is built anew for each test, so no file, key or captured text carries over. The path
// and cipher are shared by a test's direct calls and its restore() calls, which lets one check
// what the other wrote.
class SavedLoginTest : public ::testing::Test {
 protected:
  [[nodiscard]] SavedLogin login() const {
    return SavedLogin{std::string(kUser), support::Secret(std::string(kPassword))};
  }
  // Runs restore_or_ask_login; the exit it throws, if any.
  std::optional<ProgramExit> restore(support::Console& console, SavedLogin* restored = nullptr) {
    // Only ProgramExit is turned into a result. Any other exception leaves the helper and fails
    // the test, so an I/O error that escapes the start-up step cannot pass for an orderly stop.
    try {
      SavedLogin got = qel::client::restore_or_ask_login(path_, cipher_, console);
      if (restored != nullptr) *restored = std::move(got);
      return std::nullopt;
    } catch (const ProgramExit& exit) {
      return exit;
    }
  }

  client_test::ScratchFolder folder_;
  // Must stay below folder_: members are initialised in the order of declaration, and this path is
  // built from it.
  fs::path path_ = folder_ / ".wendrake_credentials.txt";
  Cipher cipher_{support::fernet::generate_key()};
  support::CapturedOutput output_;
};

TEST_F(SavedLoginTest, TheFileIsTheUserNameThenTheSealedPasswordWithMode0600) {
  qel::client::write_saved_login(path_, login(), cipher_);
  const std::string text = read_text(path_);
  // Has to be an ASSERT: with a text shorter than the user line, the substr below would throw. For
  // "alice" the line takes 6 characters, so the token starts at index 6.
  ASSERT_EQ(text.substr(0, kUser.size() + 1), std::string(kUser) + "\n");
  const std::string token = text.substr(kUser.size() + 1);
  EXPECT_EQ(token.find('\n'), std::string::npos);  // no line break after the token
  EXPECT_EQ(cipher_.unseal(token).reveal(), kPassword);
  EXPECT_EQ(text.find(kPassword), std::string::npos);
  EXPECT_EQ(mode_of(path_), 0600U);

  // The checks above take the file apart by hand; this one goes through the reader, so writer and
  // reader are also shown to agree.
  const auto read = qel::client::read_saved_login(path_, cipher_);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->user, kUser);
  EXPECT_EQ(read->password.reveal(), kPassword);
}

TEST_F(SavedLoginTest, ReadingStripsTheUserLineAndAcceptsALineBreakAfterTheToken) {
  // The blanks and the carriage return around the name must not become part of it, and the final
  // line break must not be taken as part of the token.
  write_text(path_, "  alice \r\n" + cipher_.seal(kPassword) + "\n");
  ::chmod(path_.c_str(), 0600);
  const auto read = qel::client::read_saved_login(path_, cipher_);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->user, "alice");
  EXPECT_EQ(read->password.reveal(), kPassword);
}

TEST_F(SavedLoginTest, AnOlderFileWithWiderModeIsNarrowedWhenRewritten) {
  // The file exists beforehand because a mode given when opening a file counts only if the open
  // creates it. A writer relying on that alone would leave 0644 here.
  write_text(path_, "old");
  ::chmod(path_.c_str(), 0644);
  qel::client::write_saved_login(path_, login(), cipher_);
  EXPECT_EQ(mode_of(path_), 0600U);
  EXPECT_EQ(read_text(path_).substr(0, 6), "alice\n");
}

TEST_F(SavedLoginTest, ASymbolicLinkAtThePathIsNeitherReadNorWrittenThrough) {
  // The target has known content, so a write that followed the link would show up in it.
  const fs::path target = folder_ / "elsewhere.txt";
  write_text(target, "untouched");
  fs::create_symlink(target, path_);

  EXPECT_NE(test_rig::thrown_message<support::IoError>([&] {
              qel::client::write_saved_login(path_, login(), cipher_);
            }).find("symbolic link"),
            std::string::npos);
  EXPECT_NE(test_rig::thrown_message<support::IoError>([&] {
              (void)qel::client::read_saved_login(path_, cipher_);
            }).find("symbolic link"),
            std::string::npos);

  // At start-up the client stops without asking and without writing.
  support::ScriptedConsole console({std::string(kUser), std::string(kPassword)});
  const auto exit = restore(console);
  ASSERT_TRUE(exit.has_value());
  EXPECT_EQ(exit->status(), qel::client::kStoppedStatus);
  EXPECT_NE(output_.err().find("symbolic link"), std::string::npos) << output_.err();
  // Both scripted answers are unused, so the stop came before the first prompt.
  EXPECT_EQ(console.answers_left(), 2U);
  EXPECT_EQ(read_text(target), "untouched");
  // The link itself must also survive: replacing it with a regular file would leave the target
  // untouched and still be wrong.
  EXPECT_TRUE(fs::is_symlink(path_));
}

TEST_F(SavedLoginTest, WithoutAFileTheLoginIsAskedForAndSavedAtOnce) {
  support::ScriptedConsole console({std::string(kUser), std::string(kPassword)});
  SavedLogin restored;
  // restore() returns the exit, so an empty result means that the start went on.
  ASSERT_FALSE(restore(console, &restored).has_value());
  EXPECT_EQ(restored.user, kUser);
  EXPECT_EQ(restored.password.reveal(), kPassword);
  // The two prompts stand directly side by side because the scripted answers are not echoed into
  // the output.
  EXPECT_EQ(console.output(), "Enter PELK Credentials\nUsername: Password: ");

  const std::string text = read_text(path_);
  EXPECT_EQ(text.substr(0, 6), "alice\n");
  EXPECT_EQ(cipher_.unseal(text.substr(6)).reveal(), kPassword);
  EXPECT_EQ(mode_of(path_), 0600U);

  // The next start takes it from the file and asks nothing.
  support::ScriptedConsole silent;
  // This console has no answers, so any prompt would meet the end of input and turn the start into
  // a stop.
  SavedLogin again;
  ASSERT_FALSE(restore(silent, &again).has_value());
  EXPECT_EQ(again.password.reveal(), kPassword);
  EXPECT_EQ(silent.output(), "");

  // The password may appear in none of the places a start writes to: the file, both captured
  // streams and the console.
  for (const std::string& seen : {text, output_.out(), output_.err(), console.output()}) {
    EXPECT_EQ(seen.find(kPassword), std::string::npos);
  }
}

TEST_F(SavedLoginTest, EndOfInputAtEitherPromptStopsClearlyAndSavesNothing) {
  // With no answers the first prompt meets the end of input; with one answer the user name is
  // taken and the second prompt meets it.
  const struct {
    std::vector<std::string> answers;
    std::string asked;
  } cases[] = {
      {{}, "Username"},
      {{std::string(kUser)}, "Password"},
  };
  for (const auto& [answers, asked] : cases) {
    // A capture for each case, so that the message found was written for this prompt and not for
    // the one before.
    support::CapturedOutput output;
    support::ScriptedConsole console(answers);
    const auto exit = restore(console);
    ASSERT_TRUE(exit.has_value()) << asked;
    EXPECT_EQ(exit->status(), qel::client::kStoppedStatus);
    EXPECT_NE(output.err().find("Input ended while asking for \"" + asked + "\""),
              std::string::npos)
        << output.err();
    // Also needed by the next case, which would read a saved file instead of asking.
    EXPECT_FALSE(fs::exists(path_));
  }
}

TEST_F(SavedLoginTest, AFileSealedWithAnotherKeyIsAskedForAgainAndRewritten) {
  // The file is well formed and differs only in its key, so what fails is opening the token and
  // not reading the lines.
  const Cipher other(support::fernet::generate_key());
  qel::client::write_saved_login(path_, login(), other);
  support::ScriptedConsole console({"bob", "new-password"});
  SavedLogin restored;
  ASSERT_FALSE(restore(console, &restored).has_value());
  EXPECT_EQ(restored.user, "bob");
  EXPECT_NE(output_.out().find("cannot be opened with the sealing key"), std::string::npos);
  // Reading with cipher_ succeeds only if the rewrite used the current key and replaced the old
  // token.
  const auto read = qel::client::read_saved_login(path_, cipher_);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->password.reveal(), "new-password");
}

TEST_F(SavedLoginTest, ForgettingDeletesTheFileAndNoFileIsNoError) {
  qel::client::write_saved_login(path_, login(), cipher_);
  qel::client::forget_saved_login(path_);
  EXPECT_FALSE(fs::exists(path_));
  EXPECT_NO_THROW(qel::client::forget_saved_login(path_));
}

TEST(SavedLoginPaths, TheFileIsInTheTemporaryFolderAndTheKeyInTheProgramsConfigFolder) {
  const auto environment =
      client_test::environment_of({{"TMPDIR", "/t"}, {"XDG_CONFIG_HOME", "/cfg"}});
  EXPECT_EQ(qel::client::saved_login_path(environment), "/t/.wendrake_credentials.txt");
  EXPECT_EQ(qel::client::saved_login_key_path(environment), "/cfg/pelk_wendrake/saved_login.key");
}

class SavedLoginKeyTest : public ::testing::Test {
 protected:
  client_test::ScratchFolder folder_;
  // Two folder levels are missing at the start, so making a key has to create them first.
  fs::path key_file_ = folder_ / "config" / "pelk_wendrake" / "saved_login.key";
  support::Settings unset_ = support::Settings::from_text(R"({"keys": {"saved_login": ""}})");
};

TEST_F(SavedLoginKeyTest, TheSettingIsTheKeyWhenSet) {
  const support::Secret key = support::fernet::generate_key();
  // A Fernet key is URL-safe base64 text, so it can be put between JSON quotes without escaping.
  const auto settings = support::Settings::from_text(R"({"keys": {"saved_login": ")" +
                                                     std::string(key.reveal()) + R"("}})");
  EXPECT_TRUE(qel::client::saved_login_key(settings, key_file_) == key);
  EXPECT_FALSE(fs::exists(key_file_.parent_path()));  // no key file is made
}

TEST_F(SavedLoginKeyTest, ASettingThatIsNoFernetKeyIsNamedButNotShown) {
  const auto settings =
      support::Settings::from_text(R"({"keys": {"saved_login": "not-a-key-but-secret"}})");
  const std::string message = test_rig::thrown_message<support::SettingError>(
      [&] { (void)qel::client::saved_login_key(settings, key_file_); });
  EXPECT_NE(message.find("keys.saved_login"), std::string::npos) << message;
  EXPECT_EQ(message.find("not-a-key-but-secret"), std::string::npos) << message;
}

TEST_F(SavedLoginKeyTest, WithoutTheSettingARandomKeyIsMadeOnceWithMode0600AndReused) {
  const support::Secret first = qel::client::saved_login_key(unset_, key_file_);
  EXPECT_NO_THROW(Cipher{first});
  EXPECT_EQ(mode_of(key_file_), 0600U);
  EXPECT_EQ(mode_of(key_file_.parent_path()), 0700U);
  // The whole content is compared, so even a line break after the key would fail.
  EXPECT_EQ(read_text(key_file_), first.reveal());
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(key_file_.parent_path()), {}), 1);

  // A new key on each start would make every login saved before it unreadable.
  const support::Secret second = qel::client::saved_login_key(unset_, key_file_);
  EXPECT_TRUE(second == first);

  // A login saved with it opens with the key read back.
  const fs::path login_file = folder_ / "login.txt";
  qel::client::write_saved_login(login_file, {"alice", support::Secret(std::string("pw"))},
                                 Cipher(first));
  EXPECT_TRUE(qel::client::read_saved_login(login_file, Cipher(second)).has_value());
}

TEST_F(SavedLoginKeyTest, AKeyFileThatIsALinkOrHoldsNoKeyIsRefused) {
  fs::create_directories(key_file_.parent_path());
  const fs::path planted = folder_ / "planted.key";
  // The linked file holds a valid key, so only the link can be the reason for the refusal.
  write_text(planted, std::string(support::fernet::generate_key().reveal()));
  fs::create_symlink(planted, key_file_);
  EXPECT_NE(test_rig::thrown_message<support::IoError>([&] {
              (void)qel::client::saved_login_key(unset_, key_file_);
            }).find("symbolic link"),
            std::string::npos);

  // Removes the link and not its target, so that the next write makes a regular file at the path.
  fs::remove(key_file_);
  write_text(key_file_, "garbage-key");
  ::chmod(key_file_.c_str(), 0600);
  const std::string message = test_rig::thrown_message<support::IoError>(
      [&] { (void)qel::client::saved_login_key(unset_, key_file_); });
  EXPECT_NE(message.find("holds no Fernet key"), std::string::npos) << message;
  // The rejected content stays out of the message, since it may be a damaged form of a real key.
  EXPECT_EQ(message.find("garbage-key"), std::string::npos) << message;
}

}  // namespace
