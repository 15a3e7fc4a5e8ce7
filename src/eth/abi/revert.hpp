#pragma once
/// Revert data of failed calls: Error(string) reasons, Panic(uint256) codes, custom errors.

#include <string>

#include "eth/bytes.hpp"
#include "support/errors.hpp"

namespace eth::abi {

class Interface;

/// The reason a call reverted: the text of Error(string) as it is, "Panic(0x11): arithmetic
/// underflow or overflow" for Panic(uint256), "Name(arg, ...)" for a custom error of
/// `contract` when one is given, otherwise the data in hex; empty for no data.
[[nodiscard]] std::string revert_reason(ByteView data, const Interface* contract = nullptr);

/// "execution reverted" with ": <reason>" when there is one; the reason is kept verbatim.
[[nodiscard]] std::string revert_message(ByteView data, const Interface* contract = nullptr);

/// The error a reverted call or gas estimate raises.
[[nodiscard]] support::ContractLogicError revert_error(ByteView data,
                                                       const Interface* contract = nullptr);

}  // namespace eth::abi
