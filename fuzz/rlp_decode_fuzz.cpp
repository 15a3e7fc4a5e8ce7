// libFuzzer entry point for the RLP decoder. Any input may be refused with a ValueError;
// nothing may crash, and an accepted input must be the canonical encoding of what it
// decodes to. Every string item is also read as an integer, which may refuse it too.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "eth/rlp.hpp"
#include "support/errors.hpp"

namespace {

void read_integers(const eth::rlp::Item& item) {
  if (item.is_list) {
    for (const auto& child : item.items) read_integers(child);
    return;
  }
  try {
    (void)eth::rlp::to_uint256(item);
  } catch (const support::ValueError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const eth::ByteView input(data, size);
  eth::rlp::Item item;
  try {
    item = eth::rlp::decode(input);
  } catch (const support::ValueError&) {
    return 0;
  }
  const eth::Bytes again = eth::rlp::encode(item);
  if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
  read_integers(item);
  return 0;
}
