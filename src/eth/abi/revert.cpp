/*
 * Turns the data returned by a failed call into text. revert_reason does the sorting by the first
 * four bytes: the two built-in forms first, then the custom errors of the contract if one is
 * given, then plain hex. revert_message puts a fixed prefix before that reason, and revert_error
 * wraps the message in an exception object that it returns rather than throws.
 */
#include "eth/abi/revert.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>

#include "eth/abi/decode.hpp"
#include "eth/abi/interface.hpp"
#include "eth/abi/value_json.hpp"

namespace eth::abi {
namespace {

constexpr Selector kErrorSelector = {0x08, 0xc3, 0x79, 0xa0};  // Error(string)
constexpr Selector kPanicSelector = {0x4e, 0x48, 0x7b, 0x71};  // Panic(uint256)

struct PanicCode {
  unsigned code;
  std::string_view text;
};

// The panic codes the Solidity compiler emits.
constexpr PanicCode kPanicCodes[] = {
    {0x00, "generic compiler panic"},
    {0x01, "assertion failed"},
    {0x11, "arithmetic underflow or overflow"},
    {0x12, "division or modulo by zero"},
    {0x21, "invalid enum value"},
    {0x22, "invalid storage byte array encoding"},
    {0x31, "pop from an empty array"},
    {0x32, "array index out of bounds"},
    {0x41, "out of memory"},
    {0x51, "call of an invalid internal function"},
};

// The size test comes first because std::equal reads four bytes from data without a bound of its
// own.
bool has_selector(ByteView data, const Selector& selector) noexcept {
  return data.size() >= 4 && std::equal(selector.begin(), selector.end(), data.begin());
}

// A code missing from the table still gives text, just the number in hex with no explanation.
std::string panic_text(const uint256& code) {
  const auto hex = to_hex(code);
  for (const auto& known : kPanicCodes) {
    if (code == known.code) return fmt::format("Panic({}): {}", hex, known.text);
  }
  return fmt::format("Panic({})", hex);
}

// Each argument is written as JSON according to its declared type, so strings appear in quotes. A
// ValueError from decode is left to revert_reason, which then shows the whole data in hex.
std::string custom_error_text(const CustomError& error, ByteView args) {
  const auto values = decode(error.inputs(), args);
  std::string text = error.name() + "(";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += ", ";
    text += to_json(error.inputs().components()[i], values[i]).dump();
  }
  return text + ")";
}

}  // namespace

std::string revert_reason(ByteView data, const Interface* contract) {
  if (data.empty()) return {};
  // Data of one to three bytes has no selector; it matches no form below and ends as hex.
  const auto args = data.size() >= 4 ? data.subspan(4) : ByteView{};
  // Data that claims a known form but does not decode is shown as it is, in hex.
  try {
    if (has_selector(data, kErrorSelector)) {
      return decode_value(Type::string(), args).as_string();
    }
    if (has_selector(data, kPanicSelector)) {
      return panic_text(decode_value(Type::unsigned_integer(), args).as_uint());
    }
    if (contract != nullptr && data.size() >= 4) {
      Selector selector;
      std::copy_n(data.begin(), 4, selector.begin());
      // An unknown selector falls through to the hex form.
      if (const auto* error = contract->find_error(selector))
        return custom_error_text(*error, args);
    }
  } catch (const support::ValueError&) {
  }
  return to_hex(data);
}

std::string revert_message(ByteView data, const Interface* contract) {
  const auto reason = revert_reason(data, contract);
  // Error(string) with an empty text also gives an empty reason, so it reads the same here as a
  // revert without data.
  return reason.empty() ? "execution reverted" : "execution reverted: " + reason;
}

support::ContractLogicError revert_error(ByteView data, const Interface* contract) {
  return support::ContractLogicError(revert_message(data, contract));
}

}  // namespace eth::abi
