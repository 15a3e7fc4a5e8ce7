/*
 * Tests the readers of ABI descriptions: the text of a single type, compact signatures with inputs
 * and outputs, and JSON interfaces. Good input is judged mainly by its canonical text, since that
 * is what gets hashed into selectors and topics. Bad input is judged by the error message, which
 * should lead the reader to the fault, for example by a position in the text or by the number of a
 * JSON entry.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eth/abi/function.hpp"
#include "eth/abi/interface.hpp"
#include "eth/abi/type.hpp"
#include "eth/bytes.hpp"
#include "rig/thrown_message.hpp"
#include "support/errors.hpp"

namespace {

using test_rig::thrown_message;
using testing::HasSubstr;
using testing::StartsWith;

using eth::abi::Kind;

TEST(AbiTypeText, ParsesToCanonicalText) {
  // Canonical text drops what must not change a hash: blanks, the word "tuple" and the short
  // aliases.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"uint256", "uint256"},
      {"uint", "uint256"},  // aliases hash as their full names
      {"int", "int256"},
      {"uint8", "uint8"},
      {"int256", "int256"},
      {"bytes1", "bytes1"},
      {"bytes32", "bytes32"},
      {"bytes", "bytes"},
      {"address[]", "address[]"},
      {"uint8[6][2]", "uint8[6][2]"},
      {" ( uint256 , address ) [ ] ", "(uint256,address)[]"},
      {"tuple(uint8,string)[3]", "(uint8,string)[3]"},
      {"(bool,(address,bytes)[])", "(bool,(address,bytes)[])"},
      {"()", "()"},
      {"()[2]", "()[2]"},  // elements of no size
  };
  for (const auto& [text, canonical] : cases) {
    EXPECT_EQ(eth::abi::parse_type(text).canonical(), canonical) << text;
  }
  // Solidity order: "uint8[6][2]" is two arrays of six.
  const auto bonuses = eth::abi::parse_type("uint8[6][2]");
  // The last suffix is the outermost array, so length() gives 2 and the element gives 6.
  EXPECT_EQ(bonuses.length(), 2u);
  EXPECT_EQ(bonuses.element().length(), 6u);
  EXPECT_FALSE(bonuses.is_dynamic());
  // An array of fixed length with static elements lies in place, without an offset, so its head is
  // all of its 2 * 6 = 12 words.
  EXPECT_EQ(bonuses.head_size(), 12u * 32);
  // One dynamic component is enough to make the whole tuple dynamic.
  EXPECT_TRUE(eth::abi::parse_type("(uint256,string)").is_dynamic());
}

TEST(AbiTypeText, FaultsNameTheTextAndPosition) {
  // Positions count from 0. In "uint256[x]" the fault is at the x, position 8, while a length that
  // reads well but is not allowed, as in "uint256[0]", is reported at its bracket, position 7.
  // When the text ends too early the position equals its length: 9 for "uint256[2". The largest
  // head allowed, 2^27 words of 32 bytes, comes to 2^32 bytes.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"uint7", "invalid ABI type text \"uint7\" at position 0: invalid ABI integer width 7"},
      {"uint264", "at position 0: unknown type \"uint264\""},
      {"int0", "at position 0: invalid ABI integer width 0"},
      {"bytes0", "at position 0: invalid ABI type bytes0"},
      {"bytes33", "at position 0: invalid ABI type bytes33"},
      {"uint08", "at position 0: unknown type \"uint08\""},
      {"fixed128x18", "unknown type \"fixed128x18\""},
      {"uint256[0]", "at position 7: invalid ABI array length 0"},
      // 2^27 + 1 words: one past the largest head (2^27 words parse).
      {"uint256[134217729]", "at position 7: ABI type uint256[134217729] is too large"},
      {"uint256[x]", "at position 8: invalid array length \"x\""},
      {"uint256[2", "at position 9: expected ']' at the end"},
      {"(uint256,address", "at position 16: expected ')' at the end"},
      {"(uint256,,bool)", "at position 9: expected a type, found ','"},
      {"", "at position 0: expected a type at the end"},
      {"uint256 x y", "unexpected text after the type"},
  };
  for (const auto& [text, message] : cases) {
    EXPECT_THAT(thrown_message([&] { (void)eth::abi::parse_type(text); }), HasSubstr(message))
        << text;
  }
}

TEST(AbiSignature, CompactFormsGiveFunctionTextAndTypes) {
  // The signature is the name with the canonical input types. The outputs are kept apart as a
  // tuple of their own and do not enter the signature.
  struct Case {
    const char* text;
    const char* signature;
    const char* outputs;
  };
  // The outer parentheses of the output part are the list itself. A function that returns one
  // tuple therefore has two pairs: "((uint112,uint112,uint32))" is one output with three
  // components, not three outputs.
  const std::vector<Case> cases = {
      {"balanceOf(address)(uint256)", "balanceOf(address)", "(uint256)"},
      {"totalSupply()(uint256)", "totalSupply()", "(uint256)"},
      {"getReserves()((uint112,uint112,uint32))", "getReserves()", "((uint112,uint112,uint32))"},
      {"getAmountsOut(uint256,address[])(uint256[])", "getAmountsOut(uint256,address[])",
       "(uint256[])"},
      {"getCurrentClassBonuses()(uint8[6][2])", "getCurrentClassBonuses()", "(uint8[6][2])"},
      {"aggregate((address,bytes)[])(uint256,bytes[])", "aggregate((address,bytes)[])",
       "(uint256,bytes[])"},
      {"tryBlockAndAggregate(bool,(address,bytes)[])(uint256,uint256,(bool,bytes)[])",
       "tryBlockAndAggregate(bool,(address,bytes)[])", "(uint256,uint256,(bool,bytes)[])"},
      // Blanks between the parts and parameter names are tolerated.
      {"getHero (uint256 id) ((uint256,(uint256,uint256),address) hero)", "getHero(uint256)",
       "((uint256,(uint256,uint256),address))"},
  };
  for (const auto& [text, signature, outputs] : cases) {
    const auto function = eth::abi::parse_signature(text);
    EXPECT_EQ(function.signature(), signature) << text;
    EXPECT_EQ(function.outputs().canonical(), outputs) << text;
  }
  // The selector is the first four bytes of the hash of the signature, so it depends on the inputs
  // alone.
  EXPECT_EQ(
      eth::to_hex(
          eth::abi::parse_signature("aggregate((address,bytes)[])(uint256,bytes[])").selector()),
      "0x252dba42");
  // The alias has to be expanded before hashing; otherwise both spellings would give different
  // selectors for the same function.
  EXPECT_EQ(eth::abi::parse_signature("f(uint)()").selector(),
            eth::abi::parse_signature("f(uint256)()").selector());
  // Parameter names are left out of the signature but are still kept with the inputs.
  EXPECT_EQ(eth::abi::parse_signature("getHero(uint256 id)((uint256 a) hero)").inputs().names(),
            std::vector<std::string>{"id"});
}

TEST(AbiSignature, MalformedSignaturesAreRejected) {
  // In the first case the text ends at position 18, where the output list should begin. The list
  // is required even when nothing is returned, as in "f(uint)()". In the last case position 10 is
  // the start of the misspelled type, counted in the whole signature and not within the input
  // list.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"balanceOf(address)", "at position 18: expected the output list"},
      {"(address)(uint256)", "at position 0: expected the function name"},
      {"balanceOf(address)(uint256)x", "at position 27: unexpected text after the signature"},
      {"balanceOf(adress)(uint256)", "at position 10: unknown type \"adress\""},
  };
  for (const auto& [text, message] : cases) {
    const auto what = thrown_message([&] { (void)eth::abi::parse_signature(text); });
    EXPECT_THAT(what, HasSubstr(message));
    // The whole signature is quoted even when only one type inside it is wrong.
    EXPECT_THAT(what, HasSubstr(std::string("\"") + text + "\""));
  }
}

// Holds what the lookups below rely on: a tuple with an array of tuples inside, two functions of
// one name with 3 and 4 inputs, and one event and one error. The receive entry has neither name
// nor inputs and must still be accepted.
constexpr const char* kTokenAbi = R"([
  {"type":"function","name":"balanceOf","stateMutability":"view",
   "inputs":[{"name":"owner","type":"address"}],"outputs":[{"name":"","type":"uint256"}]},
  {"type":"function","name":"getHero","stateMutability":"view",
   "inputs":[{"name":"_id","type":"uint256"}],
   "outputs":[{"name":"","type":"tuple","components":[
       {"name":"id","type":"uint256"},
       {"name":"stats","type":"tuple[2]","components":[
           {"name":"strength","type":"uint16"},{"name":"tags","type":"string[]"}]},
       {"name":"owner","type":"address"}]}]},
  {"type":"function","name":"safeTransferFrom","inputs":[
     {"name":"from","type":"address"},{"name":"to","type":"address"},{"name":"id","type":"uint256"}],
   "outputs":[]},
  {"type":"function","name":"safeTransferFrom","inputs":[
     {"name":"from","type":"address"},{"name":"to","type":"address"},{"name":"id","type":"uint256"},
     {"name":"data","type":"bytes"}],"outputs":[]},
  {"type":"event","name":"Transfer","anonymous":false,"inputs":[
     {"name":"from","type":"address","indexed":true},{"name":"to","type":"address","indexed":true},
     {"name":"value","type":"uint256","indexed":false}]},
  {"type":"error","name":"InsufficientBalance","inputs":[
     {"name":"available","type":"uint256"},{"name":"required","type":"uint256"}]},
  {"type":"constructor","inputs":[{"name":"supply","type":"uint256"}]},
  {"type":"receive","stateMutability":"payable"}
])";

TEST(AbiInterface, JsonTextGivesFunctionsEventsAndErrors) {
  const auto contract = eth::abi::Interface::parse(kTokenAbi);
  const auto& balance = contract.function("balanceOf");
  EXPECT_EQ(balance.signature(), "balanceOf(address)");
  EXPECT_EQ(balance.state_mutability(), "view");
  EXPECT_EQ(balance.inputs().names(), std::vector<std::string>{"owner"});
  // Compares addresses, not contents: the search by selector must give the very object that the
  // search by name gave. Such references belong to the interface and are valid only as long as it
  // lives.
  EXPECT_EQ(contract.find_function(balance.selector()), &balance);

  const auto& hero = contract.function("getHero");
  // In JSON the array suffix stands on the word "tuple" and the components are listed apart; the
  // canonical text joins them, so "tuple[2]" becomes "(uint16,string[])[2]".
  EXPECT_EQ(hero.outputs().canonical(), "((uint256,(uint16,string[])[2],address))");
  // The path goes from the output list to its one tuple, on to the second component "stats", which
  // is an array, and then to the element type that holds the names.
  EXPECT_EQ(hero.outputs().components()[0].components()[1].element().names(),
            (std::vector<std::string>{"strength", "tags"}));

  const auto& transfer = contract.event("Transfer");
  EXPECT_EQ(eth::to_hex(transfer.topic()),
            "0xddf252ad1be2c89b69c2b068fc378daa952ba7f163c4a11628f55a4df523b3ef");
  // One flag for each input, in the order of declaration.
  EXPECT_EQ(transfer.indexed(), (std::vector<bool>{true, true, false}));
  EXPECT_EQ(contract.find_event(transfer.topic()), &transfer);
  EXPECT_EQ(contract.errors().at(0).signature(), "InsufficientBalance(uint256,uint256)");
  EXPECT_EQ(contract.constructor_inputs().canonical(), "(uint256)");

  // Overloads are told apart by signature; a bare overloaded name is refused.
  EXPECT_EQ(contract.function("safeTransferFrom(address,address,uint256,bytes)").inputs().length(),
            4u);
  EXPECT_THROW((void)contract.function("safeTransferFrom"), support::ValueError);
  // The number of inputs is a second way to choose between overloads, and is enough here because
  // they take 3 and 4.
  EXPECT_EQ(contract.function("safeTransferFrom", 3).signature(),
            "safeTransferFrom(address,address,uint256)");
  // A search that finds nothing is a KeyError, while the ambiguous name above is a ValueError, so
  // callers can tell the two apart.
  EXPECT_EQ(thrown_message<support::KeyError>([&] { (void)contract.function("balanceOf", 2); }),
            "ABI has no function \"balanceOf\" with 2 inputs");
  EXPECT_EQ(thrown_message<support::KeyError>([&] { (void)contract.function("approve"); }),
            "ABI has no function \"approve\"");
  // A compiler artifact holds the list under "abi".
  std::string artifact_text = R"({"abi":)";
  artifact_text.append(kTokenAbi).append("}");
  const auto artifact = eth::abi::Interface::parse(artifact_text);
  EXPECT_EQ(artifact.functions().size(), contract.functions().size());
}

TEST(AbiInterface, MalformedJsonTextNamesTheFault) {
  // The first text breaks off after 41 bytes, and the reported byte 42 is the one that would have
  // come next. The number 1e7777 is correct JSON grammar but does not fit a double, so the JSON
  // library rejects it in another way than bad syntax, and that too has to come out as an ABI
  // error. Faults inside an entry are told from the outside in: entry number, name, input number,
  // then the message of the type parser.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {R"([{"type":"function","name":"f","inputs":[)", "invalid ABI JSON at byte 42"},
      {R"({"type":"function"})", "expected a list of entries"},
      {R"([{"type":"function","inputs":[1e7777]}])", "invalid ABI JSON: "},  // found by fuzzing
      {R"([{"type":"function","inputs":[]}])", "entry 0: missing \"name\""},
      {R"([{"type":"function","name":"f","inputs":[{"name":"a","type":"uint7"}]}])",
       "entry 0 \"f\": inputs[0]: invalid ABI type text \"uint7\""},
      {R"([{"type":"function","name":"f","inputs":[{"name":"a","type":"tuple[]"}]}])",
       "entry 0 \"f\": inputs[0]: a tuple type without \"components\""},
      {R"([{"type":"event","name":"E","inputs":[{"name":"a"}]}])", "inputs[0]: missing \"type\""},
      {R"([{"type":"modifier","name":"m"}])", "unknown entry type \"modifier\""},
  };
  for (const auto& [text, message] : cases) {
    EXPECT_THAT(thrown_message([&] { (void)eth::abi::Interface::parse(text); }), HasSubstr(message))
        << text;
  }
}

}  // namespace
