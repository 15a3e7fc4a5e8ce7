/*
 * Compares the Python-style text of numbers, strings and JSON values with tables of expected
 * results. Plain values go straight to repr, fixed, round or str_repr; JSON cases are mostly
 * parsed with parse_json first and then written by repr or dumps, so they also depend on the
 * parser keeping integers, floats and member order apart. Input that cannot be written is expected
 * to raise ValueError.
 */
#include "support/pytext.hpp"
#include "support/errors.hpp"
#include "support/json.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

// Expected texts were produced by Python 3 (repr, '%.nf', round, json.dumps).

namespace {

namespace py = support::py;
using nlohmann::ordered_json;

constexpr double kInf = std::numeric_limits<double>::infinity();
// Compared only through its text, because a NaN is unequal to everything, itself included.
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// The text is the shortest that reads back as the same double. Near 1234567890123456.7 doubles lie
// 0.25 apart, so the value held is ...456.75, and "...456.8" is enough to find it again. Exponent
// form starts at 1e16 and below 0.0001.
TEST(PyText, ReprIsPythonsShortestText) {
  const std::vector<std::pair<double, std::string>> cases = {
      {0.1 + 0.2, "0.30000000000000004"},
      {0.3, "0.3"},
      {1.0, "1.0"},
      {100.0, "100.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {-2.5, "-2.5"},
      {123456789.125, "123456789.125"},
      {1e15, "1000000000000000.0"},
      {9999999999999998.0, "9999999999999998.0"},  // last whole value in fixed form
      {1234567890123456.7, "1234567890123456.8"},  // sixteen digits before the point
      {1e16, "1e+16"},                             // first value in exponent form
      {12345678901234567.0, "1.2345678901234568e+16"},
      {9007199254740992.0, "9007199254740992.0"},        // 2**53
      {1152921504606846976.0, "1.152921504606847e+18"},  // 2**60
      {1e22, "1e+22"},
      {1.5e300, "1.5e+300"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {0.0001, "0.0001"},  // smallest power of ten in fixed form
      {0.00012345, "0.00012345"},
      {1e-05, "1e-05"},  // exponent padded to two digits
      {1e-07, "1e-07"},
      {-1.25e-10, "-1.25e-10"},
      {5e-324, "5e-324"},  // smallest subnormal
      {kInf, "inf"},
      {-kInf, "-inf"},
      {kNan, "nan"},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(py::repr(value), expected) << expected;
  }
}

// An optional that holds a value prints just as the bare double does; only the empty one becomes
// "None".
TEST(PyText, ReprOfNoValueIsNone) {
  EXPECT_EQ(py::repr(std::optional<double>{}), "None");
  EXPECT_EQ(py::repr(std::optional<double>{2.0}), "2.0");
  EXPECT_EQ(py::bool_text(true), "True");
  EXPECT_EQ(py::bool_text(false), "False");
}

// Rounding looks at the binary value held, not at the decimal literal. 2.675 is stored slightly
// below itself and gives 2.67, with no tie involved. 0.125 and 0.375 are held exactly, so they are
// true ties and go to the even digit: 0.12 and 0.38.
TEST(PyText, FixedAndRoundHalveToEvenOnTheExactValue) {
  struct Case {
    double value;
    int digits;
    std::string fixed;  // '%.<digits>f' % value
    double rounded;     // round(value, digits)
  };
  const std::vector<Case> cases = {
      {2.675, 2, "2.67", 2.67},  // the double lies just below the half
      {1.005, 2, "1.00", 1.0},   // likewise
      {0.045, 2, "0.04", 0.04},
      {0.125, 2, "0.12", 0.12},  // exact tie: to the even digit
      {0.375, 2, "0.38", 0.38},  // exact tie: to the even digit upwards
      {0.5, 0, "0", 0.0},
      {1.5, 0, "2", 2.0},
      {2.5, 0, "2", 2.0},
      {-1.5, 0, "-2", -2.0},
      {-0.5, 0, "-0", -0.0},
      {-0.0001, 2, "-0.00", -0.0},  // a negative value rounding to zero keeps its sign
      {-0.0, 3, "-0.000", -0.0},
      {1.23456, 3, "1.235", 1.235},
      {0.0000001, 6, "0.000000", 0.0},
      {1e-300, 3, "0.000", 0.0},
      {1e20, 2, "100000000000000000000.00", 1e20},
      {123.456, 0, "123", 123.0},
      {0.1, 20, "0.10000000000000000555", 0.1},  // places beyond the shortest text are exact
      {2.5, 1, "2.5", 2.5},
  };
  for (const auto& [value, digits, fixed, rounded] : cases) {
    EXPECT_EQ(py::fixed(value, digits), fixed) << value << " to " << digits;
    const double result = py::round(value, digits);
    EXPECT_EQ(result, rounded) << value << " to " << digits;
    // -0.0 == 0.0 holds, so the comparison above cannot see a lost sign; the sign bit is checked
    // on its own.
    EXPECT_EQ(std::signbit(result), std::signbit(rounded)) << value << " to " << digits;
  }
}

TEST(PyText, FixedOfValuesWithoutDigits) {
  EXPECT_EQ(py::fixed(kInf, 2), "inf");
  EXPECT_EQ(py::fixed(-kInf, 0), "-inf");
  // The sign of a NaN is dropped, unlike that of an infinity.
  EXPECT_EQ(py::fixed(-kNan, 2), "nan");
  EXPECT_EQ(py::fixed(1.7976931348623157e308, 1).size(), 311U);  // all 309 digits, point, place
}

TEST(PyText, NegativeDigitsAreRefused) {
  // The inner catch checks the wording and rethrows, so that EXPECT_THROW still sees the exception
  // and checks its type. If nothing is thrown, the outer macro fails.
  EXPECT_THROW(
      {
        try {
          (void)py::fixed(1.0, -1);
        } catch (const support::ValueError& error) {
          EXPECT_STREQ(error.what(), "digits must be at least 0, got -1");
          throw;
        }
      },
      support::ValueError);
  // Python's own round accepts negative digits; this one refuses them, as fixed does.
  EXPECT_THROW((void)py::round(1.0, -2), support::ValueError);
}

// Adding 0.5 and taking the floor would fail here: 0.49999999999999994 + 0.5 rounds to 1.0 in a
// double, and 2**52 + 1 plus 0.5 rounds up to 2**52 + 2.
TEST(PyText, RoundToWholeHalvesToEven) {
  const std::vector<std::pair<double, double>> cases = {
      {0.5, 0.0},
      {1.5, 2.0},
      {2.5, 2.0},
      {3.5, 4.0},
      {-2.5, -2.0},
      {-3.5, -4.0},
      {2.4999999999999996, 2.0},
      {0.49999999999999994, 0.0},                // the double below a half
      {4503599627370497.0, 4503599627370497.0},  // 2**52 + 1: already whole
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(py::round(value), expected) << value;
  }
}

TEST(PyText, ReprOfIntegersAndFlags) {
  EXPECT_EQ(py::repr(5), "5");  // not "5.0": integers are not floats
  // Written as a subtraction because 9223372036854775808 does not fit a signed 64-bit literal, so
  // the minus sign cannot simply be put in front of it.
  EXPECT_EQ(py::repr(-9223372036854775807LL - 1), "-9223372036854775808");
  EXPECT_EQ(py::repr(18446744073709551615ULL), "18446744073709551615");
  // A bool converts to an integer implicitly, so this also guards against "1" being printed.
  EXPECT_EQ(py::repr(true), "True");
  EXPECT_EQ(py::repr(std::nullopt), "None");
}

TEST(PyText, StrReprQuotesAndEscapesAsPython) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"abc", "'abc'"},
      {"it's", R"("it's")"},  // a single quote alone: double quotes
      {R"(say "hi")", R"('say "hi"')"},
      {R"(both ' and ")", R"('both \' and "')"},  // both quotes: single, escaped
      {"tab\tnl\nret\r bell\x07 del\x7f back\\", R"('tab\tnl\nret\r bell\x07 del\x7f back\\')"},
      {"é ü 🐉 中", "'é ü 🐉 中'"},  // printable text outside ASCII stays
      {"\u00a0nbsp \u00ad soft \u200b zw \u2028 ls \ue000 pua \u0085 nel",
       R"('\xa0nbsp \xad soft \u200b zw \u2028 ls \ue000 pua \x85 nel')"},
      {"\U000e0001 tag", R"('\U000e0001 tag')"},
      {"bad \xff byte", R"('bad \xff byte')"},  // not UTF-8: the byte itself
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(py::str_repr(text), expected) << expected;
  }
}

TEST(PyText, ReprOfJsonIsPythonsReprOfTheValue) {
  const auto value = support::parse_json(
      R"({"name": "Gold", "ids": [1, 2], "ok": true, "price": 0.5, "none": null,)"
      R"( "nested": {"x": 1e16, "y": -0.0}, "empty": [], "e": {},)"
      R"( "big": 1606938044258990275541962092341162602522202993782792835301376})");
  EXPECT_EQ(py::repr(value),
            "{'name': 'Gold', 'ids': [1, 2], 'ok': True, 'price': 0.5, 'none': None, "
            "'nested': {'x': 1e+16, 'y': -0.0}, 'empty': [], 'e': {}, "
            "'big': 1606938044258990275541962092341162602522202993782792835301376}");
  // Binary that holds no big integer prints as a bytes literal. The single quote among the bytes
  // switches the delimiters to double quotes, and bytes outside printable ASCII are escaped.
  EXPECT_EQ(py::repr(ordered_json::binary({'a', 'b', 0, '\'', 0xff, '\t'})), R"(b"ab\x00'\xff\t")");
}

TEST(PyDumps, WritesWhatJsonDumpsWrites) {
  // Input JSON text, then json.dumps(json.loads(text)).
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"~({"z": 1, "a": {"name": "Héro 🐉", "price": 0.30000000000000004, "list": [1e16, 1e-05, -0.0, 2.5, true, false, null]}, "empty": {}, "arr": []})~",
       R"~({"z": 1, "a": {"name": "H\u00e9ro \ud83d\udc09", "price": 0.30000000000000004, "list": [1e+16, 1e-05, -0.0, 2.5, true, false, null]}, "empty": {}, "arr": []})~"},
      {R"~("quote\" back\\ \n\r\t\b\f \u0001 \u007f / é")~",
       R"~("quote\" back\\ \n\r\t\b\f \u0001 \u007f / \u00e9")~"},
      // 2**200, -(2**70), the 64-bit limits and 2**64: every integer exact
      {R"~([1606938044258990275541962092341162602522202993782792835301376, -1180591620717411303424, 18446744073709551615, -9223372036854775808, 18446744073709551616])~",
       R"~([1606938044258990275541962092341162602522202993782792835301376, -1180591620717411303424, 18446744073709551615, -9223372036854775808, 18446744073709551616])~"},
      // a number with a point or an exponent is a float, as in Python
      {R"~([0, -0, 1.0, 100, 1E2, 12345678901234567890123.0, 0.1])~",
       R"~([0, 0, 1.0, 100, 100.0, 1.2345678901234568e+22, 0.1])~"},
      {R"~({"\u00e9t\u00e9": "\ud83d\ude00"})~", R"~({"\u00e9t\u00e9": "\ud83d\ude00"})~"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(py::dumps(support::parse_json(text)), expected) << text;
  }
}

TEST(PyDumps, IndentAndRawUnicodeAsJsonDumpsLaysThemOut) {
  const auto value = support::parse_json(
      R"({"z": 1, "a": {"name": "Héro 🐉", "list": [1e16, null]}, "empty": {}, "arr": []})");
  // Empty containers stay on one line even when indenting, and no blank follows a comma at the end
  // of a line.
  EXPECT_EQ(py::dumps(value, {.indent = 2}), R"({
  "z": 1,
  "a": {
    "name": "H\u00e9ro \ud83d\udc09",
    "list": [
      1e+16,
      null
    ]
  },
  "empty": {},
  "arr": []
})");
  // An indent of 0 is not the same as no indent: each item still gets its own line, only without
  // leading blanks.
  EXPECT_EQ(py::dumps(support::parse_json(R"({"a": [1, {"b": 2}]})"), {.indent = 0}),
            "{\n\"a\": [\n1,\n{\n\"b\": 2\n}\n]\n}");
  EXPECT_EQ(py::dumps(value, {.ensure_ascii = false}),
            R"({"z": 1, "a": {"name": "Héro 🐉", "list": [1e+16, null]}, "empty": {}, "arr": []})");
}

TEST(PyDumps, FloatsJsonCannotHoldAreWrittenAsPythonDoes) {
  // Built in code, since JSON has no spelling for these values that a parser could read.
  EXPECT_EQ(py::dumps(ordered_json::array({kNan, kInf, -kInf})), "[NaN, Infinity, -Infinity]");
}

// Positions count bytes from 0 and name the first byte of the bad sequence. In the surrogate case
// 0xed could begin a valid character and only the 0xa0 after it rules that out, yet the error
// names 0xed at position 1.
TEST(PyDumps, RefusesTextThatIsNotUtf8) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ab\xff", "text is not UTF-8: byte 0xff at position 2"},
      {"\xc3", "text is not UTF-8: byte 0xc3 at position 0"},           // cut short
      {"\xc0\xaf", "text is not UTF-8: byte 0xc0 at position 0"},       // overlong '/'
      {"x\xed\xa0\x80", "text is not UTF-8: byte 0xed at position 1"},  // a lone surrogate
  };
  for (const auto& [text, message] : cases) {
    try {
      (void)py::dumps(ordered_json(text));
      ADD_FAILURE() << "accepted " << message;
    } catch (const support::ValueError& error) {
      EXPECT_EQ(error.what(), message);
    }
  }
}

// Python raises a TypeError with this text; here the same words come in a ValueError.
TEST(PyDumps, RefusesBinaryThatIsNoBigInteger) {
  try {
    (void)py::dumps(ordered_json::binary({1, 2, 3}));
    ADD_FAILURE() << "binary written";
  } catch (const support::ValueError& error) {
    EXPECT_STREQ(error.what(), "Object of type bytes is not JSON serializable");
  }
}

}  // namespace
