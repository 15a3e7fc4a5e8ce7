/*
 * Turns a message and a point in time into the text handed to an SMTP server. mail_text writes the
 * headers in a fixed order and appends the body after a blank line. The subject passes
 * header_value directly and the two addresses pass it through mailbox, while the body goes through
 * crlf_lines instead. The functions share no state, and an address that mailbox refuses ends
 * mail_text with its error, so no partial message is returned.
 */
#include "discord/mail/mail_message.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <ctime>

#include "support/base64.hpp"
#include "support/errors.hpp"

namespace qel::discord {
namespace {

// Bytes of one encoded word's text: 45 bytes are 60 Base64 characters, which with the
// "=?UTF-8?B?" frame stays within the 75 characters an encoded word may have (RFC 2047).
constexpr std::size_t kEncodedWordBytes = 45;

// Tab and DEL count as not plain; an empty text counts as plain, so an empty subject is written as
// it is.
bool is_plain_ascii(std::string_view text) noexcept {
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7F;
  });
}

bool is_continuation_byte(char c) noexcept {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The shared encoder writes the URL alphabet, but encoded words need the standard one, so its two
// differing characters are mapped back.
std::string base64(std::string_view bytes) {
  std::string text = support::base64url::encode(bytes);
  std::replace(text.begin(), text.end(), '-', '+');
  std::replace(text.begin(), text.end(), '_', '/');
  return text;
}

// Encoded words of at most kEncodedWordBytes bytes each, cut between characters, folded onto
// continuation lines.
std::string encoded_words(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    // In a long text of two-byte characters, byte 45 is the second half of one, so the cut moves
    // back to 44.
    std::size_t cut = std::min(text.size(), kEncodedWordBytes);
    while (cut < text.size() && cut > 0 && is_continuation_byte(text[cut])) --cut;
    // A cut of 0 would remove nothing and the loop would never end.
    if (cut == 0) cut = std::min(text.size(), kEncodedWordBytes);  // not UTF-8: cut anyway
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + base64(text.substr(0, cut)) + "?=";
    text.remove_prefix(cut);
  }
  return out;
}

// RFC 5322 date in UTC, with English names whatever the locale.
std::string date_text(std::chrono::system_clock::time_point date) {
  // Both tables start where tm_wday and tm_mon count 0: Sunday and January.
  constexpr std::array<std::string_view, 7> days{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  constexpr std::array<std::string_view, 12> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  return fmt::format("{}, {:02} {} {} {:02}:{:02}:{:02} +0000",
                     days[static_cast<std::size_t>(utc.tm_wday)], utc.tm_mday,
                     months[static_cast<std::size_t>(utc.tm_mon)], utc.tm_year + 1900, utc.tm_hour,
                     utc.tm_min, utc.tm_sec);
}

std::string crlf_lines(std::string_view body) {
  std::string out;
  // Room for one added CR per 32 bytes; shorter lines only cost a reallocation.
  out.reserve(body.size() + body.size() / 32);
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '\r') {
      // Skips the LF of a pair, which would otherwise give a second line end: "a\r\nb\rc" becomes
      // "a\r\nb\r\nc\r\n".
      if (i + 1 < body.size() && body[i + 1] == '\n') ++i;
      out += "\r\n";
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  if (!out.empty() && !out.ends_with("\r\n")) out += "\r\n";
  return out;
}

}  // namespace

std::string header_value(std::string_view text) {
  std::string value;
  value.reserve(text.size());
  for (const char c : text) {
    if (c != '\r' && c != '\n') value += c;
  }
  return value;
}

std::string mailbox(std::string_view address, std::string_view what) {
  std::string value = header_value(address);
  // Tested after the removal, so an address made only of line breaks counts as empty.
  const bool usable = !value.empty() && value.find('@') != std::string::npos &&
                      value.find_first_of(" \t<>") == std::string::npos;
  if (!usable) {
    throw support::ValueError(fmt::format("The {} '{}' is not an e-mail address", what, value));
  }
  return value;
}

std::string mail_text(const MailMessage& message, std::chrono::system_clock::time_point date) {
  // Cleaned before the choice of encoding, because a line break left in would force encoded words
  // on a plain subject.
  const std::string subject = header_value(message.subject);
  std::string text;
  text += "Date: " + date_text(date) + "\r\n";
  text += "From: " + mailbox(message.sender, "sender") + "\r\n";
  text += "To: " + mailbox(message.recipient, "recipient") + "\r\n";
  text += "Subject: " + (is_plain_ascii(subject) ? subject : encoded_words(subject)) + "\r\n";
  text += "MIME-Version: 1.0\r\n";
  text += "Content-Type: text/plain; charset=utf-8\r\n";
  text += "Content-Transfer-Encoding: 8bit\r\n";
  text += "\r\n";
  text += crlf_lines(message.body);
  return text;
}

}  // namespace qel::discord
