#pragma once
/// Functions, events and custom errors of a contract interface, and compact signatures.

#include <string>
#include <string_view>
#include <vector>

#include "eth/abi/type.hpp"
#include "eth/bytes.hpp"
#include "eth/keccak.hpp"

namespace eth::abi {

/// A contract function: name, inputs and outputs as named tuples, selector.
class Function {
 public:
  Function(std::string name, Type inputs, Type outputs, std::string state_mutability = {});

  [[nodiscard]] const std::string& name() const noexcept { return name_; }
  /// The inputs as a tuple; component names are the parameter names.
  [[nodiscard]] const Type& inputs() const noexcept { return inputs_; }
  [[nodiscard]] const Type& outputs() const noexcept { return outputs_; }
  /// "view", "pure", "nonpayable", "payable", or empty when the source does not say.
  [[nodiscard]] const std::string& state_mutability() const noexcept { return mutability_; }
  /// Canonical signature: "transfer(address,uint256)".
  [[nodiscard]] const std::string& signature() const noexcept { return signature_; }
  [[nodiscard]] const Selector& selector() const noexcept { return selector_; }

 private:
  std::string name_;
  Type inputs_;
  Type outputs_;
  std::string mutability_;
  std::string signature_;
  Selector selector_{};
};

/// A contract event: parameters as a named tuple with their indexed flags.
class Event {
 public:
  Event(std::string name, Type inputs, std::vector<bool> indexed, bool anonymous = false);

  [[nodiscard]] const std::string& name() const noexcept { return name_; }
  [[nodiscard]] const Type& inputs() const noexcept { return inputs_; }
  /// One flag per input: true when the argument sits in a topic rather than in the data.
  [[nodiscard]] const std::vector<bool>& indexed() const noexcept { return indexed_; }
  /// Anonymous events have no signature topic.
  [[nodiscard]] bool anonymous() const noexcept { return anonymous_; }
  /// Canonical signature: "Transfer(address,address,uint256)".
  [[nodiscard]] const std::string& signature() const noexcept { return signature_; }
  /// Topic 0 of the event's logs (unless anonymous).
  [[nodiscard]] const Bytes32& topic() const noexcept { return topic_; }
  /// The inputs that are not indexed, as the tuple the log's data holds.
  [[nodiscard]] const Type& data_inputs() const noexcept { return data_inputs_; }

 private:
  std::string name_;
  Type inputs_;
  Type data_inputs_;
  std::vector<bool> indexed_;
  bool anonymous_;
  std::string signature_;
  Bytes32 topic_{};
};

/// A custom error of a contract (`error InsufficientBalance(uint256 available)`).
class CustomError {
 public:
  CustomError(std::string name, Type inputs);

  [[nodiscard]] const std::string& name() const noexcept { return name_; }
  [[nodiscard]] const Type& inputs() const noexcept { return inputs_; }
  [[nodiscard]] const std::string& signature() const noexcept { return signature_; }
  [[nodiscard]] const Selector& selector() const noexcept { return selector_; }

 private:
  std::string name_;
  Type inputs_;
  std::string signature_;
  Selector selector_{};
};

/// Whether a compact signature must carry its output list.
enum class OutputPart { required, optional };

/// Parses a compact signature `name(inputs)(outputs)`: "balanceOf(address)(uint256)",
/// "getReserves()((uint112,uint112,uint32))". Blanks between tokens and parameter names
/// after types are allowed ("f(uint256 id) (address owner)"). The selector is taken from the
/// canonical form, so "f(uint)" and "f(uint256)" agree. Faults are support::ValueError naming
/// the text and the position.
[[nodiscard]] Function parse_signature(std::string_view text,
                                       OutputPart outputs = OutputPart::required);

}  // namespace eth::abi
