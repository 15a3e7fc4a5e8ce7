/*
 * Checks the number filters, the to_datetime filter and the multiply and divide tags, calling them
 * by name with JSON texts. Most results are compared as JSON text, which keeps 5, 5.0 and "5.0"
 * apart, so a filter that changes its result type fails here even when the figure is right. The
 * time tests change the TZ variable of the whole process, so they run in a fixture that saves it
 * before the test body and restores it afterwards. The tags take their arguments as a JSON list
 * and their keywords as a JSON object.
 */
#include "game/filters/number_filters.hpp"

#include "game/filters/filter_cases.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace {

using filter_cases::Call;
using filter_cases::describe;
using filter_cases::json;

// sig_figs gives a number back while format_float, format_big_int and add_float give text. The
// comparisons turn both sides into integers first, so 2.9 against 2 becomes 2 against 2 and is not
// less. subtract has to stay exact for integers beyond 64 bits; going through a double would lose
// the last digits of 18446744073709551615. add_float rounds to two places and then trims zeros,
// down to one decimal: 0.1 + 0.2 gives "0.3" and 1 + 2 gives "3.0".
TEST(NumberFilters, CompareCombineAndWriteNumbers) {
  struct Case {
    Call call;
    std::string result;
  };
  const std::vector<Case> cases = {
      {{"sig_figs", "2.675", "2"}, "2.67"},  // the double lies below the half
      {{"sig_figs", "0.125", "2"}, "0.12"},  // exact tie: halves to even
      {{"sig_figs", "-1.5", "0"}, "-2.0"},
      {{"sig_figs", "5", "2"}, "5"},  // an integer stays an integer
      {{"format_float", "1.23456", "3"}, R"("1.235")"},
      {{"format_float", "3", "2"}, R"("3.0")"},
      {{"format_float", "null", "2"}, R"("")"},
      {{"format_big_int", "1234567", {}}, R"("1,234,567")"},
      {{"format_big_int", "0", {}}, R"("0")"},
      {{"format_big_int", "999", {}}, R"("999")"},     // largest without a separator
      {{"format_big_int", "1000", {}}, R"("1,000")"},  // smallest with one
      {{"format_big_int", "-1234", {}}, R"("-1,234")"},
      {{"format_big_int", "18446744073709551615", {}}, R"("18,446,744,073,709,551,615")"},
      {{"format_big_int", "1180591620717411303424", {}}, R"("1,180,591,620,717,411,303,424")"},
      {{"format_big_int", "1234.5", {}}, R"("1,234.5")"},
      {{"format_big_int", "1e16", {}}, R"("1e+16")"},  // Python keeps the exponent form
      {{"less_than", "1", "2"}, "true"},
      {{"less_than", R"("3")", R"("3")"}, "false"},  // equal is not less
      {{"less_than", R"("10")", "9"}, "false"},      // numbers, not text order
      {{"less_than", "2.9", "2"}, "false"},          // int(2.9) is 2
      {{"less_than", "-1.5", "-1"}, "false"},        // cut towards zero
      {{"less_than", R"("-5")", "3"}, "true"},
      {{"less_than", "-10", "-9"}, "true"},
      {{"greater_than", R"("10")", R"("9")"}, "true"},
      {{"greater_than", "1180591620717411303424", "18446744073709551615"}, "true"},
      {{"greater_than", "3", "3"}, "false"},
      {{"subtract", "5", "3"}, "2"},
      {{"subtract", "3", "5"}, "-2"},
      {{"subtract", "5.5", "2"}, "3.5"},
      {{"subtract", "0.3", "0.1"}, "0.19999999999999998"},
      {{"subtract", "-9223372036854775808", "1"}, "-9223372036854775809"},  // beyond 64 bits
      {{"subtract", "18446744073709551615", "0"}, "18446744073709551615"},
      {{"add_float", "1", "2"}, R"("3.0")"},
      {{"add_float", "0.1", "0.2"}, R"("0.3")"},
      {{"add_float", "1.005", "0"}, R"("1.0")"},  // 1.005 is stored just below the half
      {{"add_float", "-0.001", "0"}, R"("-0.0")"},
  };
  for (const auto& [call, result] : cases) {
    EXPECT_EQ(filter_cases::result_of(call), result) << describe(call);
  }
}

// A numeric text is good enough for the comparisons but not for subtract or format_big_int, and a
// boolean does not count as a number. The message for negative digits in format_float has no
// filter name in front because it is the one qel::format_float itself throws; sig_figs words its
// own.
TEST(NumberFilters, RefuseWhatTheyCannotUse) {
  struct Case {
    Call call;
    std::string failure;
  };
  const std::vector<Case> cases = {
      {{"less_than", R"("abc")", "1"}, "ValueError: less_than: not an integer: 'abc'"},
      {{"greater_than", "null", "1"},
       "ValueError: greater_than: expected a number or a numeric text, got None"},
      {{"greater_than", "1", "true"},
       "ValueError: greater_than: expected a number or a numeric text, got True"},
      {{"subtract", R"("5")", "1"}, "ValueError: subtract: expected a number, got '5'"},
      {{"add_float", "null", "1"}, "ValueError: add_float: expected a number, got None"},
      {{"sig_figs", "1.5", "-1"}, "ValueError: sig_figs: digits must be at least 0, got -1"},
      {{"sig_figs", "null", "2"}, "ValueError: sig_figs: expected a number, got None"},
      {{"format_float", "1", "-1"}, "ValueError: digits must be at least 0, got -1"},
      {{"format_float", "1", "1075"},
       "ValueError: format_float: 1075 decimal places is out of range"},  // one past the bound
      {{"format_big_int", R"("12")", {}},
       "ValueError: format_big_int: expected a number, got '12'"},
  };
  for (const auto& [call, failure] : cases) {
    EXPECT_EQ(filter_cases::failure_of(call), failure) << describe(call);
  }
}

// Runs each test in a known time zone and puts the process's zone back afterwards.
class ToDatetime : public ::testing::Test {
 protected:
  void SetUp() override {
    // getenv gives null when TZ is not set, and its pointer may go stale once setenv runs, so the
    // text is copied.
    if (const char* zone = std::getenv("TZ")) saved_ = zone;
  }
  void TearDown() override {
    // Unset and empty are different states of TZ, so a variable that was not there is removed
    // again instead of being set to an empty text.
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    // The C library keeps the zone it last read; without this call later tests could still run in
    // the zone of this one.
    tzset();
  }
  // Call this from the test body, after SetUp has saved the old zone.
  static void use_zone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }

 private:
  // Empty when TZ was not set before the test.
  std::optional<std::string> saved_;
};

// POSIX zone texts count hours west of Greenwich as positive, so IST-5:30 lies 5 hours 30 minutes
// ahead of UTC: 22:13:20 becomes 03:43:20 on the next day. Zero, as a number or as text, means
// that there is no time, but -1 is a real one, a second before the epoch.
TEST_F(ToDatetime, WritesLocalTimeOrNotAvailable) {
  struct Case {
    const char* zone;
    std::string_view value;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"UTC0", "1700000000", "2023-11-14 22:13:20"},
      {"UTC0", R"("1700000000")", "2023-11-14 22:13:20"},  // numeric text
      {"UTC0", "1700000000.9", "2023-11-14 22:13:20"},     // the fraction is cut
      {"UTC0", "-1", "1969-12-31 23:59:59"},
      {"IST-5:30", "1700000000", "2023-11-15 03:43:20"},  // local time of the zone
      {"UTC0", "0", "N/A"},
      {"UTC0", R"("0")", "N/A"},
      {"UTC0", "null", "N/A"},
      {"UTC0", R"("")", "N/A"},
  };
  for (const auto& [zone, value, text] : cases) {
    use_zone(zone);
    EXPECT_EQ(qel::templatetags::apply_filter("to_datetime", json(value)), text)
        << value << " in " << zone;
  }
}

TEST_F(ToDatetime, RefusesTextThatIsNoTime) {
  use_zone("UTC0");
  EXPECT_EQ(filter_cases::failure_of(Call{"to_datetime", R"("soon")", {}}),
            "ValueError: to_datetime: not an integer: 'soon'");
  // The number itself parses as a 64-bit integer; it is the date, some 292 billion years ahead,
  // that cannot be written.
  EXPECT_EQ(filter_cases::failure_of(Call{"to_datetime", "9223372036854775807", {}}),
            "ValueError: to_datetime: 9223372036854775807 seconds is beyond the calendar");
}

// The digits decide the type of the result. Without them, or with null, both tags give a fraction;
// with 2 they give trimmed text. At 0 they part ways: multiply gives an integer cut towards zero,
// so 7.5 becomes 7, while divide gives rounded text, so 3.5 becomes "4".
TEST(SimpleTags, MultiplyAndDivide) {
  struct Case {
    std::string_view tag;
    std::string_view arguments;
    std::string_view keywords;
    std::string result;
  };
  const std::vector<Case> cases = {
      {"multiply", "[2, null, 3]", "{}", "0.0"},  // none counts as 0
      {"multiply", "[2.5, 3]", R"({"digits": 0})", "7"},
      {"multiply", "[-2.5, 3]", R"({"digits": 0})", "-7"},  // cut towards zero
      {"multiply", "[]", "{}", "1.0"},                      // the empty product
      {"multiply", "[2, 3]", "{}", "6.0"},                  // always a fraction
      {"multiply", "[2, 3]", R"({"digits": null})", "6.0"},
      {"multiply", "[2.5, 3]", R"({"digits": 2})", R"("7.5")"},
      {"multiply", "[1.234, 1]", R"({"digits": 2})", R"("1.23")"},
      {"multiply", "[1e10, 1e10]", R"({"digits": 0})", "100000000000000000000"},
      {"divide", "[1, 4]", "{}", "0.25"},
      {"divide", "[6, 3]", "{}", "2.0"},
      {"divide", "[1, 3]", R"({"digits": 2})", R"("0.33")"},
      {"divide", "[7, 2]", R"({"digits": 0})", R"("4")"},  // 3.5 halves to even
      {"divide", "[5, 2, 1]", "{}", R"("2.5")"},           // digits as third argument
  };
  for (const auto& [tag, arguments, keywords, result] : cases) {
    EXPECT_EQ(support::py::dumps(qel::templatetags::call_tag(tag, json(arguments), json(keywords))),
              result)
        << tag << arguments << keywords;
  }
}

// None is refused by divide although multiply counts it as 0. A product that overflows to infinity
// fails here because digits 0 asks for an integer.
TEST(SimpleTags, RefuseWhatTheyCannotUse) {
  struct Case {
    std::string_view tag;
    std::string_view arguments;
    std::string_view keywords;
    std::string failure;
  };
  const std::vector<Case> cases = {
      {"divide", "[1, 0]", "{}", "ValueError: divide: division by zero"},
      {"divide", "[1, -0.0]", "{}", "ValueError: divide: division by zero"},
      {"divide", "[1]", "{}",
       "ValueError: divide: takes a numerator, a denominator and digits, got 1 arguments"},
      {"divide", "[1, 2, 3]", R"({"digits": 1})",
       "ValueError: divide: digits given both as argument and as keyword"},
      {"divide", "[null, 2]", "{}", "ValueError: divide: expected a number, got None"},
      {"multiply", R"(["2"])", "{}", "ValueError: multiply: expected a number, got '2'"},
      {"multiply", "[]", R"({"places": 2})", "ValueError: multiply: unexpected keyword 'places'"},
      {"multiply", "[1e300, 1e300]", R"({"digits": 0})",
       "ValueError: multiply: cannot convert inf to an integer"},
      {"multiply", "[2]", R"({"digits": 2.5})",
       "ValueError: multiply: expected a whole number, got 2.5"},
  };
  for (const auto& [tag, arguments, keywords, failure] : cases) {
    // Call describes filters only, so a tag goes through the failure_of overload that takes an
    // action.
    EXPECT_EQ(filter_cases::failure_of(
                  [&] { (void)qel::templatetags::call_tag(tag, json(arguments), json(keywords)); }),
              failure)
        << tag << arguments << keywords;
  }
}

}  // namespace
