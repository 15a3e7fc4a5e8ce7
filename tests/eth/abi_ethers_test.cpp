/*
 * Replays recorded encodings from a JSON file against the ABI codec. Each entry's values must
 * encode to the recorded bytes, and those bytes must decode back to equal values.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "eth/abi/decode.hpp"
#include "eth/abi/encode.hpp"
#include "eth/abi/value_json.hpp"
#include "eth/bytes.hpp"
#include "rig/paths.hpp"

namespace {

// Random types and values of every family, encoded by ethers' AbiCoder
// (tests/eth/data/abi_ethers_vectors.js made the file).
nlohmann::ordered_json ethers_vectors() {
  std::ifstream file(::test::source_dir() / "tests/eth/data/abi_ethers_vectors.json");
  std::stringstream text;
  text << file.rdbuf();
  return nlohmann::ordered_json::parse(text.str());
}

TEST(AbiEthers, EncodingsAgreeBothWays) {
  const auto vectors = ethers_vectors();
  // Without a lower bound the loop below would pass on an empty or cut-off list.
  ASSERT_GE(vectors.size(), 300u);
  for (const auto& vector : vectors) {
    const auto& types = vector["types"].get_ref<const std::string&>();
    const auto params = eth::abi::parse_type(types);
    const auto values = eth::abi::from_json(params, vector["values"]);
    const auto expected = eth::from_hex(vector["encoded"].get<std::string>());
    EXPECT_EQ(eth::to_hex(eth::abi::encode(params, values.items())), eth::to_hex(expected))
        << types;
    const auto decoded = eth::abi::decode(params, expected);
    EXPECT_EQ(decoded, values) << types;
    // Takes the decoded values through JSON as well, so whatever to_json writes has to be readable
    // by from_json under the same type.
    EXPECT_EQ(eth::abi::from_json(params, eth::abi::to_json(params, decoded)), values) << types;
  }
}

}  // namespace
