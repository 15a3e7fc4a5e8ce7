#pragma once
/// Test helpers: filters and tags called by name through the library, results as JSON text.

#include "game/filters/qel_ambrel_extras.hpp"
#include "support/errors.hpp"
#include "support/json.hpp"
#include "support/pytext.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <concepts>
#include <optional>
#include <string>
#include <string_view>

namespace filter_cases {

using Value = qel::templatetags::TemplateValue;

/// A value from JSON text ("null", "[1, 2]", "\"text\"").
inline Value json(std::string_view text) { return support::parse_json(text); }

/// One filter call: the value and the argument as JSON texts (no argument when none).
struct Call {
  std::string_view filter;
  std::string_view value;
  std::optional<std::string_view> argument;
};

/// The filter's result, as json.dumps writes it (so 5 and 5.0 differ).
inline std::string result_of(const Call& call) {
  const Value value = json(call.value);
  if (!call.argument)
    return support::py::dumps(qel::templatetags::apply_filter(call.filter, value));
  const Value argument = json(*call.argument);
  return support::py::dumps(qel::templatetags::apply_filter(call.filter, value, &argument));
}

/// "Kind: message" of the error the action throws; a test failure when it throws none.
template <std::invocable Action>
std::string failure_of(Action&& action) {
  try {
    action();
  } catch (const support::Error& error) {
    return std::string(error.kind()) + ": " + error.what();
  }
  ADD_FAILURE() << "nothing thrown";
  return {};
}

inline std::string failure_of(const Call& call) {
  return failure_of([&] { (void)result_of(call); });
}

inline std::string describe(const Call& call) {
  return std::string(call.filter) + "(" + std::string(call.value) +
         (call.argument ? ", " + std::string(*call.argument) : std::string()) + ")";
}

}  // namespace filter_cases
