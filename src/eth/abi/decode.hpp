#pragma once
/// ABI decoding of results and call data. Input is treated as hostile: every offset and
/// length is bounds-checked and the decoded output is limited relative to the input size.

#include <cstddef>
#include <vector>

#include "eth/abi/function.hpp"
#include "eth/abi/type.hpp"
#include "eth/abi/value.hpp"
#include "eth/bytes.hpp"

namespace eth::abi {

/// Decoded output may take at most this many times the input size, plus kDecodeSlack bytes
/// (each value counts 32 bytes, bytes and strings their length). Honest encodings stay far
/// below; offsets that point many heads at the same tail do not.
inline constexpr std::size_t kDecodeFactor = 8;
inline constexpr std::size_t kDecodeSlack = std::size_t{1} << 16;

/// Decodes data as the components of the tuple `params` (a function's outputs or inputs).
/// The result is a list whose components carry the tuple's names. Extra bytes after the
/// encoding are ignored. Malformed data (an offset or length past the end, a value with
/// dirty high bits, a bool other than 0 or 1, output beyond the limit) is a
/// support::ValueError saying what and where.
[[nodiscard]] Value decode(const Type& params, ByteView data);
/// As above, for a list of types.
[[nodiscard]] Value decode(const std::vector<Type>& types, ByteView data);
/// One value encoded as a one-element argument list (the inverse of encode_value).
[[nodiscard]] Value decode_value(const Type& type, ByteView data);

/// A function's result by its named outputs.
[[nodiscard]] Value decode_result(const Function& function, ByteView data);
/// A call's arguments by the function's named inputs; the selector must match.
[[nodiscard]] Value decode_call(const Function& function, ByteView call_data);

}  // namespace eth::abi
