// Reading node replies: a receipt with 50 logs, and the same logs as an eth_getLogs reply.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>

#include "eth/rpc_reply.hpp"

namespace {

// Builds JSON-RPC reply texts in memory and times how fast they are parsed, with no node involved.
// Both benchmarks embed the same 50 generated logs, so their difference comes from the reply
// around them. The texts carry id 1, the same id the parsers are given.
std::string hash_of(unsigned seed) { return fmt::format("0x{:064x}", seed); }

/// A log as nodes write it: two indexed topics and three data words.
std::string log_text(unsigned index) {
  // Doubled braces are fmt's escape for one literal brace. The data field is padded to 192 hex
  // digits, three 32-byte words; index 1 puts 0xf4243 in the last.
  return fmt::format(
      R"({{"address":"0x5fbdb2315678afecb367f032d93f642f64180aa3","topics":["{}","{}","{}"],)"
      R"("data":"0x{:0192x}","blockNumber":"0x12a05f2","blockHash":"{}",)"
      R"("transactionHash":"{}","transactionIndex":"0x4","logIndex":"0x{:x}","removed":false}})",
      hash_of(0xddf252ad), hash_of(index), hash_of(index + 1), index * 1000003u, hash_of(7),
      hash_of(9), index);
}

std::string logs_text(unsigned count) {
  std::string logs = "[";
  for (unsigned i = 0; i < count; ++i) {
    // No comma goes before the first log, so a count of 0 gives "[]".
    if (i > 0) logs += ",";
    logs += log_text(i);
  }
  return logs + "]";
}

std::string receipt_reply(unsigned logs) {
  // Zero padded to 512 digits makes an empty 256-byte bloom.
  return fmt::format(
      R"({{"jsonrpc":"2.0","id":1,"result":{{"transactionHash":"{}","transactionIndex":"0x4",)"
      R"("blockHash":"{}","blockNumber":"0x12a05f2",)"
      R"("from":"0xf39fd6e51aad88f6f4ce6ab8827279cfffb92266",)"
      R"("to":"0x5fbdb2315678afecb367f032d93f642f64180aa3","contractAddress":null,)"
      R"("status":"0x1","gasUsed":"0x1d4c0","cumulativeGasUsed":"0x3d090",)"
      R"("effectiveGasPrice":"0x6fc23ac00","type":"0x2","logsBloom":"0x{:0512x}",)"
      R"("logs":{}}}}})",
      hash_of(9), hash_of(7), 0, logs_text(logs));
}

void BM_ReceiptReplyWith50Logs(benchmark::State& state) {
  const auto text = receipt_reply(50);
  for (auto _ : state) {
    auto receipt = eth::rpc::parse_receipt_reply(text, 1);
    benchmark::DoNotOptimize(receipt);
  }
  // Total bytes parsed over all iterations, from which the library reports throughput.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReceiptReplyWith50Logs);

void BM_LogsReplyWith50Logs(benchmark::State& state) {
  // This text does not pass through fmt, so its braces are single.
  const auto text = R"({"jsonrpc":"2.0","id":1,"result":)" + logs_text(50) + "}";
  for (auto _ : state) {
    auto logs = eth::rpc::parse_logs_reply(text, 1);
    benchmark::DoNotOptimize(logs);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LogsReplyWith50Logs);

}  // namespace
