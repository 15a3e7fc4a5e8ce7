/*
 * Checks that transactions, legacy and type 2, are signed to the exact bytes other implementations
 * produce. Fixed vectors pin the signing payload, signature, raw bytes and transaction hash, and
 * the signer's address is recovered from the signature. The fixture then writes random cases to a
 * JSON file, runs a Node script over them and lets the test compare the answers with ours by
 * index. That part needs node and the ethers package and is skipped without them.
 */
#include "eth/transaction.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>
#include <cstdio>

#include <filesystem>
#include <fstream>
#include <random>

#include "eth/keccak.hpp"
#include "eth/rlp.hpp"
#include "rig/paths.hpp"
#include "support/errors.hpp"

namespace {

using namespace eth::literals;

eth::PrivateKey tx_key(std::string_view hex) {
  return eth::PrivateKey::from_secret(support::Secret(hex));
}

// The worked example of EIP-155.
eth::Transaction eip155_example() {
  eth::Transaction tx;
  tx.chain_id = 1;
  tx.nonce = 9;
  tx.fee = eth::LegacyFee{20'000'000'000_u256};
  tx.gas_limit = 21000;
  tx.to = "0x3535353535353535353535353535353535353535"_address;
  tx.value = 1'000'000'000'000'000'000_u256;
  return tx;
}

TEST(Transaction, Eip155WorkedExample) {
  const eth::Transaction tx = eip155_example();
  // The list header 0xec is 0xc0 + 44, so 44 bytes follow. They end in 01 80 80: the chain id and
  // two empty items where r and s will stand, which ties the signature to chain 1.
  EXPECT_EQ(eth::to_hex(eth::signing_payload(tx)),
            "0xec098504a817c800825208943535353535353535353535353535353535353535880de0b6b3a764000080"
            "018080");
  EXPECT_EQ(eth::to_hex(eth::signing_hash(tx)),
            "0xdaf5a779ae972f972197303d7b574746c7ef83eadac0f2791ad23db92e4c8e53");

  const auto signer = tx_key("0x4646464646464646464646464646464646464646464646464646464646464646");
  const eth::SignedTransaction signed_tx = eth::sign(tx, signer);
  EXPECT_EQ(signed_tx.signature.y_parity, 0);  // v = 37 = 1 * 2 + 35 + 0
  EXPECT_EQ(eth::uint256_from_big_endian(signed_tx.signature.r),
            eth::uint256_from_decimal(
                "18515461264373351373200002665853028612451056578545711640558177340181847433846"));
  EXPECT_EQ(eth::uint256_from_big_endian(signed_tx.signature.s),
            eth::uint256_from_decimal(
                "46948507304638947509940763649030358759909902576025900602547168820602576006531"));
  // v, r and s now replace 01 80 80: 0x25 is 37, and a0 introduces each 32-byte number. The
  // content grows to 108 bytes, above 55, so the header takes the long form f8 6c.
  EXPECT_EQ(
      eth::to_hex(signed_tx.raw),
      "0xf86c098504a817c800825208943535353535353535353535353535353535353535880de0b6b3a764000080"
      "25a028ef61340bd939bc2195fe537567866003e1a15d3c71ff63e1590620aa636276a067cbe9d8997f761aec"
      "b703304b3800ccf555c9f3dc64214b297fb1966a3b6d83");
  EXPECT_EQ(signed_tx.hash, eth::keccak256(signed_tx.raw));
  // Recovery needs the hash that was signed, not signed_tx.hash, which covers the signature as
  // well.
  EXPECT_EQ(eth::recover(eth::signing_hash(tx), signed_tx.signature), signer.address());
}

TEST(Transaction, PriorityFeeAboveMaxFeeIsRefused) {
  eth::Transaction tx = eip155_example();
  tx.fee = eth::Eip1559Fee{100_u256, 101_u256};
  const auto signer = tx_key("0x4646464646464646464646464646464646464646464646464646464646464646");
  try {
    (void)eth::sign(tx, signer);
    FAIL() << "signed";
  } catch (const support::ValueError& error) {
    EXPECT_STREQ(error.what(), "max priority fee per gas 101 is above max fee per gas 100");
  }
  tx.fee = eth::Eip1559Fee{100_u256, 100_u256};  // equal is allowed
  EXPECT_NO_THROW((void)eth::sign(tx, signer));
}

// A type-2 transfer call signed once by ethers v6.
TEST(Transaction, Type2MatchesEthersVector) {
  eth::Transaction tx;
  tx.chain_id = 53935;
  tx.nonce = 7;
  tx.fee = eth::Eip1559Fee{30'000'000'000_u256, 1'500'000'000_u256};
  tx.gas_limit = 250000;
  tx.to = "0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266"_address;
  tx.data =
      "0xa9059cbb0000000000000000000000003535353535353535353535353535353535353535000000000000000000"
      "000000000000000000000000000000000000000000002a"_hex;
  const auto signer = tx_key("0xac0974bec39a17e36ba4a6b4d238ff944bacb478cbed5efcae784d7bf4f2ff80");
  const eth::SignedTransaction signed_tx = eth::sign(tx, signer);
  // The type byte 02 stands outside the RLP list. Inside, the priority fee (84 59682f00) comes
  // before the maximum (85 06fc23ac00), the reverse of the order in Eip1559Fee. After the data
  // come c0, the empty access list, and the bare parity 01 in place of a v that carries the chain
  // id.
  EXPECT_EQ(
      eth::to_hex(signed_tx.raw),
      "0x02f8b382d2af078459682f008506fc23ac008303d09094f39fd6e51aad88f6f4ce6ab8827279cfffb922"
      "6680b844a9059cbb000000000000000000000000353535353535353535353535353535353535353500000000"
      "0000000000000000000000000000000000000000000000000000002ac001a0428eedd7a0a5d5c62ee389bfa7"
      "786752e7b8640285dc607d74e56ad91cb202aaa07570b22b4d8d208a5a119a95414a0cf1986d7b91f7964f65"
      "622b15503499ee1d");
  EXPECT_EQ(eth::to_hex(signed_tx.hash),
            "0x9f53ae528899ec169f618c1fc3b3cfd257033950742937eea3fbd0d4cf4e79e1");
  EXPECT_EQ(eth::recover(eth::signing_hash(tx), signed_tx.signature), signer.address());
}

// Random transactions of both kinds, signed by us and by ethers, must give the same bytes.
class EthersDifferential : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::filesystem::path& tools = ::test::tools_dir();
    // The directory is tested first, so node is not started when the package is absent. A skip in
    // SetUp keeps the test body from running.
    if (!std::filesystem::exists(tools / "node_modules" / "ethers") ||
        std::system("node --version >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "node or the ethers test tool is not installed";
    }
  }

  // Runs the ethers signer over the cases and returns its answers.
  static nlohmann::json sign_with_ethers(const nlohmann::json& cases) {
    const auto input = std::filesystem::path(::testing::TempDir()) /
                       ("ethers_transactions_" + std::to_string(::getpid()) + ".json");
    // The unnamed stream closes at the end of this statement, so the file is complete before node
    // opens it.
    std::ofstream(input) << cases.dump();
    const std::string command = std::string("node '") + ::test::source_dir().string() +
                                "/tests/eth/sign_with_ethers.js' '" + ::test::tools_dir().string() +
                                "' '" + input.string() + "'";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return nullptr;
    char buffer[4096];
    // Reads to the end before pclose, since a child facing a full pipe would wait for a reader.
    // The buffer has no terminating zero, hence the explicit length.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;) {
      output.append(buffer, n);
    }
    // pclose waits for the script to end, so its input can be removed afterwards. A nonzero status
    // yields a null JSON value, which fails the caller's is_array check.
    const int status = pclose(pipe);
    std::filesystem::remove(input);
    if (status != 0) return nullptr;
    return nlohmann::json::parse(output);
  }
};

// Draws 256 random bits, then a width from 0 to max_bits, and masks the value to it, so short
// numbers turn up as readily as long ones. A width of 3 gives the mask 8 - 1 = 7.
eth::uint256 random_uint(std::mt19937_64& random, int max_bits) {
  eth::uint256 value = 0;
  for (int i = 0; i < 4; ++i) value = value << 64 | random();
  const int bits = static_cast<int>(random() % (max_bits + 1));  // 0 bits gives zero
  return bits == 256 ? value : value & ((eth::uint256(1) << bits) - 1);
}

TEST_F(EthersDifferential, SignedBytesAndHashesMatch) {
  // The fixed seed repeats the same cases on each run, so a failure can be reproduced.
  std::mt19937_64 random(20240601);
  const std::vector<std::string> keys = {
      "0xac0974bec39a17e36ba4a6b4d238ff944bacb478cbed5efcae784d7bf4f2ff80",
      "0x4646464646464646464646464646464646464646464646464646464646464646",
      "0x0000000000000000000000000000000000000000000000000000000000000001",
  };
  // With the last id a legacy v is 2 * 1666600000 + 35 or 36, which no longer fits a signed 32-bit
  // integer.
  const std::vector<std::uint64_t> chains = {1, 53935, 8217, 1666600000};
  std::vector<eth::Transaction> transactions;
  nlohmann::json cases = nlohmann::json::array();
  for (int i = 0; i < 200; ++i) {
    eth::Transaction tx;
    tx.chain_id = chains[random() % chains.size()];
    tx.nonce = static_cast<std::uint64_t>(random_uint(random, 40));
    tx.gas_limit = static_cast<std::uint64_t>(random_uint(random, 32));
    if (random() % 8 != 0) {  // one in eight creates a contract
      eth::Address::Raw raw;
      for (auto& byte : raw) byte = static_cast<std::uint8_t>(random());
      tx.to = eth::Address(raw);
    }
    tx.value = random_uint(random, 256);
    // Lengths around 55/56 cross from the short to the long RLP form.
    tx.data.resize(random() % 3 == 0 ? 54 + random() % 4 : random() % 300);
    for (auto& byte : tx.data) byte = static_cast<std::uint8_t>(random());
    const std::string& signer = keys[random() % keys.size()];
    // The numbers travel as decimal text because a JavaScript number holds integers exactly only
    // up to 2^53.
    nlohmann::json c = {
        {"chainId", std::to_string(tx.chain_id)},
        {"nonce", std::to_string(tx.nonce)},
        {"gasLimit", std::to_string(tx.gas_limit)},
        {"to", tx.to ? nlohmann::json(tx.to->hex()) : nlohmann::json(nullptr)},
        {"value", eth::to_decimal(tx.value)},
        {"data", eth::to_hex(tx.data)},
        {"key", signer},
    };
    if (random() % 2 == 0) {
      const eth::uint256 max_fee = random_uint(random, 80);
      // The remainder keeps the priority fee below the maximum, as sign refuses a higher one: a
      // maximum of 10 and a draw of 37 give 7. A zero maximum is handled apart because % 0 throws.
      const eth::Eip1559Fee fee{max_fee, max_fee == 0 ? 0 : random_uint(random, 80) % max_fee};
      tx.fee = fee;
      c["type"] = 2;
      c["maxFeePerGas"] = eth::to_decimal(fee.max_fee_per_gas);
      c["maxPriorityFeePerGas"] = eth::to_decimal(fee.max_priority_fee_per_gas);
    } else {
      const eth::LegacyFee fee{random_uint(random, 80)};
      tx.fee = fee;
      c["type"] = 0;
      c["gasPrice"] = eth::to_decimal(fee.gas_price);
    }
    cases.push_back(c);
    transactions.push_back(tx);
  }

  const nlohmann::json expected = sign_with_ethers(cases);
  ASSERT_TRUE(expected.is_array()) << "the ethers signer failed";
  ASSERT_EQ(expected.size(), transactions.size());
  for (std::size_t i = 0; i < transactions.size(); ++i) {
    // Equal bytes also require both signers to derive the signature nonce from key and hash; a
    // random nonce would change r and s.
    const auto signed_tx = eth::sign(transactions[i], tx_key(cases[i]["key"].get<std::string>()));
    EXPECT_EQ(eth::to_hex(signed_tx.raw), expected[i]["raw"]) << cases[i].dump();
    EXPECT_EQ(eth::to_hex(signed_tx.hash), expected[i]["hash"]) << cases[i].dump();
  }
}

}  // namespace
