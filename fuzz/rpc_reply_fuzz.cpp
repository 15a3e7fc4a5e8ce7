// libFuzzer entry point for reading node replies. The first byte picks what the rest is fed to:
// a block, receipt or logs reply, or the error path of a call's reply (revert data decoded).
// Any input may be refused with a ValueError; nothing may crash.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "eth/rpc_reply.hpp"
#include "support/errors.hpp"

namespace {

constexpr std::uint64_t kRequestId = 1;

void read_reply(std::uint8_t choice, std::string_view text) {
  switch (choice % 4) {
    case 0:
      (void)eth::rpc::parse_block_reply(text, kRequestId);
      break;
    case 1:
      (void)eth::rpc::parse_receipt_reply(text, kRequestId);
      break;
    case 2:
      (void)eth::rpc::parse_logs_reply(text, kRequestId);
      break;
    default:
      (void)eth::rpc::reply_result(text, kRequestId, eth::rpc::Reverts::contract_logic,
                                   "eth_call on fuzz");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    read_reply(data[0], rest);
  } catch (const support::ValueError&) {
    // Refused input: the expected outcome for most of it.
  }
  return 0;
}
