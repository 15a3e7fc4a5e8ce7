// Address texts: redaction for logs, form encoding, query strings.
#include "support/http.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace support::http {

namespace {

[[nodiscard]] bool is_unreserved(unsigned char c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// Form encoding as browsers (and Python's urlencode) do it: spaces become "+".
void append_encoded(std::string& out, std::string_view text) {
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (is_unreserved(c)) {
      out += ch;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += fmt::format("%{:02X}", c);
    }
  }
}

[[nodiscard]] std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

[[nodiscard]] bool is_host_character(char c) noexcept {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.' || c == '_' ||
         c == '~' || c == '%';
}

// "host", "host:port" or "[v6]:port" checked character by character; empty when the text is
// none of these, so that nothing unexpected reaches a log.
[[nodiscard]] std::string host_and_port(std::string_view authority) {
  std::string_view host = authority;
  std::string_view port;
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return {};
    host = authority.substr(0, close + 1);
    const auto inside = host.substr(1, host.size() - 2);
    const bool v6 = !inside.empty() && std::all_of(inside.begin(), inside.end(), [](char c) {
      return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.';
    });
    if (!v6) return {};
    const auto after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return {};
      port = after.substr(1);
    }
  } else {
    if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
      host = authority.substr(0, colon);
      port = authority.substr(colon + 1);
    }
    if (host.empty() || !std::all_of(host.begin(), host.end(), is_host_character)) return {};
  }
  if (!std::all_of(port.begin(), port.end(),
                   [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }) ||
      port.size() > 5) {
    return {};
  }
  std::string text = lowered(host);
  if (!port.empty()) text += ":" + std::string(port);
  return text;
}

}  // namespace

std::string redact_url(std::string_view url) {
  if (url.empty()) return {};
  std::string scheme;
  std::string_view rest = url;
  if (const auto mark = url.find("://"); mark != std::string_view::npos) {
    const auto name = url.substr(0, mark);
    const bool is_scheme = !name.empty() &&
                           std::isalpha(static_cast<unsigned char>(name.front())) != 0 &&
                           std::all_of(name.begin(), name.end(), [](char c) {
                             return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' ||
                                    c == '-' || c == '.';
                           });
    if (is_scheme) {
      scheme = lowered(name);
      rest = url.substr(mark + 3);
    }
  }
  // A password may hold any of "/?#:", so the last "@" anywhere ends the user info: an "@"
  // in a path or query then gives a wrong host, never a secret.
  if (const auto at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  rest = rest.substr(0, std::min(rest.find_first_of("/?#\\"), rest.size()));
  const auto authority = host_and_port(rest);
  // No host at all ("file:///etc/passwd") hides nothing; one that cannot be read may be a part
  // of a password.
  const std::string shown = authority.empty() && !rest.empty() ? "(host hidden)" : authority;
  return scheme.empty() ? shown : scheme + "://" + shown;
}

std::string form_encode(const Pairs& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    if (!out.empty()) out += '&';
    append_encoded(out, name);
    out += '=';
    append_encoded(out, value);
  }
  return out;
}

std::string with_query(std::string_view url, const Pairs& params) {
  if (params.empty()) return std::string(url);
  const auto fragment_start = std::min(url.find('#'), url.size());
  const auto base = url.substr(0, fragment_start);
  std::string out(base);
  if (base.find('?') == std::string_view::npos) {
    out += '?';
  } else if (!base.ends_with('?') && !base.ends_with('&')) {
    out += '&';
  }
  out += form_encode(params);
  out += url.substr(fragment_start);
  return out;
}

}  // namespace support::http
