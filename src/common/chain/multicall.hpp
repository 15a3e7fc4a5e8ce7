#pragma once
/// Batches of contract reads sent as one call of the Multicall3 contract, decoded by the
/// compact signatures of their calls ("balanceOf(address)(uint256)").

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "eth/abi/type.hpp"
#include "eth/abi/value.hpp"
#include "eth/address.hpp"
#include "eth/bytes.hpp"
#include "eth/keccak.hpp"

namespace eth {
class RpcClient;
}

namespace qel {

/// Where Multicall3 lives on every chain.
inline constexpr std::string_view kMulticall3Address = "0xcA11bde05977b3631167028862bE2a173976CA11";

/// One read of a batch.
struct MulticallInfo {
  std::string address;  ///< the contract to call
  std::string abi;      ///< compact signature: "getReserves()((uint112,uint112,uint32))"
  /// None for a function without inputs; a list gives the arguments in order (so a single
  /// array argument goes inside a one-element list); any other value is the one argument.
  std::optional<eth::abi::Value> args;
  std::string result_name;  ///< the key of the call's value in the result
};

/// A compact signature split into its parts.
struct SignatureParts {
  std::string function_text;  ///< name and input part: "balanceOf(address)"
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
};

/// Splits "name(inputs)(outputs)" (blanks removed first); a signature without its two
/// parenthesised parts is a ValueError naming it.
[[nodiscard]] SignatureParts parse_signature(std::string_view signature);

/// A parenthesised type list as its types: "(bool,(address,bytes)[])" gives "bool" and
/// "(address,bytes)[]"; "()" gives none. Unbalanced text is a ValueError naming it.
[[nodiscard]] std::vector<std::string> parse_type_string(std::string_view types);

/// One inner call, encoded.
struct Call {
  /// Checks and encodes the read: the address, the signature and the arguments against its
  /// input types; any fault is a ValueError before anything is sent.
  explicit Call(const MulticallInfo& info);

  eth::Address target;
  std::string signature;  ///< without blanks
  std::vector<eth::abi::Value> args;
  std::string function_text;
  std::vector<eth::abi::Type> inputs;
  std::vector<eth::abi::Type> outputs;
  eth::Selector selector{};
  eth::Bytes data;

  /// The answer decoded by the output types: one output gives its value, several the list of
  /// values; none when the data do not decode.
  [[nodiscard]] std::optional<eth::abi::Value> decode(eth::ByteView answer) const;
};

/// The values of a batch by result name, in call order. A name given twice keeps its first
/// place and the later value.
class MulticallValues {
 public:
  using Entry = std::pair<std::string, std::optional<eth::abi::Value>>;

  void set(std::string name, std::optional<eth::abi::Value> value);

  /// The value under the name (none for a failed call); a KeyError naming it when absent.
  [[nodiscard]] const std::optional<eth::abi::Value>& at(std::string_view name) const;
  [[nodiscard]] bool contains(std::string_view name) const noexcept;
  [[nodiscard]] std::size_t size() const noexcept { return entries_.size(); }
  [[nodiscard]] bool empty() const noexcept { return entries_.empty(); }
  [[nodiscard]] auto begin() const noexcept { return entries_.begin(); }
  [[nodiscard]] auto end() const noexcept { return entries_.end(); }

 private:
  [[nodiscard]] std::vector<Entry>::const_iterator find(std::string_view name) const noexcept;

  std::vector<Entry> entries_;
};

/// One batch for the Multicall3 contract.
class Multicall {
 public:
  /// With `require_success` the batch is an aggregate call that fails when any call fails;
  /// without it, failing calls give none and the others their values.
  explicit Multicall(bool require_success = true) : require_success_(require_success) {}

  void add(Call call) { calls_.push_back(std::move(call)); }
  [[nodiscard]] const std::vector<Call>& calls() const noexcept { return calls_; }

  /// The outer call's data.
  [[nodiscard]] eth::Bytes call_data() const;

  struct Answer {
    std::uint64_t block_number = 0;
    std::vector<std::optional<eth::abi::Value>> values;  ///< in call order
  };
  /// Decodes the contract's answer; an answer that does not decode as the outer call's
  /// outputs is a ValueError.
  [[nodiscard]] Answer decode(eth::ByteView answer) const;

  /// Sends the batch as one read-only call at the latest block and decodes it.
  [[nodiscard]] Answer call(eth::RpcClient& client) const;

 private:
  std::vector<Call> calls_;
  bool require_success_;
};

}  // namespace qel
