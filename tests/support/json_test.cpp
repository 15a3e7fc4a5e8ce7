#include "support/json.hpp"
#include "rig/instrumented.hpp"
#include "support/errors.hpp"
#include "support/pytext.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using nlohmann::ordered_json;
using support::integer_text;
using support::parse_json;

double thread_cpu_seconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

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

// The same values and the same kinds at every place (1 and 1.0 compare equal as JSON).
void expect_same_tree(const ordered_json& got, const ordered_json& wanted,
                      const std::string& text) {
  ASSERT_EQ(got.type(), wanted.type()) << text;
  if (got.is_number_float()) {
    EXPECT_EQ(fmt::format("{}", got.get<double>()), fmt::format("{}", wanted.get<double>()))
        << text;
  } else if (got.is_object()) {
    ASSERT_EQ(got.size(), wanted.size()) << text;
    auto other = wanted.items().begin();
    for (const auto& [key, value] : got.items()) {
      EXPECT_EQ(key, other.key()) << text;
      expect_same_tree(value, other.value(), text);
      ++other;
    }
  } else if (got.is_array()) {
    ASSERT_EQ(got.size(), wanted.size()) << text;
    for (std::size_t i = 0; i < got.size(); ++i) expect_same_tree(got[i], wanted[i], text);
  } else {
    EXPECT_EQ(got, wanted) << text;
  }
}

// Plain texts take a quicker reader than the rest; both read every text as the library does.
TEST(Json, EveryKindOfValueReadsAsTheLibraryReadsIt) {
  const std::vector<std::string> texts = {
      R"({"a": [1, -2, 0, -0, 3.5, -0.0, 1e5, 1E-5, 2.5e+3, 18446744073709551615,
                -9223372036854775808, 1.7976931348623157e308, 5e-324]})",
      R"([true, false, null, "", "x", {}, [], [{}], [[]], {"": {"": []}}])",
      R"("escapes: \" \\ \/ \b \f \n \r \t")", " \t\r\n{ \"a\" : 1 , \"b\" :[ 2 ,3 ] } \n", "42",
      "-7", "\"top\"",
      // Texts the quick reader leaves to the library.
      R"({"name": "Br\u00f6m", "smile": "\ud83d\ude00", "nul": "a\u0000b"})",
      "{\"name\": \"Br\xc3\xb6m\", \"n\": 1}",  // UTF-8 in a string
      "\xef\xbb\xbf{\"after a byte order mark\": true}",
      "[1e-400, -1e-400, 0.1e-320]",  // beyond a double's precision: 0 or a subnormal
  };
  for (const std::string& text : texts) {
    expect_same_tree(parse_json(text), ordered_json::parse(text), text);
  }
}

TEST(Json, MembersKeepTheirOrderAndARepeatedKeyTakesTheLastValue) {
  const auto parsed = parse_json(R"({"b": 1, "a": 2, "b": 3, "c": {"z": 0, "y": 0}})");
  EXPECT_EQ(support::py::dumps(parsed), R"({"b": 3, "a": 2, "c": {"z": 0, "y": 0}})");
}

// Wide objects find repeated keys through an index: the same first place and last value.
TEST(Json, AWideObjectKeepsOrderAndTakesTheLastValueOfARepeatedKey) {
  std::string text = "{";
  std::string expected = "{";
  for (int i = 0; i < 40; ++i) {
    text += fmt::format("\"k{}\": {}, ", i, i);
    expected += fmt::format("\"k{}\": {}, ", i, i == 3 ? 103 : i == 30 ? 130 : i);
  }
  text += R"("k3": 103, "k30": 130, "k0": {"x": 1, "x": 2}})";
  expected.replace(expected.find("\"k0\": 0"), 7, R"("k0": {"x": 2})");
  expected.resize(expected.size() - 2);
  expected += "}";
  EXPECT_EQ(support::py::dumps(parse_json(text)), expected);
  const auto plain = support::parse_plain_json(text);
  EXPECT_EQ(plain.size(), 40U);
  EXPECT_EQ(plain["k30"], 130);
}

// A reply holding one object of 10^5 members (1.2 MB, inside every cap) is read in linear time:
// quadratic reading took seconds at this size. The bound, on this thread's CPU time so that a busy
// machine does not count, is wide for slow and instrumented builds.
TEST(Json, AnObjectOfAHundredThousandMembersIsReadQuickly) {
  constexpr std::size_t kMembers = 100000;
  std::string text = "{";
  for (std::size_t i = 0; i < kMembers; ++i) {
    text += fmt::format("{}\"m{}\": {}", i == 0 ? "" : ",", i, i);
  }
  text += "}";
  const double start = thread_cpu_seconds();
  const auto parsed = parse_json(text);
  const double took = thread_cpu_seconds() - start;
  ASSERT_EQ(parsed.size(), kMembers);
  EXPECT_EQ(parsed.back(), kMembers - 1);
  EXPECT_LT(took, 1.0 * ::test::kInstrumentedSlowdown);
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

std::string nested(std::size_t depth, std::string_view inner = "") {
  return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

// Outside text is refused by size and nesting before any tree is built: a tree nested past the
// cap would overflow the stack of every recursive walk later (copies, dumps, comparisons).
TEST(Json, SizeAndNestingHaveLimits) {
  using Problem = support::JsonTextError::Problem;
  const std::string at_limit = nested(support::max_json_depth);
  const std::string in_text = "[\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') +
                              "\"]";  // brackets inside a text, behind an escaped quote
  const struct {
    std::string text;
    support::JsonLimits limits;
    std::optional<Problem> refused;
    std::string message;
  } cases[] = {
      {at_limit, {}, std::nullopt, ""},
      {nested(support::max_json_depth + 1),
       {},
       Problem::too_deep,
       "nested deeper than 256 levels at line 1, column 257"},
      {"{\"a\": " + nested(300) + "}",
       {},
       Problem::too_deep,
       "nested deeper than 256 levels at line 1, column 262"},
      {nested(100'000),
       {},
       Problem::too_deep,
       "nested deeper than 256 levels at line 1, column 257"},
      {"[\n{\"a\": [[1]]}]",
       {.max_depth = 3},
       Problem::too_deep,
       "nested deeper than 3 levels at line 2, column 8"},
      {in_text, {}, std::nullopt, ""},
      // A text that ends in an escaped backslash: the brackets after it count.
      {R"(["a\\", )" + nested(300) + "]",
       {},
       Problem::too_deep,
       "nested deeper than 256 levels at line 1, column 264"},
      // Three backslashes escape the quote: the brackets are still inside the text.
      {R"(["a\\\")" + std::string(300, '[') + R"("])", {}, std::nullopt, ""},
      {std::string(10, ' ') + "[]", {.max_bytes = 12}, std::nullopt, ""},
      {std::string(11, ' ') + "[]",
       {.max_bytes = 12},
       Problem::too_large,
       "13 bytes, more than the 12 allowed"},
      {std::string(support::max_json_bytes, ' ') + "1",
       {},
       Problem::too_large,
       "8388609 bytes, more than the 8388608 allowed"},
  };
  for (const auto& [text, limits, refused, message] : cases) {
    SCOPED_TRACE(text.substr(0, 40));
    for (const bool plain : {false, true}) {
      try {
        if (plain) {
          (void)support::parse_plain_json(text, limits);
        } else {
          (void)parse_json(text, limits);
        }
        EXPECT_FALSE(refused) << "accepted";
      } catch (const support::JsonTextError& error) {
        ASSERT_TRUE(refused) << error.what();
        EXPECT_EQ(error.problem(), *refused);
        EXPECT_EQ(error.what(), "Invalid JSON text: " + message);
        EXPECT_EQ(support::error_kind(error), "ValueError");
      }
    }
  }
}

// The parsers stop at a NUL byte; a text holding one outside an escape is refused where the NUL
// stands instead of being read up to it.
TEST(Json, ANulByteIsRefusedWhereItStands) {
  using namespace std::string_literals;
  const struct {
    std::string text;
    std::string position;
  } cases[] = {
      {"123\0"s, "line 1, column 4"},                 // after a number
      {"{\"a\":1}\0{\"b\":2}"s, "line 1, column 8"},  // after an object
      {"[1,\0 2]"s, "line 1, column 4"},              // inside an array
      {"{\"a\":\n\"x\0y\"}"s, "line 2, column 3"},    // inside a string, unescaped
      {"\0"s, "line 1, column 1"},                    // the whole text
  };
  for (const auto& [text, position] : cases) {
    SCOPED_TRACE(position);
    for (const bool plain : {false, true}) {
      try {
        if (plain) {
          (void)support::parse_plain_json(text);
        } else {
          (void)parse_json(text);
        }
        ADD_FAILURE() << "accepted";
      } catch (const support::JsonTextError& error) {
        EXPECT_EQ(error.problem(), support::JsonTextError::Problem::nul_byte);
        EXPECT_EQ(error.what(), "Invalid JSON text: a NUL byte at " + position);
      }
    }
  }
  // Escaped, a NUL is an ordinary character of a string.
  EXPECT_EQ(parse_json(R"({"a":"\u0000"})")["a"].get<std::string>(), "\0"s);
  EXPECT_EQ(support::parse_plain_json(R"(["\u0000"])")[0].get<std::string>(), "\0"s);
}

// A value refused for its range is placed by the members around it, so that a reader such as
// the settings can name the key.
TEST(Json, AValueOutOfRangeNamesItsMember) {
  const struct {
    const char* text;
    const char* member;
  } cases[] = {
      {R"({"numbers": {"big": 1e999}})", "numbers.big"},
      {R"({"a": 1, "list": [1, {"x": -1e400}]})", "list.x"},
      {R"({"list": [1, 2e999]})", "list"},
      {"1e999", ""},
  };
  for (const auto& [text, member] : cases) {
    try {
      (void)parse_json(text);
      ADD_FAILURE() << "accepted " << text;
    } catch (const support::JsonTextError& error) {
      EXPECT_EQ(error.problem(), support::JsonTextError::Problem::number_out_of_range) << text;
      EXPECT_EQ(error.member(), member) << text;
      EXPECT_EQ(error.reason(), "number beyond the range of a double") << text;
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
