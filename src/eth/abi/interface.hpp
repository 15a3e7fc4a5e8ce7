#pragma once
/// A contract's JSON interface description: its functions, events and custom errors.

#include <string_view>
#include <vector>

#include "eth/abi/function.hpp"
#include "eth/bytes.hpp"
#include "eth/keccak.hpp"

namespace eth::abi {

/// The parsed JSON ABI of one contract, with look-ups by name, selector and topic.
class Interface {
 public:
  /// Parses a JSON ABI text: the array of entries, or an object holding it under "abi" (a
  /// compiler artifact). Faults are support::ValueError naming the entry and the position.
  [[nodiscard]] static Interface parse(std::string_view json_text);

  /// The function of that name, or of that signature ("transfer(address,uint256)") when the
  /// name is overloaded. A support::KeyError naming it when absent; a ValueError listing the
  /// overloads when a bare name is ambiguous.
  [[nodiscard]] const Function& function(std::string_view name_or_signature) const;
  /// The overload of that name taking `argument_count` inputs (as a caller with arguments in
  /// hand picks it); a KeyError when there is none, a ValueError when several remain.
  [[nodiscard]] const Function& function(std::string_view name, std::size_t argument_count) const;
  [[nodiscard]] const Function* find_function(const Selector& selector) const noexcept;
  /// The event of that name or signature, as for functions.
  [[nodiscard]] const Event& event(std::string_view name_or_signature) const;
  /// The non-anonymous event whose signature topic this is.
  [[nodiscard]] const Event* find_event(const Bytes32& topic) const noexcept;
  [[nodiscard]] const CustomError* find_error(const Selector& selector) const noexcept;

  [[nodiscard]] const std::vector<Function>& functions() const noexcept { return functions_; }
  [[nodiscard]] const std::vector<Event>& events() const noexcept { return events_; }
  [[nodiscard]] const std::vector<CustomError>& errors() const noexcept { return errors_; }
  /// Inputs of the constructor (the empty tuple when the interface declares none).
  [[nodiscard]] const Type& constructor_inputs() const noexcept { return constructor_inputs_; }

 private:
  std::vector<Function> functions_;
  std::vector<Event> events_;
  std::vector<CustomError> errors_;
  Type constructor_inputs_;
};

}  // namespace eth::abi
