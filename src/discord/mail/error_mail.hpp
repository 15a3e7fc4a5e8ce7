#pragma once
/// Error e-mails of the Discord bots, sent through SMTP as the settings say.

#include <string_view>

namespace qel::discord {

/// Sends a plain-text e-mail to the recipient through the SMTP server of the "mail" settings:
/// "host", "port" (default 25, 587 or 465 by TLS mode), "tls" ("none", "starttls" (the
/// default) or "tls"), "user" and the secret "password" (both or neither; never over a
/// connection without TLS), "sender", and "timeout" in seconds (default 30). CR and LF are
/// removed from every header value. Without a "mail.host" setting the e-mail is written to
/// standard error instead. A refused or failed delivery is a ConnectionError naming the
/// server; bad settings a SettingError; an unusable address a ValueError.
void send_mail(std::string_view subject, std::string_view body, std::string_view recipient);

}  // namespace qel::discord
