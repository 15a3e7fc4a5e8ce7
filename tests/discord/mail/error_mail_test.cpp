// Error e-mails through a local SMTP sink, and on standard error without a mail server.

#include "discord/mail/error_mail.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fmt/core.h>

#include <chrono>
#include <string>
#include <vector>

#include "discord/mail/smtp_sink.hpp"
#include "rig/thrown_message.hpp"
#include "support/errors.hpp"
#include "support/log.hpp"
#include "support/settings.hpp"

namespace qel::discord {
namespace {

using nlohmann::ordered_json;
using test::SmtpSink;

constexpr const char* kRecipient = "ops@pelk.test";
constexpr const char* kTrace = "ValueError: Hero map without 'strength'\n  at build_hero_card\n";

// Settings with one "mail" section that a send to a local sink can use as it is. The keys of
// `more` are merged last, so they replace the defaults or add to them: {{"timeout", 0.3}} turns
// the 5 into 0.3 and leaves the rest alone.
ordered_json mail_settings(int port, ordered_json more = ordered_json::object()) {
  ordered_json mail{{"host", "127.0.0.1"},
                    {"port", port},
                    {"tls", "none"},
                    {"sender", "bots@pelk.test"},
                    {"timeout", 5}};
  mail.update(more);
  return {{"mail", mail}};
}

// The header lines of a message's data, up to the blank line.
std::vector<std::string> header_lines(const std::string& data) {
  // In "A: 1\r\nB: 2\r\n\r\nbody" the line ends are found at 4 and 10, then at 12 with start also
  // 12: an empty line, which ends the headers. A folded header would come back as separate lines.
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = data.find("\r\n", start)) != std::string::npos; start = end + 2) {
    if (end == start) break;
    lines.push_back(data.substr(start, end - start));
  }
  return lines;
}

// Cuts after the first blank line, so later blank lines stay in the body. The data must hold such
// a line; the + 4 skips its two CRLFs.
std::string body_of(const std::string& data) { return data.substr(data.find("\r\n\r\n") + 4); }

TEST(ErrorMail, ArrivesAtTheSmtpServerWithItsSubject) {
  // The sink comes first because the system picks its port, which the settings need.
  SmtpSink sink;
  const support::ScopedSettings settings(support::Settings(mail_settings(sink.port())));
  const std::string subject =
      fmt::format("{} {} command exception for '{}'", "PELK Alert Bot", "start", "alice");
  // A line that starts with a dot must arrive whole, not end the message early.
  send_mail(subject, std::string(kTrace) + ".\n..two dots\n", kRecipient);

  // The sink stores a message before it answers "250 queued", so a sender that waits for this
  // answer finds it here without polling.
  const auto messages = sink.messages();
  // An ASSERT, because the lines below index messages[0].
  ASSERT_EQ(messages.size(), 1U);
  // The sink keeps all that follows "MAIL FROM:", so the angle brackets belong to the value and an
  // extra parameter would show up here.
  EXPECT_EQ(messages[0].mail_from, "<bots@pelk.test>");
  EXPECT_EQ(messages[0].recipients, std::vector<std::string>{"<ops@pelk.test>"});
  const auto headers = header_lines(messages[0].data);
  EXPECT_NE(std::find(headers.begin(), headers.end(),
                      "Subject: PELK Alert Bot start command exception for 'alice'"),
            headers.end());
  EXPECT_NE(std::find(headers.begin(), headers.end(), "From: bots@pelk.test"), headers.end());
  EXPECT_NE(std::find(headers.begin(), headers.end(), "To: ops@pelk.test"), headers.end());
  // Each "\n" of the trace arrives as CRLF. The sink takes one dot off lines that start with two,
  // so the lone "." must travel as ".." and "..two dots" as "...two dots" to match.
  EXPECT_EQ(body_of(messages[0].data),
            "ValueError: Hero map without 'strength'\r\n  at build_hero_card\r\n.\r\n"
            "..two dots\r\n");
}

TEST(ErrorMail, LineBreaksInTheSubjectAddNoHeader) {
  SmtpSink sink;
  const support::ScopedSettings settings(support::Settings(mail_settings(sink.port())));
  // The user name carries a line break that, written as it is, would end the Subject line and
  // start a Bcc header.
  send_mail("PELK Alert Bot message handling exception for 'eve\r\nBcc: victim@x.test\r\n'", kTrace,
            kRecipient);

  const auto messages = sink.messages();
  ASSERT_EQ(messages.size(), 1U);
  const auto headers = header_lines(messages[0].data);
  // The breaks are removed and nothing takes their place, hence "eveBcc:" in one word.
  EXPECT_NE(std::find(headers.begin(), headers.end(),
                      "Subject: PELK Alert Bot message handling exception for "
                      "'eveBcc: victim@x.test'"),
            headers.end());
  for (const auto& line : headers) EXPECT_FALSE(line.starts_with("Bcc:")) << line;
  EXPECT_EQ(messages[0].recipients.size(), 1U);
}

TEST(ErrorMail, RecipientThatWouldAddToTheEnvelopeIsRefused) {
  SmtpSink sink;
  const support::ScopedSettings settings(support::Settings(mail_settings(sink.port())));
  // The line break in this address would end the RCPT TO command and begin a second one. An empty
  // command list shows that the refusal comes before the sink has recorded even a greeting.
  EXPECT_THROW(send_mail("subject", "body", "ops@pelk.test>\r\nRCPT TO:<victim@x.test"),
               support::ValueError);
  EXPECT_TRUE(sink.commands().empty());
}

TEST(ErrorMail, WithoutMailSettingsItGoesToStandardError) {
  const support::ScopedSettings settings(support::Settings(ordered_json::object()));
  // Must exist before send_mail runs, so that the fallback text is captured.
  const support::CapturedOutput output;
  send_mail("PELK Alert Bot stop command exception for 'bob'\r\n", kTrace, kRecipient);
  EXPECT_EQ(output.out(), "");
  // The subject's trailing CRLF is gone, so the trace follows on the very next line, and the text
  // keeps plain "\n" endings instead of the CRLF of a real message.
  EXPECT_EQ(output.err(),
            "E-mail to ops@pelk.test not sent (no \"mail.host\" setting):\n"
            "Subject: PELK Alert Bot stop command exception for 'bob'\n"
            "ValueError: Hero map without 'strength'\n"
            "  at build_hero_card\n");
}

TEST(ErrorMail, RefusedDeliveryNamesTheServer) {
  // In this mode the sink answers 550 to each RCPT TO, so the delivery fails after the connection
  // and the sender were accepted.
  SmtpSink sink(SmtpSink::Mode::refuse_recipients);
  const support::ScopedSettings settings(support::Settings(mail_settings(sink.port())));
  const std::string message = test_rig::thrown_message<support::ConnectionError>(
      [] { send_mail("subject", "body", kRecipient); });
  // Only the start is compared: server and port must be named, while the reason after the colon is
  // left open.
  EXPECT_TRUE(message.starts_with(fmt::format("E-mail through 127.0.0.1:{} failed: ", sink.port())))
      << message;
  EXPECT_TRUE(sink.messages().empty());
}

TEST(ErrorMail, SilentServerTimesOut) {
  // The silent sink accepts the connection but never sends its 220 greeting, so only the client's
  // own time-out can end the wait.
  SmtpSink sink(SmtpSink::Mode::silent);
  const support::ScopedSettings settings(
      support::Settings(mail_settings(sink.port(), {{"timeout", 0.3}})));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(send_mail("subject", "body", kRecipient), support::TimeoutError);
  // Well before the 30 s default, whatever the machine's load.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(ErrorMail, LoginNeverGoesOverAConnectionWithoutTls) {
  // The sink offers no STARTTLS: the delivery stops before any login is sent.
  SmtpSink sink;
  const support::ScopedSettings settings(support::Settings(mail_settings(
      sink.port(), {{"tls", "starttls"}, {"user", "bots"}, {"password", "hunter2-secret"}})));
  const std::string message = test_rig::thrown_message<support::ConnectionError>(
      [] { send_mail("subject", "body", kRecipient); });
  EXPECT_EQ(message.find("hunter2"), std::string::npos) << message;
  // Two checks per command: a password sent in base64 would not be found by the text search, but
  // its AUTH command would be.
  for (const auto& command : sink.commands()) {
    EXPECT_FALSE(command.starts_with("AUTH")) << command;
    EXPECT_EQ(command.find("hunter2"), std::string::npos) << command;
  }
  EXPECT_TRUE(sink.messages().empty());
}

TEST(ErrorMail, UnusableSettingsAreClearErrorsWithoutThePassword) {
  // Each row changes the valid base settings just enough to break one rule. The first keeps the
  // base's "tls" of "none", which a password does not allow; the last sets the sender to null,
  // which counts as not set.
  const std::vector<std::pair<ordered_json, std::string>> cases{
      {{{"user", "bots"}, {"password", "hunter2-secret"}},
       "setting \"mail.password\" in settings needs \"mail.tls\" \"starttls\" or \"tls\": a "
       "password is never sent in the clear"},
      {{{"user", "bots"}}, "settings \"mail.user\" and \"mail.password\" in settings go together"},
      {{{"tls", "ssl"}},
       "setting \"mail.tls\" in settings must be \"none\", \"starttls\" or \"tls\""},
      {{{"port", 70000}}, "setting \"mail.port\" in settings must be a port from 1 to 65535"},
      {{{"host", "smtp.test/evil"}}, "setting \"mail.host\" in settings is not a host name"},
      {{{"sender", "bots"}}, "setting \"mail.sender\" in settings is not an e-mail address"},
      {{{"sender", nullptr}}, "setting \"mail.sender\" is not set in settings"},
  };
  for (const auto& [changes, expected] : cases) {
    // No sink runs here. Port 25 is a valid filler, since each row must fail on its settings and
    // not on a connection.
    const support::ScopedSettings settings(support::Settings(mail_settings(25, changes)));
    const std::string message = test_rig::thrown_message<support::SettingError>(
        [] { send_mail("subject", "body", kRecipient); });
    EXPECT_EQ(message, expected);
    EXPECT_EQ(message.find("hunter2"), std::string::npos);
  }
}

}  // namespace
}  // namespace qel::discord
