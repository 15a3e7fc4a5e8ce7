/*
 * Builds the descriptions of functions, events and errors, deriving signature and selector or
 * topic once in the constructor so that the accessors only hand them out. Each constructor first
 * insists that its parameters form a tuple, then joins the name to the canonical text of the
 * inputs and hashes the result. parse_signature reads the same pieces from compact text and ends
 * in the Function constructor.
 */
#include "eth/abi/function.hpp"

#include <stdexcept>

#include "eth/abi/type_text.hpp"

namespace eth::abi {
namespace {

void require_tuple(const Type& type) {
  // Parameter lists are tuples by construction in our parsers; anything else is a caller bug.
  if (type.kind() != Kind::tuple) throw std::logic_error("ABI parameter list must be a tuple");
}

}  // namespace

Function::Function(std::string name, Type inputs, Type outputs, std::string state_mutability)
    : name_(std::move(name)),
      inputs_(std::move(inputs)),
      outputs_(std::move(outputs)),
      mutability_(std::move(state_mutability)) {
  require_tuple(inputs_);
  require_tuple(outputs_);
  signature_ = name_ + inputs_.canonical();
  selector_ = eth::selector(signature_);
}

Event::Event(std::string name, Type inputs, std::vector<bool> indexed, bool anonymous)
    : name_(std::move(name)),
      inputs_(std::move(inputs)),
      indexed_(std::move(indexed)),
      anonymous_(anonymous) {
  require_tuple(inputs_);
  // Gives one flag per input whatever the caller passed: missing flags count as not indexed,
  // surplus ones are dropped.
  indexed_.resize(inputs_.length(), false);
  std::vector<Type> data_types;
  std::vector<std::string> data_names;
  for (std::size_t i = 0; i < inputs_.length(); ++i) {
    if (indexed_[i]) continue;
    // Copied, not moved, as the signature below still covers all inputs, indexed ones included.
    data_types.push_back(inputs_.components()[i]);
    data_names.push_back(inputs_.names()[i]);
  }
  data_inputs_ = Type::tuple(std::move(data_types), std::move(data_names));
  signature_ = name_ + inputs_.canonical();
  topic_ = event_topic(signature_);
}

CustomError::CustomError(std::string name, Type inputs)
    : name_(std::move(name)), inputs_(std::move(inputs)) {
  require_tuple(inputs_);
  signature_ = name_ + inputs_.canonical();
  selector_ = eth::selector(signature_);
}

Function parse_signature(std::string_view text, OutputPart outputs) {
  TypeTextReader reader(text, "ABI signature");
  auto name = reader.identifier();
  if (name.empty()) reader.fail("expected the function name");
  auto inputs = reader.list();
  // Keeps its default, the empty tuple, when an optional output list is absent.
  Type results;
  if (reader.next_is('(')) {
    results = reader.list();
  } else if (outputs == OutputPart::required) {
    reader.fail("expected the output list \"(...)\"");
  }
  if (!reader.at_end()) reader.fail("unexpected text after the signature");
  return {std::move(name), std::move(inputs), std::move(results)};
}

}  // namespace eth::abi
