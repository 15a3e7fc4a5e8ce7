#pragma once
/// The decoded stat and visual genes of hero maps, kept by gene value: the same heroes come
/// back from the game API in every pass, and decoding is most of cleaning them.

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <memory>
#include <string>

namespace qel::gql {

/// How many gene values of each kind are kept; past that the kept ones are forgotten.
inline constexpr std::size_t kMaxKeptGenes = 1024;

/// QelGame::parse_stat_genes of the decimal gene text, decoded once per value. The map is
/// shared: copy what is taken from it. A text that does not decode raises every time.
[[nodiscard]] std::shared_ptr<const nlohmann::ordered_json> decoded_stat_genes(
    const std::string& decimal);
/// QelGame::parse_visual_genes likewise.
[[nodiscard]] std::shared_ptr<const nlohmann::ordered_json> decoded_visual_genes(
    const std::string& decimal);

}  // namespace qel::gql
