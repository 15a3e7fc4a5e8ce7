#pragma once
/// Follows one contract event on one chain window by window, hands each log to a builder and
/// keeps the last processed block on the web service.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>

#include "common/chain/blockchain.hpp"
#include "common/chain/chain.hpp"
#include "common/chain/event_queue.hpp"
#include "common/chain/event_reader.hpp"
#include "eth/rpc.hpp"
#include "support/clock.hpp"

namespace qel {

class ServerSession;

/// Makes the watcher's event reader: at start and again after every failed pass, so that it
/// reads from the chain's node of that moment.
using ContractBuilder = std::function<EventReader()>;

/// Turns one log into a record on the queue; called with the watcher's client, the queue, the
/// log and the chain, for every log found, in chain order.
template <class Record>
using EventBuilder =
    std::function<void(eth::RpcClient&, EventQueue<Record>&, const DecodedLog&, Chain)>;

/// Blocks per pass at most while the watcher is behind the chain.
inline constexpr std::uint64_t kDefaultCatchupSize = 1000;

namespace detail {

/// The watcher's arguments with the queue and the builder bound into one log handler.
struct WatchPlan {
  const ContractBuilder& contract_builder;
  std::function<void(eth::RpcClient&, const DecodedLog&)> on_log;
  const std::optional<ArgumentFilters>& argument_filters;
  const std::optional<std::string>& event_name;
  std::chrono::duration<double> iteration_delay;
  Chain chain;
  ServerSession* server_session;
  std::string_view task_name;
  support::StopSignal* stop_event;
  std::uint64_t catchup_size;
  std::recursive_mutex* chain_lock;
};

void watch_events(const WatchPlan& plan);

}  // namespace detail

/// Follows the reader's event until the stop event is set, on the calling thread.
///
/// Progress is the last processed block: read at start from the service's "count/<event>/"
/// (unset or 0: the chain's latest block less one) and reported after each window to
/// "count/<event>/<block>/"; without an event name the service is not asked. Each pass takes
/// the chain lock (when given) for its whole length, never while sleeping between passes, and
/// reads the blocks after the last processed one up to the latest, at most `catchup_size` of
/// them; the latest block itself waits until a later one exists. A failed pass prints its
/// trace, moves the chain to its next node, builds a fresh client and reader and, when the
/// logs or the builder failed, repeats the same window. The first pass on a node (at start
/// and after a fail-over) holds what the watcher has against that node's latest block: a
/// window to repeat is cut at it, and progress past it (taken from a node that reported
/// blocks the chain does not have) goes back to the block before it, with a warning, rather
/// than waiting for ever. A progress report that gets no answer prints its trace and waits
/// 1 s, on the same node: the service's silence is no fault of the node. Every wait ends
/// early on a stop request. Only a failure to make the first client or reader ends the
/// watcher early.
template <class Record>
void event_watcher(const ContractBuilder& contract_builder,
                   const std::type_identity_t<EventBuilder<Record>>& event_builder,
                   const std::optional<ArgumentFilters>& argument_filters,
                   const std::optional<std::string>& event_name,
                   std::chrono::duration<double> iteration_delay, EventQueue<Record>& event_queue,
                   Chain chain, ServerSession* server_session, std::string_view task_name = "",
                   support::StopSignal* stop_event = nullptr,
                   std::uint64_t catchup_size = kDefaultCatchupSize,
                   std::recursive_mutex* chain_lock = nullptr) {
  detail::watch_events({
      .contract_builder = contract_builder,
      .on_log = [&](eth::RpcClient& client,
                    const DecodedLog& log) { event_builder(client, event_queue, log, chain); },
      .argument_filters = argument_filters,
      .event_name = event_name,
      .iteration_delay = iteration_delay,
      .chain = chain,
      .server_session = server_session,
      .task_name = task_name,
      .stop_event = stop_event,
      .catchup_size = catchup_size,
      .chain_lock = chain_lock,
  });
}

/// Runs a watcher on a thread of its own from construction until stop() or destruction, which
/// ask it to stop and wait for it to end.
class EventWatcherThread {
 public:
  /// Starts `watch` on the new thread with the stop signal it must honour. An error that
  /// escapes it is printed with its trace and ends the thread.
  explicit EventWatcherThread(std::function<void(support::StopSignal&)> watch);
  ~EventWatcherThread();
  EventWatcherThread(const EventWatcherThread&) = delete;
  EventWatcherThread& operator=(const EventWatcherThread&) = delete;

  /// Asks the watcher to stop without waiting for it.
  void request_stop();
  /// Asks the watcher to stop and waits until its thread has ended; safe to call twice.
  void stop();
  /// True once the watch has returned (stopped or failed).
  [[nodiscard]] bool finished() const noexcept { return finished_.load(); }

 private:
  support::StopSignal stop_signal_;
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

}  // namespace qel
