#include "support/secret.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>

namespace {

template <typename T, typename = void>
struct streamable : std::false_type {};
template <typename T>
struct streamable<T, std::void_t<decltype(std::declval<std::ostream&>() << std::declval<T>())>>
    : std::true_type {};

// A secret must never reach a log line or an error text by formatting or streaming.
static_assert(!fmt::is_formattable<support::Secret>::value);
static_assert(!streamable<const support::Secret&>::value);
static_assert(!std::is_convertible_v<support::Secret, std::string>);
static_assert(!std::is_convertible_v<support::Secret, std::string_view>);

TEST(Secret, MovedFromSecretIsEmptyAndValueTravels) {
  support::Secret key(std::string("0123456789abcdef"));
  support::Secret moved(std::move(key));
  EXPECT_TRUE(key.empty());  // NOLINT(bugprone-use-after-move): the move must leave nothing
  EXPECT_EQ(moved.reveal(), "0123456789abcdef");
}

TEST(Secret, ComparesByValue) {
  EXPECT_TRUE(support::Secret(std::string("pw")) == support::Secret(std::string("pw")));
  EXPECT_FALSE(support::Secret(std::string("pw")) == support::Secret(std::string("pX")));
  EXPECT_FALSE(support::Secret(std::string("pw")).equals("pw2"));
}

}  // namespace
