#include "support/errors.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

namespace {

using support::is_value_error;

TEST(Errors, ValueErrorKindsAreRecognised) {
  const std::vector<std::pair<std::function<void()>, bool>> cases = {
      {[] { throw support::ValueError("bad"); }, true},
      {[] { throw support::ContractLogicError("execution reverted"); }, true},
      {[] { throw support::KeyError("missing"); }, true},
      {[] { (void)std::stoi("abc"); }, true},                            // text that is no number
      {[] { auto parsed = nlohmann::json::parse("{not json"); }, true},  // text that is no JSON
      {[] { throw support::RuntimeError("Failed to ensure"); }, false},
      {[] { throw support::HttpError(429, "Too Many Requests"); }, false},
      {[] { throw support::TimeoutError("timed out"); }, false},
      {[] { throw std::logic_error("bug"); }, false},
  };
  for (const auto& [raise, expected] : cases) {
    try {
      raise();
      FAIL() << "nothing thrown";
    } catch (const std::exception& error) {
      EXPECT_EQ(is_value_error(error), expected) << error.what();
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

[[noreturn]] __attribute__((noinline)) void raise_from_named_function() {
  throw support::ValueError("no such hero");
}

TEST(Errors, TraceHasKindMessageAndThrowSite) {
  try {
    raise_from_named_function();
  } catch (const std::exception& error) {
    const auto text = support::trace_text(error);
    EXPECT_EQ(text.rfind("ValueError: no such hero\n", 0), 0u) << text;
    EXPECT_NE(text.find("raise_from_named_function"), std::string::npos) << text;
  }
}

TEST(Errors, LibraryErrorsGiveKindAndMessageOnly) {
  EXPECT_EQ(support::trace_text(std::logic_error("bug")), "Exception: bug\n");
}

}  // namespace
