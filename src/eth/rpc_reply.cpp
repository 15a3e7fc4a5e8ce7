/*
 * Checks a node's JSON-RPC reply and reads its result into typed values, refusing what does not
 * have the expected form. reply_result comes first: it limits size and depth, matches the id, and
 * returns the result or throws the node's error. The readers then take that result, those for
 * blocks, logs and receipts being built from the small ones for numbers, bytes and addresses.
 * Their ValueErrors name the field but not the method or node, which the caller has to add. No
 * state is kept between calls.
 */
#include "eth/rpc_reply.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <limits>

#include "eth/abi/revert.hpp"
#include "support/json.hpp"

namespace eth::rpc {
namespace {

using nlohmann::json;
using support::ValueError;

// The EVM's log instructions run from LOG0 to LOG4, so a log has at most four topics.
constexpr std::size_t kMaxTopics = 4;
// Counted in bytes, without the dots that mark a cut.
constexpr std::size_t kNodeTextLimit = 300;

std::string with_context(std::string_view context, std::string_view text) {
  return context.empty() ? std::string(text) : fmt::format("{}: {}", context, text);
}

/// A JSON value as it goes into an error text: its kind, and a string shortened and quoted.
std::string reply_excerpt(const json& value) {
  if (value.is_string()) return detail::quoted(value.get_ref<const std::string&>());
  return fmt::format("a JSON {}", value.type_name());
}

/// A reply's id for an error text. Only a plain value is written out: a hostile node may nest
/// an array or object deep enough that writing it would exhaust the stack.
std::string shown_id(const json& reply, json::const_iterator id) {
  if (id == reply.end()) return "missing";
  if (id->is_structured()) return reply_excerpt(*id);
  return clean_node_text(id->dump());
}

[[noreturn]] void bad_field(std::string_view field, std::string_view what, const json& value) {
  throw ValueError(fmt::format("field \"{}\" is not {}: {}", field, what, reply_excerpt(value)));
}

/// The hex digits of a "0x" text, or none when the value is no such string.
std::optional<std::string_view> hex_digits(const json& value) {
  // The view points into the JSON value and must not outlive it. Only the prefix is checked: "0x"
  // gives an empty view and "0xzz" gives "zz", so count and digits are the caller's to check.
  if (!value.is_string()) return std::nullopt;
  const auto& text = value.get_ref<const std::string&>();
  if (text.size() < 2 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return std::nullopt;
  return std::string_view(text).substr(2);
}

/// The digits of a "0x" text parsed, when their count fits; otherwise an error naming the field
/// and what it should hold.
template <typename Fits, typename Parse>
auto parsed_hex(const json& value, std::string_view field, std::string_view what, Fits fits,
                Parse parse) {
  const auto digits = hex_digits(value);
  if (!digits || !fits(digits->size())) bad_field(field, what, value);
  try {
    return parse(*digits);
  } catch (const ValueError&) {
    bad_field(field, what, value);
  }
}

const json& member(const json& object, std::string_view key) {
  // A member that is present but null is returned as it is, and the reader it is handed to refuses
  // it.
  const auto found = object.find(key);
  if (found == object.end()) throw ValueError(fmt::format("field \"{}\" is missing", key));
  return *found;
}

/// The member, or null when it is absent or null.
const json* optional_member(const json& object, std::string_view key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return nullptr;
  return &*found;
}

// Called before any member is read: a lookup in a JSON value that is no object finds nothing, so
// an array would otherwise be reported as a missing field.
void expect_object(const json& value, std::string_view what) {
  if (!value.is_object()) {
    throw ValueError(fmt::format("{} is not a JSON object but {}", what, reply_excerpt(value)));
  }
}

// Nodes report reverts differently, so one sign is enough: code 3 with any message, or another
// code with "execution reverted: paused".
bool is_revert(std::int64_t code, std::string_view message) {
  return code == 3 || message.find("execution reverted") != std::string_view::npos ||
         message.find("VM Exception while processing transaction: revert") !=
             std::string_view::npos;
}

/// Revert data sits in "data" as hex, or one level deeper on some nodes.
std::optional<Bytes> revert_data(const json& error) {
  const json* data = optional_member(error, "data");
  if (data != nullptr && data->is_object()) data = optional_member(*data, "data");
  // Data without the prefix counts as none, so that the caller falls back on the node's message.
  if (data == nullptr || !hex_digits(*data)) return std::nullopt;
  try {
    return from_hex(data->get_ref<const std::string&>());
  } catch (const ValueError&) {
    return std::nullopt;  // unreadable data: the node's message still says what happened
  }
}

[[noreturn]] void raise_error_reply(const json& error, Reverts reverts, std::string_view context) {
  if (!error.is_object()) {
    throw ValueError(with_context(context, "error reply whose error is not an object"));
  }
  const auto code = error.find("code");
  const auto message = error.find("message");
  // A code written as "3" or 3.0 is refused here, before it is read as a 64-bit integer.
  if (code == error.end() || !code->is_number_integer() || message == error.end() ||
      !message->is_string()) {
    throw ValueError(with_context(context, "error reply without an integer code and a message"));
  }
  const auto code_value = code->get<std::int64_t>();
  auto text = clean_node_text(message->get_ref<const std::string&>());
  // Without contract_logic even a revert goes on to the RpcError below, which keeps its code.
  if (reverts == Reverts::contract_logic && is_revert(code_value, text)) {
    const auto data = revert_data(error);
    // The reason is the contract's text: kept on one line and short, like a node's message.
    if (data && !data->empty())
      throw support::ContractLogicError(clean_node_text(abi::revert_message(*data)));
    throw support::ContractLogicError(text);
  }
  // Built before the next statement moves text away.
  auto full = with_context(context, fmt::format("node error {}: {}", code_value, text));
  throw RpcError(code_value, std::move(text), full);
}

}  // namespace

std::string clean_node_text(std::string_view text) {
  std::string out;
  const auto shown_size = std::min(text.size(), kNodeTextLimit);
  out.reserve(shown_size + 3);
  for (const char c : text.substr(0, shown_size)) {
    // Where char is signed, the bytes of UTF-8 characters are negative; without the cast they
    // would compare below 0x20 and be blanked.
    const auto byte = static_cast<unsigned char>(c);
    out += (byte < 0x20 || byte == 0x7f) ? ' ' : c;
  }
  // If the cut falls after two bytes of a three-byte character, the loop drops the continuation
  // byte and the step after it the lead byte. A multi-byte character that just fits goes too,
  // since its end looks the same.
  if (shown_size < text.size()) {
    // Never leave half a UTF-8 sequence behind the cut.
    while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xc0) == 0x80) out.pop_back();
    if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xc0) out.pop_back();
    out += "...";
  }
  return out;
}

json reply_result(std::string_view text, std::uint64_t id, Reverts reverts,
                  std::string_view context) {
  // Comes before the parse, so an oversized text is refused without building a tree from it.
  if (text.size() > kMaxReplyBytes) {
    throw ValueError(with_context(
        context, fmt::format("reply of {} bytes is larger than {}", text.size(), kMaxReplyBytes)));
  }
  json reply;
  try {
    // A tree nested past the cap would overflow the stack of the walks that follow.
    reply = support::parse_plain_json(text, {kMaxReplyBytes, support::max_json_depth});
  } catch (const support::JsonTextError& error) {
    // Told apart from the rest because such a text may well be JSON, only too deep or too large.
    if (error.problem() == support::JsonTextError::Problem::too_deep ||
        error.problem() == support::JsonTextError::Problem::too_large) {
      throw ValueError(with_context(context, fmt::format("reply refused: {}", error.what())));
    }
    throw ValueError(
        with_context(context, fmt::format("reply is not JSON: {}", detail::quoted(text))));
  }
  if (!reply.is_object()) {
    throw ValueError(with_context(
        context, fmt::format("reply is {}, not a JSON-RPC object", reply_excerpt(reply))));
  }
  const auto reply_id = reply.find("id");
  // The id must come back as an unsigned integer: for request 7, neither "7" nor 7.0 matches.
  const bool id_matches = reply_id != reply.end() && reply_id->is_number_unsigned() &&
                          reply_id->get<std::uint64_t>() == id;
  const auto error = reply.find("error");
  // A node that could not read the request answers its error with a null id.
  if (error != reply.end() && !error->is_null() &&
      (id_matches || reply_id == reply.end() || reply_id->is_null())) {
    // Does not return. An error carrying another request's id never gets here and is reported as a
    // wrong id below.
    raise_error_reply(*error, reverts, context);
  }
  if (!id_matches) {
    throw ValueError(with_context(context, fmt::format("reply is not for request id {} (id {})", id,
                                                       shown_id(reply, reply_id))));
  }
  const auto result = reply.find("result");
  // A null result is present and passes: get_block makes an error of it, while a receipt lookup
  // takes it as not there yet.
  if (result == reply.end()) {
    throw ValueError(with_context(context, "reply has neither a result nor an error"));
  }
  // The result is a reference into the local tree, so without the move a long list of logs would
  // be copied.
  return std::move(*result);
}

std::uint64_t to_u64(const json& value, std::string_view field) {
  const auto digits = hex_digits(value);
  if (!digits || digits->empty()) bad_field(field, "a hex quantity", value);
  std::uint64_t number = 0;
  std::size_t significant = 0;
  for (const char c : *digits) {
    const int digit = detail::hex_digit(c);
    if (digit < 0) bad_field(field, "a hex quantity", value);
    // Skipped zeros are not counted, so any number of them may lead. In "0x0010" two are skipped,
    // then 1 and 0 count as two digits and give 16.
    if (number == 0 && digit == 0) continue;  // leading zeros
    // Sixteen hex digits fill 64 bits. A seventeenth is refused before the shift, which would push
    // the top digit out and leave a wrong number.
    if (++significant > 16) bad_field(field, "a quantity below 2^64", value);
    number = number << 4 | static_cast<std::uint64_t>(digit);
  }
  return number;
}

uint256 to_uint256(const json& value, std::string_view field) {
  // The count check refuses only a bare "0x"; whatever uint256_from_hex refuses with a ValueError
  // is reported in the same words.
  return parsed_hex(
      value, field, "a 256-bit hex quantity", [](std::size_t digits) { return digits > 0; },
      [](std::string_view digits) { return uint256_from_hex(digits); });
}

Bytes to_bytes(const json& value, std::string_view field) {
  // Two digits make a byte, so "0x123" is refused, while a bare "0x" passes the count check as
  // empty data.
  return parsed_hex(
      value, field, "hex data", [](std::size_t digits) { return digits % 2 == 0; },
      [](std::string_view digits) { return from_hex(digits); });
}

Bytes32 to_bytes32(const json& value, std::string_view field) {
  return parsed_hex(
      value, field, "a 32-byte hex value", [](std::size_t digits) { return digits == 64; },
      [](std::string_view digits) { return bytes32_from_hex(digits); });
}

Address to_address(const json& value, std::string_view field) {
  Address::Raw raw{};
  if (!value.is_string() || !detail::parse_address_text(value.get_ref<const std::string&>(), raw)) {
    bad_field(field, "an address", value);
  }
  return Address(raw);
}

Block to_block(const json& result) {
  expect_object(result, "block");
  Block block;
  block.number = to_u64(member(result, "number"), "number");
  // A pending block has no hash yet, so this one may be null while the parent's is required.
  if (const auto* hash = optional_member(result, "hash")) block.hash = to_bytes32(*hash, "hash");
  block.parent_hash = to_bytes32(member(result, "parentHash"), "parentHash");
  block.timestamp = to_u64(member(result, "timestamp"), "timestamp");
  block.gas_limit = to_u64(member(result, "gasLimit"), "gasLimit");
  block.gas_used = to_u64(member(result, "gasUsed"), "gasUsed");
  // Blocks from before the London upgrade have no base fee; the member then keeps its initial
  // value.
  if (const auto* fee = optional_member(result, "baseFeePerGas")) {
    block.base_fee_per_gas = to_uint256(*fee, "baseFeePerGas");
  }
  if (const auto* miner = optional_member(result, "miner")) {
    block.miner = to_address(*miner, "miner");
  }
  if (const auto* extra = optional_member(result, "extraData")) {
    block.extra_data = to_bytes(*extra, "extraData");
  }
  if (const auto* transactions = optional_member(result, "transactions")) {
    if (!transactions->is_array()) bad_field("transactions", "an array", *transactions);
    block.transactions.reserve(transactions->size());
    for (const auto& entry : *transactions) {
      // Hashes, or whole transactions when the node was asked for them.
      const auto& hash = entry.is_object() ? member(entry, "hash") : entry;
      block.transactions.push_back(to_bytes32(hash, "transactions"));
    }
  }
  return block;
}

Log to_log(const json& result) {
  expect_object(result, "log");
  Log log;
  log.address = to_address(member(result, "address"), "address");
  const auto& topics = member(result, "topics");
  if (!topics.is_array()) bad_field("topics", "an array", topics);
  if (topics.size() > kMaxTopics) {
    throw ValueError(
        fmt::format("field \"topics\" has {} entries, more than {}", topics.size(), kMaxTopics));
  }
  log.topics.reserve(topics.size());
  for (const auto& topic : topics) log.topics.push_back(to_bytes32(topic, "topics"));
  log.data = to_bytes(member(result, "data"), "data");
  log.block_number = to_u64(member(result, "blockNumber"), "blockNumber");
  log.block_hash = to_bytes32(member(result, "blockHash"), "blockHash");
  log.transaction_hash = to_bytes32(member(result, "transactionHash"), "transactionHash");
  log.transaction_index = to_u64(member(result, "transactionIndex"), "transactionIndex");
  log.log_index = to_u64(member(result, "logIndex"), "logIndex");
  // Nodes set this on a log whose block was dropped in a chain reorganisation.
  if (const auto* removed = optional_member(result, "removed")) {
    if (!removed->is_boolean()) bad_field("removed", "true or false", *removed);
    log.removed = removed->get<bool>();
  }
  return log;
}

std::vector<Log> to_logs(const json& result) {
  if (!result.is_array()) bad_field("logs", "an array", result);
  std::vector<Log> logs;
  logs.reserve(result.size());
  for (const auto& entry : result) {
    try {
      logs.push_back(to_log(entry));
    } catch (const ValueError& error) {
      // The failed entry has not been added, so the size is its index from zero: a fault in the
      // third log reads "log 2: ...".
      throw ValueError(fmt::format("log {}: {}", logs.size(), error.what()));
    }
  }
  return logs;
}

Receipt to_receipt(const json& result) {
  expect_object(result, "receipt");
  Receipt receipt;
  receipt.transaction_hash = to_bytes32(member(result, "transactionHash"), "transactionHash");
  receipt.transaction_index = to_u64(member(result, "transactionIndex"), "transactionIndex");
  receipt.block_hash = to_bytes32(member(result, "blockHash"), "blockHash");
  receipt.block_number = to_u64(member(result, "blockNumber"), "blockNumber");
  receipt.from = to_address(member(result, "from"), "from");
  // A transaction that creates a contract has a null "to", and its receipt gives "contractAddress"
  // instead.
  if (const auto* to = optional_member(result, "to")) receipt.to = to_address(*to, "to");
  if (const auto* created = optional_member(result, "contractAddress")) {
    receipt.contract_address = to_address(*created, "contractAddress");
  }
  // Required, because without it a failed transaction (0) could not be told from a successful one
  // (1).
  receipt.status = to_u64(member(result, "status"), "status");
  if (receipt.status > 1) bad_field("status", "0 or 1", member(result, "status"));
  receipt.gas_used = to_u64(member(result, "gasUsed"), "gasUsed");
  receipt.cumulative_gas_used = to_u64(member(result, "cumulativeGasUsed"), "cumulativeGasUsed");
  if (const auto* price = optional_member(result, "effectiveGasPrice")) {
    receipt.effective_gas_price = to_uint256(*price, "effectiveGasPrice");
  }
  if (const auto* type = optional_member(result, "type")) receipt.type = to_u64(*type, "type");
  receipt.logs = to_logs(member(result, "logs"));
  return receipt;
}

Block parse_block_reply(std::string_view text, std::uint64_t id) {
  const auto result = reply_result(text, id);
  // Null is an error for a block but an ordinary answer for a receipt, whose transaction may not
  // be mined yet.
  if (result.is_null()) throw ValueError("no such block");
  return to_block(result);
}

std::optional<Receipt> parse_receipt_reply(std::string_view text, std::uint64_t id) {
  const auto result = reply_result(text, id);
  if (result.is_null()) return std::nullopt;
  return to_receipt(result);
}

std::vector<Log> parse_logs_reply(std::string_view text, std::uint64_t id) {
  // An empty array gives no logs, but a null result is refused by to_logs, which takes nothing but
  // an array.
  return to_logs(reply_result(text, id));
}

}  // namespace eth::rpc
