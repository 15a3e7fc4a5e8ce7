// libFuzzer entry point for the ABI decoder and the ABI text parsers. The first byte picks
// what the rest is fed to: one of a few parameter lists, a compact signature, a JSON interface.
// Any input may be refused with a ValueError; nothing may crash, and whatever decodes must
// encode and decode back to the same value.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "eth/abi/decode.hpp"
#include "eth/abi/encode.hpp"
#include "eth/abi/function.hpp"
#include "eth/abi/interface.hpp"
#include "eth/abi/log.hpp"
#include "eth/abi/revert.hpp"
#include "eth/abi/type.hpp"
#include "eth/abi/value_json.hpp"
#include "support/errors.hpp"

namespace {

const std::vector<eth::abi::Type>& parameter_lists() {
  static const std::vector<eth::abi::Type> lists = [] {
    std::vector<eth::abi::Type> parsed;
    for (const char* text : {
             "(uint256,address,bool)",
             "(bytes,bool,uint256[])",
             "(uint256,uint32[],bytes10,bytes)",
             "(uint256[][],string[])",
             "((uint256,(uint256,uint256),address)[],string)",
             "(uint8[6][2],int16,bytes32)",
             "(uint256,uint256,(bool,bytes)[])",
             "(()[],(string[2],int8)[],bytes[][2])",
         }) {
      parsed.push_back(eth::abi::parse_type(text));
    }
    return parsed;
  }();
  return lists;
}

void decode_and_round_trip(const eth::abi::Type& params, eth::ByteView data) {
  eth::abi::Value value;
  try {
    value = eth::abi::decode(params, data);
  } catch (const support::ValueError&) {
    return;
  }
  (void)eth::abi::to_json(params, value)
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  const auto encoded = eth::abi::encode(params, value.items());
  if (!(eth::abi::decode(params, encoded) == value)) std::abort();
}

void parse_texts(std::uint8_t mode, std::string_view text) {
  try {
    if (mode % 2 == 0) {
      const auto function = eth::abi::parse_signature(text, eth::abi::OutputPart::optional);
      (void)function.outputs().canonical();
    } else {
      const auto contract = eth::abi::Interface::parse(text);
      for (const auto& event : contract.events()) (void)event.signature();
    }
  } catch (const support::ValueError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size == 0) return 0;
  const auto& lists = parameter_lists();
  const std::uint8_t mode = bytes[0];
  const eth::ByteView data(bytes + 1, size - 1);
  if (mode < 0xf0) {
    decode_and_round_trip(lists[mode % lists.size()], data);
    (void)eth::abi::revert_reason(data);
  } else {
    parse_texts(mode, {reinterpret_cast<const char*>(data.data()), data.size()});
  }
  return 0;
}
