#pragma once
/// Builds gene numbers from chosen gene values, the inverse of the decoders, for tests.

#include "eth/uint256.hpp"

#include <array>

namespace qel::test {

/// Gene values of one trait: D, R1, R2, R3.
using TraitGenes = std::array<unsigned, 4>;

/// The gene number whose trait t holds genes[t] (trait 0 is the most significant).
inline eth::uint256 encode_genes(const std::array<TraitGenes, 12>& genes) {
  eth::uint256 number = 0;
  for (unsigned trait = 0; trait < 12; ++trait) {
    for (unsigned gene = 0; gene < 4; ++gene) {
      number |= eth::uint256(genes[trait][gene] & 31U) << (20 * (11 - trait) + 5 * gene);
    }
  }
  return number;
}

}  // namespace qel::test
