/*
 * Validates block tags and renders block numbers into the text a request carries, and builds the
 * error for a node's reply.
 */
#include "eth/rpc_types.hpp"

#include <fmt/format.h>

#include <array>
#include <utility>

namespace eth {

namespace {

constexpr std::array<std::string_view, 5> kBlockTags = {"latest", "pending", "earliest", "safe",
                                                        "finalized"};

}  // namespace

// Matching is exact and case-sensitive: "Latest", an empty text or "0x10" throws.
BlockId::BlockId(std::string_view tag) {
  for (const auto known : kBlockTags) {
    if (tag == known) {
      text_ = std::string(tag);
      return;
    }
  }
  throw support::ValueError(fmt::format(
      "{} is not a block tag (latest, pending, earliest, safe, finalized)", detail::quoted(tag)));
}

// No leading zeros, as JSON-RPC quantities require: 0 gives "0x0", 255 gives "0xff".
BlockId::BlockId(Number number) : text_(fmt::format("0x{:x}", number.value)) {}

void BlockId::negative_block_number(long long number) {
  throw support::ValueError(fmt::format("block number {} is negative", number));
}

// Only text reaches the base class; code and node message appear there only if the caller includes
// them.
RpcError::RpcError(std::int64_t code, std::string node_message, const std::string& text)
    : support::ValueError(text), code_(code), node_message_(std::move(node_message)) {}

}  // namespace eth
