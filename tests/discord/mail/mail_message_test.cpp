// The SMTP text of an e-mail: clean headers, CRLF lines, encoded subjects.

#include "discord/mail/mail_message.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "rig/thrown_message.hpp"
#include "support/errors.hpp"

namespace qel::discord {
namespace {

// 2024-01-01T00:00:00Z, a Monday.
const auto kNewYear = std::chrono::system_clock::time_point(std::chrono::seconds(1704067200));

// Only CR and LF go, each on its own, so a lone "\r" or "\n" vanishes as well while a tab stays.
// Without a break the "Bcc:" text remains part of the value.
TEST(MailHeaderValue, CarriageReturnsAndLineFeedsAreRemoved) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"plain subject", "plain subject"},
      {"a\r\nBcc: victim@x.test", "aBcc: victim@x.test"},
      {"x\ry\nz", "xyz"},
      {"\r\n\r\n", ""},
      {"tab\tstays", "tab\tstays"},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(header_value(text), value) << text;
}

TEST(MailMailbox, RefusesWhatCannotGoIntoTheEnvelope) {
  // A line break at the end is dropped and the address accepted; the last address below has its
  // break in the middle, next to brackets and a space, and is refused.
  EXPECT_EQ(mailbox("ops@pelk.test\r\n", "recipient"), "ops@pelk.test");
  for (const std::string address :
       {"", "no-at-sign", "two words@x.test", "<a@x.test>", "a@x.test>\r\nRCPT TO:<b@x.test"}) {
    EXPECT_THROW((void)mailbox(address, "recipient"), support::ValueError) << address;
  }
  EXPECT_EQ(
      test_rig::thrown_message<support::ValueError>([] { (void)mailbox("nobody", "recipient"); }),
      "The recipient 'nobody' is not an e-mail address");
}

TEST(MailText, HeadersThenBodyWithCrlfLines) {
  // The body mixes "\n", "\r\n" and a lone "\r"; each becomes one CRLF, and the unfinished last
  // line gets one too. ".hidden" keeps its single dot, so dot-stuffing is left to the sending
  // step.
  const MailMessage message{"bots@pelk.test", "ops@pelk.test", "Alert\r\nBcc: victim@x.test",
                            "Traceback:\n  line 1\r\n.hidden\rlast"};
  EXPECT_EQ(mail_text(message, kNewYear),
            "Date: Mon, 01 Jan 2024 00:00:00 +0000\r\n"
            "From: bots@pelk.test\r\n"
            "To: ops@pelk.test\r\n"
            "Subject: AlertBcc: victim@x.test\r\n"
            "MIME-Version: 1.0\r\n"
            "Content-Type: text/plain; charset=utf-8\r\n"
            "Content-Transfer-Encoding: 8bit\r\n"
            "\r\n"
            "Traceback:\r\n"
            "  line 1\r\n"
            ".hidden\r\n"
            "last\r\n");
}

// A word holds at most 45 bytes, which make 60 base64 characters. The first subject is cut right
// after "'J", its 45th byte; in the second, byte 45 would be half a letter, so the 60 bytes split
// into 44 and 16.
TEST(MailText, SubjectsOutsideAsciiAreEncodedWordsCutBetweenCharacters) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"PELK Alert Bot start command exception for 'Jos\xC3\xA9'",
       "=?UTF-8?B?UEVMSyBBbGVydCBCb3Qgc3RhcnQgY29tbWFuZCBleGNlcHRpb24gZm9yICdK?=\r\n"
       " =?UTF-8?B?b3PDqSc=?="},
      // 30 two-byte letters: the first word stops after 44 bytes, not inside a letter.
      {[] {
         std::string text;
         for (int i = 0; i < 30; ++i) text += "\xC3\xA9";
         return text;
       }(),
       "=?UTF-8?B?w6nDqcOpw6nDqcOpw6nDqcOpw6nDqcOpw6nDqcOpw6nDqcOpw6nDqcOpw6k=?=\r\n"
       " =?UTF-8?B?w6nDqcOpw6nDqcOpw6nDqQ==?="},
  };
  for (const auto& [subject, header] : cases) {
    const std::string text = mail_text({"a@x.test", "b@x.test", subject, ""}, kNewYear);
    // The neighbouring line ends are part of the search, so the whole folded header must match,
    // with nothing before or after it.
    EXPECT_NE(text.find("\r\nSubject: " + header + "\r\nMIME-Version"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace qel::discord
