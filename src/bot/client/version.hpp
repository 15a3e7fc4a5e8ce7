#pragma once
/// The client's version: the commit it was built from.

#include <string>
#include <string_view>

namespace qel::client {

/// The build's commit id, 40 lowercase hex digits, fixed when the client was built. It names
/// the client's version to the service.
[[nodiscard]] std::string_view client_version() noexcept;

/// What `-v` prints: "PELK Wendrake Version: " and the version.
[[nodiscard]] std::string version_line(std::string_view version = client_version());

/// True for 40 lowercase hex digits, the form of a version identifier.
[[nodiscard]] bool is_version_identifier(std::string_view text) noexcept;

}  // namespace qel::client
