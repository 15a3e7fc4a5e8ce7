/*
 * Sends one e-mail over SMTP with libcurl, or prints it to standard error when no mail server is
 * set. With a server, send_mail checks the settings, builds the message text and passes both to
 * deliver, which blocks until libcurl succeeds, fails or runs out of time. Wrong settings raise
 * SettingError before any connection is made; a time-out raises TimeoutError and other transfer
 * failures ConnectionError.
 */
#include "discord/mail/error_mail.hpp"

#include <curl/curl.h>
#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>

#include "discord/mail/mail_message.hpp"
#include "support/clock.hpp"
#include "support/errors.hpp"
#include "support/log.hpp"
#include "support/secret.hpp"
#include "support/settings.hpp"

namespace qel::discord {
namespace {

// starttls begins in plain text and then upgrades the connection; tls is encrypted from the first
// byte.
enum class Tls { none, starttls, tls };

struct TlsMode {
  Tls mode;
  std::string_view name;
  std::int64_t default_port;
};

// Ties each "mail.tls" text to its mode and to the port used when "mail.port" is absent. A new
// mode also needs handling in server_url and deliver, and a mention in the setting's error text.
constexpr std::array<TlsMode, 3> kTlsModes{{
    {Tls::none, "none", 25},
    {Tls::starttls, "starttls", 587},
    {Tls::tls, "tls", 465},
}};

constexpr double kDefaultTimeoutSeconds = 30;
constexpr double kLongestTimeoutSeconds = 600;

// Checked settings for one delivery. The user and password are filled together or not at all, and
// a user implies a mode other than none.
struct SmtpServer {
  std::string host;
  std::int64_t port = 0;
  Tls tls = Tls::starttls;
  std::optional<std::string> user;
  support::Secret password;
  std::string sender;
  std::chrono::milliseconds timeout{0};
};

// A host name or address: letters, digits, ".", "-" and ":" (IPv6), nothing that could
// change the address it goes into.
bool is_host(std::string_view host) noexcept {
  // all_of is true for an empty range, so emptiness needs its own test.
  return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
    // The cast matters because isalnum is undefined for a negative char, which a non-ASCII byte
    // can be.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' || c == ':';
  });
}

SmtpServer server_settings(const support::Settings& settings) {
  SmtpServer server;
  server.host = settings.text("mail.host");
  if (!is_host(server.host)) {
    throw support::SettingError(
        fmt::format("setting \"mail.host\" in {} is not a host name", settings.source()));
  }
  const std::string tls = settings.text_or("mail.tls", "starttls");
  const auto mode = std::find_if(kTlsModes.begin(), kTlsModes.end(),
                                 [&](const TlsMode& row) { return row.name == tls; });
  if (mode == kTlsModes.end()) {
    throw support::SettingError(fmt::format(
        "setting \"mail.tls\" in {} must be \"none\", \"starttls\" or \"tls\"", settings.source()));
  }
  server.tls = mode->mode;
  // The default follows the mode: "tls" without "mail.port" gives 465.
  server.port = settings.integer_or("mail.port", mode->default_port);
  if (server.port < 1 || server.port > 65535) {
    throw support::SettingError(fmt::format(
        "setting \"mail.port\" in {} must be a port from 1 to 65535", settings.source()));
  }
  const bool has_user = settings.has("mail.user");
  // The two flags differ exactly when one setting is present without the other.
  if (has_user != settings.has("mail.password")) {
    throw support::SettingError(fmt::format(
        "settings \"mail.user\" and \"mail.password\" in {} go together", settings.source()));
  }
  if (has_user) {
    if (server.tls == Tls::none) {
      throw support::SettingError(fmt::format(
          "setting \"mail.password\" in {} needs \"mail.tls\" \"starttls\" or \"tls\": a password is never sent in the clear",
          settings.source()));
    }
    server.user = settings.text("mail.user");
    server.password = settings.secret("mail.password");
  }
  try {
    // The ValueError for a bad address becomes a SettingError, which tells the operator which
    // setting to correct.
    server.sender = mailbox(settings.text("mail.sender"), "sender");
  } catch (const support::ValueError&) {
    throw support::SettingError(
        fmt::format("setting \"mail.sender\" in {} is not an e-mail address", settings.source()));
  }
  const double seconds = settings.number_or("mail.timeout", kDefaultTimeoutSeconds);
  // Written as a negated range so that NaN is refused too, since every comparison with NaN is
  // false.
  if (!(seconds > 0 && seconds <= kLongestTimeoutSeconds)) {
    throw support::SettingError(
        fmt::format("setting \"mail.timeout\" in {} must be seconds more than 0 and at most {}",
                    settings.source(), kLongestTimeoutSeconds));
  }
  // Rounding up keeps a tiny value above zero: 0.0004 seconds becomes 1 ms, where truncation would
  // give 0, which libcurl takes as no limit.
  server.timeout = std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(seconds * 1000)));
  return server;
}

void ensure_curl() {
  static std::once_flag once;
  // If the initialisation throws, call_once leaves the flag unset and the next delivery tries
  // again.
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      throw support::RuntimeError("libcurl could not be initialised");
    }
  });
}

// The read position in the message. The view refers to deliver's text argument, which outlives the
// transfer.
struct Upload {
  std::string_view text;
  std::size_t sent = 0;
};

// libcurl calls this repeatedly for up to size * count bytes, and a return of 0 ends the message.
// With 10,000 bytes of text and room for 4,096, the calls give 4096, 4096, 1808 and then 0.
std::size_t read_upload(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto& upload = *static_cast<Upload*>(user);
  const std::size_t n = std::min(size * count, upload.text.size() - upload.sent);
  std::memcpy(buffer, upload.text.data() + upload.sent, n);
  upload.sent += n;
  return n;
}

struct CurlDeleter {
  void operator()(CURL* handle) const noexcept { curl_easy_cleanup(handle); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};

std::string server_url(const SmtpServer& server) {
  const bool ipv6 = server.host.find(':') != std::string::npos;
  return fmt::format("{}://{}{}{}:{}", server.tls == Tls::tls ? "smtps" : "smtp", ipv6 ? "[" : "",
                     server.host, ipv6 ? "]" : "", server.port);
}

void deliver(const SmtpServer& server, const std::string& recipient, const std::string& text) {
  ensure_curl();
  const std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
  if (!handle) throw support::RuntimeError("libcurl could not make a handle");
  CURL* curl = handle.get();
  const std::string url = server_url(server);
  const std::string from = "<" + server.sender + ">";
  // libcurl keeps only a pointer to this list, so it has to live until the transfer is over.
  const std::unique_ptr<curl_slist, ListDeleter> recipients(
      curl_slist_append(nullptr, ("<" + recipient + ">").c_str()));
  Upload upload{text};
  std::array<char, CURL_ERROR_SIZE> error{};
  // The password lives in a copy that is wiped however the delivery ends.
  std::string password(server.password.reveal());
  const support::WipeOnExit wipe(password);

  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  // Stops libcurl from using signals for its time-outs, which does not suit a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error.data());
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(server.timeout.count()));
  // The total limit already includes connecting, but libcurl's own connect limit of 300 seconds
  // would cut a longer setting short.
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(server.timeout.count()));
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  // The value 2 demands that the certificate match the host name, in addition to the chain check
  // above.
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // CURLUSESSL_ALL makes the transfer fail when the server offers no STARTTLS, so neither login
  // nor message goes out unencrypted.
  if (server.tls == Tls::starttls) curl_easy_setopt(curl, CURLOPT_USE_SSL, CURLUSESSL_ALL);
  if (server.user) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, server.user->c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
  }
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients.get());
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, &read_upload);
  curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
  curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(text.size()));

  const CURLcode code = curl_easy_perform(curl);
  if (code != CURLE_OK) {
    // The buffer starts zeroed, so an empty first character means libcurl wrote no detail and the
    // general text for the code is used.
    const std::string detail = error[0] != '\0' ? error.data() : curl_easy_strerror(code);
    const auto kind = code == CURLE_OPERATION_TIMEDOUT ? "timed out" : "failed";
    const std::string message =
        fmt::format("E-mail through {}:{} {}: {}", server.host, server.port, kind, detail);
    if (code == CURLE_OPERATION_TIMEDOUT) throw support::TimeoutError(message);
    throw support::ConnectionError(message);
  }
}

// Without a mail server the e-mail still reaches someone: the operator's standard error.
void print_instead(std::string_view subject, std::string_view body, std::string_view recipient) {
  support::err_line(
      fmt::format("E-mail to {} not sent (no \"mail.host\" setting):", header_value(recipient)));
  support::err_line("Subject: " + header_value(subject));
  // The body is split so that each of its lines becomes an err_line call of its own.
  std::istringstream lines{std::string(body)};
  for (std::string line; std::getline(lines, line);) support::err_line(line);
}

}  // namespace

void send_mail(std::string_view subject, std::string_view body, std::string_view recipient) {
  const support::Settings& settings = support::settings();
  // Tested before server_settings, so without a host the other mail settings are not checked at
  // all.
  if (!settings.has("mail.host")) {
    print_instead(subject, body, recipient);
    return;
  }
  const SmtpServer server = server_settings(settings);
  MailMessage message{server.sender, std::string(recipient), std::string(subject),
                      std::string(body)};
  const std::string text = mail_text(message, support::current_clock().now());
  // The recipient comes from the caller, so an error about it is not turned into a SettingError as
  // one about the sender is.
  deliver(server, mailbox(recipient, "recipient"), text);
}

}  // namespace qel::discord
