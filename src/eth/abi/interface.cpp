/*
 * Reads JSON ABI entries into Function, Event and CustomError objects and looks them up again. For
 * each entry, parameters and parameter_type call each other to turn nested "components" into
 * types. Helpers throw Fault with a bare reason, each level of parameters puts its position in
 * front, and parse turns the result into one support::ValueError. The look-ups scan the vectors in
 * entry order and return references or pointers into them, so these must not outlive the
 * Interface.
 */
#include "eth/abi/interface.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>

#include "eth/abi/type_text.hpp"
#include "support/errors.hpp"

namespace eth::abi {
namespace {

using Json = nlohmann::json;

// A fault inside one entry; the entry's place is added where it is caught.
struct Fault {
  std::string why;
};

[[noreturn]] void fault(std::string why) { throw Fault{std::move(why)}; }

// A null member counts as missing: it faults when required and gives an empty text otherwise. A
// member of another type faults in both cases.
std::string text_member(const Json& object, const char* key, bool required) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) {
    if (required) fault(fmt::format("missing \"{}\"", key));
    return {};
  }
  if (!found->is_string()) fault(fmt::format("\"{}\" is not a text", key));
  return found->get<std::string>();
}

const Json& list_member(const Json& object, const char* key) {
  // Static so that a reference can be returned when the member is absent or null, which reads as
  // no parameters.
  static const Json empty = Json::array();
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return empty;
  if (!found->is_array()) fault(fmt::format("\"{}\" is not a list", key));
  return *found;
}

Type parameters(const Json& list, const char* where, std::size_t depth, std::vector<bool>* indexed);

// One parameter's type: "uint256", "address[]", or "tuple[2][]" with its "components".
Type parameter_type(const Json& param, std::size_t depth) {
  const auto text = text_member(param, "type", true);
  TypeTextReader reader(text, "ABI type text");
  // Only "tuple" alone or followed by '[' is handled here. Another word that merely starts with it
  // falls through to parse_type, which reads the text afresh.
  if (text.starts_with("tuple")) {
    if (reader.identifier() == "tuple" && (reader.at_end() || reader.next_is('['))) {
      // depth is 1 for an entry's own parameters and grows by one per "components" list, which
      // bounds the recursion.
      if (depth >= kMaxTypeDepth) {
        fault(fmt::format("types nest deeper than {} levels", kMaxTypeDepth));
      }
      if (!param.contains("components")) fault("a tuple type without \"components\"");
      // For "tuple[2][]" the components give the base type and the reader, now standing at the
      // first '[', wraps the suffixes around it.
      auto type = reader.suffixes(
          parameters(list_member(param, "components"), "components", depth + 1, nullptr));
      if (!reader.at_end()) reader.fail("unexpected text after the type");
      return type;
    }
  }
  return parse_type(text);
}

Type parameters(const Json& list, const char* where, std::size_t depth,
                std::vector<bool>* indexed) {
  std::vector<Type> types;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto& param = list[i];
    try {
      if (!param.is_object()) fault("not an object");
      types.push_back(parameter_type(param, depth));
      names.push_back(text_member(param, "name", false));
      // One flag per parameter, in order, as the Event constructor expects. A missing or
      // non-boolean flag counts as not indexed.
      if (indexed != nullptr) {
        const auto flag = param.find("indexed");
        indexed->push_back(flag != param.end() && flag->is_boolean() && flag->get<bool>());
      }
    } catch (const Fault& inner) {
      // Each level adds its place, so a nested fault reads: inputs[0]: components[1]: missing
      // "type".
      fault(fmt::format("{}[{}]: {}", where, i, inner.why));
    } catch (const support::ValueError& error) {
      fault(fmt::format("{}[{}]: {}", where, i, error.what()));
    }
  }
  try {
    return Type::tuple(std::move(types), std::move(names));
  } catch (const support::ValueError& error) {
    fault(fmt::format("{}: {}", where, error.what()));
  }
}

// Serves the error message only, so an unusable name gives an empty text instead of a second
// fault.
std::string name_of(const Json& entry) {
  const auto found = entry.find("name");
  return found != entry.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// A key with '(' is compared with signatures, any other with bare names. The scan goes on after a
// match to collect rivals: the second match starts the list with the first one's signature, and
// each match from then on adds its own.
template <typename Entry>
const Entry& by_name(const std::vector<Entry>& entries, std::string_view key, const char* what) {
  const bool is_signature = key.find('(') != std::string_view::npos;
  const Entry* found = nullptr;
  std::string overloads;
  for (const auto& entry : entries) {
    if (is_signature ? entry.signature() != key : entry.name() != key) continue;
    if (found != nullptr) {
      if (overloads.empty()) overloads = found->signature();
      overloads += ", " + entry.signature();
    }
    found = &entry;
  }
  if (found == nullptr) throw support::KeyError(fmt::format("ABI has no {} \"{}\"", what, key));
  if (!overloads.empty()) {
    throw support::ValueError(fmt::format(
        "ABI {} name \"{}\" is overloaded ({}); give its signature", what, key, overloads));
  }
  return *found;
}

}  // namespace

Interface Interface::parse(std::string_view json_text) {
  Json document;
  try {
    document = Json::parse(json_text);
  } catch (const Json::parse_error& error) {
    // parse_error derives from Json::exception, so it must be caught first to keep the byte
    // position.
    throw support::ValueError(
        fmt::format("invalid ABI JSON at byte {}: {}", error.byte, error.what()));
  } catch (const Json::exception& error) {  // a number too large for a double, and the like
    throw support::ValueError(fmt::format("invalid ABI JSON: {}", error.what()));
  }
  // The JSON library's assignment takes its right side by value, so the child is copied out before
  // the object that holds it is replaced.
  if (document.is_object() && document.contains("abi")) document = document["abi"];
  if (!document.is_array())
    throw support::ValueError("invalid ABI JSON: expected a list of entries");

  Interface result;
  for (std::size_t i = 0; i < document.size(); ++i) {
    const auto& entry = document[i];
    try {
      if (!entry.is_object()) fault("not an object");
      // An entry without a type is a function; one with a null type is a fault.
      const auto kind = entry.contains("type") ? text_member(entry, "type", true) : "function";
      if (kind == "function") {
        auto name = text_member(entry, "name", true);
        auto inputs = parameters(list_member(entry, "inputs"), "inputs", 1, nullptr);
        auto outputs = parameters(list_member(entry, "outputs"), "outputs", 1, nullptr);
        result.functions_.emplace_back(std::move(name), std::move(inputs), std::move(outputs),
                                       text_member(entry, "stateMutability", false));
      } else if (kind == "event") {
        auto name = text_member(entry, "name", true);
        std::vector<bool> indexed;
        auto inputs = parameters(list_member(entry, "inputs"), "inputs", 1, &indexed);
        const auto anonymous = entry.find("anonymous");
        result.events_.emplace_back(
            std::move(name), std::move(inputs), std::move(indexed),
            anonymous != entry.end() && anonymous->is_boolean() && anonymous->get<bool>());
      } else if (kind == "error") {
        auto name = text_member(entry, "name", true);
        result.errors_.emplace_back(std::move(name),
                                    parameters(list_member(entry, "inputs"), "inputs", 1, nullptr));
      } else if (kind == "constructor") {
        // A later constructor entry replaces an earlier one.
        result.constructor_inputs_ = parameters(list_member(entry, "inputs"), "inputs", 1, nullptr);
      } else if (kind != "fallback" && kind != "receive") {
        // Entries for fallback and receive are accepted but leave nothing in the result.
        fault(fmt::format("unknown entry type \"{}\"", kind));
      }
    } catch (const Fault& inner) {
      const auto name = entry.is_object() ? name_of(entry) : std::string();
      throw support::ValueError(fmt::format("invalid ABI JSON: entry {}{}: {}", i,
                                            name.empty() ? "" : " \"" + name + "\"", inner.why));
    }
  }
  return result;
}

const Function& Interface::function(std::string_view name_or_signature) const {
  return by_name(functions_, name_or_signature, "function");
}

const Function& Interface::function(std::string_view name, std::size_t argument_count) const {
  const Function* found = nullptr;
  for (const auto& each : functions_) {
    if (each.name() != name || each.inputs().length() != argument_count) continue;
    // Looking up the bare name makes the error list all overloads: with f(), f(address) and
    // f(uint256), asking for one input names all three.
    if (found != nullptr) return function(name);  // several: refused with their signatures
    found = &each;
  }
  if (found == nullptr) {
    throw support::KeyError(
        fmt::format("ABI has no function \"{}\" with {} inputs", name, argument_count));
  }
  return *found;
}

const Event& Interface::event(std::string_view name_or_signature) const {
  return by_name(events_, name_or_signature, "event");
}

const Function* Interface::find_function(const Selector& selector) const noexcept {
  // If two functions share a selector, the earlier entry is returned; no match gives nullptr, not
  // an exception.
  const auto found = std::find_if(functions_.begin(), functions_.end(),
                                  [&](const Function& f) { return f.selector() == selector; });
  return found == functions_.end() ? nullptr : &*found;
}

const Event* Interface::find_event(const Bytes32& topic) const noexcept {
  const auto found = std::find_if(events_.begin(), events_.end(), [&](const Event& e) {
    // An anonymous event still has its topic computed, but its logs do not carry it, so a match
    // would mean nothing.
    return !e.anonymous() && e.topic() == topic;
  });
  return found == events_.end() ? nullptr : &*found;
}

const CustomError* Interface::find_error(const Selector& selector) const noexcept {
  const auto found = std::find_if(errors_.begin(), errors_.end(),
                                  [&](const CustomError& e) { return e.selector() == selector; });
  return found == errors_.end() ? nullptr : &*found;
}

}  // namespace eth::abi
