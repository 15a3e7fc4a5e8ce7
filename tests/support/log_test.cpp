/*
 * Writes lines through the free output functions and through a Logger while a CapturedOutput
 * object is alive, then compares what reached each of the two streams. A capture works from its
 * construction to the end of its scope, so each test declares it before writing. Logger records
 * arrive on standard output, while err_line and err_trace write to standard error.
 */
#include "support/log.hpp"
#include "support/errors.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using support::CapturedOutput;
using support::Logger;
using support::LogLevel;

TEST(Log, ACaptureWaitsForTextAnotherThreadWritesLater) {
  const CapturedOutput captured;
  std::thread writer([] {
    support::out_line("first");
    support::err_line("the reply was 500");
  });
  // A soft EXPECT, so that a failed wait still reaches the join below: leaving the test with a
  // joinable std::thread would end the process. The writer sends "first" before the awaited text,
  // so both are there afterwards.
  EXPECT_TRUE(captured.wait_for_text(support::Stream::err, "500", std::chrono::seconds(30)));
  writer.join();
  EXPECT_EQ(captured.out(), "first\n");
  // Text on the other stream, or never written, is not waited into being.
  EXPECT_FALSE(captured.wait_for_text(support::Stream::out, "500", std::chrono::milliseconds(1)));
}

TEST(Log, RecordsAreTheBareMessageOnStandardOutput) {
  const CapturedOutput captured;
  const Logger logger("QuestBot");
  logger.info("CREATING {} Chain Data for {}", "Harmony", "0xabc");
  logger.warning("Transaction did not complete within {} seconds!", 200);
  logger.error("Failed post quest rewards");
  logger.debug("Signing '{}' transaction", "startQuest");  // below the threshold
  EXPECT_EQ(captured.out(),
            "CREATING Harmony Chain Data for 0xabc\n"
            "Transaction did not complete within 200 seconds!\n"
            "Failed post quest rewards\n");
  EXPECT_EQ(captured.err(), "");
}

TEST(Log, CopiesShareTheThreshold) {
  const CapturedOutput captured;
  Logger logger("QuestBot");
  const Logger held_by_chain_context = logger;
  // Set after the copy was made, so the debug record passes only if both loggers read one
  // threshold.
  logger.set_threshold(LogLevel::debug);
  held_by_chain_context.debug("Transaction mined!");
  logger.set_threshold(LogLevel::error);
  held_by_chain_context.warning("dropped");
  EXPECT_EQ(captured.out(), "Transaction mined!\n");
  EXPECT_EQ(held_by_chain_context.name(), "QuestBot");
}

// Kept out of line so that the function has a frame of its own for the trace to name.
[[noreturn]] __attribute__((noinline)) void complete_quest() {
  throw support::ContractLogicError("execution reverted: no quest");
}

TEST(Log, AnErrorRecordCarriesTheTrace) {
  const CapturedOutput captured;
  const Logger logger("QuestBot");
  try {
    complete_quest();
  } catch (const std::exception& error) {
    logger.exception("User 'alice' traceback:", error);
  }
  const auto text = captured.out();
  // rfind with position 0 can match only at the start, so this is a prefix test; the frames that
  // follow vary between builds.
  EXPECT_EQ(
      text.rfind("User 'alice' traceback:\nContractLogicError: execution reverted: no quest\n", 0),
      0U)
      << text;
  EXPECT_NE(text.find("complete_quest"), std::string::npos) << text;
  EXPECT_EQ(text.back(), '\n');
  EXPECT_NE(text[text.size() - 2], '\n');  // one record, no blank line after the trace
}

TEST(Log, AbsorbedErrorsGoToStandardError) {
  const CapturedOutput captured;
  support::out_line("Sending user 'bob' message: 'hi'");
  support::err_trace(support::HttpError(403, "Forbidden"));
  EXPECT_EQ(captured.out(), "Sending user 'bob' message: 'hi'\n");
  EXPECT_EQ(captured.err().rfind("HttpError: Forbidden\n", 0), 0U) << captured.err();
}

TEST(Log, LinesOfThreadsNeverInterleave) {
  const CapturedOutput captured;
  const Logger logger("MarketData");
  // Every thread writes the same line, so the order of threads does not matter: 4 times 200
  // records must give 800 whole lines, and a split record would misplace a newline.
  const std::string line(200, 'x');
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) logger.info("{}", line);
    });
  }
  for (auto& thread : threads) thread.join();
  std::string expected;
  for (int i = 0; i < 800; ++i) expected += line + '\n';
  EXPECT_EQ(captured.out(), expected);
}

TEST(Log, TheInnermostCaptureTakesTheLines) {
  const CapturedOutput outer;
  support::out_line("first");
  {
    const CapturedOutput inner;
    support::out_line("second");
    EXPECT_EQ(inner.out(), "second\n");
  }
  support::out_line("third");
  EXPECT_EQ(outer.out(), "first\nthird\n");
}

}  // namespace
