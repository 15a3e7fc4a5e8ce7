/*
 * Runs the URL-safe Base64 codec through two tables: byte and text pairs that must convert both
 * ways, and malformed texts that must raise ValueError with an exact message.
 */
#include "support/base64.hpp"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "support/errors.hpp"

namespace {

namespace base64url = support::base64url;

TEST(Base64Url, EncodesAndDecodesTheRfcVectors) {
  // RFC 4648 section 10, plus bytes that use the URL-safe characters.
  const std::vector<std::tuple<std::string, std::string>> cases = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xfb\xff\xbf", "-_-_"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(base64url::encode(bytes), text);
    EXPECT_EQ(base64url::decode(text), bytes) << text;
  }
  // Padding may be left out: six characters are one full group plus two, and those two carry the
  // last byte.
  EXPECT_EQ(base64url::decode("Zm9vYg"), "foob");
  EXPECT_EQ(base64url::decode("Zm9vYmE"), "fooba");
}

TEST(Base64Url, RefusesMalformedText) {
  // Positions count from 0. In "Zm9=" three characters carry 18 bits for 2 bytes; "9" is 61,
  // binary 111101, so the two leftover bits are 01 and the text is refused.
  const std::vector<std::tuple<std::string, std::string>> cases = {
      {"Zm9v+g==", "Base64 text has a bad character at position 4"},
      {"Zm9=Yg==", "Base64 text has a bad character at position 3"},
      {"Zm9vYg===", "padded Base64 text has 9 characters, not a multiple of 4"},
      {"Zm9vY", "Base64 text cannot have 5 characters"},
      {"Zm9vYh==", "Base64 text has set bits past its last byte"},  // "h" sets a spare bit
      {"Zm9=", "Base64 text has set bits past its last byte"},
  };
  for (const auto& [text, message] : cases) {
    try {
      (void)base64url::decode(text);
      ADD_FAILURE() << text << ": decoded";
    } catch (const support::ValueError& error) {
      EXPECT_EQ(error.what(), message) << text;
    }
  }
}

}  // namespace
