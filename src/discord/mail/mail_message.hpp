#pragma once
/// The text of a plain-text e-mail as it goes over SMTP: headers safe against injection,
/// CRLF line ends, non-ASCII subjects as encoded words.

#include <chrono>
#include <string>
#include <string_view>

namespace qel::discord {

struct MailMessage {
  std::string sender;
  std::string recipient;
  std::string subject;
  std::string body;
};

/// A header value with every CR and LF removed, so that a value cannot start a header or
/// the body of its own.
[[nodiscard]] std::string header_value(std::string_view text);

/// A mailbox ("user@host") with CR and LF removed; a ValueError naming `what` when it is then
/// empty or holds a blank, "<", ">" or no "@" (it goes into the SMTP envelope as it is).
[[nodiscard]] std::string mailbox(std::string_view address, std::string_view what);

/// The message: Date, From, To, Subject and MIME headers, a blank line and the body, all
/// lines ended by CRLF (the body's own LF or CR line ends become CRLF). A subject with
/// characters outside printable ASCII is written as UTF-8 encoded words.
[[nodiscard]] std::string mail_text(const MailMessage& message,
                                    std::chrono::system_clock::time_point date);

}  // namespace qel::discord
