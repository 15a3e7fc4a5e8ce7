/*
 * Checks how DiscordInterface cuts a text into messages, builds a relay payload and posts to
 * webhooks, using HTTP servers that the tests run themselves. The split and relay tests compare
 * plain return values, while the webhook tests register a reply, send, and then read back the
 * recorded requests or the raised error. Replies have to be registered before the send, because
 * the requests are inspected as soon as it returns. Each test gets its own server and settings, so
 * nothing recorded in one test shows up in another. The last fixture swaps the stub for a
 * keep-alive server to see which connection a post uses.
 */
#include "common/services/webhook_sender.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "rig/http_stub.hpp"
#include "rig/keep_alive_server.hpp"
#include "support/clock.hpp"
#include "support/errors.hpp"
#include "support/http.hpp"
#include "support/log.hpp"
#include "support/settings.hpp"

namespace {

using namespace std::chrono_literals;
using qel::DiscordInterface;
using test::HttpStub;
using test::StubReply;

// Counts the bytes that do not have the form 10xxxxxx, which in UTF-8 marks a continuation byte.
// "é" is C3 A9: C3 masks to C0 and counts, A9 masks to 80 and does not, so the result is 1.
std::size_t code_points(const std::string& text) {
  std::size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

std::string repeated(std::string_view unit, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += unit;
  return text;
}

// The cases sit on both sides of the limit: 2000 stays one chunk, 2001 leaves a chunk of 1, and
// 4000 must not end with an empty third chunk. A length of 0 gives no chunk at all.
TEST(DiscordSplit, ChunksHoldAtMostTwoThousandCharacters) {
  const struct {
    std::size_t length;
    std::vector<std::size_t> chunks;
  } cases[] = {
      {0, {}},
      {1, {1}},
      {2000, {2000}},  // exactly one message
      {2001, {2000, 1}},
      {4000, {2000, 2000}},
      {4500, {2000, 2000, 500}},
  };
  for (const auto& [length, chunks] : cases) {
    std::vector<std::size_t> sizes;
    for (const auto& chunk : DiscordInterface::split_message(std::string(length, 'x'))) {
      // The text is all one-byte characters, so the byte size of a chunk is also its character
      // count.
      sizes.push_back(chunk.size());
    }
    EXPECT_EQ(sizes, chunks) << length;
  }
}

TEST(DiscordSplit, CharactersCountAsCodePointsAndAreNeverCut) {
  // "é" is two bytes, "😀" four: counted as one character each.
  const auto text = repeated("é", 1999) + "😀" + "ab";
  // The first 2000 characters take 1999 * 2 + 4 = 4002 bytes, so a limit counted in bytes would
  // split far earlier. Counting UTF-16 units would also fail, as "😀" takes two of them and would
  // no longer fit in the first chunk.
  const auto chunks = DiscordInterface::split_message(text);
  // Stops the test here on a wrong count, since the lines below index both chunks.
  ASSERT_EQ(chunks.size(), 2U);
  EXPECT_EQ(code_points(chunks[0]), 2000U);
  EXPECT_EQ(chunks[0], repeated("é", 1999) + "😀");
  EXPECT_EQ(chunks[1], "ab");
}

TEST(DiscordRelay, TheRelayMessageHasItsThreeKeysInOrder) {
  // The result is compared as text, so key order and the space after each colon and comma matter
  // too. Without embed data the third key is still there, as null.
  EXPECT_EQ(DiscordInterface::relay_message(42, "hi"),
            R"({"id": 42, "msg": "hi", "embed_data": null})");
  EXPECT_EQ(DiscordInterface::relay_message(
                42, "caf\u00e9", nlohmann::ordered_json::parse(R"({"hero": 7, "name": "Ana"})")),
            R"({"id": 42, "msg": "caf\u00e9", "embed_data": {"hero": 7, "name": "Ana"}})");
}

class WebhookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The standing reply is a success with an empty body. A test that needs another outcome
    // registers the same route again, and the later registration wins.
    stub_.on("POST", "/api/webhooks/9/secret-token", StubReply::text("", 204));
  }

  [[nodiscard]] std::string webhook() const { return stub_.url("/api/webhooks/9/secret-token"); }

  // Returns the content of each recorded request in arrival order. A body that is not JSON, or has
  // no "content", throws and so fails the calling test. The size check is an EXPECT because the
  // fatal ASSERT macros cannot be used in a function that returns a value.
  [[nodiscard]] std::vector<std::string> posted() const {
    std::vector<std::string> texts;
    for (const auto& request : stub_.requests()) {
      const auto body = nlohmann::json::parse(request.body);
      EXPECT_EQ(body.size(), 1U) << "a plain message carries its content only";
      texts.push_back(body.at("content").get<std::string>());
    }
    return texts;
  }

  HttpStub stub_;
  // An empty settings object: sending to a full webhook URL has to work without any configured
  // value.
  support::ScopedSettings settings_{support::Settings(nlohmann::ordered_json::object())};
};

TEST_F(WebhookTest, ALongTextArrivesAsConsecutivePostsInOrder) {
  // Each block of 2000 has its own letter, so posts that arrive swapped or cut at the wrong place
  // show up in the comparisons below.
  const std::string text = std::string(2000, 'a') + std::string(2000, 'b') + std::string(500, 'c');
  DiscordInterface::send_msg_to_channel(webhook(), text);
  const auto texts = posted();
  ASSERT_EQ(texts.size(), 3U);
  EXPECT_EQ(texts[0], std::string(2000, 'a'));
  EXPECT_EQ(texts[1], std::string(2000, 'b'));
  EXPECT_EQ(texts[2], std::string(500, 'c'));
  EXPECT_EQ(stub_.requests()[0].header("Content-Type"), "application/json");
}

TEST_F(WebhookTest, AnEmptyTextPostsNothing) {
  DiscordInterface::send_msg_to_channel(webhook(), "");
  EXPECT_TRUE(stub_.requests().empty());
}

TEST_F(WebhookTest, ARefusedPostRaisesWithoutShowingTheToken) {
  stub_.on("POST", "/api/webhooks/9/secret-token", StubReply::text("unknown webhook", 404));
  // The exception is caught by hand because its status and text are examined. ADD_FAILURE covers
  // the case where nothing is thrown, and an exception of another type escapes and fails the test.
  try {
    DiscordInterface::send_msg_to_channel(webhook(), "hello");
    ADD_FAILURE() << "no error";
  } catch (const support::HttpError& error) {
    EXPECT_EQ(error.status(), 404);
    // The token is part of the URL path, so an error text that quoted the URL would reveal it.
    EXPECT_EQ(std::string(error.what()).find("secret-token"), std::string::npos) << error.what();
  }
}

TEST_F(WebhookTest, AnUnansweredPostTimesOutWithoutShowingTheToken) {
  stub_.stall("POST", "/api/webhooks/9/secret-token");
  try {
    // The short timeout keeps the test quick; the other sends leave this argument at its default.
    DiscordInterface::send_msg_to_channel(webhook(), "hello", 200ms);
    ADD_FAILURE() << "no error";
  } catch (const support::TimeoutError& error) {
    EXPECT_EQ(std::string(error.what()).find("secret-token"), std::string::npos) << error.what();
  }
}

TEST_F(WebhookTest, ARateLimitedPostIsSentAgainAfterTheAskedWait) {
  support::ManualClock clock;
  // Has to be in place before the send, so that the wait is recorded by the manual clock and can
  // be compared exactly.
  const support::ScopedClock scoped(clock);
  // The queued reply is used once, ahead of the standing 204. The first post gets the 429 and the
  // second the 204, which is why "hello" is recorded twice.
  stub_.enqueue("POST", "/api/webhooks/9/secret-token",
                StubReply::json(R"({"retry_after": 0.25})", 429));
  DiscordInterface::send_msg_to_channel(webhook(), "hello");
  EXPECT_EQ(posted(), (std::vector<std::string>{"hello", "hello"}));
  // retry_after is in seconds, so 0.25 becomes one sleep of 250 ms.
  EXPECT_EQ(clock.sleeps(), (std::vector<support::Clock::Duration>{250ms}));
}

TEST(DiscordWebhook, SendWebhookPostsTheRelayMessageAndWaitsForTheCreatedMessage) {
  HttpStub stub;
  stub.on("POST", "/api/webhooks/7/tok", StubReply::json(R"({"id": "1", "content": "x"})"));
  nlohmann::ordered_json tree;
  // The stub's address is known only once it exists, so the settings are built here. The send then
  // forms the path from this base, the webhook id 7 and the token.
  tree["discord"]["api_base"] = stub.url("/api");
  const support::ScopedSettings settings{support::Settings(tree)};
  const support::CapturedOutput output;
  DiscordInterface::send_webhook(7, support::Secret(std::string("tok")), 42, "hi");
  const auto requests = stub.requests();
  ASSERT_EQ(requests.size(), 1U);
  // With wait=true Discord answers with the created message instead of an empty reply.
  EXPECT_EQ(requests[0].param("wait"), "true");
  // The content is itself JSON text: one parse of the body yields the relay message as a string,
  // not as an object.
  EXPECT_EQ(nlohmann::json::parse(requests[0].body).at("content"),
            R"({"id": 42, "msg": "hi", "embed_data": null})");
  EXPECT_EQ(output.out(), "send_webhook response: {\"id\": \"1\", \"content\": \"x\"}\n");
}

// A redirected post is no sent message, whatever the redirect turns it into; the other origin
// never hears of it, and the error shows neither token.
TEST_F(WebhookTest, ARedirectedPostFailsAndGoesNowhere) {
  HttpStub elsewhere;
  // Answers whatever arrives with success, so a redirect that was followed would look like a sent
  // message and reach the ADD_FAILURE below.
  elsewhere.fallback([](const test::RecordedRequest&) { return StubReply::text("", 204); });
  // Clients commonly turn a post into a GET on 301, 302 and 303, while 307 and 308 keep the method
  // and body. Neither kind may count as sent.
  for (const int status : {301, 302, 303, 307, 308}) {
    SCOPED_TRACE(status);
    stub_.on("POST", "/api/webhooks/9/secret-token",
             StubReply::redirect(elsewhere.url("/api/webhooks/8/other-token"), status));
    // The second case stays on the same host and uses a relative target, so being on the same
    // origin makes no exception.
    stub_.on("POST", "/api/webhooks/9/near", StubReply::redirect("/api/webhooks/9/x", status));
    for (const auto& url : {webhook(), stub_.url("/api/webhooks/9/near")}) {
      try {
        DiscordInterface::send_msg_to_channel(url, "hello");
        ADD_FAILURE() << "a redirected post passed for sent";
      } catch (const support::HttpError& error) {
        EXPECT_EQ(error.status(), status);
        const std::string text = error.what();
        EXPECT_NE(text.find("a redirected webhook post is not sent"), std::string::npos) << text;
        // The bare word "token" matches both "secret-token" and "other-token", so one check covers
        // the source and the target.
        EXPECT_EQ(text.find("token"), std::string::npos) << text;
        EXPECT_EQ(text.find("/api"), std::string::npos) << text;
      }
    }
  }
  EXPECT_TRUE(elsewhere.requests().empty());
  EXPECT_TRUE(stub_.requests("GET", "/api/webhooks/9/x").empty());
}

TEST_F(WebhookTest, AReplyPastTheSizeLimitFails) {
  // One byte over the limit, 8388609 in all, is the smallest reply that has to fail.
  stub_.on("POST", "/api/webhooks/9/secret-token",
           StubReply::json(std::string(support::http::default_max_body + 1, ' ')));
  try {
    DiscordInterface::send_msg_to_channel(webhook(), "hello");
    ADD_FAILURE() << "no error";
  } catch (const support::ValueError& error) {
    const std::string text = error.what();
    EXPECT_NE(text.find("reply body larger than 8388608 bytes"), std::string::npos) << text;
    EXPECT_EQ(text.find("secret-token"), std::string::npos) << text;
  }
}

}  // namespace

namespace {

// A webhook on kept-alive connections that reads a post and drops its connection unanswered.
class DroppingWebhook : public ::testing::Test {
 protected:
  // Unlike the stub, this server's URL already ends in a slash, so the path is added without one.
  [[nodiscard]] std::string webhook() const { return hook_.url() + "api/webhooks/9/secret-token"; }
  // Counts posts only, because the tests also make a GET to open a connection.
  [[nodiscard]] std::size_t posts() const {
    std::size_t count = 0;
    for (const auto& request : hook_.requests()) count += request.method == "POST" ? 1 : 0;
    return count;
  }

  test::KeepAliveServer hook_{[](const auto&) { return std::string("{}"); }};
  support::ScopedSettings settings_{support::Settings(nlohmann::ordered_json::object())};
};

TEST_F(DroppingWebhook, ADroppedPostReachesTheWebhookOnceAndFails) {
  (void)support::http::get(hook_.url());  // leaves a kept connection to the webhook's host
  // Set after the GET, which therefore gets its answer and leaves its connection open.
  hook_.drop_when([](const auto& request) { return request.method == "POST"; });
  EXPECT_THROW(DiscordInterface::send_msg_to_channel(webhook(), "hello"), support::ConnectionError);
  // A sender cannot tell whether a dropped post was handled, so sending it again could publish the
  // message twice. Exactly one post may arrive.
  EXPECT_EQ(posts(), 1U);
}

TEST_F(DroppingWebhook, APostGoesOnANewConnectionThatTheWebhookAnswers) {
  (void)support::http::get(hook_.url());
  // Drops only posts that come over a connection used before. The GET has just left one open, so
  // the send succeeds only if it opens a new one.
  hook_.drop_when(test::posts_on_reused_connections());
  DiscordInterface::send_msg_to_channel(webhook(), "hello");
  EXPECT_EQ(posts(), 1U);
}

}  // namespace
