#include "eth/keccak.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Keccak, KnownDigests) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      // The empty input: differs from NIST SHA3-256 ("a7ffc6f8...") only by padding.
      {"", "0xc5d2460186f7233c927e7db2dcc703c0e500b653ca82273b7bfad8045d85a470"},
      {"abc", "0x4e03657aea45a94fc7d47ba826c8d667c0d1e6e33a64a036ec44f58fa12d6c45"},
  };
  for (const auto& [input, digest] : cases) {
    EXPECT_EQ(eth::to_hex(eth::keccak256(input)), digest) << input;
  }
}

TEST(Keccak, SelectorsAndTopics) {
  EXPECT_EQ(eth::to_hex(eth::selector("transfer(address,uint256)")), "0xa9059cbb");
  EXPECT_EQ(eth::to_hex(eth::selector("balanceOf(address)")), "0x70a08231");
  EXPECT_EQ(eth::to_hex(eth::event_topic("Transfer(address,address,uint256)")),
            "0xddf252ad1be2c89b69c2b068fc378daa952ba7f163c4a11628f55a4df523b3ef");
}

}  // namespace
