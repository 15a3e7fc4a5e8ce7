/*
 * Checks the cache of decoded genes against the game data's own parser, which serves as the
 * reference for both stat and visual genes. The tests cover repeated look-ups, texts that fail to
 * decode, and more values than the cache may keep.
 */
#include "realms/graphql/gene_cache.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "eth/uint256.hpp"
#include "game/rules/game_data.hpp"
#include "game/rules/gene_encoder.hpp"
#include "support/errors.hpp"

namespace {

using qel::QelGame;
using qel::gql::decoded_stat_genes;
using qel::gql::decoded_visual_genes;

// Decimal text of the gene number whose first trait holds these genes.
std::string genes_of(unsigned dominant, unsigned recessive) {
  std::array<qel::test::TraitGenes, 12> genes{};
  genes[0] = {dominant, recessive, 0, 0};
  // The third trait holds the same two genes in reverse, so swapping the arguments gives another
  // number with the same genes in it.
  genes[2] = {recessive, dominant, 1, 2};
  return eth::to_decimal(qel::test::encode_genes(genes));
}

TEST(GeneCache, GivesTheGameDatasDecodingOncePerGeneValue) {
  // "0" is included because a number with no gene set is still valid input.
  const std::vector<std::string> values = {"0", genes_of(1, 0), genes_of(2, 1), genes_of(1, 2)};
  for (const auto& value : values) {
    const auto stat = decoded_stat_genes(value);
    EXPECT_EQ(*stat, QelGame::parse_stat_genes(value)) << value;
    EXPECT_EQ(decoded_stat_genes(value), stat) << "kept, not decoded again: " << value;
    const auto visual = decoded_visual_genes(value);
    EXPECT_EQ(*visual, QelGame::parse_visual_genes(value)) << value;
    EXPECT_EQ(decoded_visual_genes(value), visual) << value;
  }
  // Each value keeps its own map, and the stat and visual maps of one value are apart.
  EXPECT_NE(*decoded_stat_genes(values[1]), *decoded_stat_genes(values[2]));
  // The same text is decoded both ways, so a single store keyed by the text alone would return the
  // wrong kind of map.
  EXPECT_NE(*decoded_stat_genes(values[1]), *decoded_visual_genes(values[1]));
}

// A failure must not leave an entry behind. The second round would otherwise find that entry and
// return it instead of raising.
TEST(GeneCache, AGeneTextThatDoesNotDecodeRaisesEveryTime) {
  // 2^240: past the 48 base-32 digits of a gene number.
  const std::string too_large =
      "1766847064778384329583297500742918515827483896875618958121606201292619776";
  // 48 digits of 5 bits hold 240 bits, so the largest gene number is 2^240 - 1 and this value is
  // the first one too large.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_THROW((void)decoded_stat_genes(too_large), support::ValueError);
    EXPECT_THROW((void)decoded_visual_genes(too_large), support::ValueError);
    EXPECT_THROW((void)decoded_stat_genes("12x"), support::ValueError);
  }
}

// The loop runs up to and including kMaxKeptGenes, which gives one distinct value more than the
// bound and so forces the cache to drop something.
TEST(GeneCache, PastItsBoundItForgetsAndStillDecodesEachValueRight) {
  std::vector<std::string> values;
  for (std::size_t n = 0; n <= qel::gql::kMaxKeptGenes; ++n) values.push_back(std::to_string(n));
  for (const auto& value : values) (void)decoded_stat_genes(value);
  // The oldest, a middle and the newest value are asked for again. Whether each was kept or must
  // be decoded anew is left open, and only the result has to be right.
  for (const auto& value : {values.front(), values[values.size() / 2], values.back()}) {
    EXPECT_EQ(*decoded_stat_genes(value), QelGame::parse_stat_genes(value)) << value;
  }
}

}  // namespace
