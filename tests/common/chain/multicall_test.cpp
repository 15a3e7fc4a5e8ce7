/*
 * Follows a batched contract call from text to result: a signature of the form
 * name(inputs)(outputs) is split, a call is built from it with its arguments, and answers are
 * decoded by the output types. Expected bytes come from the eth::abi encoder, so the two sides are
 * checked against each other. The last cases cover the ordered store of named results and the
 * decoding of a whole batch answer, where the number of results must match the number of calls
 * added.
 */
#include "common/chain/multicall.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eth/abi/encode.hpp"
#include "eth/abi/function.hpp"
#include "eth/abi/type.hpp"
#include "eth/bytes.hpp"
#include "support/errors.hpp"

namespace {

namespace abi = eth::abi;
using Texts = std::vector<std::string>;
using qel::MulticallInfo;

// Written in lower case, so the mixed-case checksum expected further down has to be worked out
// from the address.
constexpr const char* kToken = "0x5fbdb2315678afecb367f032d93f642f64180aa3";

TEST(MulticallSignature, SplitsNameInputsAndOutputs) {
  const struct {
    const char* signature;
    // The name with its input types is the text a selector is hashed from; the outputs take no
    // part in it.
    const char* function_text;
    Texts inputs;
    Texts outputs;
  } rows[] = {
      {"balanceOf(address)(uint256)", "balanceOf(address)", {"address"}, {"uint256"}},
      {"totalSupply()(uint256)", "totalSupply()", {}, {"uint256"}},
      // one tuple output, kept whole
      {"getReserves()((uint112,uint112,uint32))",
       "getReserves()",
       {},
       {"(uint112,uint112,uint32)"}},
      {"getAmountsOut(uint256,address[])(uint256[])",
       "getAmountsOut(uint256,address[])",
       {"uint256", "address[]"},
       {"uint256[]"}},
      {"getCurrentClassBonuses()(uint8[6][2])", "getCurrentClassBonuses()", {}, {"uint8[6][2]"}},
      {"f(bool,(address,bytes)[])(uint256,bytes[])",
       "f(bool,(address,bytes)[])",
       {"bool", "(address,bytes)[]"},
       {"uint256", "bytes[]"}},
      // blanks anywhere are removed first
      {"balanceOf (address) (uint256)", "balanceOf(address)", {"address"}, {"uint256"}},
  };
  for (const auto& [signature, function_text, inputs, outputs] : rows) {
    const auto parts = qel::parse_signature(signature);
    EXPECT_EQ(parts.function_text, function_text) << signature;
    EXPECT_EQ(parts.inputs, inputs) << signature;
    EXPECT_EQ(parts.outputs, outputs) << signature;
  }
}

// The two unbalanced rows fail in different ways: in 'f(uint256))(bool)' the second ')' closes a
// parenthesis that was never opened, while 'f((uint256)(bool)' reaches its end with one still
// open.
TEST(MulticallSignature, RefusesSignaturesWithoutBothParts) {
  const struct {
    const char* signature;
    const char* message;
  } rows[] = {
      {"balanceOf(address)",
       "Invalid call signature 'balanceOf(address)': expected "
       "name(inputs)(outputs)"},
      {"(address)(uint256)", "Invalid call signature '(address)(uint256)': no function name"},
      {"f(uint256)(uint256)(bool)",
       "Invalid call signature 'f(uint256)(uint256)(bool)': expected name(inputs)(outputs)"},
      {"f(uint256)x(bool)", "Invalid call signature 'f(uint256)x(bool)': text between the parts"},
      {"f(uint256))(bool)", "Invalid call signature 'f(uint256))(bool)': unbalanced parentheses"},
      {"f((uint256)(bool)", "Invalid call signature 'f((uint256)(bool)': unbalanced parentheses"},
  };
  for (const auto& [signature, message] : rows) {
    try {
      (void)qel::parse_signature(signature);
      // Not a fatal failure, so the remaining rows are still checked. An exception of another type
      // is not caught here and ends the test.
      ADD_FAILURE() << "no error for " << signature;
    } catch (const support::ValueError& error) {
      EXPECT_STREQ(error.what(), message);
    }
  }
}

// In '(uint256,((bool,bytes)[2],address)[])' only the comma after uint256 lies directly inside the
// outer parentheses. The commas after bool and after [2] lie deeper, so two types come out, not
// four.
TEST(MulticallSignature, TypeListsSplitAtTopLevelCommasOnly) {
  const struct {
    const char* list;
    Texts types;
  } rows[] = {
      {"()", {}},
      {"(bool,(address,bytes)[])", {"bool", "(address,bytes)[]"}},
      {"((uint112,uint112,uint32))", {"(uint112,uint112,uint32)"}},
      {"(uint256,((bool,bytes)[2],address)[])", {"uint256", "((bool,bytes)[2],address)[]"}},
  };
  for (const auto& [list, types] : rows) EXPECT_EQ(qel::parse_type_string(list), types) << list;
  // A list needs its outer parentheses even for one type.
  EXPECT_THROW((void)qel::parse_type_string("uint256"), support::ValueError);
  EXPECT_THROW((void)qel::parse_type_string("((uint256)"), support::ValueError);
}

TEST(MulticallCall, ASingleArgumentIsTheOneElementListAndBlanksDoNotMatter) {
  const qel::Call single(MulticallInfo{kToken, "getCurrentStamina(uint256)(uint256)", 12, "s"});
  const qel::Call listed(MulticallInfo{kToken, "getCurrentStamina(uint256)(uint256)",
                                       abi::Value(std::vector<abi::Value>{12}), "s"});
  const qel::Call blanks(MulticallInfo{kToken, "getCurrentStamina(uint256) (uint256)", 12, "s"});
  // Encoded with empty outputs on purpose: call data holds the selector and the arguments, so the
  // output types must not change it.
  const auto expected =
      abi::encode_call(abi::parse_signature("getCurrentStamina(uint256)()"), {12});
  EXPECT_EQ(single.data, expected);
  EXPECT_EQ(listed.data, expected);
  EXPECT_EQ(blanks.data, expected);
  EXPECT_EQ(single.target.checksum(), "0x5FbDB2315678afecb367f032d93F642f64180aa3");
  EXPECT_EQ(eth::to_hex(single.selector), eth::to_hex(eth::selector("getCurrentStamina(uint256)")));
}

// With no inputs the call data is the four selector bytes, eight hex digits after 0x.
TEST(MulticallCall, NoArgumentsGiveTheSelectorAlone) {
  const qel::Call call(MulticallInfo{kToken, "totalSupply()(uint256)", std::nullopt, "t"});
  EXPECT_EQ(eth::to_hex(call.data), "0x18160ddd");
}

// Each row must fail in the constructor of the call: a bad address, a missing output part, a bool
// where an address is due, and no argument where one is due.
TEST(MulticallCall, FaultsAreRaisedBeforeAnythingIsSent) {
  const struct {
    MulticallInfo info;
    const char* message_start;
  } rows[] = {
      {{"0x1234", "totalSupply()(uint256)", std::nullopt, "t"}, "\"0x1234\" is not an address"},
      {{kToken, "totalSupply()", std::nullopt, "t"}, "Invalid call signature"},
      {{kToken, "balanceOf(address)(uint256)", abi::Value(true), "b"},
       "Arguments do not fit 'balanceOf(address)(uint256)'"},
      {{kToken, "balanceOf(address)(uint256)", std::nullopt, "b"},  // missing argument
       "Arguments do not fit 'balanceOf(address)(uint256)'"},
  };
  for (const auto& [info, message_start] : rows) {
    try {
      const qel::Call call(info);
      ADD_FAILURE() << "no error for " << info.abi;
    } catch (const support::ValueError& error) {
      const std::string text = error.what();
      // The text may stand anywhere in the message, so wording before or after it can change
      // without breaking the row.
      EXPECT_NE(text.find(message_start), std::string::npos) << text;
    }
  }
}

// One output decodes to the bare value, a single tuple output to the list of its members, and
// several outputs to a list with one value for each.
TEST(MulticallCall, DecodesByItsOutputTypes) {
  // Solidity reads array sizes from the inside out: uint8[6][2] is two rows of six, which is why
  // the loops run to 2 and then to 6.
  const qel::Call bonuses(MulticallInfo{kToken, "getCurrentClassBonuses()(uint8[6][2])", {}, "b"});
  std::vector<abi::Value> rows;
  for (int i = 0; i < 2; ++i) {
    std::vector<abi::Value> row;
    // Gives 0 to 5 in the first row and 10 to 15 in the second. All twelve values differ, so a
    // mixed-up order of rows or cells would show.
    for (int j = 0; j < 6; ++j) row.emplace_back(i * 10 + j);
    rows.emplace_back(std::move(row));
  }
  const abi::Value table(rows);
  const auto answer = abi::encode_value(abi::parse_type("uint8[6][2]"), table);
  EXPECT_EQ(bonuses.decode(answer), table);

  const qel::Call reserves(
      MulticallInfo{kToken, "getReserves()((uint112,uint112,uint32))", {}, "r"});
  const auto reserve_answer = abi::encode(abi::parse_type("(uint112,uint112,uint32)"), {5, 6, 7});
  EXPECT_EQ(reserves.decode(reserve_answer), abi::Value(std::vector<abi::Value>{5, 6, 7}));

  const qel::Call pair(MulticallInfo{kToken, "f()(uint256,bool)", {}, "p"});
  EXPECT_EQ(pair.decode(abi::encode(abi::parse_type("(uint256,bool)"), {9, true})),
            abi::Value(std::vector<abi::Value>{9, true}));

  // an answer shorter than the outputs, or empty (no contract there), decodes to none
  EXPECT_FALSE(reserves.decode(eth::Bytes(40, 0)).has_value());
  // Three static outputs need three 32-byte words, 96 bytes, so the 40 bytes above are too short;
  // here there is nothing to read at all.
  EXPECT_FALSE(bonuses.decode({}).has_value());
}

// Setting 'a' again replaces its value without moving it behind 'b' or adding an entry. A name
// stored without a value is still found and gives an empty optional, whereas an unknown name
// throws.
TEST(MulticallValues, ALaterValueOfTheSameNameKeepsTheFirstPlace) {
  qel::MulticallValues values;
  values.set("a", abi::Value(1));
  values.set("b", std::nullopt);
  values.set("a", abi::Value(3));
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values.begin()->first, "a");
  EXPECT_EQ(values.at("a"), abi::Value(3));
  EXPECT_FALSE(values.at("b").has_value());
  try {
    (void)values.at("c");
    ADD_FAILURE();
  } catch (const support::KeyError& error) {
    EXPECT_STREQ(error.what(), "No multicall result named 'c'");
  }
}

TEST(MulticallBatch, AnAnswerOfTheWrongShapeIsAnError) {
  qel::Multicall batch(false);
  batch.add(qel::Call(MulticallInfo{kToken, "totalSupply()(uint256)", std::nullopt, "t"}));
  // Ten bytes cannot hold even one 32-byte ABI word. Unlike a single call, which gives none for a
  // short answer, the batch throws.
  EXPECT_THROW((void)batch.decode(eth::Bytes(10, 0)), support::ValueError);
  // well formed, but answering no calls for one asked
  const auto empty = abi::encode(abi::parse_type("(uint256,uint256,(bool,bytes)[])"),
                                 {1, 2, abi::Value(std::vector<abi::Value>{})});
  try {
    (void)batch.decode(empty);
    ADD_FAILURE();
  } catch (const support::ValueError& error) {
    EXPECT_STREQ(error.what(), "Multicall3 answered 0 calls instead of 1");
  }
}

}  // namespace
