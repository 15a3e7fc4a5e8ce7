/*
 * Cuts an address down to a normalised scheme, host and port by slicing its text, and compares two
 * such results as plain strings. Nothing is looked up or percent-decoded, and an empty result
 * means that there is no origin.
 */
#include "qel_ambrel/utilities/origin.hpp"

#include <algorithm>
#include <cctype>

namespace qel {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

std::string url_origin(std::string_view url) {
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos || scheme_end == 0) return {};
  const std::string scheme = lower(url.substr(0, scheme_end));
  auto authority = url.substr(scheme_end + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // User info ends at the authority's last "@" (a password may hold "@" itself).
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  std::string_view host = authority;
  std::string_view port;
  // A bracketed IPv6 host keeps its colons; the port follows the closing bracket.
  const auto host_end = authority.starts_with('[') ? authority.find(']') : std::string_view::npos;
  // For "[::1]:8080" the search starts at the bracket, index 4, and finds the colon at 5.
  const auto colon = authority.find(':', host_end == std::string_view::npos ? 0 : host_end);
  if (colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (host.empty()) return {};
  std::string port_text(port);
  if (port_text.empty()) {
    if (scheme == "http") port_text = "80";
    if (scheme == "https") port_text = "443";
  }
  std::string origin = scheme + "://" + lower(host);
  if (!port_text.empty()) origin += ":" + port_text;
  return origin;
}

bool same_origin(std::string_view a, std::string_view b) {
  const auto origin = url_origin(a);
  // Two texts without an origin both give "", which does not count as a match.
  return !origin.empty() && origin == url_origin(b);
}

}  // namespace qel
