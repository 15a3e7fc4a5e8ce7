/*
 * Checks how a ring of nodes is ordered and walked. A ranking sorts the nodes by latest block and
 * goes back to the front; a step moves to the next node and wraps after the last. Both share the
 * switched flag: a ranking sets it, and a first step without a ranking sets it but stays where it
 * is.
 */
#include "common/chain/node_ring.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Nodes = std::vector<std::string>;

TEST(NodeRing, RanksByLatestBlockStablyWithFailedNodesLast) {
  const struct {
    const char* name;
    Nodes nodes;
    // Of the two flags that may end a probe, the first marks a failed node and the second a node
    // of another chain.
    std::vector<qel::NodeProbe> probes;
    Nodes ranked;
  } rows[] = {
      {"highest first, failed last",
       {"a", "b", "c"},
       {{"a", 100}, {"b", 120}, {"c", 0, 999, true}},
       {"b", "a", "c"}},
      {"ties keep their order",
       {"a", "b", "c"},
       {{"a", 120}, {"b", 100}, {"c", 120}},
       {"a", "c", "b"}},
      {"two failures keep their order",
       {"x", "y", "z"},
       {{"x", 0, 999, true}, {"y", 0, 999, true}, {"z", 5}},
       {"z", "x", "y"}},
      {"a node without a probe counts as failed", {"a", "b"}, {{"b", 3}}, {"b", "a"}},
      {"a node of another chain leaves the list whatever its block",
       {"a", "b", "c"},
       {{"a", 500, 0.1, false, true}, {"b", 3}, {"c", 0, 999, true}},
       {"b", "c"}},
  };
  for (const auto& [name, nodes, probes, ranked] : rows) {
    qel::NodeRing ring(nodes, "archive");
    ring.rank(probes);
    EXPECT_EQ(ring.nodes(), ranked) << name;
    EXPECT_EQ(ring.index(), 0u) << name;
    EXPECT_TRUE(ring.switched()) << name;
    EXPECT_EQ(ring.current(), ranked.front()) << name;
  }
}

TEST(NodeRing, FailOverWalksTheRingAfterARanking) {
  qel::NodeRing ring({"first", "second"}, "archive");
  // The ranking has set the flag already, so the first step moves on at once.
  ring.rank({{"first", 10}, {"second", 9}});
  EXPECT_EQ(ring.step(), "second");
  EXPECT_EQ(ring.step(), "first");  // back to the start after the last
  EXPECT_EQ(ring.step(), "second");
}

TEST(NodeRing, TheFirstFailOverBeforeAnyRankingOnlySetsTheFlag) {
  qel::NodeRing ring({"first", "second", "third"}, "archive");
  EXPECT_FALSE(ring.switched());
  EXPECT_EQ(ring.step(), "first");
  EXPECT_TRUE(ring.switched());
  EXPECT_EQ(ring.step(), "second");
  EXPECT_EQ(ring.step(), "third");
  EXPECT_EQ(ring.step(), "first");
}

TEST(NodeRing, OneNodeStaysAndNoNodesGiveEmptyText) {
  qel::NodeRing single({"only"}, "archive");
  // Without a probe the node counts as failed, yet it stays in the ring.
  single.rank({});
  EXPECT_EQ(single.step(), "only");
  EXPECT_EQ(single.step(), "only");
  EXPECT_EQ(single.archival(), "archive");

  qel::NodeRing none;
  EXPECT_EQ(none.step(), "");
  EXPECT_EQ(none.step(), "");
}

}  // namespace
