#pragma once
/// Base formatters for the catalogs' enumerations and descriptions; only fmt's core is needed,
/// so the headers that use them stay light.

#include <fmt/core.h>

namespace qel::detail {
/// Formats a value by a text of its own; takes no format options.
struct TextFormatter {
  constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
};

/// Formats a description by its `text()`.
template <typename Described>
struct DescribedFormatter : TextFormatter {
  template <typename FormatContext>
  auto format(const Described& value, FormatContext& ctx) const {
    return fmt::format_to(ctx.out(), "{}", value.text());
  }
};
}  // namespace qel::detail
