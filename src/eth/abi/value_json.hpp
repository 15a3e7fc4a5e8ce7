#pragma once
/// Decoded ABI values as ordered JSON, for callers that work with maps.

#include <nlohmann/json_fwd.hpp>

#include "eth/abi/type.hpp"
#include "eth/abi/value.hpp"

namespace eth::abi {

/// JSON of a value of `type`:
/// - uintN and intN up to 64 bits are JSON numbers; wider ones are their exact decimal text
///   ("115792089237316195423570985008687907853269984665640564039457584007913129639935"), so
///   the JSON kind of a field depends only on its type and no value is ever rounded;
/// - bool is a JSON bool, address its checksum text, bytes and bytesN "0x" hex, string the text;
/// - arrays are JSON arrays; a tuple is an object in component order when every component has
///   a distinct name, otherwise an array.
/// A value that does not match the type is a support::ValueError.
[[nodiscard]] nlohmann::ordered_json to_json(const Type& type, const Value& value);

/// A value of `type` from JSON, the inverse of to_json and the form in which callers give
/// arguments from configuration: integers as JSON numbers or decimal or "0x" hexadecimal text
/// ("-5" for intN), addresses and bytes as "0x" hex text, tuples as arrays in component order
/// or as objects keyed by component names. A mismatch is a support::ValueError naming it.
[[nodiscard]] Value from_json(const Type& type, const nlohmann::ordered_json& json);

}  // namespace eth::abi
