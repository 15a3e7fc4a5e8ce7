#pragma once
/// Decoding of event logs: indexed arguments from the topics, the others from the data.

#include <span>

#include "eth/abi/function.hpp"
#include "eth/abi/value.hpp"
#include "eth/bytes.hpp"

namespace eth::abi {

/// True when the log's first topic is the event's (always false for anonymous events).
[[nodiscard]] bool is_log_of(const Event& event, std::span<const Bytes32> topics) noexcept;

/// The event's arguments, named and in declaration order. Indexed arguments of value types
/// are decoded from their topic; indexed strings, bytes, arrays and tuples are only present
/// as their topic, the Keccak-256 hash of their value (32 bytes). A wrong topic count, a
/// foreign signature topic or malformed data is a support::ValueError.
[[nodiscard]] Value decode_log(const Event& event, std::span<const Bytes32> topics, ByteView data);

/// The topic that an indexed argument of `type` with this value gives, to filter logs by it:
/// the word of a value type, the Keccak-256 of the bytes of a string or bytes value. Arrays
/// and tuples are refused (a support::ValueError), as are values that do not fit the type.
[[nodiscard]] Bytes32 encode_topic(const Type& type, const Value& value);

}  // namespace eth::abi
