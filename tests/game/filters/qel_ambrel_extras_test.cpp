#include "game/filters/qel_ambrel_extras.hpp"

#include "game/filters/filter_cases.hpp"
#include "game/rules/game_data.hpp"
#include "game/rules/gene_encoder.hpp"
#include "support/errors.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using qel::format_float;

TEST(FormatFloat, WritesShortFixedPointText) {
  struct Case {
    std::optional<double> value;
    int digits;
    std::string text;
  };
  // Expected texts from Python: '%.*f' % (digits, round(value, digits)), trimmed.
  const std::vector<Case> cases = {
      {1.23456, 3, "1.235"},
      {2.5, 3, "2.5"},
      {3, 2, "3.0"},  // a whole number keeps one decimal zero
      {5, 6, "5.0"},
      {0.0000001, 6, "0.0"},  // below half the last place
      {1e-05, 4, "0.0"},
      {1e-05, 6, "0.00001"},  // no exponent form
      {1e-07, 20, "0.0000001"},
      {100, 0, "100"},  // no places: nothing is trimmed
      {0.0, 0, "0"},
      {100.0, 2, "100.0"},
      {2000.0, 1, "2000.0"},  // zeros before the point stay
      {1234567.891, 2, "1234567.89"},
      {1e16, 2, "10000000000000000.0"},
      {1e22, 3, "10000000000000000000000.0"},
      {12345678901234567891.0, 2, "12345678901234567168.0"},  // the double of a large integer
      {0.1 + 0.2, 6, "0.3"},
      {0.000123456789, 10, "0.0001234568"},
      {0.125, 2, "0.12"},  // exact tie: halves to even
      {2.675, 2, "2.67"},  // the double lies below the half
      {0.5, 0, "0"},
      {1.5, 0, "2"},
      {-1.5, 0, "-2"},
      {-2.5, 1, "-2.5"},
      {-7.0, 3, "-7.0"},
      {-0.0001, 2, "-0.0"},  // a negative value rounding to zero keeps its sign
      {-0.4, 0, "-0"},
      {std::nullopt, 2, ""},  // no value: empty text, not "0.0"
  };
  for (const auto& [value, digits, text] : cases) {
    EXPECT_EQ(format_float(value, digits), text)
        << (value ? std::to_string(*value) : "none") << " to " << digits;
  }
}

TEST(FormatFloat, NegativeDigitsAreRefused) {
  try {
    (void)format_float(1.0, -1);
    ADD_FAILURE() << "negative digits accepted";
  } catch (const support::ValueError& error) {
    EXPECT_STREQ(error.what(), "digits must be at least 0, got -1");
  }
}

TEST(TemplateLibrary, RegistersEveryFilterAndTagByName) {
  const std::vector<std::string_view> filters = {
      "is_list",        "is_dict",        "starts_with",     "get_item",
      "slice_str",      "attr",           "list_index",      "index",
      "str_append",     "rarity_to_text", "rarity_to_color", "class_to_color",
      "bonus_to_color", "rank_color",     "to_datetime",     "sig_figs",
      "format_float",   "format_big_int", "less_than",       "greater_than",
      "subtract",       "add_float"};
  std::vector<std::string_view> registered;
  for (const auto& entry : qel::templatetags::filter_library()) registered.push_back(entry.name);
  EXPECT_EQ(registered, filters);

  registered.clear();
  for (const auto& entry : qel::templatetags::tag_library()) registered.push_back(entry.name);
  EXPECT_EQ(registered, (std::vector<std::string_view>{"multiply", "divide"}));
}

TEST(TemplateLibrary, RefusesUnknownNamesAndWrongArgumentCounts) {
  using filter_cases::Call;
  using filter_cases::failure_of;
  EXPECT_EQ(failure_of(Call{"upper", R"("a")", {}}), "KeyError: no template filter named 'upper'");
  EXPECT_EQ(failure_of(Call{"rarity_to_text", "1", "2"}),
            "ValueError: rarity_to_text takes no argument");
  EXPECT_EQ(failure_of(Call{"get_item", "{}", {}}), "ValueError: get_item requires an argument");
  EXPECT_EQ(failure_of([] {
              (void)qel::templatetags::call_tag("sum", filter_cases::json("[1]"),
                                                filter_cases::json("{}"));
            }),
            "KeyError: no template tag named 'sum'");
}

TEST(TemplateLibrary, PagesInsertResultsHtmlEscaped) {
  using filter_cases::json;
  using qel::templatetags::apply_filter;
  using qel::templatetags::render_html;
  const auto hostile = json(R"("<script>alert('x')</script>")");
  const auto tail = json(R"(" & \"q\"")");
  const auto joined = apply_filter("str_append", hostile, &tail);
  // The filter gives the raw text; escaping happens once, where the page inserts it.
  EXPECT_EQ(joined, "<script>alert('x')</script> & \"q\"");
  EXPECT_EQ(render_html(joined),
            "&lt;script&gt;alert(&#x27;x&#x27;)&lt;/script&gt; &amp; &quot;q&quot;");

  const auto with_default = json(R"("price,default=<b onmouseover=x>")");
  EXPECT_EQ(render_html(apply_filter("get_item", json("{}"), &with_default)),
            "&lt;b onmouseover=x&gt;");
  EXPECT_EQ(render_html(json(R"({"a": "<i>"})")), "{&#x27;a&#x27;: &#x27;&lt;i&gt;&#x27;}");
  // A gene label comes out of the record as the tables give it and is escaped on insertion.
  std::array<qel::test::TraitGenes, 12> visuals{};
  visuals[2] = {11, 0, 0, 0};  // backAppendage
  const auto hero = qel::QelGame::parse_visual_genes(qel::test::encode_genes(visuals));
  const auto key = json(R"("backAppendage")");
  const auto first = json("0");
  const auto label = apply_filter("list_index", apply_filter("get_item", hero, &key), &first);
  EXPECT_EQ(label, "(B12) Traveler's Pack");
  EXPECT_EQ(render_html(label), "(B12) Traveler&#x27;s Pack");
  const auto suffix = json(R"(" & more")");
  EXPECT_EQ(render_html(apply_filter("str_append", label, &suffix)),
            "(B12) Traveler&#x27;s Pack &amp; more");
  EXPECT_EQ(render_html(json("null")), "None");
  EXPECT_EQ(render_html(json("3.0")), "3.0");
}

}  // namespace
