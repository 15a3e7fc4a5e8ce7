#pragma once
/// Reading JSON-RPC replies: the envelope, node errors, and block, receipt and log results.
///
/// Every reply is treated as hostile: sizes are bounded, every hex text is checked, a
/// missing or wrongly shaped field is a support::ValueError naming it, never a crash.

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "eth/rpc_types.hpp"

namespace eth::rpc {

/// Replies longer than this are refused unread.
inline constexpr std::size_t kMaxReplyBytes = std::size_t{64} << 20;

/// How an error reply is raised.
enum class Reverts {
  node_error,      ///< every error reply is an RpcError
  contract_logic,  ///< a revert (code 3, "execution reverted") is a support::ContractLogicError
};

/// The "result" of the reply text to the request with this id. An error reply throws
/// RpcError, or support::ContractLogicError with the decoded revert reason for a revert when
/// asked; anything that is not a JSON-RPC 2.0 reply to that id is a support::ValueError.
/// A context ("eth_call on <node>") leads the texts of node errors and malformed replies.
[[nodiscard]] nlohmann::json reply_result(std::string_view text, std::uint64_t id,
                                          Reverts reverts = Reverts::node_error,
                                          std::string_view context = {});

// Readers of result values; faults are support::ValueError naming the field.
[[nodiscard]] std::uint64_t to_u64(const nlohmann::json& value, std::string_view field);
[[nodiscard]] uint256 to_uint256(const nlohmann::json& value, std::string_view field);
[[nodiscard]] Bytes to_bytes(const nlohmann::json& value, std::string_view field);
[[nodiscard]] Bytes32 to_bytes32(const nlohmann::json& value, std::string_view field);
[[nodiscard]] Address to_address(const nlohmann::json& value, std::string_view field);

[[nodiscard]] Block to_block(const nlohmann::json& result);
[[nodiscard]] Log to_log(const nlohmann::json& result);
[[nodiscard]] std::vector<Log> to_logs(const nlohmann::json& result);
[[nodiscard]] Receipt to_receipt(const nlohmann::json& result);

/// Whole reply texts to the request with this id (as the client reads them); a null result
/// is a missing block (a ValueError) or no receipt yet (none).
[[nodiscard]] Block parse_block_reply(std::string_view text, std::uint64_t id);
[[nodiscard]] std::optional<Receipt> parse_receipt_reply(std::string_view text, std::uint64_t id);
[[nodiscard]] std::vector<Log> parse_logs_reply(std::string_view text, std::uint64_t id);

/// A node's text made safe for an error message: control characters become blanks and long
/// texts are cut.
[[nodiscard]] std::string clean_node_text(std::string_view text);

}  // namespace eth::rpc
