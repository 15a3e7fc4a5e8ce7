#pragma once
/// A thread pool whose every task is watched: run-time limits, failure reports, fill warnings.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "support/errors.hpp"
#include "support/secret.hpp"

namespace qel {

/// Raised by a task future's get() when the task was cancelled before it started.
class CancelledError : public support::Error {
 public:
  using Error::Error;
  [[nodiscard]] std::string_view kind() const noexcept override { return "CancelledError"; }
};

namespace detail {

/// What the pool's manager and every future of its tasks wait on; shared so that a future
/// outliving its pool never touches freed state.
struct Wakeup {
  std::mutex mutex;
  std::condition_variable changed;
  void notify();
};

/// The shared state of one task: pending, running, then finished or cancelled.
class TaskState {
 public:
  explicit TaskState(std::shared_ptr<Wakeup> wakeup) : wakeup_(std::move(wakeup)) {}
  virtual ~TaskState() = default;

  /// Cancels a task that has not started; true when it is (now or already) cancelled.
  bool cancel();
  /// Runs the task unless it was cancelled; called by one worker.
  void run();

  [[nodiscard]] bool done() const;
  [[nodiscard]] bool cancelled() const;
  [[nodiscard]] bool running() const;
  /// The task's error once it is finished, else none.
  [[nodiscard]] std::exception_ptr error() const;

  void wait() const;
  /// True when the task is done within the wait.
  bool wait_for(std::chrono::nanoseconds wait) const;
  /// Throws CancelledError or the task's own error; returns when the task finished well.
  void wait_and_check() const;

 protected:
  virtual void invoke() = 0;

 private:
  enum class Status { pending, running, finished, cancelled };
  void settle(Status status, std::exception_ptr error);

  mutable std::mutex mutex_;
  mutable std::condition_variable settled_;
  Status status_ = Status::pending;
  std::exception_ptr error_;
  std::shared_ptr<Wakeup> wakeup_;
};

template <class R>
class TypedTaskState final : public TaskState {
 public:
  using Value = std::conditional_t<std::is_void_v<R>, std::monostate, R>;

  TypedTaskState(std::shared_ptr<Wakeup> wakeup, std::function<R()> function)
      : TaskState(std::move(wakeup)), function_(std::move(function)) {}

  /// The value, once wait_and_check() returned.
  Value& value() { return *value_; }

 private:
  void invoke() override {
    if constexpr (std::is_void_v<R>) {
      function_();
      value_.emplace();
    } else {
      value_.emplace(function_());
    }
    function_ = nullptr;  // release what the task captured as soon as it is done
  }

  std::function<R()> function_;
  std::optional<Value> value_;
};

}  // namespace detail

/// The outcome of a submitted task. Copies share the same task.
template <class R>
class TaskFuture {
 public:
  TaskFuture() = default;
  explicit TaskFuture(std::shared_ptr<detail::TypedTaskState<R>> state)
      : state_(std::move(state)) {}

  [[nodiscard]] bool valid() const noexcept { return state_ != nullptr; }
  /// Prevents the task from starting; false once it runs or has finished.
  bool cancel() { return state_->cancel(); }
  [[nodiscard]] bool cancelled() const { return state_->cancelled(); }
  [[nodiscard]] bool running() const { return state_->running(); }
  [[nodiscard]] bool done() const { return state_->done(); }
  void wait() const { state_->wait(); }
  template <class Rep, class Period>
  bool wait_for(std::chrono::duration<Rep, Period> wait) const {
    return state_->wait_for(std::chrono::duration_cast<std::chrono::nanoseconds>(wait));
  }
  /// Waits, then gives the value or raises the task's error (CancelledError when cancelled).
  R get() const {
    state_->wait_and_check();
    if constexpr (!std::is_void_v<R>) return state_->value();
  }
  /// The shared state, as the pool's records keep it.
  [[nodiscard]] const std::shared_ptr<detail::TypedTaskState<R>>& state() const noexcept {
    return state_;
  }

 private:
  std::shared_ptr<detail::TypedTaskState<R>> state_;
};

/// One submitted task as the manager watches it.
struct TaskRecord {
  std::shared_ptr<detail::TaskState> future;
  std::string function_name;
  std::int64_t queue_time = 0;  ///< whole seconds since the epoch, on the current clock
  std::optional<std::string> notes;
};

/// How a pool is made. Workers: max_workers, else the smaller of 32 and the processor count + 4.
struct PoolOptions {
  std::optional<std::size_t> max_workers;
  int max_runtime = 300;  ///< seconds a task may take from its submission
  std::string thread_name_prefix;
  double high_watermark_threshold = 0.75;  ///< share of the workers
};

/// The reports a pool makes; each one missing is printed instead.
struct PoolCallbacks {
  /// The fill percentage above the threshold (or, once per manager, the count of tasks still
  /// counted when the queue stayed empty).
  std::function<void(long long)> high_watermark;
  std::function<void(const TaskRecord&, std::exception_ptr)> exception;
  std::function<void(const TaskRecord&)> timeout;
};

/// A pool of worker threads with a manager thread that waits for each task's outcome in
/// submission order, gives each task at most `max_runtime` seconds from its submission, and
/// reports failures and time-outs. A task running past its time-out is reported once and is no
/// longer watched; its submitter still sees its outcome through the future.
class ManagedThreadPoolExecutor {
 public:
  explicit ManagedThreadPoolExecutor(PoolOptions options = {}, PoolCallbacks callbacks = {});
  virtual ~ManagedThreadPoolExecutor();
  ManagedThreadPoolExecutor(const ManagedThreadPoolExecutor&) = delete;
  ManagedThreadPoolExecutor& operator=(const ManagedThreadPoolExecutor&) = delete;

  /// Tasks submitted and not yet done with by the manager.
  [[nodiscard]] std::size_t active_jobs() const;
  [[nodiscard]] std::size_t max_workers() const noexcept { return max_workers_; }
  [[nodiscard]] const std::string& manager_name() const noexcept { return name_; }
  /// True while a manager thread watches the tasks.
  [[nodiscard]] bool manager_running() const;

  /// Refused: every task must carry its name and notes.
  template <class... Args>
  [[noreturn]] void submit(Args&&... /*unused*/) {
    refuse_plain_submit();
  }

  /// Runs fn(args...) on a worker; the name and notes appear in the reports. Raises
  /// RuntimeError after shutdown.
  template <class F, class... Args>
  auto submit_with_notes(std::string function_name, std::optional<std::string> notes, F&& fn,
                         Args&&... args) {
    using R = std::invoke_result_t<std::decay_t<F>&, std::decay_t<Args>&...>;
    std::function<R()> call = [fn = std::forward<F>(fn),
                               ... args = std::forward<Args>(args)]() mutable -> R {
      return std::invoke(fn, args...);
    };
    auto state = std::make_shared<detail::TypedTaskState<R>>(wakeup_, std::move(call));
    enqueue(state, std::move(function_name), std::move(notes));
    return TaskFuture<R>(std::move(state));
  }

  /// Stops taking tasks; with wait, returns once the started and queued tasks are done; with
  /// cancel_futures, queued tasks are cancelled first. The manager thread has ended on return.
  void shutdown(bool wait = true, bool cancel_futures = false);

 private:
  [[noreturn]] static void refuse_plain_submit();
  void enqueue(std::shared_ptr<detail::TaskState> state, std::string function_name,
               std::optional<std::string> notes);
  void start_manager_locked();
  void manage();
  void watch(const TaskRecord& record);
  bool next_record(TaskRecord& record, bool& warned);
  void worker_loop();
  void report_high_watermark(long long percentage);

  const std::size_t max_workers_;
  const int max_runtime_;
  const double threshold_percentage_;
  const std::string prefix_;
  const std::string name_;
  const PoolCallbacks callbacks_;

  // The count and the manager's presence change together.
  mutable std::mutex count_mutex_;
  std::size_t count_ = 0;
  bool manager_present_ = false;
  bool closed_ = false;  // set first by shutdown: later submissions are refused
  std::thread manager_thread_;

  // Records, the stop signal and task outcomes are signalled through the wake-up.
  std::shared_ptr<detail::Wakeup> wakeup_;
  std::deque<TaskRecord> records_;
  bool stop_ = false;

  // The workers and their queue.
  std::mutex work_mutex_;
  std::condition_variable work_ready_;
  std::deque<std::shared_ptr<detail::TaskState>> work_;
  std::vector<std::thread> workers_;
  std::size_t idle_workers_ = 0;
  bool shut_down_ = false;
};

/// The pool the system uses: prints its reports and posts time-outs and failures to the
/// Discord webhook named by DISCORD_WEBHOOK_FOR_ERRORS (read once, at construction, with the
/// settings' webhook time-out).
class WebHookManagedThreadPoolExecutor : public ManagedThreadPoolExecutor {
 public:
  explicit WebHookManagedThreadPoolExecutor(PoolOptions options = {});
  ~WebHookManagedThreadPoolExecutor() override;

  /// "WARNING: Thread Pool task '<name>' Timed Out" and the notes part.
  [[nodiscard]] static std::string timeout_text(const TaskRecord& record);
  /// "ERROR: Thread Pool task '<name>' Failed", the error's kind and text, the notes part and
  /// the error's trace.
  [[nodiscard]] static std::string failure_text(const TaskRecord& record,
                                                const std::exception_ptr& error);

 private:
  void report(const std::string& text) const;

  std::optional<support::Secret> webhook_url_;
  std::chrono::milliseconds webhook_timeout_;
};

}  // namespace qel
