/*
 * Encodes a function call from the ABI text, sends it through a node client at the requested block
 * and decodes the answer with the same function description.
 */
#include "realms/interfaces/direct_read.hpp"

#include "common/chain/blockchain.hpp"
#include "eth/abi/decode.hpp"
#include "eth/abi/encode.hpp"
#include "eth/address.hpp"

namespace qel {

eth::abi::Value direct_read(Chain chain, std::string_view contract_address, std::string_view abi,
                            std::string_view function, const std::vector<eth::abi::Value>& args,
                            const ReadAt& where) {
  const auto& call = parsed_abi(abi)->function(function);
  const eth::Bytes data = eth::abi::encode_call(call, args);
  eth::RpcClient client = Blockchain::nodes().get_w3(chain, where.archival);
  const eth::Bytes answer =
      client.call(eth::Address::parse(contract_address), data, std::nullopt, where.block);
  eth::abi::Value result = eth::abi::decode_result(call, answer);
  // The decoded result is a list of outputs, so a single output is unwrapped for the caller.
  if (call.outputs().length() == 1) return result[0];
  return result;
}

}  // namespace qel
