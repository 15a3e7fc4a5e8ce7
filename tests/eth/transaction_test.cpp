#include "eth/transaction.hpp"

#include <gtest/gtest.h>

#include "eth/keccak.hpp"
#include "eth/rlp.hpp"

namespace {

using namespace eth::literals;

eth::PrivateKey key(std::string_view hex) {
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
  EXPECT_EQ(eth::to_hex(eth::signing_payload(tx)),
            "0xec098504a817c800825208943535353535353535353535353535353535353535880de0b6b3a764000080"
            "018080");
  EXPECT_EQ(eth::to_hex(eth::signing_hash(tx)),
            "0xdaf5a779ae972f972197303d7b574746c7ef83eadac0f2791ad23db92e4c8e53");

  const auto signer = key("0x4646464646464646464646464646464646464646464646464646464646464646");
  const eth::SignedTransaction signed_tx = eth::sign(tx, signer);
  EXPECT_EQ(signed_tx.signature.y_parity, 0);  // v = 37 = 1 * 2 + 35 + 0
  EXPECT_EQ(eth::uint256_from_big_endian(signed_tx.signature.r),
            eth::uint256_from_decimal(
                "18515461264373351373200002665853028612451056578545711640558177340181847433846"));
  EXPECT_EQ(eth::uint256_from_big_endian(signed_tx.signature.s),
            eth::uint256_from_decimal(
                "46948507304638947509940763649030358759909902576025900602547168820602576006531"));
  EXPECT_EQ(
      eth::to_hex(signed_tx.raw),
      "0xf86c098504a817c800825208943535353535353535353535353535353535353535880de0b6b3a764000080"
      "25a028ef61340bd939bc2195fe537567866003e1a15d3c71ff63e1590620aa636276a067cbe9d8997f761aec"
      "b703304b3800ccf555c9f3dc64214b297fb1966a3b6d83");
  EXPECT_EQ(signed_tx.hash, eth::keccak256(signed_tx.raw));
  EXPECT_EQ(eth::recover(eth::signing_hash(tx), signed_tx.signature), signer.address());
}

}  // namespace
