/*
 * Moves event arguments between logs and values. decode_log merges two sources, topics for indexed
 * arguments and data for the rest, back into declaration order; encode_topic goes the other way
 * for one argument, giving the word to filter by. Both use is_hashed_in_topic to tell which types
 * a topic can hold as they are.
 */
#include "eth/abi/log.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <memory>

#include "eth/abi/decode.hpp"
#include "eth/abi/encode.hpp"
#include "eth/keccak.hpp"
#include "support/errors.hpp"

namespace eth::abi {
namespace {

// Reference types in a topic are hashed; only value types can be read back.
bool is_hashed_in_topic(const Type& type) noexcept {
  switch (type.kind()) {
    case Kind::bytes:
    case Kind::string:
    case Kind::fixed_array:
    case Kind::dynamic_array:
    case Kind::tuple:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The emptiness test must come before topics[0] is read.
bool is_log_of(const Event& event, std::span<const Bytes32> topics) noexcept {
  return !event.anonymous() && !topics.empty() && topics[0] == event.topic();
}

Value decode_log(const Event& event, std::span<const Bytes32> topics, ByteView data) {
  const auto& inputs = event.inputs();
  std::size_t indexed = 0;
  for (const bool flag : event.indexed()) indexed += flag ? 1 : 0;
  const std::size_t first = event.anonymous() ? 0 : 1;
  // An event with two indexed arguments needs 3 topics, or 2 if anonymous. Passing this also
  // proves that topics[0] exists for the check below.
  if (topics.size() != indexed + first) {
    throw support::ValueError(fmt::format("log of {} has {} topics, expected {}", event.signature(),
                                          topics.size(), indexed + first));
  }
  if (!event.anonymous() && topics[0] != event.topic()) {
    throw support::ValueError(
        fmt::format("log topic {} is not the event {}", to_hex(topics[0]), event.signature()));
  }
  auto data_values = decode(event.data_inputs(), data);
  auto& data_items = data_values.as_list().items;

  List args;
  args.names = inputs.shared_names();
  args.items.reserve(inputs.length());
  std::size_t next_topic = first;
  std::size_t next_data = 0;
  for (std::size_t i = 0; i < inputs.length(); ++i) {
    const auto& type = inputs.components()[i];
    if (!event.indexed()[i]) {
      // The data tuple keeps the non-indexed inputs in declaration order, so one running index
      // pairs them up.
      args.items.push_back(std::move(data_items[next_data++]));
      continue;
    }
    const auto& topic = topics[next_topic++];
    if (is_hashed_in_topic(type)) {
      // The argument cannot be recovered from its hash, so the 32-byte topic itself becomes the
      // value.
      args.items.emplace_back(topic);
    } else {
      try {
        args.items.push_back(decode_value(type, topic));
      } catch (const support::ValueError& error) {
        throw support::ValueError(
            fmt::format("log of {}: indexed argument {}: {}", event.signature(), i, error.what()));
      }
    }
  }
  return Value(std::move(args));
}

Bytes32 encode_topic(const Type& type, const Value& value) {
  // Hashes the bare content, without the length word and padding that encode_value would add.
  if (type.kind() == Kind::string) return keccak256(std::string_view(value.as_string()));
  if (type.kind() == Kind::bytes) return keccak256(ByteView(value.as_bytes()));
  if (is_hashed_in_topic(type)) {
    throw support::ValueError(fmt::format("no topic filter for {} arguments", type.canonical()));
  }
  const auto word = encode_value(type, value);
  Bytes32 topic{};
  // Only one-word types get here, so word fills the topic exactly; a longer one would run past its
  // end.
  std::copy(word.begin(), word.end(), topic.begin());
  return topic;
}

}  // namespace eth::abi
