// libFuzzer entry point for reading node replies and RLP. The first byte picks what the rest is
// fed to: a block, receipt or logs reply, the error path of a call's reply, or the RLP decoder.
// Any input may be refused with a ValueError; nothing may crash, and RLP that decodes must
// encode back to the same bytes (the decoder accepts canonical forms only).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "eth/rlp.hpp"
#include "eth/rpc_reply.hpp"
#include "support/errors.hpp"

namespace {

constexpr std::uint64_t kRequestId = 1;

void read_reply(std::uint8_t choice, std::string_view text) {
  switch (choice % 5) {
    case 0:
      (void)eth::rpc::parse_block_reply(text, kRequestId);
      break;
    case 1:
      (void)eth::rpc::parse_receipt_reply(text, kRequestId);
      break;
    case 2:
      (void)eth::rpc::parse_logs_reply(text, kRequestId);
      break;
    case 3:
      (void)eth::rpc::reply_result(text, kRequestId, eth::rpc::Reverts::contract_logic,
                                   "eth_call on fuzz");
      break;
    default: {
      const eth::ByteView bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
      const auto item = eth::rlp::decode(bytes);
      const auto encoded = eth::rlp::encode(item);
      if (encoded.size() != bytes.size() ||
          !std::equal(encoded.begin(), encoded.end(), bytes.begin())) {
        std::abort();  // the decoder took a form the encoder would not write
      }
    }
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
