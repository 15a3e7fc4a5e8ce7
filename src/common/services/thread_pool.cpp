/*
 * Runs submitted tasks on a growing set of worker threads while one manager thread watches them in
 * order of submission and reports failures and time-outs. enqueue() counts a task, puts it on
 * work_ for the workers and puts a record of it on records_ for the manager; the task's state
 * wakes the manager when it settles. count_mutex_ guards the count and the manager's presence,
 * work_mutex_ the workers and their queue, and the wakeup's mutex the records and the stop flag.
 * The manager ends when the count reaches zero, and a later submission starts another. A variant
 * posts the reports to a webhook.
 */
#include "common/services/thread_pool.hpp"

#include <fmt/core.h>
#include <pthread.h>

#include <algorithm>
#include <cstdlib>

#include "common/services/webhook_sender.hpp"
#include "support/clock.hpp"
#include "support/log.hpp"
#include "support/pytext.hpp"
#include "support/settings.hpp"

namespace qel {
namespace detail {

// Taking the mutex, though nothing is changed under it, closes the gap between a waiter's test of
// its condition and its falling asleep; a notification sent in that gap would be lost.
void Wakeup::notify() {
  const std::lock_guard guard(mutex);
  changed.notify_all();
}

// Only a task that has not started can be cancelled; a running or finished one gives false.
// Cancelling twice gives true both times, but wakes the waiters only once.
bool TaskState::cancel() {
  {
    const std::lock_guard guard(mutex_);
    if (status_ == Status::cancelled) return true;
    if (status_ != Status::pending) return false;
    status_ = Status::cancelled;
  }
  settled_.notify_all();
  // mutex_ must be free by now: the manager's condition in watch() calls done(), which takes
  // mutex_ while the wakeup's mutex is held. Locking them here in the opposite order could
  // deadlock.
  wakeup_->notify();
  return true;
}

void TaskState::run() {
  {
    const std::lock_guard guard(mutex_);
    // A cancelled task may still sit in the work queue, and the worker that takes it passes over
    // it here. Since cancel() tests the status under the same mutex, just one of the two wins.
    if (status_ != Status::pending) return;
    status_ = Status::running;
  }
  std::exception_ptr error;
  try {
    // Runs without the mutex, so that done(), running() and cancel() answer while the task is
    // busy. What it throws is kept for error() and wait_and_check() and does not end the worker
    // thread.
    invoke();
  } catch (...) {
    error = std::current_exception();
  }
  settle(Status::finished, error);
}

void TaskState::settle(Status status, std::exception_ptr error) {
  {
    const std::lock_guard guard(mutex_);
    status_ = status;
    error_ = std::move(error);
  }
  settled_.notify_all();
  wakeup_->notify();
}

bool TaskState::done() const {
  const std::lock_guard guard(mutex_);
  return status_ == Status::finished || status_ == Status::cancelled;
}

bool TaskState::cancelled() const {
  const std::lock_guard guard(mutex_);
  return status_ == Status::cancelled;
}

bool TaskState::running() const {
  const std::lock_guard guard(mutex_);
  return status_ == Status::running;
}

std::exception_ptr TaskState::error() const {
  const std::lock_guard guard(mutex_);
  // Null has three meanings: not finished yet, cancelled, or finished without an exception. Test
  // done() and cancelled() to tell them apart.
  return status_ == Status::finished ? error_ : nullptr;
}

void TaskState::wait() const {
  std::unique_lock lock(mutex_);
  settled_.wait(lock,
                [this] { return status_ == Status::finished || status_ == Status::cancelled; });
}

bool TaskState::wait_for(std::chrono::nanoseconds wait) const {
  std::unique_lock lock(mutex_);
  return settled_.wait_for(
      lock, wait, [this] { return status_ == Status::finished || status_ == Status::cancelled; });
}

void TaskState::wait_and_check() const {
  // wait() gives the mutex back before it is taken again below; the status cannot change in
  // between, as a settled task is neither run nor cancelled again.
  wait();
  const std::lock_guard guard(mutex_);
  if (status_ == Status::cancelled)
    throw CancelledError("the task was cancelled before it started");
  if (error_) std::rethrow_exception(error_);
}

}  // namespace detail

namespace {

// The manager's wait for the next record; an empty wait of this length resets the count.
constexpr std::chrono::seconds kRecordWait{10};

// Four more than the processors, at most 32: 8 processors give 12 workers, 64 give 32.
// hardware_concurrency() may return 0 when the number is unknown, which is taken as 1 and gives 5.
std::size_t default_workers() {
  const auto processors =
      static_cast<std::size_t>(std::max(1U, std::thread::hardware_concurrency()));
  return std::min<std::size_t>(32, processors + 4);
}

std::int64_t epoch_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             support::current_clock().now().time_since_epoch())
      .count();
}

std::string manager_name_for(const std::string& prefix) {
  if (!prefix.empty()) return prefix + "_Manager";
  return fmt::format("ManagedThreadPoolExecutor_Manager_{}", epoch_seconds());
}

// Thread names are limited to 15 bytes; a longer name is cut, it only helps debuggers.
void name_this_thread(const std::string& name) {
  const std::string cut = name.substr(0, 15);
  pthread_setname_np(pthread_self(), cut.c_str());
}

void print_error(std::exception_ptr error) {
  try {
    std::rethrow_exception(std::move(error));
  } catch (const std::exception& e) {
    support::out_line("ERROR: " + support::trace_text(e));
  } catch (...) {
    support::out_line("ERROR: unknown error");
  }
}

// A callback's own failure is shown and never stops the manager.
template <class F>
void guarded(F&& callback) {
  try {
    callback();
  } catch (const std::exception& error) {
    support::err_trace(error);
  } catch (...) {
    support::err_line("a thread pool callback failed with an unknown error");
  }
}

}  // namespace

// The threshold arrives as a fraction and is kept as a percentage, so 0.5 becomes 50 and compares
// directly with the figure in enqueue(). No thread starts here; the first submission starts the
// manager and a worker.
ManagedThreadPoolExecutor::ManagedThreadPoolExecutor(PoolOptions options, PoolCallbacks callbacks)
    : max_workers_(options.max_workers.value_or(default_workers())),
      max_runtime_(options.max_runtime),
      threshold_percentage_(options.high_watermark_threshold * 100),
      prefix_(options.thread_name_prefix),
      name_(manager_name_for(options.thread_name_prefix)),
      callbacks_(std::move(callbacks)),
      wakeup_(std::make_shared<detail::Wakeup>()) {
  if (max_workers_ == 0) throw support::ValueError("max_workers must be greater than 0");
}

// After a derived class's destructor has already shut the pool down, this second call finds no
// thread left to join.
ManagedThreadPoolExecutor::~ManagedThreadPoolExecutor() { shutdown(true); }

std::size_t ManagedThreadPoolExecutor::active_jobs() const {
  const std::lock_guard guard(count_mutex_);
  return count_;
}

bool ManagedThreadPoolExecutor::manager_running() const {
  const std::lock_guard guard(count_mutex_);
  return manager_present_;
}

void ManagedThreadPoolExecutor::refuse_plain_submit() {
  throw support::RuntimeError("Use submit_with_notes instead!");
}

void ManagedThreadPoolExecutor::enqueue(std::shared_ptr<detail::TaskState> state,
                                        std::string function_name,
                                        std::optional<std::string> notes) {
  long long percentage = 0;
  {
    const std::lock_guard guard(count_mutex_);
    if (closed_) throw support::RuntimeError("cannot schedule new futures after shutdown");
    if (!manager_present_) start_manager_locked();
    ++count_;
    // Counts queued tasks as well as running ones, so it can pass 100: with 4 workers, 3 tasks
    // give 75 and 5 give 125.
    percentage = static_cast<long long>(support::py::round(
        static_cast<double>(count_) / static_cast<double>(max_workers_) * 100.0));
    support::out_line(fmt::format("INFO: Thread Pool Capacity: {} / {}", count_, max_workers_));
  }
  // Reported after count_mutex_ is released, so a callback may call active_jobs(), which takes
  // that mutex. Reaching the threshold exactly does not report.
  if (static_cast<double>(percentage) > threshold_percentage_) report_high_watermark(percentage);

  bool refused = false;
  {
    const std::lock_guard guard(work_mutex_);
    // shutdown() may have come between the closed_ test above and this lock. Testing again under
    // the mutex that guards the queue keeps a task from being queued after the workers were told
    // to end.
    refused = shut_down_;
    if (!refused) {
      work_.push_back(state);
      // A thread is added only when the waiting tasks outnumber the idle workers: 1 task with 1
      // idle worker adds none, 2 tasks with 1 idle worker add one, up to max_workers_.
      if (work_.size() > idle_workers_ && workers_.size() < max_workers_) {
        workers_.emplace_back([this, index = workers_.size()] {
          name_this_thread(fmt::format("{}_{}", prefix_.empty() ? "Pool" : prefix_, index));
          worker_loop();
        });
      }
    }
  }
  if (refused) {
    // Shut down while this submission was on its way: it is not counted.
    const std::lock_guard guard(count_mutex_);
    if (count_ > 0) --count_;
    throw support::RuntimeError("cannot schedule new futures after shutdown");
  }
  work_ready_.notify_one();

  TaskRecord record{std::move(state), std::move(function_name), epoch_seconds(), std::move(notes)};
  {
    // The task may have run to its end before its record is queued; watch() then finds it done and
    // returns without waiting.
    const std::lock_guard guard(wakeup_->mutex);
    records_.push_back(std::move(record));
  }
  wakeup_->changed.notify_all();
}

void ManagedThreadPoolExecutor::report_high_watermark(long long percentage) {
  if (callbacks_.high_watermark) {
    guarded([&] { callbacks_.high_watermark(percentage); });
    return;
  }
  support::out_line(fmt::format("WARNING: Thread Pool High Watermark of {}% exceeded: {}%",
                                support::py::repr(threshold_percentage_), percentage));
}

void ManagedThreadPoolExecutor::start_manager_locked() {
  // A manager that decided to end did so under this lock and only returns afterwards.
  if (manager_thread_.joinable()) manager_thread_.join();
  {
    const std::lock_guard guard(wakeup_->mutex);
    // Clears a stop request left from before, which would make the new manager leave as soon as it
    // found no record.
    stop_ = false;
  }
  manager_present_ = true;
  manager_thread_ = std::thread([this] {
    name_this_thread(name_);
    manage();
  });
}

void ManagedThreadPoolExecutor::manage() {
  bool warned = false;
  for (;;) {
    TaskRecord record;
    if (!next_record(record, warned)) return;
    // One record at a time: a long task at the front delays the reports on those behind it, whose
    // time goes on counting from when they were queued.
    watch(record);
    const std::lock_guard guard(count_mutex_);
    // The count may already be zero, because next_record() resets it after an empty wait; the test
    // keeps the unsigned value from wrapping round.
    if (count_ > 0) --count_;
    if (count_ == 0) {
      // Cleared under the lock that enqueue() holds when it tests the flag, so a new submission
      // either raises the count before this check or starts a new manager.
      manager_present_ = false;
      return;
    }
  }
}

// Waits for the next record; false when the manager is asked to stop and nothing is queued.
bool ManagedThreadPoolExecutor::next_record(TaskRecord& record, bool& warned) {
  for (;;) {
    {
      std::unique_lock lock(wakeup_->mutex);
      wakeup_->changed.wait_for(lock, kRecordWait, [this] { return !records_.empty() || stop_; });
      // Tested before stop_, so records queued before a stop are still handed out and the manager
      // ends only once the queue is empty.
      if (!records_.empty()) {
        record = std::move(records_.front());
        records_.pop_front();
        return true;
      }
      if (stop_) break;
    }
    // The wakeup's mutex is released before count_mutex_ is taken, because start_manager_locked()
    // takes them the other way round; holding both here could deadlock.
    std::size_t stale = 0;
    {
      const std::lock_guard guard(count_mutex_);
      stale = count_;
      count_ = 0;
    }
    if (stale > 0 && !warned) {
      warned = true;
      if (callbacks_.high_watermark) {
        guarded([&] { callbacks_.high_watermark(static_cast<long long>(stale)); });
      } else {
        support::out_line(fmt::format("WARNING: queue timeout but count > 0: {}", stale));
      }
    }
  }
  const std::lock_guard guard(count_mutex_);
  manager_present_ = false;
  return false;
}

void ManagedThreadPoolExecutor::watch(const TaskRecord& record) {
  const auto elapsed = epoch_seconds() - record.queue_time;
  // Time spent in the queue counts too: with a limit of 60 seconds, a record queued 20 seconds ago
  // gets 40 more. One already 75 seconds old still gets 1, so the wait is never zero or negative.
  const auto remaining = std::max<std::int64_t>(1, max_runtime_ - elapsed);
  bool stopping = false;
  {
    std::unique_lock lock(wakeup_->mutex);
    support::current_clock().wait_until_stopped(wakeup_->changed, lock,
                                                std::chrono::seconds(remaining),
                                                [&] { return stop_ || record.future->done(); });
    stopping = stop_;
  }
  // Asked again after the wait and before stopping is looked at, so a task that settles at the
  // last moment, or during a shutdown, still has its error reported.
  if (record.future->done()) {
    if (auto error = record.future->error()) {
      if (callbacks_.exception) {
        guarded([&] { callbacks_.exception(record, error); });
      } else {
        print_error(error);
      }
    }
    return;
  }
  // Shutting down without waiting: tasks still running are no longer watched.
  if (stopping) return;
  // Takes effect only if the task is still waiting for a worker. A running one goes on and keeps
  // its worker, yet it is reported as timed out and leaves the count.
  record.future->cancel();
  if (callbacks_.timeout) {
    guarded([&] { callbacks_.timeout(record); });
  } else {
    support::out_line(fmt::format("WARNING: '{}' timed out", record.function_name));
  }
}

void ManagedThreadPoolExecutor::worker_loop() {
  for (;;) {
    std::shared_ptr<detail::TaskState> task;
    {
      std::unique_lock lock(work_mutex_);
      ++idle_workers_;
      work_ready_.wait(lock, [this] { return !work_.empty() || shut_down_; });
      --idle_workers_;
      // The wait also ends on shut_down_, but tasks still queued are run first; a worker leaves
      // only when the queue is empty.
      if (work_.empty()) return;  // shut down and nothing left to run
      task = std::move(work_.front());
      work_.pop_front();
    }
    // Run with work_mutex_ released, so other workers can take tasks and enqueue() can add them
    // meanwhile.
    task->run();
  }
}

void ManagedThreadPoolExecutor::shutdown(bool wait, bool cancel_futures) {
  {
    const std::lock_guard guard(count_mutex_);
    // Set first, so that new submissions are turned away before the queue and the threads are
    // wound up.
    closed_ = true;
  }
  std::vector<std::thread> workers;
  {
    const std::lock_guard guard(work_mutex_);
    shut_down_ = true;
    if (cancel_futures) {
      for (const auto& task : work_) task->cancel();
      work_.clear();
    }
    // The threads are moved out and joined after the lock is released, since each worker needs
    // work_mutex_ to leave its loop. Without wait they stay in workers_, where a later
    // shutdown(true) can join them.
    if (wait) workers.swap(workers_);
  }
  work_ready_.notify_all();
  for (auto& worker : workers) worker.join();

  {
    const std::lock_guard guard(wakeup_->mutex);
    // Set after the workers are joined: with wait, the tasks have settled by then, so the manager
    // can still report on the remaining records before it ends.
    stop_ = true;
  }
  wakeup_->changed.notify_all();
  // The manager's waits end on the stop signal, so this join is short.
  std::thread manager;
  {
    // Only the handle is taken under the lock. The manager needs count_mutex_ to finish, so
    // joining it with the lock held would never return.
    const std::lock_guard guard(count_mutex_);
    manager.swap(manager_thread_);
  }
  if (manager.joinable()) manager.join();
  {
    const std::lock_guard guard(wakeup_->mutex);
    records_.clear();
  }
  const std::lock_guard guard(count_mutex_);
  count_ = 0;
  manager_present_ = false;
}

// --- the webhook-posting variant ---

namespace {

std::string notes_part(const TaskRecord& record) {
  return record.notes ? "\n    Notes: " + *record.notes : std::string();
}

// Read once, so that a report made while the process ends needs no settings.
std::chrono::milliseconds pool_webhook_timeout() {
  try {
    return support::settings().timeout(support::Service::webhook);
  } catch (const support::Error&) {
    return std::chrono::seconds(15);  // the webhook default when no settings can be read
  }
}

std::optional<support::Secret> errors_webhook_from_environment() {
  const char* value = std::getenv("DISCORD_WEBHOOK_FOR_ERRORS");
  // A variable set to an empty text counts as not set; reports are then only printed.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return support::Secret(std::string(value));
}

}  // namespace

std::string WebHookManagedThreadPoolExecutor::timeout_text(const TaskRecord& record) {
  return fmt::format("WARNING: Thread Pool task '{}' Timed Out{}", record.function_name,
                     notes_part(record));
}

std::string WebHookManagedThreadPoolExecutor::failure_text(const TaskRecord& record,
                                                           const std::exception_ptr& error) {
  // These texts stand when the task threw something not derived from std::exception, which carries
  // no message to read.
  std::string kind = "Error";
  std::string message = "unknown error";
  std::string trace = "unknown error";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    kind = support::error_kind(e);
    message = e.what();
    trace = support::trace_text(e);
  } catch (...) {
  }
  return fmt::format("ERROR: Thread Pool task '{}' Failed\n  {}: {}{}\n{}", record.function_name,
                     kind, message, notes_part(record), trace);
}

// The callbacks capture this before webhook_url_ and webhook_timeout_ are set. That works because
// the base constructor only stores them; they are first called after a submission.
WebHookManagedThreadPoolExecutor::WebHookManagedThreadPoolExecutor(PoolOptions options)
    : ManagedThreadPoolExecutor(
          std::move(options),
          PoolCallbacks{[](long long percentage) {
                          support::out_line(
                              fmt::format("WARNING: Thread Pool is {}% full!", percentage));
                        },
                        [this](const TaskRecord& record, std::exception_ptr error) {
                          report(failure_text(record, error));
                        },
                        [this](const TaskRecord& record) { report(timeout_text(record)); }}),
      webhook_url_(errors_webhook_from_environment()),
      webhook_timeout_(pool_webhook_timeout()) {}

// The callbacks read this object's webhook address: the manager must end before it goes.
WebHookManagedThreadPoolExecutor::~WebHookManagedThreadPoolExecutor() { shutdown(true); }

void WebHookManagedThreadPoolExecutor::report(const std::string& text) const {
  // Printed first, so the report is seen even if the post fails. Both run on the manager's thread,
  // and a slow post holds up the next record.
  support::out_line(text);
  if (!webhook_url_) return;
  try {
    DiscordInterface::send_msg_to_channel(webhook_url_->reveal(), text, webhook_timeout_);
  } catch (const std::exception& error) {
    support::err_trace(error);
  }
}

}  // namespace qel
