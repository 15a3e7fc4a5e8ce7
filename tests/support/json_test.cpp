#include "support/json.hpp"
#include "support/errors.hpp"
#include "support/pytext.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>
#include <string>
#include <vector>

namespace {

using nlohmann::ordered_json;
using support::integer_text;
using support::parse_json;

constexpr const char* kTwoTo200 = "1606938044258990275541962092341162602522202993782792835301376";

TEST(Json, IntegersAbove64BitsKeepTheirExactValue) {
  const auto parsed =
      parse_json(std::string(R"({"big": )") + kTwoTo200 +
                 R"(, "negative": -1180591620717411303424, "max": 18446744073709551615})");
  EXPECT_TRUE(support::is_big_integer(parsed["big"]));
  EXPECT_EQ(integer_text(parsed["big"]), kTwoTo200);
  EXPECT_EQ(integer_text(parsed["negative"]), "-1180591620717411303424");  // -(2**70)
  EXPECT_TRUE(parsed["max"].is_number_unsigned());  // 2**64 - 1 stays an ordinary number
  EXPECT_EQ(support::py::dumps(parsed),
            std::string(R"({"big": )") + kTwoTo200 +
                R"(, "negative": -1180591620717411303424, "max": 18446744073709551615})");
}

TEST(Json, MembersKeepTheirOrderAndARepeatedKeyTakesTheLastValue) {
  const auto parsed = parse_json(R"({"b": 1, "a": 2, "b": 3, "c": {"z": 0, "y": 0}})");
  EXPECT_EQ(support::py::dumps(parsed), R"({"b": 3, "a": 2, "c": {"z": 0, "y": 0}})");
}

TEST(Json, TextThatIsNotJsonIsAValueErrorSayingWhereAndWhat) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"",
       "parse error at line 1, column 1: syntax error while parsing value - unexpected end "
       "of input; expected '[', '{', or a literal"},
      {"[1, 2",
       "parse error at line 1, column 6: syntax error while parsing array - unexpected "
       "end of input; expected ']'"},
      {"{\"a\": 1,}",
       "parse error at line 1, column 9: syntax error while parsing object key - "
       "unexpected '}'; expected string literal"},
      {"[1] x",
       "parse error at line 1, column 5: syntax error while parsing value - invalid "
       "literal; expected end of input"},
      // the text read is not echoed: a broken file may hold keys
      {R"({"key": "4c0883a69102937d6231471b5dbb6204fe512961708279f2e3e8a5d4b8e3e0c1)",
       "parse error at line 1, column 74: syntax error while parsing value - invalid string: "
       "missing closing quote"},
      {"\"ab\xff\"",
       "parse error at line 1, column 4: syntax error while parsing value - invalid "
       "string: ill-formed UTF-8 byte"},
      {"1" + std::string(400, '0'), "number beyond the range of a double"},
  };
  for (const auto& [text, message] : cases) {
    try {
      (void)parse_json(text);
      ADD_FAILURE() << "accepted " << text;
    } catch (const support::ValueError& error) {
      EXPECT_EQ(error.what(), "Invalid JSON text: " + message);
    }
  }
}

TEST(Json, IntegerTextReadsNumbersAndDigitTexts) {
  const std::vector<std::pair<ordered_json, std::string>> cases = {
      {ordered_json(42), "42"},
      {ordered_json(-9223372036854775807LL - 1), "-9223372036854775808"},
      {ordered_json(18446744073709551615ULL), "18446744073709551615"},
      {parse_json(kTwoTo200), kTwoTo200},
      {ordered_json(1e20), "100000000000000000000"},  // a float with a whole value
      {ordered_json(-0.0), "0"},
      {ordered_json("  0042 "), "42"},  // blanks and leading zeros, as int()
      {ordered_json("+7"), "7"},
      {ordered_json("-0"), "0"},
      {ordered_json(kTwoTo200), kTwoTo200},  // digits as text
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(integer_text(value), expected) << value.dump();
  }
}

TEST(Json, IntegerTextRefusesWhatIsNoInteger) {
  const std::vector<std::pair<ordered_json, std::string>> cases = {
      {ordered_json("12a"), "not an integer: '12a'"},
      {ordered_json(""), "not an integer: ''"},
      {ordered_json("-"), "not an integer: '-'"},
      {ordered_json("1.5"), "not an integer: '1.5'"},
      {ordered_json(1.5), "not a whole number: 1.5"},
      {ordered_json(std::numeric_limits<double>::infinity()), "not a whole number: inf"},
      {ordered_json(true), "not an integer: boolean value"},
      {ordered_json(nullptr), "not an integer: null value"},
      {ordered_json::array({1}), "not an integer: array value"},
  };
  for (const auto& [value, message] : cases) {
    try {
      (void)integer_text(value);
      ADD_FAILURE() << "accepted " << value.dump();
    } catch (const support::ValueError& error) {
      EXPECT_EQ(error.what(), message);
    }
  }
}

TEST(Json, MakeIntegerPicksTheSmallestExactForm) {
  EXPECT_TRUE(support::make_integer("-12").is_number_integer());
  EXPECT_EQ(support::make_integer("-12").get<std::int64_t>(), -12);
  EXPECT_TRUE(support::make_integer("18446744073709551615").is_number_unsigned());
  const auto above = support::make_integer("0018446744073709551616");  // 2**64
  EXPECT_TRUE(support::is_big_integer(above));
  EXPECT_EQ(support::py::dumps(
                ordered_json::array({above, support::make_integer("-9223372036854775809")})),
            "[18446744073709551616, -9223372036854775809]");
  EXPECT_THROW((void)support::make_integer("0x10"), support::ValueError);
}

}  // namespace
