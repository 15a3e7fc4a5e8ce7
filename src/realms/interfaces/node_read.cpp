/*
 * Encodes a view call from ABI text, sends it straight to the chain's current node and decodes the
 * reply with the same function entry, so that arguments and result follow one signature.
 */
#include "realms/interfaces/node_read.hpp"

#include "common/chain/blockchain.hpp"
#include "eth/abi/decode.hpp"
#include "eth/abi/encode.hpp"
#include "eth/address.hpp"

namespace qel {

eth::abi::Value read_at_node(Chain chain, std::string_view contract_address, std::string_view abi,
                             std::string_view function, const std::vector<eth::abi::Value>& args,
                             const eth::BlockId& block) {
  const auto parsed = parsed_abi(abi);
  // The argument count tells overloads of one name apart. The entry belongs to the parsed ABI,
  // which must stay alive until the result is decoded.
  const eth::abi::Function& called = parsed->function(function, args.size());
  const eth::Bytes data = eth::abi::encode_call(called, args);
  const eth::Address to = eth::Address::parse(Blockchain::to_checksum_address(contract_address));
  eth::RpcClient client = Blockchain::get_web3_client(chain);
  eth::abi::Value result =
      eth::abi::decode_result(called, client.call(to, data, std::nullopt, block));
  if (called.outputs().length() == 1) return result[0];
  return result;
}

}  // namespace qel
