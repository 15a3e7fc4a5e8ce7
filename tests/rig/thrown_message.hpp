#pragma once
/// Test helper: the message of the error an action throws, for checks of error texts.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/errors.hpp"

namespace test_rig {

/// The message of the `Error` the action throws; a test failure and "" when it throws
/// nothing. Errors of other kinds pass through and fail the test.
template <typename Error = support::ValueError, typename Action>
[[nodiscard]] std::string thrown_message(Action&& action) {
  try {
    std::forward<Action>(action)();
  } catch (const Error& error) {
    return error.what();
  }
  ADD_FAILURE() << "nothing thrown";
  return {};
}

}  // namespace test_rig
