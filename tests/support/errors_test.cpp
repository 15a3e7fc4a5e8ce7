/*
 * Checks how exceptions are sorted and described: whether one counts as a value error, which kind
 * name it gets, and what its trace text holds. The library's own classes are mixed with standard
 * and JSON ones, which must be mapped to the same set of names.
 */
#include "support/errors.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace {

using support::is_value_error;

// Python's taxonomy: look-up misses and values of the wrong type are no value errors; JSON
// text that does not parse is one.
TEST(Errors, ValueErrorKindsAreRecognised) {
  // Both values are captured by reference in the table below. A missing key gives KeyError and a
  // bad list index IndexError, while std::vector's out_of_range gives the broader LookupError.
  const nlohmann::json object = {{"a", 1}};
  const nlohmann::json list = {1, 2};
  const struct {
    std::function<void()> raise;
    bool value_error;
    const char* kind;
  } cases[] = {
      {[] { throw support::ValueError("bad"); }, true, "ValueError"},
      {[] { throw support::ContractLogicError("execution reverted"); }, true, "ContractLogicError"},
      {[] { (void)std::stoi("abc"); }, true, "ValueError"},  // text that is no number
      {[] { auto parsed = nlohmann::json::parse("{not json"); }, true, "ValueError"},
      {[] { throw support::KeyError("missing"); }, false, "KeyError"},
      {[] { throw support::IndexError("out of range"); }, false, "IndexError"},
      {[] { throw support::TypeError("not a map"); }, false, "TypeError"},
      {[&] { (void)object.at("b"); }, false, "KeyError"},
      {[&] { (void)list.at(5); }, false, "IndexError"},
      {[&] { (void)object.get<std::string>(); }, false, "TypeError"},
      {[] { (void)std::vector<int>().at(0); }, false, "LookupError"},
      {[] { throw support::RuntimeError("Failed to ensure"); }, false, "RuntimeError"},
      {[] { throw support::HttpError(429, "Too Many Requests"); }, false, "HttpError"},
      {[] { throw support::TimeoutError("timed out"); }, false, "TimeoutError"},
      {[] { throw std::logic_error("bug"); }, false, "Exception"},
  };
  for (const auto& c : cases) {
    try {
      c.raise();
      ADD_FAILURE() << "nothing thrown: " << c.kind;
    } catch (const std::exception& error) {
      EXPECT_EQ(is_value_error(error), c.value_error) << error.what();
      EXPECT_EQ(support::error_kind(error), c.kind) << error.what();
    }
  }
}

TEST(Errors, KindNamesAreTheClassNames) {
  EXPECT_EQ(support::error_kind(support::ContractLogicError("x")), "ContractLogicError");
  EXPECT_EQ(support::error_kind(support::HttpError(500, "x")), "HttpError");
  EXPECT_EQ(support::error_kind(support::RuntimePaused("x")), "RuntimePaused");
  EXPECT_EQ(support::error_kind(std::logic_error("x")), "Exception");
  EXPECT_EQ(support::HttpError(429, "slow down").status(), 429);
}

// Kept out of line so that it has a stack frame of its own; inlined into the test, its name could
// be absent from the trace.
[[noreturn]] __attribute__((noinline)) void raise_from_named_function() {
  throw support::ValueError("no such hero");
}

TEST(Errors, TraceHasKindMessageAndThrowSite) {
  try {
    raise_from_named_function();
  } catch (const std::exception& error) {
    const auto text = support::trace_text(error);
    // rfind with start 0 can match only at the beginning, so this requires the kind and message to
    // be the first line.
    EXPECT_EQ(text.rfind("ValueError: no such hero\n", 0), 0u) << text;
    EXPECT_NE(text.find("raise_from_named_function"), std::string::npos) << text;
  }
}

// A standard exception carries no record of where it was thrown, so the text is one line with no
// stack below it.
TEST(Errors, LibraryErrorsGiveKindAndMessageOnly) {
  EXPECT_EQ(support::trace_text(std::logic_error("bug")), "Exception: bug\n");
}

}  // namespace
