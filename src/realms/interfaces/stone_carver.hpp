#pragma once
/// The realm's stone carver: until when it is away and until when it is working.

#include <string_view>

#include "common/chain/chain.hpp"
#include "eth/uint256.hpp"

namespace qel {

/// Class-level operations on the stone carver contract.
class StoneCarverInterface {
 public:
  StoneCarverInterface() = delete;

  /// The Unix time until which the carver is away; read errors propagate.
  [[nodiscard]] static eth::uint256 away_until(std::string_view address, Chain chain);
  /// The Unix time until which the carver is working; read errors propagate.
  [[nodiscard]] static eth::uint256 working_until(std::string_view address, Chain chain);
};

}  // namespace qel
