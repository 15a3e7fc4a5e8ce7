#include "common/chain/blockchain.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <future>
#include <unordered_map>
#include <utility>

#include <fmt/core.h>

#include "common/chain/gas_units.hpp"
#include "common/chain/standing_pool.hpp"
#include "eth/abi/decode.hpp"
#include "eth/abi/encode.hpp"
#include "eth/abi/log.hpp"
#include "eth/keys.hpp"
#include "support/clock.hpp"
#include "support/http.hpp"
#include "support/log.hpp"
#include "support/pytext.hpp"
#include "support/settings.hpp"

namespace qel {
namespace {

namespace abi = eth::abi;
using namespace std::chrono_literals;

constexpr auto kReceiptPoll = 5s;
// What ranking records for a node that did not answer.
constexpr double kFailedSeconds = 999;

std::atomic<bool> debug_listing{false};

std::string nodes_key(Chain chain) { return fmt::format("chains.{}.rpc_nodes", chain.name()); }
std::string archival_key(Chain chain) {
  return fmt::format("chains.{}.archival_nodes", chain.name());
}

NodeRing ring_from(const support::Settings& settings, Chain chain) {
  auto archival = settings.texts_or(archival_key(chain), {});
  return NodeRing(settings.texts_or(nodes_key(chain), {}),
                  archival.empty() ? std::string() : std::move(archival.front()));
}

eth::RpcClient client_for(const std::string& node) {
  // Blocks of proof-of-authority chains carry signatures in an extra-data field longer than
  // 32 bytes; the client reads that field at any length, so no chain needs an adjustment.
  return eth::RpcClient(node, support::settings().timeout(support::Service::rpc));
}

/// What ranking learned of one node, with the chain it answers for (0 when it failed).
struct Probed {
  NodeProbe probe;
  std::uint64_t chain_id = 0;
};

// The node's chain (unless known) and latest block, both questions within one time-out.
Probed probe(const std::string& node, std::uint64_t chain_id, ChainChecks& checks,
             std::chrono::milliseconds wait, support::Clock& clock) {
  const auto start = clock.monotonic();
  try {
    Probed probed{{node}};
    if (const auto known = checks.known(node, start)) {
      probed.chain_id = *known;
    } else {
      probed.chain_id = eth::RpcClient(node, wait).chain_id();
      checks.remember(node, probed.chain_id, start);
    }
    if (probed.chain_id != chain_id) {
      probed.probe.other_chain = true;
      return probed;
    }
    const auto left =
        wait - std::chrono::duration_cast<std::chrono::milliseconds>(clock.monotonic() - start);
    if (left <= std::chrono::milliseconds::zero()) {
      throw support::TimeoutError(
          fmt::format("{} answered too late", support::http::redact_url(node)));
    }
    probed.probe.latest_block = eth::RpcClient(node, left).block_number();
    const std::chrono::duration<double> took = clock.monotonic() - start;
    probed.probe.seconds = took.count();
    return probed;
  } catch (const std::exception&) {
    checks.forget(node);
    return {{node, 0, kFailedSeconds, true}};  // ranked last; ranking itself never fails
  }
}

// Dead nodes are probed in parallel, so that ranking costs one time-out in all: as many
// threads as the settings name nodes, within reason.
StandingPool& probe_threads() {
  static auto* pool = new StandingPool(16);  // never destroyed: a probe may outlive main
  return *pool;
}

eth::Address contract_address_of(std::string_view text) { return eth::Address::parse(text); }

/// The function of the interface and its call data; faults name the function.
struct BoundCall {
  Contract contract;
  const abi::Function* function;
  eth::Bytes data;
};

BoundCall bind(std::string_view address, std::string_view abi_text, std::string_view name,
               const std::vector<abi::Value>& args) {
  BoundCall bound{{contract_address_of(address), parsed_abi(abi_text)}, nullptr, {}};
  bound.function = &bound.contract.abi->function(name);
  bound.data = abi::encode_call(*bound.function, args);
  return bound;
}

eth::uint256 fee_entry(const std::optional<double>& gwei, std::string_view key) {
  if (!gwei) throw support::KeyError(fmt::format("Gas price map lacks '{}'", key));
  return gwei_to_wei(*gwei);
}

std::variant<eth::LegacyFee, eth::Eip1559Fee> fee_of(const GasPrice& price,
                                                     std::optional<double> multiplier) {
  if (const auto* map = std::get_if<FeeMarketGasPrice>(&price)) {
    return eth::Eip1559Fee{
        fee_entry(map->max_fee_per_gas, FeeMarketGasPrice::kMaxFeeKey),
        fee_entry(map->max_priority_fee_per_gas, FeeMarketGasPrice::kMaxPriorityFeeKey)};
  }
  eth::uint256 wei = gwei_to_wei(std::get<double>(price));
  if (multiplier && *multiplier != 0) wei = scale_wei(wei, *multiplier);
  return eth::LegacyFee{wei};
}

TxInfo tx_info(Chain chain, eth::RpcClient& client, const eth::Address& wallet,
               const GasPrice& gas_price, std::optional<double> multiplier) {
  TxInfo info;
  info.chain_id = chain.chain_id();
  info.fee = fee_of(gas_price, multiplier);  // before asking: a broken price sends nothing
  // The pending count, so that a transaction still waiting after a receipt time-out does not
  // have its nonce taken again.
  info.nonce = Blockchain::paced(
      chain, [&] { return client.get_transaction_count(wallet, eth::BlockId::pending()); });
  return info;
}

const support::Logger& logger_of(const ChainData& context) {
  if (!context.logger) {
    throw support::ValueError(
        fmt::format("A transaction on {} needs a logger in its context", context.chain.name()));
  }
  return *context.logger;
}

const eth::Address& wallet_of(const ChainData& context) {
  if (!context.user_address) {
    throw support::ValueError(fmt::format(
        "A transaction on {} needs a wallet address in its context", context.chain.name()));
  }
  return *context.user_address;
}

eth::PrivateKey key_of(const ChainData& context, const eth::Address& wallet) {
  eth::PrivateKey key = eth::PrivateKey::from_secret(context.private_key);
  if (key.address() != wallet) {
    // Signing with another wallet's key would spend from it with this wallet's nonce.
    throw support::ValueError(
        fmt::format("The private key of the context does not belong to {}", wallet));
  }
  return key;
}

std::chrono::milliseconds receipt_timeout(double seconds) {
  if (!(seconds > 0)) return 0ms;
  return std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::duration<double>(std::min(seconds, 1e9)));
}

}  // namespace

// Nodes

void Blockchain::Nodes::load(const support::Settings& settings) {
  std::array<std::optional<NodeRing>, 3> loaded;
  for (const Chain chain : Chain::all()) loaded[chain.value()] = ring_from(settings, chain);
  const std::lock_guard guard(mutex_);
  rings_ = std::move(loaded);
  chain_checks_.clear();
}

NodeRing& Blockchain::Nodes::ring(Chain chain) {
  auto& slot = rings_[chain.value()];
  if (!slot) slot = ring_from(support::settings(), chain);
  return *slot;
}

NodeRing Blockchain::Nodes::snapshot(Chain chain) {
  const std::lock_guard guard(mutex_);
  return ring(chain);
}

void Blockchain::Nodes::update_rpc_selections() {
  const bool listing = debug_listing.load();
  std::chrono::milliseconds wait = eth::kDefaultRpcTimeout;
  try {
    wait = support::settings().timeout(support::Service::rpc);
  } catch (const std::exception& error) {
    support::err_trace(error);  // ranking itself never fails
  }
  support::Clock& clock = support::current_clock();
  // Every node of every chain is asked at once (no lock held meanwhile), so that dead nodes
  // cost one time-out in all rather than one each.
  std::vector<std::vector<std::future<Probed>>> asked;
  for (const Chain chain : Chain::all()) {
    auto& probes = asked.emplace_back();
    const NodeRing before = snapshot(chain);
    for (const auto& node : before.nodes()) {
      probes.push_back(probe_threads().run([this, node, id = chain.chain_id(), wait, &clock] {
        return probe(node, id, chain_checks_, wait, clock);
      }));
    }
  }
  if (listing) support::out_line("\nUpdating RPC node selections:");
  for (const Chain chain : Chain::all()) {
    if (listing) support::out_line(fmt::format("\n{} nodes:", chain.value()));
    std::vector<NodeProbe> probes;
    for (auto& pending : asked[chain.value()]) {
      const Probed done = pending.get();
      const std::string shown = support::http::redact_url(done.probe.node);
      if (done.probe.other_chain) {
        support::out_line(fmt::format(
            "Warning: dropping {} from the {} RPC nodes: it answers for chain {}, not {}", shown,
            chain.name(), done.chain_id, chain.chain_id()));
      } else if (listing) {
        support::out_line(fmt::format("\t('{}', {}, {}, <RpcClient {}>)", shown,
                                      done.probe.latest_block,
                                      support::py::repr(done.probe.seconds), shown));
      }
      probes.push_back(done.probe);
    }
    const std::lock_guard guard(mutex_);
    ring(chain).rank(probes);
  }
}

std::string Blockchain::Nodes::get_node(Chain chain) {
  const std::lock_guard guard(mutex_);
  const NodeRing& nodes = ring(chain);
  if (nodes.empty() && nodes.dropped() > 0) {
    throw support::SettingError(
        fmt::format("No RPC node for {}: every node of setting '{}' answers for another chain",
                    chain.name(), nodes_key(chain)));
  }
  if (nodes.empty()) {
    throw support::SettingError(
        fmt::format("No RPC node for {}: setting '{}' is not set", chain.name(), nodes_key(chain)));
  }
  return nodes.current();
}

std::string Blockchain::Nodes::get_archival_node(Chain chain) {
  const std::lock_guard guard(mutex_);
  const NodeRing& nodes = ring(chain);
  if (nodes.archival().empty()) {
    throw support::SettingError(fmt::format("No archival node for {}: setting '{}' is not set",
                                            chain.name(), archival_key(chain)));
  }
  return nodes.archival();
}

std::string Blockchain::Nodes::get_next_node(Chain chain) {
  const std::lock_guard guard(mutex_);
  NodeRing& nodes = ring(chain);
  chain_checks_.forget(nodes.current());
  return nodes.step();
}

void Blockchain::Nodes::node_failed(const std::string& node) { chain_checks_.forget(node); }

eth::RpcClient Blockchain::Nodes::get_w3(Chain chain, bool archival) {
  return client_for(archival ? get_archival_node(chain) : get_node(chain));
}

// Class-level state

Blockchain::Nodes& Blockchain::nodes() {
  static Nodes instance;
  return instance;
}

Pacer& Blockchain::pacer(Chain chain) {
  static std::array<Pacer, 3> pacers;
  return pacers[chain.value()];
}

void Blockchain::set_debug(bool on) noexcept { debug_listing.store(on); }

void Blockchain::reset_pacing() {
  for (const Chain chain : Chain::all()) pacer(chain).reset();
}

eth::RpcClient Blockchain::get_web3_client(Chain chain) { return nodes().get_w3(chain); }

void Blockchain::switch_rpc_servers(Chain chain) {
  const std::string node = nodes().get_next_node(chain);
  support::out_line(
      fmt::format("Switched to {} RPC server: {}", chain.value(), support::http::redact_url(node)));
}

std::string Blockchain::to_checksum_address(std::string_view address) {
  return eth::Address::parse(address).checksum();
}

// Reads

TxInfo Blockchain::get_tx_info(Chain chain, const eth::Address& wallet, const GasPrice& gas_price,
                               std::optional<double> gas_multiplier) {
  fee_of(gas_price, gas_multiplier);  // a broken price fails before a client is made
  auto client = get_web3_client(chain);
  return tx_info(chain, client, wallet, gas_price, gas_multiplier);
}

abi::Value Blockchain::read(Chain chain, std::string_view contract_address, std::string_view abi,
                            std::string_view function, const std::vector<abi::Value>& args) {
  const BoundCall bound = bind(contract_address, abi, function, args);
  auto client = get_web3_client(chain);
  const eth::Bytes answer =
      paced(chain, [&] { return client.call(bound.contract.address, bound.data); });
  abi::Value result = abi::decode_result(*bound.function, answer);
  if (bound.function->outputs().length() == 1) return result[0];
  return result;
}

abi::Value Blockchain::read(const ChainData& context, std::string_view contract_address,
                            std::string_view abi, std::string_view function,
                            const std::vector<abi::Value>& args) {
  return read(context.chain, contract_address, abi, function, args);
}

// Transactions

std::optional<TxReceipt> Blockchain::write(const ChainData& context,
                                           std::string_view contract_address, std::string_view abi,
                                           std::string_view function,
                                           const std::vector<abi::Value>& args,
                                           std::optional<double> gas_multiplier) {
  return transact(context, contract_address, abi, function, args, gas_multiplier).receipt;
}

namespace {
thread_local TransactionGate* innermost_gate = nullptr;
}  // namespace

TransactionGate::TransactionGate(std::function<void()> check)
    : check_(std::move(check)), outer_(innermost_gate) {
  innermost_gate = this;
}

TransactionGate::~TransactionGate() { innermost_gate = outer_; }

void TransactionGate::check() {
  for (const TransactionGate* gate = innermost_gate; gate != nullptr; gate = gate->outer_) {
    if (gate->check_) gate->check_();
  }
}

Blockchain::Sent Blockchain::transact(const ChainData& context, std::string_view contract_address,
                                      std::string_view abi, std::string_view function,
                                      const std::vector<abi::Value>& args,
                                      std::optional<double> gas_multiplier) {
  TransactionGate::check();
  // Everything that can be checked here is checked before the node hears of the transaction.
  const Chain chain = context.chain;
  const support::Logger& log = logger_of(context);
  const eth::Address& wallet = wallet_of(context);
  const eth::PrivateKey key = key_of(context, wallet);
  BoundCall bound = bind(contract_address, abi, function, args);
  fee_of(context.gas_price, gas_multiplier);

  const std::string taker = nodes().get_node(chain);
  auto client = client_for(taker);
  const TxInfo info = tx_info(chain, client, wallet, context.gas_price, gas_multiplier);

  eth::Transaction transaction;
  transaction.chain_id = info.chain_id;
  transaction.nonce = info.nonce;
  transaction.fee = info.fee;
  transaction.to = bound.contract.address;
  transaction.value = 0;
  transaction.data = bound.data;
  eth::CallRequest estimate;
  estimate.from = wallet;
  estimate.to = bound.contract.address;
  estimate.data = bound.data;
  estimate.value = eth::uint256(0);
  // A call that would revert fails here, before anything is signed.
  transaction.gas_limit = client.estimate_gas(estimate);

  log.debug("Signing '{}' transaction", bound.function->name());
  const eth::SignedTransaction signed_transaction = eth::sign(transaction, key);
  log.debug("Sending transaction {}", describe_transaction(transaction, wallet));
  const eth::Bytes32 hash =
      paced(chain, [&] { return client.send_raw_transaction(signed_transaction.raw); });
  log.debug("Transaction successfully sent, waiting on receipt");

  // A node that took the transaction and then fails leaves its receipt to the others: the
  // wait steps the chain's ring, so that the reads after it go to a node that answers too.
  // The transaction is never sent again.
  std::string asked = taker;
  const eth::ReceiptFailOver fail_over = [&]() -> std::optional<eth::RpcClient> {
    nodes().node_failed(asked);
    if (nodes().snapshot(chain).nodes().size() < 2) return std::nullopt;
    std::string next = nodes().get_next_node(chain);
    if (next == asked) next = nodes().get_next_node(chain);  // a first step only arms the ring
    log.debug("{} did not answer; asking {} for the receipt", support::http::redact_url(asked),
              support::http::redact_url(next));
    asked = std::move(next);
    return client_for(asked);
  };
  Sent sent{std::move(bound.contract), std::nullopt};
  sent.receipt = eth::wait_for_receipt(client, hash, receipt_timeout(context.tx_timeout),
                                       kReceiptPoll, support::current_clock(), fail_over);
  if (!sent.receipt) {
    const auto seconds =
        std::isfinite(context.tx_timeout) ? static_cast<long long>(context.tx_timeout) : 0LL;
    log.warning("Transaction did not complete within {} seconds!", seconds);
  } else {
    log.debug("Transaction mined!");
  }
  return sent;
}

std::string describe_transaction(const eth::Transaction& transaction, const eth::Address& from) {
  std::string fee;
  if (const auto* legacy = std::get_if<eth::LegacyFee>(&transaction.fee)) {
    fee = fmt::format("'gasPrice': {}", eth::to_decimal(legacy->gas_price));
  } else {
    const auto& type2 = std::get<eth::Eip1559Fee>(transaction.fee);
    fee = fmt::format("'maxFeePerGas': {}, 'maxPriorityFeePerGas': {}",
                      eth::to_decimal(type2.max_fee_per_gas),
                      eth::to_decimal(type2.max_priority_fee_per_gas));
  }
  return fmt::format(
      "{{'nonce': {}, 'chainId': {}, {}, 'from': '{}', 'to': '{}', 'data': '{}', 'value': {}, "
      "'gas': {}}}",
      transaction.nonce, transaction.chain_id, fee, from,
      transaction.to ? transaction.to->checksum() : std::string(), eth::to_hex(transaction.data),
      eth::to_decimal(transaction.value), transaction.gas_limit);
}

// Receipts

EventLogs Blockchain::get_events(const TxReceipt& receipt, std::string_view abi,
                                 const std::vector<std::string>& event_names) {
  const auto contract = parsed_abi(abi);
  const std::optional<eth::Address> emitter = receipt.to ? receipt.to : receipt.contract_address;
  EventLogs result;
  for (const auto& name : event_names) {
    const abi::Event& event = contract->event(name);
    auto& decoded = result[name];
    for (const LogReceipt& log : receipt.logs) {
      // Only the contract the transaction went to speaks for it: another contract may emit
      // an event of the same signature.
      if (!emitter || log.address != *emitter || !abi::is_log_of(event, log.topics)) continue;
      try {
        decoded.push_back({name, abi::decode_log(event, log.topics, log.data), log.address,
                           log.log_index, log.transaction_index, log.transaction_hash,
                           log.block_hash, log.block_number});
      } catch (const support::ValueError&) {
        // Same signature, other layout (indexed differently): not this event's log.
      }
    }
  }
  return result;
}

eth::uint256 Blockchain::get_raw_amount(const LogReceipt& log) {
  if (log.data.empty()) return 0;
  return eth::uint256_from_big_endian(log.data);
}

double Blockchain::get_gas(Chain chain, const eth::Address& wallet) {
  auto client = get_web3_client(chain);
  const eth::uint256 wei = paced(chain, [&] { return client.get_balance(wallet); });
  static const eth::uint256 kWeiPerCoin("1000000000000000000");
  // Whole coins and the remainder apart, so large balances keep their fraction.
  return static_cast<double>(wei / kWeiPerCoin) + static_cast<double>(wei % kWeiPerCoin) / 1e18;
}

std::uint64_t Blockchain::get_current_block(Chain chain, eth::RpcClient* client) {
  if (client != nullptr) return paced(chain, [&] { return client->block_number(); });
  auto own = get_web3_client(chain);
  return paced(chain, [&] { return own.block_number(); });
}

MulticallValues Blockchain::multicall_read(Chain chain, const std::vector<MulticallInfo>& calls,
                                           bool require_success) {
  Multicall batch(require_success);
  for (const auto& info : calls) batch.add(Call(info));  // every fault before the request
  auto client = get_web3_client(chain);
  Multicall::Answer answer = paced(chain, [&] { return batch.call(client); });
  MulticallValues values;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    values.set(calls[i].result_name, std::move(answer.values[i]));
  }
  return values;
}

// Interfaces

std::shared_ptr<const abi::Interface> parsed_abi(std::string_view abi_text) {
  // The system carries a few dozen ABI texts; the bound only guards against a caller that
  // makes texts at run time.
  constexpr std::size_t kMaxEntries = 512;
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
      return std::hash<std::string_view>{}(text);
    }
  };
  using Parsed = std::shared_ptr<const abi::Interface>;
  static std::mutex mutex;
  static std::unordered_map<std::string, Parsed, TextHash, std::equal_to<>> cache;
  // Most reads pass one of the same few texts, of tens of kilobytes each, that lie in one place
  // for the program's life: found there, a text is compared with the kept one instead of being
  // hashed. A different text in the same place fails the comparison.
  static std::unordered_map<const char*, std::pair<std::string_view, Parsed>> by_place;
  const auto remember_place = [&](const std::string& kept, const Parsed& parsed) {
    if (by_place.size() >= kMaxEntries) by_place.clear();
    by_place[abi_text.data()] = {kept, parsed};
  };
  {
    const std::lock_guard guard(mutex);
    if (const auto at = by_place.find(abi_text.data());
        at != by_place.end() && at->second.first == abi_text) {
      return at->second.second;
    }
    if (const auto found = cache.find(abi_text); found != cache.end()) {
      remember_place(found->first, found->second);
      return found->second;
    }
  }
  // Parsed outside the lock: two threads may parse the same text once each, harmlessly.
  auto parsed = std::make_shared<const abi::Interface>(abi::Interface::parse(abi_text));
  const std::lock_guard guard(mutex);
  if (cache.size() >= kMaxEntries) {
    cache.clear();
    by_place.clear();  // its views point into the texts kept above
  }
  const auto& entry = *cache.emplace(std::string(abi_text), std::move(parsed)).first;
  remember_place(entry.first, entry.second);
  return entry.second;
}

}  // namespace qel
