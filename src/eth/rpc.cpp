/*
 * Turns each client method into one JSON-RPC request over HTTP and its reply into typed values. A
 * method builds its parameters, Impl::request sends them and has rpc::reply_result check the
 * envelope, and Impl::read runs the reader for the result. These calls share Impl's session and id
 * counter, so its mutex lets one request run at a time. The receipt wait at the end is a loop over
 * get_transaction_receipt that may change clients between polls.
 */
#include "eth/rpc.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <mutex>
#include <utility>

#include "eth/rpc_reply.hpp"
#include "support/errors.hpp"
#include "support/http.hpp"

namespace eth {

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// request() compares method names with this to tell what may be marked as a read, so the sending
// method must pass this very text.
constexpr std::string_view kSendRawTransaction = "eth_sendRawTransaction";

// What the receipt poll at the end of the wait may still take to be answered.
constexpr std::chrono::milliseconds kLastPollWait = 1s;

// Fields are left out by presence, not by value: a nonce set to 0 is still sent, an unset one is
// absent. The data member is written even when it is empty.
json call_object(const CallRequest& request) {
  json object = json::object();
  if (request.from) object["from"] = request.from->checksum();
  if (request.to) object["to"] = request.to->checksum();
  object["data"] = to_hex(request.data);
  if (request.value) object["value"] = to_hex(*request.value);
  if (request.gas) object["gas"] = to_hex(uint256(*request.gas));
  if (request.gas_price) object["gasPrice"] = to_hex(*request.gas_price);
  if (request.max_fee_per_gas) object["maxFeePerGas"] = to_hex(*request.max_fee_per_gas);
  if (request.max_priority_fee_per_gas) {
    object["maxPriorityFeePerGas"] = to_hex(*request.max_priority_fee_per_gas);
  }
  if (request.nonce) object["nonce"] = to_hex(uint256(*request.nonce));
  return object;
}

json filter_object(const LogFilter& filter) {
  json object = {{"fromBlock", filter.from_block.text()}, {"toBlock", filter.to_block.text()}};
  if (!filter.addresses.empty()) {
    json addresses = json::array();
    for (const auto& address : filter.addresses) addresses.push_back(address.checksum());
    object["address"] = std::move(addresses);
  }
  // Topics match by position, so an empty set of choices must still hold its place as null: {{A},
  // {}, {B, C}} becomes [[A], null, [B, C]].
  if (!filter.topics.empty()) {
    json topics = json::array();
    for (const auto& choices : filter.topics) {
      if (choices.empty()) {
        topics.push_back(nullptr);  // any value at this position
        continue;
      }
      json alternatives = json::array();
      for (const auto& topic : choices) alternatives.push_back(to_hex(topic));
      topics.push_back(std::move(alternatives));
    }
    object["topics"] = std::move(topics);
  }
  return object;
}

}  // namespace

// Kept behind a pointer, so moving a client leaves the mutex and the session where they are.
struct RpcClient::Impl {
  // No cookies: the connections come from the process's pool, so that they outlive the
  // client that each operation makes.
  Impl(std::string address, std::chrono::milliseconds wait)
      : url(std::move(address)),
        node(support::http::redact_url(url)),
        session(wait, support::http::Cookies::none) {}

  /// The result of one request; the id ties the reply to it. A wait given here bounds this
  /// request in place of the client's time-out.
  json request(std::string_view method, json params,
               rpc::Reverts reverts = rpc::Reverts::node_error,
               std::optional<std::chrono::milliseconds> wait = std::nullopt) {
    // Held until the reply is parsed, not just while the id is taken, since the session is shared
    // too. A second thread waits here before its own request's time-out begins.
    const std::lock_guard lock(mutex);
    const std::uint64_t id = next_id++;
    const json body = {
        {"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}};
    const auto context = fmt::format("{} on {}", method, node);
    support::http::Reply reply;
    auto options = support::http::RequestOptions()
                       .with_redirects(support::http::Redirects::none)
                       .with_max_body(rpc::kMaxReplyBytes);
    if (wait) options.with_timeout(*wait);
    // Only a signed transaction changes something; it must reach the node at most once.
    if (method != kSendRawTransaction) options.as_read();
    try {
      reply = session.post_json(url, body.dump(), options);
    } catch (const support::ValueError& error) {
      // An unusable address or an oversized reply; connection errors pass as they are.
      throw support::ValueError(fmt::format("{}: {}", context, error.what()));
    }
    // Checked before the body is parsed, so an HTML error page gives an HttpError with its status,
    // which wait_for_receipt can poll past, and not a complaint about JSON.
    if (!reply.ok()) {
      // The start of the body often says why (a provider's limit, a bad request).
      throw support::HttpError(
          reply.status,
          fmt::format("{}: HTTP {} {}: {}", context, reply.status,
                      rpc::clean_node_text(reply.reason), rpc::clean_node_text(reply.body)));
    }
    // Outside the try block, because reply_result already puts the context in front of its errors;
    // caught above, they would name the method twice.
    return rpc::reply_result(reply.body, id, reverts, context);
  }

  /// Reads a result with the field readers; their faults name the method and the node.
  template <typename Read>
  auto read(std::string_view method, const json& result, Read&& reader) {
    try {
      return reader(result);
    } catch (const support::ValueError& error) {
      throw support::ValueError(
          fmt::format("{} on {}: malformed reply: {}", method, node, error.what()));
    }
  }

  // The request is an argument of read, so it is done before read's try block starts: only a fault
  // in the number itself is called a malformed reply.
  std::uint64_t quantity(std::string_view method, json params) {
    return read(method, request(method, std::move(params)),
                [](const json& result) { return rpc::to_u64(result, "result"); });
  }

  uint256 big_quantity(std::string_view method, json params) {
    return read(method, request(method, std::move(params)),
                [](const json& result) { return rpc::to_uint256(result, "result"); });
  }

  // The order of the members matters: they are initialised as declared, and node is made from url
  // once the constructor's argument has been moved into it.
  std::string url;
  std::string node;
  support::http::Session session;
  std::mutex mutex;
  std::uint64_t next_id = 1;
};

RpcClient::RpcClient(std::string url, std::chrono::milliseconds timeout)
    : impl_(std::make_unique<Impl>(std::move(url), timeout)) {}

// Defaulted here, where Impl is complete, because unique_ptr needs the whole type to delete it.
RpcClient::~RpcClient() = default;
RpcClient::RpcClient(RpcClient&&) noexcept = default;
RpcClient& RpcClient::operator=(RpcClient&&) noexcept = default;

const std::string& RpcClient::node() const noexcept { return impl_->node; }

std::chrono::milliseconds RpcClient::timeout() const noexcept { return impl_->session.timeout(); }

std::uint64_t RpcClient::chain_id() { return impl_->quantity("eth_chainId", json::array()); }

std::uint64_t RpcClient::block_number() {
  return impl_->quantity("eth_blockNumber", json::array());
}

Block RpcClient::get_block(const BlockId& block) {
  constexpr std::string_view method = "eth_getBlockByNumber";
  const auto result = impl_->request(method, {block.text(), false});
  // A block the node does not have comes back as a null result, not as an error reply, so it is
  // caught before to_block would call it a value of the wrong kind.
  if (result.is_null()) {
    throw support::ValueError(
        fmt::format("{} on {}: block {} not found", method, impl_->node, block.text()));
  }
  return impl_->read(method, result, [](const json& value) { return rpc::to_block(value); });
}

std::uint64_t RpcClient::get_transaction_count(const Address& account, const BlockId& block) {
  return impl_->quantity("eth_getTransactionCount", {account.checksum(), block.text()});
}

uint256 RpcClient::get_balance(const Address& account, const BlockId& block) {
  return impl_->big_quantity("eth_getBalance", {account.checksum(), block.text()});
}

uint256 RpcClient::gas_price() { return impl_->big_quantity("eth_gasPrice", json::array()); }

Bytes RpcClient::call(const CallRequest& request, const BlockId& block) {
  constexpr std::string_view method = "eth_call";
  // With contract_logic a revert becomes a ContractLogicError; estimate_gas asks for the same.
  const auto result =
      impl_->request(method, {call_object(request), block.text()}, rpc::Reverts::contract_logic);
  return impl_->read(method, result,
                     [](const json& value) { return rpc::to_bytes(value, "result"); });
}

Bytes RpcClient::call(const Address& to, ByteView data, const std::optional<Address>& from,
                      const BlockId& block) {
  CallRequest request;
  request.to = to;
  request.from = from;
  request.data.assign(data.begin(), data.end());
  return call(request, block);
}

std::uint64_t RpcClient::estimate_gas(const CallRequest& request) {
  constexpr std::string_view method = "eth_estimateGas";
  // The array is spelled out because a single value in plain braces may be taken as that value
  // itself and not as an array of one.
  const auto result =
      impl_->request(method, json::array({call_object(request)}), rpc::Reverts::contract_logic);
  return impl_->read(method, result,
                     [](const json& value) { return rpc::to_u64(value, "result"); });
}

Bytes32 RpcClient::send_raw_transaction(ByteView raw) {
  constexpr std::string_view method = kSendRawTransaction;
  const auto result = impl_->request(method, json::array({to_hex(raw)}));
  return impl_->read(method, result,
                     [](const json& value) { return rpc::to_bytes32(value, "result"); });
}

std::optional<Receipt> RpcClient::get_transaction_receipt(const Bytes32& hash) {
  return get_transaction_receipt(hash, impl_->session.timeout());
}

std::optional<Receipt> RpcClient::get_transaction_receipt(const Bytes32& hash,
                                                          std::chrono::milliseconds wait) {
  constexpr std::string_view method = "eth_getTransactionReceipt";
  const auto result =
      impl_->request(method, json::array({to_hex(hash)}), rpc::Reverts::node_error, wait);
  if (result.is_null()) return std::nullopt;
  Receipt receipt =
      impl_->read(method, result, [](const json& value) { return rpc::to_receipt(value); });
  if (receipt.transaction_hash != hash) {
    // A node that answers with another transaction's receipt would have us take its status
    // and events for ours.
    throw support::ValueError(fmt::format("{} on {}: the receipt is of transaction {}, not {}",
                                          method, impl_->node, to_hex(receipt.transaction_hash),
                                          to_hex(hash)));
  }
  return receipt;
}

std::vector<Log> RpcClient::get_logs(const LogFilter& filter) {
  constexpr std::string_view method = "eth_getLogs";
  const auto result = impl_->request(method, json::array({filter_object(filter)}));
  return impl_->read(method, result, [](const json& value) { return rpc::to_logs(value); });
}

std::optional<Receipt> RpcClient::wait_for_receipt(const Bytes32& hash,
                                                   std::chrono::milliseconds timeout,
                                                   std::chrono::milliseconds poll_interval,
                                                   support::Clock& clock) {
  // The qualified name is needed: inside the class the plain one finds only the member. With an
  // empty fail-over the polls stay on this client.
  return eth::wait_for_receipt(*this, hash, timeout, poll_interval, clock, {});
}

std::optional<Receipt> wait_for_receipt(RpcClient& first, const Bytes32& hash,
                                        std::chrono::milliseconds timeout,
                                        std::chrono::milliseconds poll_interval,
                                        support::Clock& clock, const ReceiptFailOver& fail_over) {
  if (poll_interval <= std::chrono::milliseconds::zero()) {
    throw support::ValueError(
        fmt::format("receipt poll interval must be positive, not {} ms", poll_interval.count()));
  }
  // Points to the caller's client or into other; assigning other replaces the client of the
  // previous fail-over.
  RpcClient* asking = &first;
  std::optional<RpcClient> other;
  bool failed_before = false;
  const auto start = clock.monotonic();
  // With a time-out of 10 s, an interval of 4 s and quick replies, polls start at 0, 4, 8 and 10
  // s, the last sleep being cut to the 2 s left. Even a time-out of zero gets one poll, since the
  // time is checked after asking.
  for (;;) {
    // No poll outlasts the wait: its request has the time that is left, and the poll at the
    // very end a moment to be answered.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        timeout - (clock.monotonic() - start));
    // With 10 s left, a client time-out of 30 s is cut to 10 s; with 0.2 s left the poll still
    // gets 1 s, unless the client's own time-out is shorter.
    const auto wait = std::min(asking->timeout(), std::max(left, kLastPollWait));
    bool failed = false;
    try {
      if (auto receipt = asking->get_transaction_receipt(hash, wait)) return receipt;
    } catch (const support::ConnectionError&) {
      // The transaction is already out: a node that fails a poll is no reason to end the
      // wait, only to ask elsewhere.
      failed = true;
    } catch (const support::HttpError&) {
      failed = true;
    }
    const auto elapsed = clock.monotonic() - start;
    if (elapsed >= timeout) return std::nullopt;
    // Each failure asks for another client, but only the first in a row skips the sleep: if A
    // fails, B is asked at once; if B fails too, C is chosen and asked after the pause.
    if (failed && fail_over) {
      if (auto next = fail_over()) {
        other = std::move(next);
        asking = &*other;
      }
      // The next node at once, but not around a ring of dead nodes without a pause.
      if (!failed_before) {
        failed_before = true;
        continue;
      }
    }
    // A poll that was answered, even without a receipt, clears the flag, so a later failure again
    // gets its immediate retry.
    failed_before = failed;
    clock.sleep_for(std::min<support::Clock::Duration>(poll_interval, timeout - elapsed));
  }
}

}  // namespace eth
