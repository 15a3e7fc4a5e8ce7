// Address texts: redaction for logs, form encoding, query strings.
#include "support/http.hpp"

#include <fmt/format.h>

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

}  // namespace

std::string redact_url(std::string_view url) {
  std::string text(url.substr(0, url.find_first_of("?#")));
  const auto scheme_end = text.find("://");
  const auto authority_start = scheme_end == std::string::npos ? 0 : scheme_end + 3;
  auto authority_end = text.find('/', authority_start);
  if (authority_end == std::string::npos) authority_end = text.size();
  // User info ends at the authority's last "@" (a password may hold "@" itself).
  const auto authority =
      std::string_view(text).substr(authority_start, authority_end - authority_start);
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    text.erase(authority_start, at + 1);
  }
  return text;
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
