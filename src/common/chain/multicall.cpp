/*
 * Packs several contract reads into one outer call and unpacks the answer. A Call is built from
 * its compact signature, which supplies both the types that encode its arguments and the types
 * that later decode its answer. Multicall sends the calls in the order they were added and matches
 * answers to them by position alone, so the batch must not change between call_data and decode.
 * MulticallValues is a separate ordered store that looks values up by name.
 */
#include "common/chain/multicall.hpp"

#include <algorithm>
#include <cctype>
#include <exception>

#include <fmt/core.h>

#include "eth/abi/decode.hpp"
#include "eth/abi/encode.hpp"
#include "eth/abi/function.hpp"
#include "eth/rpc.hpp"
#include "support/errors.hpp"

namespace qel {
namespace {

namespace abi = eth::abi;

std::string without_blanks(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (const char c : text) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') result += c;
  }
  return result;
}

[[noreturn]] void bad_signature(std::string_view signature, std::string_view why) {
  throw support::ValueError(fmt::format("Invalid call signature '{}': {}", signature, why));
}

// The strict outer function, whose outputs are the block number and the raw answers. The static is
// parsed on first use and shared by encoding and decoding.
const abi::Function& aggregate() {
  static const abi::Function function =
      abi::parse_signature("aggregate((address,bytes)[])(uint256,bytes[])");
  return function;
}

// The tolerant outer function. Its extra second output moves the answers to index 2, and each
// answer is paired with a success flag.
const abi::Function& try_block_and_aggregate() {
  static const abi::Function function = abi::parse_signature(
      "tryBlockAndAggregate(bool,(address,bytes)[])(uint256,uint256,(bool,bytes)[])");
  return function;
}

std::vector<abi::Type> parse_types(const std::vector<std::string>& texts) {
  std::vector<abi::Type> types;
  types.reserve(texts.size());
  for (const auto& text : texts) types.push_back(abi::parse_type(text));
  return types;
}

}  // namespace

// Scans once, tracking parenthesis depth, and cuts a part each time the depth returns to 0.
// "balanceOf(address)(uint256)" gives the name "balanceOf" and the parts "(address)" and
// "(uint256)". Nested parentheses stay inside their part, so "((uint112,uint112,uint32))" is one
// part holding a single tuple.
SignatureParts parse_signature(std::string_view signature) {
  const std::string text = without_blanks(signature);
  std::string name;
  std::vector<std::string> parts;
  std::size_t depth = 0;
  std::size_t group_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '(') {
      if (depth == 0) {
        if (parts.empty() && name.empty()) {
          name = text.substr(0, i);
          // The cast is needed because std::isalnum is undefined for negative values, which a
          // plain char can hold.
          const bool valid = !name.empty() && std::all_of(name.begin(), name.end(), [](char n) {
            return std::isalnum(static_cast<unsigned char>(n)) || n == '_' || n == '$';
          });
          if (!valid) bad_signature(signature, "no function name");
        } else if (i != group_start) {
          bad_signature(signature, "text between the parts");
        }
        group_start = i;
      }
      ++depth;
    } else if (c == ')') {
      if (depth == 0) bad_signature(signature, "unbalanced parentheses");
      if (--depth == 0) {
        parts.push_back(text.substr(group_start, i + 1 - group_start));
        group_start = i + 1;
      }
    } else if (depth == 0 && !name.empty()) {
      // Characters before the first parenthesis pass because the name is still empty then; once it
      // is set, stray text between or after the parts is refused.
      bad_signature(signature, "text between the parts");
    }
  }
  if (depth != 0) bad_signature(signature, "unbalanced parentheses");
  if (parts.size() != 2) bad_signature(signature, "expected name(inputs)(outputs)");
  return {name + parts[0], parse_type_string(parts[0]), parse_type_string(parts[1])};
}

std::vector<std::string> parse_type_string(std::string_view types) {
  if (types.size() < 2 || types.front() != '(' || types.back() != ')') {
    throw support::ValueError(fmt::format("Not a parenthesised type list: '{}'", types));
  }
  std::vector<std::string> result;
  const std::string_view inner = types.substr(1, types.size() - 2);
  // Without this early return the closing comma added in the loop would yield one empty type for
  // "()".
  if (inner.empty()) return result;
  std::size_t depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= inner.size(); ++i) {
    // A comma is imagined after the last character so that the last type is cut by the same branch
    // as the others.
    const char c = i < inner.size() ? inner[i] : ',';
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth == 0) {
        // Also catches text whose first and last parentheses do not belong together: "(a)(b)" has
        // the inner text "a)(b", which closes before it opens.
        throw support::ValueError(fmt::format("Unbalanced type list: '{}'", types));
      }
      --depth;
    } else if (c == ',' && depth == 0) {
      result.emplace_back(inner.substr(start, i - start));
      start = i + 1;
    }
  }
  if (depth != 0) throw support::ValueError(fmt::format("Unbalanced type list: '{}'", types));
  return result;
}

Call::Call(const MulticallInfo& info)
    : target(eth::Address::parse(info.address)), signature(without_blanks(info.abi)) {
  const SignatureParts parts = parse_signature(signature);
  function_text = parts.function_text;
  inputs = parse_types(parts.inputs);
  outputs = parse_types(parts.outputs);
  if (info.args) {
    if (info.args->is_list()) {
      args = info.args->items();
    } else {
      args.push_back(*info.args);
    }
  }
  // The selector hashes the canonical text, which is the text as written whenever the
  // signature uses canonical type names ("uint" would otherwise miss the function).
  const std::string name = function_text.substr(0, function_text.find('('));
  selector = eth::selector(name + abi::canonical_list(inputs));
  // Call data is the selector followed directly by the encoded arguments.
  data.assign(selector.begin(), selector.end());
  try {
    const eth::Bytes encoded = abi::encode(inputs, args);
    data.insert(data.end(), encoded.begin(), encoded.end());
  } catch (const support::ValueError& error) {
    throw support::ValueError(
        fmt::format("Arguments do not fit '{}': {}", signature, error.what()));
  }
}

std::optional<abi::Value> Call::decode(eth::ByteView answer) const {
  try {
    abi::Value values = abi::decode(outputs, answer);
    // A lone output is unwrapped, so a function returning one tuple gives that tuple itself. With
    // no outputs the result is an empty list, which differs from none.
    if (outputs.size() == 1) return values[0];
    return values;
  } catch (const support::ValueError&) {
    return std::nullopt;  // an answer that is not what the signature promises
  }
}

std::vector<MulticallValues::Entry>::const_iterator MulticallValues::find(
    std::string_view name) const noexcept {
  return std::find_if(entries_.begin(), entries_.end(),
                      [name](const Entry& entry) { return entry.first == name; });
}

void MulticallValues::set(std::string name, std::optional<abi::Value> value) {
  if (const auto found = find(name); found != entries_.end()) {
    // find returns a const iterator, so its offset is used to reach the entry for writing.
    // Replacing in place keeps the name's original position.
    entries_[static_cast<std::size_t>(found - entries_.begin())].second = std::move(value);
  } else {
    entries_.emplace_back(std::move(name), std::move(value));
  }
}

// The reference points into the entry vector, so a later set that adds a name may invalidate it.
const std::optional<abi::Value>& MulticallValues::at(std::string_view name) const {
  const auto found = find(name);
  if (found == entries_.end()) {
    throw support::KeyError(fmt::format("No multicall result named '{}'", name));
  }
  return found->second;
}

// True also for a name stored with none, so it tells whether a result was recorded, not whether
// the call succeeded.
bool MulticallValues::contains(std::string_view name) const noexcept {
  return find(name) != entries_.end();
}

eth::Bytes Multicall::call_data() const {
  std::vector<abi::Value> pairs;
  pairs.reserve(calls_.size());
  for (const auto& call : calls_) {
    // Each call becomes a two-element list matching the (address,bytes) tuple of both outer
    // signatures.
    pairs.emplace_back(std::vector<abi::Value>{call.target, call.data});
  }
  if (require_success_) return abi::encode_call(aggregate(), {abi::Value(std::move(pairs))});
  // The leading false tells the contract not to revert the whole batch when one call fails.
  return abi::encode_call(try_block_and_aggregate(), {false, abi::Value(std::move(pairs))});
}

Multicall::Answer Multicall::decode(eth::ByteView answer) const {
  const abi::Function& outer = require_success_ ? aggregate() : try_block_and_aggregate();
  abi::Value decoded;
  try {
    decoded = abi::decode_result(outer, answer);
  } catch (const support::ValueError& error) {
    throw support::ValueError(fmt::format("Undecodable Multicall3 answer: {}", error.what()));
  }
  Answer result;
  result.block_number = decoded[0].as_u64();
  const abi::Value& items = decoded[require_success_ ? 1 : 2];
  // The loop below indexes the answers by call position, so the counts must agree before it
  // starts.
  if (items.size() != calls_.size()) {
    throw support::ValueError(
        fmt::format("Multicall3 answered {} calls instead of {}", items.size(), calls_.size()));
  }
  result.values.reserve(calls_.size());
  for (std::size_t i = 0; i < calls_.size(); ++i) {
    // Strict answers are plain bytes; tolerant ones are (success, bytes) pairs. In both modes
    // bytes that do not fit the call's outputs become none, so none alone does not prove that the
    // call failed on chain.
    if (require_success_) {
      result.values.push_back(calls_[i].decode(items[i].as_bytes()));
    } else if (items[i][0].as_bool()) {
      result.values.push_back(calls_[i].decode(items[i][1].as_bytes()));
    } else {
      result.values.emplace_back(std::nullopt);
    }
  }
  return result;
}

Multicall::Answer Multicall::call(eth::RpcClient& client) const {
  static const eth::Address multicall3 = eth::Address::parse(kMulticall3Address);
  return decode(client.call(multicall3, call_data()));
}

}  // namespace qel
