/*
 * Tests a thread pool whose manager watches submitted tasks for time-outs and failures, and a
 * variant that posts those reports to a webhook. Gates hold tasks so that a test decides when they
 * end, and a manual clock lets the manager's waits of minutes pass at once. A task's result
 * reaches its future separately from the manager's handling of it, so tests poll the active count
 * before they check reports. Output and posts are mostly compared after the pool's inner block has
 * ended, when its threads are done.
 */
#include "common/services/thread_pool.hpp"
#include "common/services/webhook_sender.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "rig/http_stub.hpp"
#include "support/clock.hpp"
#include "support/errors.hpp"
#include "support/log.hpp"
#include "support/settings.hpp"

namespace {

using namespace std::chrono_literals;
using qel::ManagedThreadPoolExecutor;
using qel::PoolCallbacks;
using qel::PoolOptions;
using qel::TaskRecord;
using qel::WebHookManagedThreadPoolExecutor;

// Holds tasks until released, so a test decides when they end.
class Gate {
 public:
  // Returns at once if the gate is already open, so it does not matter whether the waiter or the
  // opener comes first. A gate cannot be closed again; each point in a test needs its own.
  void wait() {
    std::unique_lock lock(mutex_);
    open_changed_.wait(lock, [this] { return open_; });
  }
  void open() {
    {
      // Setting the flag under the mutex keeps a waiter from missing the notification between its
      // check and its sleep. The lock is released before notifying, so woken threads can take it
      // right away.
      const std::lock_guard guard(mutex_);
      open_ = true;
    }
    open_changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable open_changed_;
  bool open_ = false;
};

// Linux keeps one directory entry per thread of the process here, so counting the entries counts
// the threads, the calling one included.
std::size_t thread_count() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator("/proc/self/task")) {
    ++count;
  }
  return count;
}

// Polls until the condition holds or a minute passed: the first trace a thread formats reads
// the program's debug information, about a second of CPU under ThreadSanitizer, which a loaded
// machine stretches many times.
template <class Condition>
bool eventually(Condition condition) {
  // Uses real time and a real sleep, not support::Clock: tests that install a ManualClock still
  // need the polling to pause and to end.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Other options keep their defaults, and some tests rely on them: a high watermark reported at 80%
// and a time-out of 300 s.
PoolOptions workers(std::size_t count) {
  PoolOptions options;
  options.max_workers = count;
  return options;
}

TEST(ManagedThreadPool, PlainSubmitIsRefused) {
  ManagedThreadPoolExecutor pool(workers(1));
  try {
    // Without the exception the next line records the failure; a plain submit has to be refused
    // before it accepts the task.
    pool.submit([] {});
    ADD_FAILURE() << "submit was accepted";
  } catch (const support::RuntimeError& error) {
    EXPECT_STREQ(error.what(), "Use submit_with_notes instead!");
  }
}

TEST(ManagedThreadPool, TheEighthTaskOfTenWorkersPassesTheHighWatermark) {
  // Declared before the pool, as are the list, its mutex and the gate, so that they outlive the
  // threads that use them.
  const support::CapturedOutput output;
  std::vector<long long> percentages;
  std::mutex percentages_mutex;
  PoolCallbacks callbacks;
  callbacks.high_watermark = [&](long long percentage) {
    const std::lock_guard guard(percentages_mutex);
    percentages.push_back(percentage);
  };
  Gate gate;
  {
    ManagedThreadPoolExecutor pool(workers(10), callbacks);
    // All eight tasks are held, so the count climbs from 1 to 8 without dropping in between. The
    // seventh gives 7 / 10, 70%, and no callback; the eighth gives 8 / 10, 80%, and one.
    for (int i = 0; i < 8; ++i)
      (void)pool.submit_with_notes("hold", std::nullopt, [&] { gate.wait(); });
    EXPECT_EQ(pool.active_jobs(), 8U);
    gate.open();
  }
  // Read without the mutex, which is fine because the pool and its threads are gone by now.
  EXPECT_EQ(percentages, std::vector<long long>{80});
  EXPECT_NE(
      output.out().find("INFO: Thread Pool Capacity: 7 / 10\nINFO: Thread Pool Capacity: 8 / 10\n"),
      std::string::npos);
}

TEST(ManagedThreadPool, WithoutCallbacksTheReportsArePrinted) {
  const support::CapturedOutput output;
  support::ManualClock clock;
  const support::ScopedClock scoped(clock);
  PoolOptions options = workers(1);
  // One task on one worker is 100%, above this threshold, so the watermark line is printed with
  // the limit shown as 50.0%.
  options.high_watermark_threshold = 0.5;
  Gate started;
  Gate gate;
  // The manager's wait passes only once the task runs, so it cannot be cancelled unstarted.
  clock.on_sleep([&](auto) { started.wait(); });
  {
    ManagedThreadPoolExecutor pool(options);
    auto slow = pool.submit_with_notes("slow_read", std::nullopt, [&] {
      started.open();
      gate.wait();
    });
    // The count reaches zero while the task still blocks at the gate: a task that timed out is no
    // longer counted, but its thread keeps running.
    ASSERT_TRUE(eventually([&] { return pool.active_jobs() == 0; }));
    // Has to come before the wait below, which would otherwise hang, since the time-out did not
    // end the task.
    gate.open();
    slow.wait();
  }
  EXPECT_EQ(output.out(),
            "INFO: Thread Pool Capacity: 1 / 1\n"
            "WARNING: Thread Pool High Watermark of 50.0% exceeded: 100%\n"
            "WARNING: 'slow_read' timed out\n");
}

TEST(ManagedThreadPool, RunTimeIsCountedFromSubmission) {
  const support::CapturedOutput output;
  support::ManualClock clock;
  const support::ScopedClock scoped(clock);
  Gate started;
  Gate in_callback;
  Gate leave_callback;
  Gate release;
  clock.on_sleep([&](auto) { started.wait(); });
  PoolCallbacks callbacks;
  int reports = 0;
  callbacks.timeout = [&](const TaskRecord&) {
    // Only the first report blocks; the other two pass straight through, or the manager would
    // never reach the later tasks.
    if (++reports == 1) {
      in_callback.open();
      leave_callback.wait();  // the manager is busy while the next tasks are submitted
    }
  };
  {
    ManagedThreadPoolExecutor pool(workers(1), callbacks);
    auto first = pool.submit_with_notes("first", std::nullopt, [&] {
      started.open();
      release.wait();
    });
    // Once this passes, the manager sits inside the callback, so it cannot begin its wait for the
    // next two tasks before the clock is moved.
    in_callback.wait();
    auto second = pool.submit_with_notes("second", std::nullopt, [] {});
    auto third = pool.submit_with_notes("third", std::nullopt, [] {});
    // The first wait has moved the clock to 300 s, when the other two are submitted. This makes it
    // 400 s, so the second has used 100 of its 300 s and waits 200 s. At 600 s the third has
    // nothing left and gets the minimum.
    clock.advance(100s);
    leave_callback.open();
    ASSERT_TRUE(eventually([&] { return pool.active_jobs() == 0; }));
    // The first task still occupies the only worker, so the other two have not started and their
    // time-out can cancel them.
    EXPECT_TRUE(second.cancelled());
    EXPECT_TRUE(third.cancelled());
    release.open();
  }
  // 300 s for the first; 200 s left of the second's; the third had only the 1 s minimum left.
  EXPECT_EQ(clock.sleeps(), (std::vector<support::Clock::Duration>{300s, 200s, 1s}));
  // Cancelled tasks are reported as timed out too. The plain counter is read only after the pool
  // has ended.
  EXPECT_EQ(reports, 3);
}

TEST(ManagedThreadPool, ATaskCancelledBeforeItStartsNeverRuns) {
  const support::CapturedOutput output;
  Gate gate;
  bool ran = false;
  // Comes after the gate and the flag, which its tasks hold by reference, so it is destroyed
  // before them.
  ManagedThreadPoolExecutor pool(workers(1));
  auto busy = pool.submit_with_notes("busy", std::nullopt, [&] { gate.wait(); });
  auto waiting = pool.submit_with_notes("waiting", std::nullopt, [&] { ran = true; });
  // Without this the busy task might still be queued, and the cancel() that is expected to fail
  // could succeed.
  ASSERT_TRUE(eventually([&] { return busy.running(); }));
  EXPECT_TRUE(waiting.cancel());
  EXPECT_FALSE(busy.cancel()) << "the running task cannot be cancelled";
  gate.open();
  busy.get();
  // Waits for the worker to end, so the flag is read when no thread can write it any more.
  pool.shutdown();
  EXPECT_FALSE(ran);
  // A cancelled future throws from get() instead of blocking for a result that will not come.
  EXPECT_THROW(waiting.get(), qel::CancelledError);
}

TEST(ManagedThreadPool, TheManagerEndsWhenTheTasksAreDoneAndANewOneStartsLater) {
  const support::CapturedOutput output;
  ManagedThreadPoolExecutor pool(workers(2));
  // Creating the pool does not start the manager; the first submitted task does.
  EXPECT_FALSE(pool.manager_running());
  EXPECT_EQ(pool.submit_with_notes("one", std::nullopt, [] { return 1; }).get(), 1);
  // Polled, because the result can reach the future before the manager has noticed and ended.
  EXPECT_TRUE(eventually([&] { return !pool.manager_running(); }));
  EXPECT_EQ(pool.active_jobs(), 0U);
  Gate gate;  // holds the second task, so its manager cannot be done before it is looked at
  auto again = pool.submit_with_notes("two", std::nullopt, [&gate] {
    gate.wait();
    return 2;
  });
  // Checked without polling: the manager counts as running as soon as submit_with_notes() has
  // returned.
  EXPECT_TRUE(pool.manager_running());
  gate.open();
  EXPECT_EQ(again.get(), 2);
}

TEST(ManagedThreadPool, ShutdownLeavesNoThreadRunning) {
#if defined(__SANITIZE_THREAD__)
  // The runtime starts a thread of its own with the process's first, so the count would hold
  // it or not by which test ran first.
  GTEST_SKIP() << "counts the process's threads, and ThreadSanitizer runs one of its own";
#endif
  const support::CapturedOutput output;
  // Taken before the pool exists, so that the count after shutdown() can be compared for equality.
  const auto before = thread_count();
  Gate gate;
  ManagedThreadPoolExecutor pool(workers(4));
  std::vector<qel::TaskFuture<int>> futures;
  for (int i = 0; i < 6; ++i) {
    // The number is captured by value because the loop goes on changing it while the tasks wait;
    // the gate is shared by reference.
    futures.push_back(pool.submit_with_notes("work", std::nullopt, [&gate, i] {
      gate.wait();
      return i;
    }));
  }
  EXPECT_GT(thread_count(), before);
  gate.open();
  pool.shutdown();
  // A joined thread can linger in /proc for a moment after it has ended.
  EXPECT_TRUE(eventually([&] { return thread_count() == before; })) << thread_count();
  EXPECT_EQ(pool.active_jobs(), 0U);
  EXPECT_FALSE(pool.manager_running());
  // Six tasks on four workers leave at least two queued until the gate opens. A plain shutdown()
  // lets those run as well, so each future gives its own number.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(futures[static_cast<std::size_t>(i)].get(), i);
  try {
    (void)pool.submit_with_notes("late", std::nullopt, [] {});
    ADD_FAILURE() << "accepted after shutdown";
  } catch (const support::RuntimeError& error) {
    EXPECT_STREQ(error.what(), "cannot schedule new futures after shutdown");
  }
  // A refused task must not leave the count raised, or the pool would look busy for good.
  EXPECT_EQ(pool.active_jobs(), 0U);
}

TEST(ManagedThreadPool, ShutdownWithCancelDropsQueuedTasks) {
  const support::CapturedOutput output;
  Gate gate;
  ManagedThreadPoolExecutor pool(workers(1));
  auto running = pool.submit_with_notes("running", std::nullopt, [&] { gate.wait(); });
  auto queued = pool.submit_with_notes("queued", std::nullopt, [] {});
  // The only worker has to be taken first; otherwise the cancel could hit the task meant to be
  // running.
  ASSERT_TRUE(eventually([&] { return running.running(); }));
  // shutdown() below blocks until the running task ends, so another thread has to open the gate.
  // The short sleep lets the cancelling start first; with the gate opened earlier, the queued task
  // could run.
  std::thread release([&] {
    std::this_thread::sleep_for(20ms);
    gate.open();
  });
  pool.shutdown(true, true);
  release.join();
  EXPECT_TRUE(queued.cancelled());
  EXPECT_TRUE(running.done());
}

// The system's pool, posting its reports to a webhook stub.
class WebHookPoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An accepted post is answered with an empty 204. A test that needs another answer registers
    // the same route again.
    stub_.on("POST", "/api/webhooks/1/token", test::StubReply::text("", 204));
    ::setenv("DISCORD_WEBHOOK_FOR_ERRORS", stub_.url("/api/webhooks/1/token").c_str(), 1);
  }
  // The environment belongs to the whole process, so a variable left behind would point later
  // tests at a stub that no longer exists.
  void TearDown() override { ::unsetenv("DISCORD_WEBHOOK_FOR_ERRORS"); }

  // Every posted message text, in order.
  [[nodiscard]] std::vector<std::string> posted() const {
    std::vector<std::string> texts;
    for (const auto& request : stub_.requests("POST", "/api/webhooks/1/token")) {
      // at() throws when a post has no "content", so a malformed message fails the test instead of
      // being skipped.
      texts.push_back(nlohmann::json::parse(request.body).at("content").get<std::string>());
    }
    return texts;
  }

  test::HttpStub stub_;
  // Puts empty settings in place for the length of each test, so the outcome does not hang on a
  // configuration from outside.
  support::ScopedSettings settings_{support::Settings(nlohmann::ordered_json::object())};
  support::CapturedOutput output_;
};

TEST_F(WebHookPoolTest, TimedOutTasksAreReportedOnceAndOneNotStartedIsCancelled) {
  support::ManualClock clock;  // the manager's waits for outcomes pass at once
  const support::ScopedClock scoped(clock);
  Gate started;
  Gate gate;
  clock.on_sleep([&](auto) { started.wait(); });
  bool late_ran = false;
  {
    WebHookManagedThreadPoolExecutor pool(workers(1));
    auto slow =
        pool.submit_with_notes("get_garden_deposits", "Call: get_garden_deposits('0xabc')", [&] {
          started.open();
          gate.wait();
          throw support::ValueError("failed after its time-out");
        });
    // The slow task holds the only worker, so this one stays queued until the manager gives up on
    // it.
    auto late = pool.submit_with_notes("late_task", std::nullopt, [&] { late_ran = true; });
    ASSERT_TRUE(eventually([&] { return pool.active_jobs() == 0; }));
    EXPECT_TRUE(late.cancelled());
    gate.open();
    // The time-out report does not settle the future: it still delivers the exception the task
    // throws later.
    EXPECT_THROW(slow.get(), support::ValueError);
  }
  EXPECT_FALSE(late_ran);
  // The late failure of a task already reported as timed out is not reported again.
  EXPECT_EQ(posted(), (std::vector<std::string>{
                          "WARNING: Thread Pool task 'get_garden_deposits' Timed Out\n"
                          "    Notes: Call: get_garden_deposits('0xabc')",
                          "WARNING: Thread Pool task 'late_task' Timed Out",
                      }));
}

TEST_F(WebHookPoolTest, AFailingTaskIsReportedOnceWithItsNotesAndTrace) {
  std::string trace;
  {
    WebHookManagedThreadPoolExecutor pool(workers(2));
    auto failing =
        pool.submit_with_notes("get_garden_deposits", "Call: get_garden_deposits('0xabc')",
                               [] { throw support::ValueError("Bad task"); });
    auto fine = pool.submit_with_notes("fine", std::nullopt, [] { return 5; });
    try {
      failing.get();
      ADD_FAILURE() << "the failure did not reach the future";
    } catch (const support::ValueError& error) {
      // The trace differs from build to build, so the expected text is taken from the caught
      // exception instead of being written out here.
      trace = support::trace_text(error);
    }
    EXPECT_EQ(fine.get(), 5);
    // get() can return before the manager has handled the failure; the posts are compared after
    // that is done.
    ASSERT_TRUE(eventually([&] { return pool.active_jobs() == 0; }));
  }
  std::string joined;
  for (const auto& chunk : posted()) {
    // A long report is split over several messages of at most 2000 bytes. Joining them must give
    // back the full text, with nothing lost or added at the cuts.
    EXPECT_LE(chunk.size(), 2000U);
    joined += chunk;
  }
  EXPECT_EQ(joined,
            "ERROR: Thread Pool task 'get_garden_deposits' Failed\n"
            "  ValueError: Bad task\n"
            "    Notes: Call: get_garden_deposits('0xabc')\n" +
                trace);
  EXPECT_NE(output_.out().find("ERROR: Thread Pool task 'get_garden_deposits' Failed\n"),
            std::string::npos);
}

TEST_F(WebHookPoolTest, AFailedPostIsPrintedAndTheManagerGoesOn) {
  stub_.on("POST", "/api/webhooks/1/token", test::StubReply::text("gone", 404));
  {
    WebHookManagedThreadPoolExecutor pool(workers(1));
    auto failing =
        pool.submit_with_notes("first", std::nullopt, [] { throw support::ValueError("x"); });
    EXPECT_THROW(failing.get(), support::ValueError);
    ASSERT_TRUE(eventually([&] { return pool.active_jobs() == 0; }));
    // A result from a second task shows that the failed post did not stop the pool.
    EXPECT_EQ(pool.submit_with_notes("second", std::nullopt, [] { return 2; }).get(), 2);
  }
  EXPECT_NE(output_.err().find("HttpError: 404 Client Error"), std::string::npos) << output_.err();
  // "token" is the last part of the webhook's path, so finding it would mean that the address was
  // printed.
  EXPECT_EQ(output_.err().find("token"), std::string::npos) << "the webhook's token was shown";
}

TEST_F(WebHookPoolTest, TheHighWatermarkIsPrintedButNeverPosted) {
  Gate gate;
  {
    WebHookManagedThreadPoolExecutor pool(workers(1));
    auto held = pool.submit_with_notes("held", std::nullopt, [&] { gate.wait(); });
    // The gate can open at once: the 1 / 1 that triggers the warning is reached at submission,
    // while the task is still held.
    gate.open();
    held.get();
  }
  EXPECT_NE(output_.out().find("WARNING: Thread Pool is 100% full!\n"), std::string::npos);
  EXPECT_TRUE(posted().empty());
}

// A task whose own webhook post is redirected fails without naming either webhook's path: the
// report that goes to the errors webhook, and the printed lines, hold no token.
TEST_F(WebHookPoolTest, AFailedWebhookPostIsReportedWithoutAnyToken) {
  // Two webhooks take part: the task posts to the alerts stub, which redirects to this port, while
  // the report of the failure goes to the fixture's own stub.
  const test::RefusingPort closed;
  test::HttpStub alerts;
  alerts.on("POST", "/api/webhooks/5/alerts-token",
            test::StubReply::redirect(closed.url("/api/webhooks/6/hop-token"), 302));
  {
    WebHookManagedThreadPoolExecutor pool(workers(1));
    auto posting = pool.submit_with_notes("send_alert", "Call: send_alert()", [&] {
      qel::DiscordInterface::send_msg_to_channel(alerts.url("/api/webhooks/5/alerts-token"),
                                                 "alert", std::chrono::seconds(2));
    });
    EXPECT_THROW(posting.get(), support::HttpError);
    ASSERT_TRUE(eventually([&] { return pool.active_jobs() == 0; }));
  }
  // Gathers both output streams and the posted texts, so one search covers each place where an
  // address could show up.
  std::string everything = output_.out() + output_.err();
  for (const auto& text : posted()) everything += text;
  // The report has to be there first, or the searches below would pass on text that holds nothing.
  EXPECT_NE(everything.find("ERROR: Thread Pool task 'send_alert' Failed"), std::string::npos)
      << everything;
  // The last entry covers the fixture's own path as well. The longer ones come first so that a
  // failure tells which address was shown.
  for (const char* secret : {"alerts-token", "hop-token", "/api/webhooks", "token"}) {
    EXPECT_EQ(everything.find(secret), std::string::npos) << secret << " in:\n" << everything;
  }
}

}  // namespace
