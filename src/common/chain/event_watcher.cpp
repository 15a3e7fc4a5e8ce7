#include "common/chain/event_watcher.hpp"

#include <fmt/core.h>

#include <cctype>
#include <charconv>
#include <exception>
#include <utility>

#include "common/services/server_session.hpp"
#include "support/errors.hpp"
#include "support/http.hpp"
#include "support/log.hpp"

namespace qel {
namespace {

using namespace std::chrono_literals;
using Seconds = std::chrono::duration<double>;

constexpr Seconds kRetryDelay = 1s;      // after a failure, or while no new block is there
constexpr Seconds kCatchupDelay = 0.5s;  // between windows while behind the chain

/// The name as one path segment: everything but unreserved characters percent-encoded.
std::string path_segment(std::string_view name) {
  std::string encoded;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
      encoded += c;
    } else {
      encoded += fmt::format("%{:02X}", byte);
    }
  }
  return encoded;
}

/// The stored progress: a whole decimal number, blanks around it allowed.
std::uint64_t block_number_of(std::string_view text, std::string_view event_name) {
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  std::uint64_t block = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, block);
  if (text.empty() || error != std::errc() || stop != end) {
    constexpr std::size_t kShown = 40;
    throw support::ValueError(fmt::format("The stored progress of '{}' is not a block number: '{}'",
                                          event_name, text.substr(0, kShown)));
  }
  return block;
}

/// One pass's blocks, both ends included.
struct Window {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  bool catching_up = false;
};

class Watcher {
 public:
  Watcher(const detail::WatchPlan& plan, support::StopSignal& stop)
      : plan_(plan),
        stop_(stop),
        filters_(plan.argument_filters.value_or(ArgumentFilters{})),
        client_(Blockchain::get_web3_client(plan.chain)) {
    if (plan.catchup_size == 0) {
      throw support::ValueError("An event watcher needs a catch-up size of at least 1 block");
    }
  }

  void run() {
    if (stop_.stop_requested()) return;
    std::optional<std::uint64_t> stored = stored_progress();
    if (!stored || *stored == 0) {
      const auto latest = latest_at_start();
      if (!latest) return;  // stopped while the node did not answer
      stored = *latest > 0 ? *latest - 1 : 0;
    }
    last_processed_ = *stored;
    reader_ = plan_.contract_builder();
    support::out_line(fmt::format("Watching {} {} ({}) starting with block {}", plan_.chain.name(),
                                  plan_.task_name, reader_->address(), last_processed_));
    Seconds delay = 0s;
    while (!stop_.stop_requested()) {
      if (!stop_.sleep_for(delay)) break;
      delay = pass();
    }
  }

 private:
  enum class Stage { range, logs };

  std::optional<std::uint64_t> stored_progress() const {
    if (!plan_.event_name) return std::nullopt;
    try {
      const std::string& name = *plan_.event_name;
      ServerSession& session = service(name);
      const auto reply = session.get(fmt::format("count/{}/", path_segment(name)));
      if (!reply) {
        throw support::ConnectionError(fmt::format("No answer from {} for the progress of '{}'",
                                                   support::http::redact_url(session.host()),
                                                   name));
      }
      reply->raise_for_status();
      return block_number_of(reply->body, name);
    } catch (const std::exception& error) {
      support::err_trace(error);
      return std::nullopt;
    }
  }

  // Asks until the node answers; none when a stop came first. The client follows the chain's
  // current node, which the rest of the process may move meanwhile.
  std::optional<std::uint64_t> latest_at_start() {
    for (;;) {
      try {
        return Blockchain::get_current_block(plan_.chain, &client_);
      } catch (const std::exception& error) {
        support::err_trace(error);
      }
      if (!stop_.sleep_for(kRetryDelay)) return std::nullopt;
      renew_client();
    }
  }

  // One pass under the chain lock; gives the delay before the next.
  Seconds pass() {
    std::unique_lock<std::recursive_mutex> guard;
    if (plan_.chain_lock != nullptr) guard = std::unique_lock(*plan_.chain_lock);
    Stage stage = Stage::range;
    Window window;
    try {
      if (!reader_) reader_ = plan_.contract_builder();  // its rebuild had failed
      const std::uint64_t latest = Blockchain::get_current_block(plan_.chain, &client_);
      if (new_node_) check_progress(latest);
      if (retry_) {
        window = *retry_;
        support::out_line(fmt::format("Re-processing blocks {}-{}", window.start, window.end));
      } else {
        // The latest block alone waits for the next one (as does a node behind the progress).
        if (latest < last_processed_ || latest - last_processed_ < 2) return kRetryDelay;
        window.start = last_processed_ + 1;
        window.end = latest;
        if (window.end - window.start >= plan_.catchup_size) {
          window.end = window.start + plan_.catchup_size - 1;
          window.catching_up = true;
        }
      }
      stage = Stage::logs;
      for (const DecodedLog& log : reader_->get_logs(window.start, window.end, filters_)) {
        plan_.on_log(client_, log);
      }
      retry_.reset();
      new_node_ = false;
      last_processed_ = window.end;
    } catch (const std::exception& error) {
      support::err_trace(error);
      // Logs of a window that failed half-way may reach the builder again.
      if (stage == Stage::logs) retry_ = window;
      fail_over();
      return kRetryDelay;
    }
    try {
      report(last_processed_);
    } catch (const std::exception& error) {
      // The service's silence says nothing of the node: the chain stays on it.
      support::err_trace(error);
      return kRetryDelay;
    }
    return window.catching_up ? kCatchupDelay : plan_.iteration_delay;
  }

  // The first pass on a node measures what the watcher holds against the node's own height:
  // progress or a window to repeat that lie past it came from a node that reported blocks
  // this chain does not have, and waiting for them would wait for ever.
  void check_progress(std::uint64_t latest) {
    if (retry_ && retry_->end > latest) {
      retry_->end = latest;
      retry_->catching_up = false;
      if (retry_->start > latest) retry_.reset();
    }
    if (last_processed_ <= latest) return;
    const std::uint64_t resumed = latest > 0 ? latest - 1 : 0;
    support::out_line(fmt::format(
        "Warning: {} {} holds block {} as processed, past the latest block {} of its node; going on from block {}",
        plan_.chain.name(), plan_.task_name, last_processed_, latest, resumed));
    last_processed_ = resumed;
    retry_.reset();
  }

  void report(std::uint64_t block) {
    if (!plan_.event_name) return;
    const std::string& name = *plan_.event_name;
    ServerSession& session = service(name);
    if (!session.get(fmt::format("count/{}/{}/", path_segment(name), block))) {
      throw support::ConnectionError(fmt::format("No answer from {} to the progress {} of '{}'",
                                                 support::http::redact_url(session.host()), block,
                                                 name));
    }
  }

  ServerSession& service(const std::string& name) const {
    if (plan_.server_session == nullptr) {
      throw support::ValueError(
          fmt::format("No web-service session to keep the progress of '{}'", name));
    }
    return *plan_.server_session;
  }

  void fail_over() {
    reader_.reset();
    new_node_ = true;
    try {
      Blockchain::switch_rpc_servers(plan_.chain);
      renew_client();
      reader_ = plan_.contract_builder();
    } catch (const std::exception& error) {
      support::err_trace(error);  // the next pass tries the reader again
    }
  }

  void renew_client() {
    try {
      client_ = Blockchain::get_web3_client(plan_.chain);
    } catch (const std::exception& error) {
      support::err_trace(error);  // keeps the client it had
    }
  }

  const detail::WatchPlan& plan_;
  support::StopSignal& stop_;
  const ArgumentFilters filters_;
  eth::RpcClient client_;
  std::optional<EventReader> reader_;
  std::uint64_t last_processed_ = 0;
  std::optional<Window> retry_;  // set while the next pass repeats a failed window
  bool new_node_ = true;         // no pass has completed on the current node yet
};

}  // namespace

namespace detail {

void watch_events(const WatchPlan& plan) {
  support::StopSignal never_set;
  Watcher(plan, plan.stop_event != nullptr ? *plan.stop_event : never_set).run();
}

}  // namespace detail

EventWatcherThread::EventWatcherThread(std::function<void(support::StopSignal&)> watch)
    : thread_([this, watch = std::move(watch)] {
        try {
          watch(stop_signal_);
        } catch (const std::exception& error) {
          support::err_trace(error);
        } catch (...) {
          support::err_line("An event watcher ended with an error of unknown kind");
        }
        finished_.store(true);
      }) {}

EventWatcherThread::~EventWatcherThread() { stop(); }

void EventWatcherThread::request_stop() { stop_signal_.request_stop(); }

void EventWatcherThread::stop() {
  request_stop();
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

}  // namespace qel
