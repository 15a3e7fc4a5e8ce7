#pragma once
/// The origin (scheme, host and port) of an address, for same-site checks and safe log text.

#include <string>
#include <string_view>

namespace qel {

/// "scheme://host:port" in lower case, user info dropped, the scheme's default port filled in
/// (http 80, https 443); empty when the text has no "scheme://host" form.
[[nodiscard]] std::string url_origin(std::string_view url);

/// True when both addresses have an origin and it is the same.
[[nodiscard]] bool same_origin(std::string_view a, std::string_view b);

}  // namespace qel
