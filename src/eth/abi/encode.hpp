#pragma once
/// ABI encoding of argument lists and call data, with values checked against their types.

#include <initializer_list>
#include <span>
#include <vector>

#include "eth/abi/function.hpp"
#include "eth/abi/type.hpp"
#include "eth/abi/value.hpp"
#include "eth/bytes.hpp"

namespace eth::abi {

/// Encodes `args` as the components of the tuple `params` (a function's inputs): heads, then
/// tails. A value that does not fit its type (wrong kind, count, range, bytesN length,
/// malformed address text) is a support::ValueError naming the type and where it sits.
[[nodiscard]] Bytes encode(const Type& params, std::span<const Value> args);
[[nodiscard]] Bytes encode(const Type& params, std::initializer_list<Value> args);
/// As above, for a list of types.
[[nodiscard]] Bytes encode(const std::vector<Type>& types, std::span<const Value> args);

/// One value as a one-element argument list (a dynamic type gets its leading offset).
[[nodiscard]] Bytes encode_value(const Type& type, const Value& value);

/// Call data: the function's selector followed by its encoded arguments.
[[nodiscard]] Bytes encode_call(const Function& function, std::span<const Value> args);
[[nodiscard]] Bytes encode_call(const Function& function, std::initializer_list<Value> args);

}  // namespace eth::abi
