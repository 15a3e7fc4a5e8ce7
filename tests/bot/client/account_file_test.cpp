/*
 * Checks how an account file is loaded: which entries are accepted, when a key is asked for, and
 * what is left on disk afterwards. The tests write a small JSON file into a scratch folder, load
 * it with scripted console answers, and compare the returned keys, the file's bytes and mode, and
 * the captured output. Several load the same file twice, because the second start must find the
 * result of the first and leave it alone.
 */
#include "bot/client/account_file.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <nlohmann/json.hpp>

#include "bot/client/client_fixture.hpp"
#include "eth/address.hpp"
#include "rig/thrown_message.hpp"
#include "support/json.hpp"
#include "support/log.hpp"

namespace {

namespace fs = std::filesystem;
using client_test::make_wallet;
using client_test::mode_of;
using client_test::read_text;
using client_test::TestWallet;
using client_test::write_text;
using qel::client::AccountKeys;
using support::fernet::Cipher;

// GoogleTest builds a new fixture for each test, so the folder, sealing key and wallets are not
// shared between tests.
class AccountFileTest : public ::testing::Test {
 protected:
  AccountKeys load(support::Console& console, const qel::client::WriteFunction& write = {}) {
    return qel::client::load_account_file(path_, cipher_, console, logger_, write);
  }
  // For loads that should ask nothing: the console has no answers, so an unexpected prompt runs
  // into the end of input.
  AccountKeys load() {
    support::ScriptedConsole none;
    return load(none);
  }
  // Joins the text by hand to keep the entries in the given order and to allow broken values.
  // Nothing is escaped, and `extra` must be a whole member with its trailing comma. The mode is
  // set to 0644 so that a test can see the loader tighten it.
  void write_accounts(const std::vector<std::pair<std::string, std::string>>& wallets,
                      std::string_view extra = "") {
    std::string text = "{" + std::string(extra) + "\"wallets\": {";
    for (std::size_t i = 0; i < wallets.size(); ++i) {
      text += (i ? ", \"" : "\"") + wallets[i].first + "\": \"" + wallets[i].second + "\"";
    }
    write_text(path_, text + "}}");
    ::chmod(path_.c_str(), 0644);
  }
  // The file's tokens opened, in file order.
  [[nodiscard]] std::vector<std::pair<std::string, std::string>> opened_file() const {
    std::vector<std::pair<std::string, std::string>> opened;
    const auto tree = support::parse_json(read_text(path_));
    for (const auto& [address, token] : tree.at("wallets").items()) {
      opened.emplace_back(address, std::string(cipher_.unseal(token.get<std::string>()).reveal()));
    }
    return opened;
  }
  // No line of output and no file in the folder holds the text.
  void expect_nowhere(std::string_view secret) const {
    EXPECT_EQ(output_.out().find(secret), std::string::npos);
    EXPECT_EQ(output_.err().find(secret), std::string::npos);
    for (const auto& [name, content] : client_test::all_files(folder_.path())) {
      EXPECT_EQ(content.find(secret), std::string::npos) << name;
    }
  }

  client_test::ScratchFolder folder_;
  // Initialised from `folder_`, so it must stay declared after it.
  fs::path path_ = folder_ / "bot_data.json";
  Cipher cipher_{support::fernet::generate_key()};
  support::Logger logger_{"QuestBot"};
  support::CapturedOutput output_;
  TestWallet first_ = make_wallet();
  TestWallet second_ = make_wallet();
};

TEST_F(AccountFileTest, APlainKeyIsSealedAndTheFileRewrittenOnceWithOnlyTheWallets) {
  const std::string second_plain = second_.key.substr(2);  // without "0x"
  // One plain entry beside a sealed one is enough to require a rewrite; the extra member shows
  // that only "wallets" survives it.
  write_accounts({{first_.address, first_.key}, {second_.address, cipher_.seal(second_plain)}},
                 R"("note": "dropped", )");

  const AccountKeys keys = load();
  EXPECT_TRUE(keys.rewritten);
  ASSERT_EQ(keys.wallets.size(), 2U);
  EXPECT_EQ(keys.wallets[0].address, first_.address);
  EXPECT_EQ(keys.wallets[0].private_key.reveal(), first_.key);
  EXPECT_EQ(keys.wallets[1].address, second_.address);
  EXPECT_EQ(keys.wallets[1].private_key.reveal(), second_plain);  // as the file held it

  EXPECT_EQ(opened_file(), (std::vector<std::pair<std::string, std::string>>{
                               {first_.address, first_.key}, {second_.address, second_plain}}));
  const auto tree = support::parse_json(read_text(path_));
  const auto& wallets = tree.at("wallets");
  // A Fernet token contains a random part, so the expected text borrows the tokens from the file
  // itself. What is compared is the layout: two-space indents, file order, no "note" and no final
  // newline.
  EXPECT_EQ(read_text(path_), "{\n  \"wallets\": {\n    \"" + first_.address + "\": \"" +
                                  wallets.at(first_.address).get<std::string>() + "\",\n    \"" +
                                  second_.address + "\": \"" +
                                  wallets.at(second_.address).get<std::string>() + "\"\n  }\n}");
  EXPECT_EQ(mode_of(path_), 0600U);
  EXPECT_NE(output_.out().find("Private Key for Wallet Address " + first_.address +
                               " found, encrypting for safety\n"),
            std::string::npos)
      << output_.out();
  // Searching without "0x" finds the key in either spelling.
  expect_nowhere(first_.key.substr(2));
  expect_nowhere(second_plain);

  // Once every entry is sealed the file is left alone.
  const std::string sealed = read_text(path_);
  const AccountKeys again = load();
  EXPECT_FALSE(again.rewritten);
  EXPECT_EQ(again.wallets[0].private_key.reveal(), first_.key);
  // Equal bytes show that the tokens were not sealed anew, which would have changed them.
  EXPECT_EQ(read_text(path_), sealed);
}

TEST_F(AccountFileTest, ASealedFileReadableByOthersIsMadePrivateAndSaidOnce) {
  write_accounts({{first_.address, cipher_.seal(first_.key)}});  // mode 0644
  const std::string sealed = read_text(path_);
  const std::string line = "WARNING: The account file " + path_.string() +
                           " was readable by others; its mode is now 0600\n";
  // The first start corrects the mode and warns; the second finds 0600 and must stay silent. The
  // captured output covers both starts, so the count has to be 1 each time.
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    const AccountKeys keys = load();
    EXPECT_FALSE(keys.rewritten);
    EXPECT_EQ(mode_of(path_), 0600U);
    EXPECT_EQ(read_text(path_), sealed) << "only the mode changes";
    const std::string out = output_.out();
    std::size_t lines = 0;
    for (auto at = out.find(line); at != std::string::npos; at = out.find(line, at + 1)) ++lines;
    EXPECT_EQ(lines, 1U) << out;
  }
}

TEST_F(AccountFileTest, AWriteThatFailsHalfwayLeavesTheOldFileWhole) {
  write_accounts({{first_.address, first_.key}});
  const std::string before = read_text(path_);
  int calls = 0;
  // The first call really writes half of the data and reports that short count; the second fails
  // as a full disk does.
  const auto failing_write = [&calls](int fd, const void* data, std::size_t size) -> ssize_t {
    if (++calls > 1) {
      errno = ENOSPC;
      return -1;
    }
    return ::write(fd, data, size / 2);  // half of it reaches the disk, then the disk is full
  };
  support::ScriptedConsole none;
  const std::string message =
      test_rig::thrown_message<support::IoError>([&] { (void)load(none, failing_write); });
  EXPECT_NE(message.find(path_.filename().string()), std::string::npos) << message;
  // Two calls mean that the short write was continued, not taken for complete, and that nothing
  // was tried after the error.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(read_text(path_), before);
  // No temporary file is left behind.
  EXPECT_EQ(client_test::all_files(folder_.path()).size(), 1U);

  // The plain key is still in the old file, so an ordinary load can finish the job.
  EXPECT_TRUE(load().rewritten);
  EXPECT_EQ(opened_file().at(0).second, first_.key);
}

TEST_F(AccountFileTest, AKeyOfAnotherAddressIsAskedForUntilTheRightOneIsTyped) {
  // Sealed right, but the key of another wallet.
  write_accounts({{first_.address, cipher_.seal(second_.key)}});
  // The answers are, in turn, malformed, a valid key of the wrong wallet, and the right key with
  // spaces around it, which are expected to be trimmed.
  support::ScriptedConsole console({"not a key", second_.key, "  " + first_.key + " "});
  const AccountKeys keys = load(console);
  EXPECT_EQ(console.answers_left(), 0U);
  EXPECT_EQ(console.output(), "Private key: Private key: Private key: ");
  ASSERT_EQ(keys.wallets.size(), 1U);
  EXPECT_EQ(keys.wallets[0].private_key.reveal(), first_.key);
  EXPECT_TRUE(keys.rewritten);
  EXPECT_EQ(opened_file().at(0).second, first_.key);
  // Both wrong answers get the same refusal, so it appears twice for three prompts.
  EXPECT_EQ(output_.out(), "Enter Private key for Wallet Address " + first_.address + "\n" +
                               "Public Address and Private Key do not match, please try again\n"
                               "Public Address and Private Key do not match, please try again\n"
                               "Private key validated, encrypting for safety\n");
  expect_nowhere(first_.key.substr(2));
  expect_nowhere(second_.key.substr(2));
}

TEST_F(AccountFileTest, ATokenOfAnotherSealingKeyIsAskedForToo) {
  const Cipher other(support::fernet::generate_key());
  // The key does belong to the wallet, but the fixture's cipher cannot open the token, so the load
  // has to fall back to asking.
  write_accounts({{first_.address, other.seal(first_.key)}});
  support::ScriptedConsole console({first_.key});
  EXPECT_EQ(load(console).wallets.at(0).private_key.reveal(), first_.key);
  EXPECT_EQ(console.answers_left(), 0U);
}

// A token read before is remembered with its wallet only, and under its sealing key only.
TEST_F(AccountFileTest, ATokenReadBeforeIsCheckedAgainUnderAnotherWalletOrSealingKey) {
  const std::string token = cipher_.seal(first_.key);
  write_accounts({{first_.address, token}});
  // The second reading meets a token that has been opened before; neither may prompt.
  for (int reading = 0; reading < 2; ++reading) {
    EXPECT_EQ(load().wallets.at(0).private_key.reveal(), first_.key);
  }

  // The same token now stands under a wallet it does not belong to. Had it been accepted from
  // memory, the scripted answer would be left over.
  write_accounts({{second_.address, token}});
  support::ScriptedConsole typed_second({second_.key});
  EXPECT_EQ(load(typed_second).wallets.at(0).private_key.reveal(), second_.key);
  EXPECT_EQ(typed_second.answers_left(), 0U);

  // Writes the token back under its own wallet, since the previous load changed the file, so that
  // the sealing key is the one thing that differs.
  write_accounts({{first_.address, token}});
  const Cipher other(support::fernet::generate_key());
  support::ScriptedConsole typed_first({first_.key});
  // Called directly because the fixture's `load` passes its own cipher.
  const auto keys = qel::client::load_account_file(path_, other, typed_first, logger_, {});
  EXPECT_EQ(keys.wallets.at(0).private_key.reveal(), first_.key);
  EXPECT_EQ(typed_first.answers_left(), 0U);
}

TEST_F(AccountFileTest, EndOfInputAtTheKeyPromptRaisesAndLeavesTheFileAlone) {
  // The first entry is ready to be sealed when the second one fails. The unchanged file shows that
  // nothing is written until every entry is settled.
  write_accounts({{first_.address, first_.key}, {second_.address, "garbage"}});
  const std::string before = read_text(path_);
  support::ScriptedConsole console({"still wrong"});
  const std::string message =
      test_rig::thrown_message<support::EndOfInput>([&] { (void)load(console); });
  EXPECT_NE(message.find("Private key"), std::string::npos) << message;
  EXPECT_EQ(read_text(path_), before);
}

TEST_F(AccountFileTest, UnusableFilesAreNamedWithoutShowingAKey) {
  const std::string key = first_.key;
  const std::string lower_case = eth::Address::parse(first_.address).hex();
  // Pairs a file's text with a part of the message it must cause. Entries are named by position,
  // counted from 1, because the address field may itself hold a key, as one case shows.
  const struct {
    std::string text;  // none: no file
    std::string expected;
  } cases[] = {
      {"{\"wallets\": {\"" + first_.address + "\": \"" + key + "\",", "is not JSON"},
      {"[]", "holds no \"wallets\" object"},
      {R"({"wallets": []})", "holds no \"wallets\" object"},
      {R"({"other": {}})", "holds no \"wallets\" object"},
      // A key pasted in place of the address.
      {"{\"wallets\": {\"" + key + "\": \"" + key + "\"}}",
       "Entry 1 of \"wallets\" in the account file"},
      {"{\"wallets\": {\"" + first_.address + "\": \"" + key + "\", \"" + lower_case +
           "\": \"x\"}}",
       "Entry 2 of \"wallets\" in the account file " + path_.string() +
           ": write the wallet address in its checksum form, " + first_.address},
      {"{\"wallets\": {\"" + first_.address + "\": 12}}", "is not a text"},
  };
  for (const auto& [text, expected] : cases) {
    write_text(path_, text);
    const std::string message = test_rig::thrown_message([&] { (void)load(); });
    EXPECT_NE(message.find(expected), std::string::npos) << message;
    EXPECT_NE(message.find(path_.string()), std::string::npos) << message;
    // Most of the texts contain the key, so this would catch a message that quotes the file.
    EXPECT_EQ(message.find(key.substr(2)), std::string::npos) << message;
  }
  // A missing file is tested apart from the table, as it must raise an IoError.
  fs::remove(path_);
  EXPECT_NE(
      test_rig::thrown_message<support::IoError>([&] { (void)load(); }).find("does not exist"),
      std::string::npos);
}

TEST_F(AccountFileTest, ALinkedAccountFileIsReplacedAtItsTargetAndTheLinkStays) {
  const fs::path target = folder_ / "real_accounts.json";
  const fs::path link = path_;
  // `write_accounts` writes to `path_`, so that is pointed at the target for the moment and then
  // set back to the link, through which the load goes.
  path_ = target;
  write_accounts({{first_.address, first_.key}});
  path_ = link;
  fs::create_symlink(target, link);
  EXPECT_TRUE(load().rewritten);
  // Renaming a new file over the link's own path would have turned it into a regular file and left
  // the target with the plain key.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(mode_of(target), 0600U);
  EXPECT_EQ(opened_file().at(0).second, first_.key);
}

}  // namespace
