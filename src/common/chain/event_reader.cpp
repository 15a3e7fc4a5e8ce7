/*
 * Fetches one event's logs from a node and decodes them, applying argument filters in two places.
 * get_logs first resolves filter names to input positions, then turns the filters on indexed
 * inputs into topics of the node's query, and finally checks the others against the decoded
 * values. The resolved filters only point into the caller's map, so that map must outlive them, as
 * it does during get_logs.
 */
#include "common/chain/event_reader.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "eth/abi/log.hpp"
#include "eth/rpc_types.hpp"
#include "support/errors.hpp"

namespace qel {
namespace {

namespace abi = eth::abi;

/// A filter resolved against the event's inputs.
struct ArgumentFilter {
  std::size_t input;  // position among the event's inputs
  const std::vector<abi::Value>* accepted;
};

std::vector<ArgumentFilter> resolve(const abi::Event& event, const ArgumentFilters& filters) {
  const auto& names = event.inputs().names();
  std::vector<ArgumentFilter> resolved;
  for (const auto& [name, accepted] : filters) {
    const auto found = std::find(names.begin(), names.end(), name);
    // An empty name is refused even if the event has unnamed inputs, since it would silently pick
    // the first of them.
    if (name.empty() || found == names.end()) {
      throw support::ValueError(
          fmt::format("Event {} has no argument '{}' to filter by", event.signature(), name));
    }
    // Without this check an empty list on an indexed argument would add no topic value and so act
    // like no filter, while on any other argument it would reject every log.
    if (accepted.empty()) {
      throw support::ValueError(fmt::format(
          "The filter of argument '{}' of event {} accepts no value", name, event.signature()));
    }
    resolved.push_back({static_cast<std::size_t>(found - names.begin()), &accepted});
  }
  return resolved;
}

eth::LogFilter log_filter(const abi::Event& event, const eth::Address& address,
                          const std::vector<ArgumentFilter>& filters, std::uint64_t from_block,
                          std::uint64_t to_block) {
  eth::LogFilter filter;
  filter.addresses = {address};
  filter.from_block = from_block;
  filter.to_block = to_block;
  if (!event.anonymous()) filter.topics.push_back({event.topic()});
  // Topic positions count indexed inputs only, after the signature topic if there is one. For a
  // named event with inputs a (indexed), b (plain) and c (indexed), filtered by c alone, the count
  // starts at 1, a moves it to 2, b is skipped, and c resizes the topics to 3. Position 1 stays
  // empty, leaving a unconstrained.
  std::size_t topic = filter.topics.size();
  for (std::size_t input = 0; input < event.indexed().size(); ++input) {
    if (!event.indexed()[input]) continue;
    const auto match = std::find_if(filters.begin(), filters.end(),
                                    [&](const ArgumentFilter& f) { return f.input == input; });
    if (match != filters.end()) {
      filter.topics.resize(topic + 1);
      for (const auto& value : *match->accepted) {
        filter.topics[topic].push_back(
            abi::encode_topic(event.inputs().components()[input], value));
      }
    }
    ++topic;
  }
  return filter;
}

bool passes(const abi::Value& args, const abi::Event& event,
            const std::vector<ArgumentFilter>& filters) {
  // Indexed arguments were filtered by the node; hashed ones could not be compared here.
  return std::all_of(filters.begin(), filters.end(), [&](const ArgumentFilter& f) {
    if (event.indexed()[f.input]) return true;
    const auto& accepted = *f.accepted;
    return std::find(accepted.begin(), accepted.end(), args[f.input]) != accepted.end();
  });
}

}  // namespace

// event_ points into the ABI that contract_ holds, so contract_ must be declared, and thereby
// initialised, before it. The look-up reads the member because the parameter has already been
// moved from.
EventReader::EventReader(eth::RpcClient client, Contract contract, std::string_view event_name)
    : client_(std::move(client)),
      contract_(std::move(contract)),
      event_(&contract_.abi->event(event_name)) {}

EventReader EventReader::on_chain(Chain chain, std::string_view contract_address,
                                  std::string_view abi, std::string_view event_name) {
  Contract contract{eth::Address::parse(contract_address), parsed_abi(abi)};
  return EventReader(Blockchain::get_web3_client(chain), std::move(contract), event_name);
}

std::vector<DecodedLog> EventReader::get_logs(std::uint64_t from_block, std::uint64_t to_block,
                                              const ArgumentFilters& filters) {
  const abi::Event& event = *event_;
  // Resolving comes before the request, so a bad filter throws without a call to the node.
  const auto resolved = resolve(event, filters);
  const auto logs =
      client_.get_logs(log_filter(event, contract_.address, resolved, from_block, to_block));
  std::vector<DecodedLog> decoded;
  decoded.reserve(logs.size());
  for (const eth::Log& log : logs) {
    // A removed log belongs to a block that a chain reorganisation took back.
    if (log.removed || log.address != contract_.address) continue;
    std::optional<abi::Value> args;
    try {
      args = abi::decode_log(event, log.topics, log.data);
    } catch (const support::ValueError&) {
      continue;  // same signature, other layout: not this event's log
    }
    if (!passes(*args, event, resolved)) continue;
    decoded.push_back({event.name(), std::move(*args), log.address, log.log_index,
                       log.transaction_index, log.transaction_hash, log.block_hash,
                       log.block_number});
  }
  return decoded;
}

}  // namespace qel
