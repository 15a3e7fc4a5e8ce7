/*
 * Checks a set of small helpers, many of them from tables of inputs and expected results: text
 * building, map merging, wallet keys, form numbers and enumerations turned into JSON. Where a
 * helper throws, the exact message is compared. The cases are independent of each other, and only
 * the last one uses threads: it fetches the shared pool from several at once and then runs a task
 * through the background call.
 */
#include "common/services/utils.hpp"

#include <gtest/gtest.h>

#include <array>
#include <nlohmann/json.hpp>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

#include "support/log.hpp"

namespace {

using nlohmann::ordered_json;
using qel::Utils;

TEST(StringBuilder, PrintAddsLineBreaksAndToStringStripsTheTrailingOnes) {
  const struct {
    std::vector<std::string> printed;
    const char* text;
  } cases[] = {
      {{}, ""},
      {{"a", ""}, "a"},  // an empty print adds only a line break, which is stripped
      {{"a", "b"}, "a\nb"},
      {{"  a \t"}, "  a"},  // leading blanks stay
  };
  for (const auto& [printed, text] : cases) {
    qel::StringBuilder builder;
    for (const auto& line : printed) builder.print(line);
    // For the prints "a" and "" the builder holds "a" and two line breaks, and both are stripped.
    // Blanks and tabs at the end go as well, so "  a \t" gives "  a".
    EXPECT_EQ(builder.to_string(), text);
  }
}

TEST(StringBuilder, WriteAppendsUnchangedAndGetvalueKeepsEverything) {
  qel::StringBuilder builder;
  builder.write("x");
  builder.print("y");
  // The line break added by print() is still there; to_string() would have removed it.
  EXPECT_EQ(builder.getvalue(), "xy\n");
}

TEST(RecursiveMerge, NestedMapsMergeAndOtherValuesReplace) {
  auto first = ordered_json::parse(R"({"a": {"x": 1, "y": 2}, "b": 1, "c": [1]})");
  const auto second = ordered_json::parse(R"({"a": {"y": 3}, "b": {"z": 1}, "c": [2], "d": 4})");
  const auto& merged = Utils::recursive_merge(first, second);
  // The merge works in place and returns a reference to its first argument, so a caller who still
  // needs the old map has to copy it beforehand.
  EXPECT_EQ(&merged, &first);
  // "a" is a map on both sides, so "x" stays and "y" becomes 3. "b" changes from a number to a map
  // and is replaced, and "c" is replaced too, not appended to. The new key "d" goes to the end.
  EXPECT_EQ(first.dump(), R"({"a":{"x":1,"y":3},"b":{"z":1},"c":[2],"d":4})");
}

TEST(ValidateWallet, TheKeyMustBelongToTheAddressInChecksumForm) {
  // The well-known first development account.
  const std::string address = "0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266";
  const std::string key = "ac0974bec39a17e36ba4a6b4d238ff944bacb478cbed5efcae784d7bf4f2ff80";
  const struct {
    std::string address;
    std::string key;
    bool valid;
  } cases[] = {
      {address, key, true},
      {address, "0x" + key, true},
      {"0xf39fd6e51aad88f6f4ce6ab8827279cfffb92266", key, false},  // not in checksum form
      {"0x70997970C51812dc3A010C7d01b50e0d17dc79C8", key, false},  // another wallet
  };
  for (const auto& [wallet, hex, valid] : cases) {
    // A well-formed key that does not match the address gives false; exceptions are kept for
    // malformed keys.
    EXPECT_EQ(Utils::validate_wallet(wallet, support::Secret(hex)), valid) << wallet;
  }
}

TEST(ValidateWallet, MalformedKeysRaiseValueErrorsThatHideTheKey) {
  const struct {
    const char* key;
    const char* message;
  } cases[] = {
      {"0xnothex", "a private key must be 64 hex digits"},
      {"0x0000000000000000000000000000000000000000000000000000000000000000",
       "a private key must be above zero and below the curve order"},
  };
  for (const auto& [key, message] : cases) {
    try {
      (void)Utils::validate_wallet("0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266",
                                   support::Secret(std::string(key)));
      ADD_FAILURE() << "no error for " << message;
    } catch (const support::ValueError& error) {
      // Comparing the whole message also proves that no part of the key was added to it.
      EXPECT_STREQ(error.what(), message);
    }
  }
}

TEST(GetKeyByValue, GivesTheFirstMatchingKeyOrRaisesIndexError) {
  const auto map = ordered_json::parse(R"({"a": 1, "b": 2, "c": 2, "d": "text"})");
  // Both "b" and "c" hold 2. The first in insertion order wins, which ordered_json preserves.
  EXPECT_EQ(Utils::get_key_by_value(map, 2), "b");
  EXPECT_EQ(Utils::get_key_by_value(map, "text"), "d");
  try {
    (void)Utils::get_key_by_value(map, 5);
    ADD_FAILURE() << "no error";
  } catch (const qel::IndexError& error) {
    EXPECT_STREQ(error.what(), "dict did not contain 5");
    EXPECT_EQ(error.kind(), "IndexError");
  }
}

TEST(CreateWalletKey, GivesAFreshKeyThatValidatesAgainstItsAddress) {
  const auto first = Utils::create_wallet_key();
  const auto second = Utils::create_wallet_key();
  EXPECT_TRUE(Utils::validate_wallet(first.public_address, first.private_key));
  // "0x" and 64 hex digits make 66 characters.
  EXPECT_EQ(first.private_key.size(), 66U);
  EXPECT_EQ(first.private_key.reveal().substr(0, 2), "0x");
  EXPECT_NE(first.public_address, second.public_address);
}

TEST(GetIntFromPost, ReadsWholeNumbersOnly) {
  const support::http::Pairs form{
      {"hero", " 42 "},
      {"neg", "-7"},
      {"frac", "1.5"},
      {"word", "abc"},
      {"big", "99999999999999999999"},
      {"twice", "1"},
      {"twice", "2"},
  };
  const struct {
    const char* field;
    std::optional<std::int64_t> value;
  } cases[] = {
      {"hero", 42},
      {"neg", -7},
      {"frac", std::nullopt},
      {"word", std::nullopt},
      {"big", std::nullopt},  // beyond 64 bits
      {"missing", std::nullopt},
      {"twice", 2},  // a repeated field reads as its last value
  };
  for (const auto& [field, value] : cases) {
    // An empty result stands for a missing field and for an unreadable one alike, so a caller
    // cannot tell them apart. Blanks around the number are accepted: " 42 " gives 42.
    EXPECT_EQ(Utils::get_int_from_post(form, field), value) << field;
  }
}

/// An enumeration shaped like the game's: members in declaration order, each with a name and a
/// value.
class Slot {
 public:
  struct Row {
    std::string_view name;
    int value;
    std::string_view label;
  };
  // The member with value 0 stands last, so sorting by value or by name would give another order
  // than the declared one and fail the test.
  static constexpr std::array<Row, 3> kRows{
      {{"Weapon", 1, "Main hand"}, {"Offhand", 2, "Off hand"}, {"NoSlot", 0, "None"}}};
  // Each row needs its index listed here; a row added to the table alone would not show up as a
  // member.
  [[nodiscard]] static std::vector<Slot> members() { return {Slot(0), Slot(1), Slot(2)}; }
  [[nodiscard]] std::string_view name() const { return kRows[index_].name; }
  [[nodiscard]] int value() const { return kRows[index_].value; }
  [[nodiscard]] std::string_view label() const { return kRows[index_].label; }

 private:
  explicit Slot(std::size_t index) : index_(index) {}
  // The position in kRows, not the member's value: index 2 has the value 0. It is not
  // range-checked, and the constructor is private, so outside code gets its slots from members().
  std::size_t index_;
};

TEST(BuildTemplateSafeEnum, OneEntryPerMemberNameInDeclarationOrder) {
  const ordered_json by_value = Utils::build_template_safe_enum<Slot>();
  EXPECT_EQ(by_value.dump(), R"({"Weapon":1,"Offhand":2,"NoSlot":0})");  // order kept
  // Members whose value is more than a number give the value the caller picks.
  const ordered_json by_pair = Utils::build_template_safe_enum<Slot>([](const Slot& slot) {
    return ordered_json::array({slot.value(), std::string(slot.label())});
  });
  EXPECT_EQ(by_pair.dump(), R"({"Weapon":[1,"Main hand"],"Offhand":[2,"Off hand"],)"
                            R"("NoSlot":[0,"None"]})");
}

TEST(SubmitBackgroundTask, RunsOnOneSharedPoolFromAnyThread) {
  const support::CapturedOutput output;
  std::vector<std::thread> threads;
  // Sized up front, so each thread writes to its own element without a lock and the vector does
  // not move while they run.
  std::vector<qel::WebHookManagedThreadPoolExecutor*> pools(4);
  for (std::size_t i = 0; i < pools.size(); ++i) {
    threads.emplace_back([&pools, i] { pools[i] = &Utils::shared_pool(); });
  }
  // The pointers may be read only after all threads have been joined.
  for (auto& thread : threads) thread.join();
  // A set drops equal pointers, so a size of one means that all four threads got the same pool.
  EXPECT_EQ(std::set(pools.begin(), pools.end()).size(), 1U);
  EXPECT_EQ(pools[0]->max_workers(), 10U);

  // The values after the callable are handed to it when the task runs, here as a = 40 and b = 2.
  auto future = Utils::submit_background_task(
      "add", "Call: add(40, 2)", [](int a, int b) { return a + b; }, 40, 2);
  EXPECT_EQ(future.get(), 42);
}

}  // namespace
