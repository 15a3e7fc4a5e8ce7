/*
 * Checks the filters that test, pick from, cut and join values of mixed types, calling them by
 * name with JSON texts. One table holds results and the other refusals, and both go through the
 * helpers in filter_cases. Between them they fix where a filter is lenient and where it is strict,
 * above all for the similar pairs get_item and attr, and list_index and index.
 */
#include "game/filters/value_filters.hpp"

#include "game/filters/filter_cases.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using filter_cases::Call;
using filter_cases::describe;

TEST(ValueFilters, PickTestAndJoinValues) {
  struct Case {
    Call call;
    std::string result;
  };
  const std::vector<Case> cases = {
      {{"is_list", "[1, 2]", {}}, "true"},
      {{"is_list", "[]", {}}, "true"},
      {{"is_list", R"("ab")", {}}, "false"},  // a text is no list
      {{"is_list", "null", {}}, "false"},
      {{"is_dict", R"({"a": 1})", {}}, "true"},
      {{"is_dict", "[]", {}}, "false"},
      {{"starts_with", R"("Summoner")", R"("Sum")"}, "true"},
      {{"starts_with", R"("Summoner")", R"("sum")"}, "false"},  // case counts
      {{"starts_with", R"("")", R"("")"}, "true"},
      {{"get_item", R"({"price": 3})", R"("price")"}, "3"},
      {{"get_item", R"({"a": 1})", R"("price")"}, "null"},
      {{"get_item", R"({"a": 1})", R"("price,default=N/A")"}, R"("N/A")"},
      {{"get_item", R"({"price": 3})", R"(" price ,default= N/A ")"}, "3"},  // both parts trimmed
      {{"get_item", R"({"a": 1})", R"(" price ,default= N/A ")"}, R"("N/A")"},
      {{"get_item", R"({"price": null})", R"("price,default=0")"}, "null"},  // present entry wins
      {{"get_item", R"({"5": "five"})", "5"}, R"("five")"},  // a number key by its text
      {{"slice_str", R"("Summoner")", "3"}, R"("Sum")"},
      {{"slice_str", R"("ab")", "10"}, R"("ab")"},  // past the end
      {{"slice_str", R"("abc")", "0"}, R"("")"},
      {{"slice_str", R"("abcd")", "-1"}, R"("abc")"},  // negative drops from the end
      {{"slice_str", R"("abc")", "-5"}, R"("")"},
      {{"slice_str", R"("Ünïcode")", "2"}, R"("\u00dcn")"},  // characters, not bytes
      {{"attr", R"({"name": "Kaia", "level": 3})", R"("level")"}, "3"},
      {{"list_index", "[10, 20, 30]", R"("1")"}, "20"},
      {{"list_index", "[10, 20, 30]", R"(" 0 ")"}, "10"},
      {{"list_index", "[10, 20, 30]", "2.9"}, "30"},  // fractions are cut
      {{"list_index", "[10, 20, 30]", "-1"}, "30"},
      {{"list_index", R"("Sage")", "1"}, R"("a")"},
      {{"index", "[10, 20, 30]", "0"}, "10"},
      {{"index", "[10, 20, 30]", "-3"}, "10"},  // first element from the end
      {{"index", R"([[1, 2], {"a": null}])", "1"}, R"({"a": null})"},
      {{"str_append", R"("a")", R"("b")"}, R"("ab")"},
      {{"str_append", "1", "2"}, R"("12")"},
      {{"str_append", "1.0", "null"}, R"("1.0None")"},
      {{"str_append", "true", R"([1, "x"])"}, R"("True[1, 'x']")"},
  };
  for (const auto& [call, result] : cases) {
    EXPECT_EQ(filter_cases::result_of(call), result) << describe(call);
  }
}

// A position outside the list is a KeyError, while one of the wrong type is a ValueError. index
// accepts whole numbers only and refuses even 1.0. list_index cuts the number 2.9 to 2 but refuses
// the text "1.5", because a text must itself be an integer. Position -3 fails on 2 elements since
// it would land at -1. A missing name is an error for attr, where get_item gives null.
TEST(ValueFilters, RefuseWhatTheyCannotUse) {
  struct Case {
    Call call;
    std::string failure;
  };
  const std::vector<Case> cases = {
      {{"list_index", "[1, 2]", "2"},
       "KeyError: list_index: position 2 is out of range for 2 elements"},  // one past the end
      {{"list_index", "[]", "0"},
       "KeyError: list_index: position 0 is out of range for 0 elements"},
      {{"list_index", "[1]", R"("x")"}, "ValueError: list_index: not an integer: 'x'"},
      {{"list_index", "[1]", R"("1.5")"}, "ValueError: list_index: not an integer: '1.5'"},
      {{"list_index", "[1]", "null"},
       "ValueError: list_index: expected a number or a numeric text, got None"},
      {{"list_index", R"({"0": 1})", "0"},
       "ValueError: list_index: expected a list or a text, got {'0': 1}"},
      {{"index", "[1, 2]", R"("1")"}, "ValueError: index: expected a whole number, got '1'"},
      {{"index", "[1, 2]", "1.0"}, "ValueError: index: expected a whole number, got 1.0"},
      {{"index", "[1, 2]", "-3"}, "KeyError: index: position -3 is out of range for 2 elements"},
      {{"attr", R"({"a": 1})", R"("b")"}, "KeyError: attr: no attribute 'b'"},
      {{"attr", "[1]", R"("b")"}, "KeyError: attr: a value of type array has no attribute 'b'"},
      {{"get_item", "[1]", R"("a")"}, "ValueError: get_item: expected a map, got [1]"},
      {{"get_item", R"({"a": 1})", "null"}, "ValueError: get_item: expected a text, got None"},
      {{"starts_with", "5", R"("a")"}, "ValueError: starts_with: expected a text, got 5"},
      {{"slice_str", "null", "2"}, "ValueError: slice_str: expected a text, got None"},
      {{"slice_str", R"("abc")", R"("2")"},
       "ValueError: slice_str: expected a whole number, got '2'"},
  };
  for (const auto& [call, failure] : cases) {
    EXPECT_EQ(filter_cases::failure_of(call), failure) << describe(call);
  }
}

}  // namespace
