/*
 * Pins down how a scripted HTTP stub behaves towards real clients: which reply wins, what it
 * records of a request, how it reuses connections and how it shuts down. Each test builds its own
 * stub, so no script or record passes from one test to the next. Requests go through Session,
 * except in the compression test, which uses httplib's client directly to look at the raw reply
 * headers. The tests that stop the stub during a request run the client on a second thread and
 * wait until its request is recorded, as it might otherwise not have arrived yet.
 */
#include "rig/http_stub.hpp"
#include "support/errors.hpp"
#include "support/http.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <future>
#include <optional>
#include <set>

namespace {

using namespace std::chrono_literals;
using support::http::Session;
using test::HttpStub;
using test::StubReply;

TEST(HttpStub, QueuedRepliesComeFirstThenTheHandler) {
  HttpStub stub;
  // The handler is set before the queue is filled, so the order of set-up can't explain the
  // result: queued replies are used up one by one, then the handler answers each further request.
  stub.on("GET", "/n", StubReply::text("steady"));
  stub.enqueue("GET", "/n", StubReply::text("first", 500))
      .enqueue("GET", "/n", StubReply::text("second"));
  Session session(2s);
  std::string seen;
  for (int i = 0; i < 4; ++i) {
    const auto reply = session.get(stub.url("/n"));
    seen += std::to_string(reply.status) + " " + reply.body + ";";
  }
  EXPECT_EQ(seen, "500 first;200 second;200 steady;200 steady;");
}

TEST(HttpStub, UnscriptedRouteIsA404NamingIt) {
  HttpStub stub;
  stub.on("GET", "/known", StubReply::text("k"));
  // The path has a reply for GET only, so the 404 shows that the method is part of the match. The
  // query is left out of the message: /known?x=1 is reported as /known.
  const auto reply = Session(2s).request("DELETE", stub.url("/known?x=1"));
  EXPECT_EQ(reply.status, 404);
  EXPECT_EQ(reply.body, "no reply scripted for DELETE /known");
}

TEST(HttpStub, FallbackAnswersWhatNoRouteAnswers) {
  HttpStub stub;
  stub.on("GET", "/known", StubReply::text("route"));
  stub.fallback([](const test::RecordedRequest& request) {
    return StubReply::text("fallback " + request.method + " " + request.path);
  });
  Session session(2s);
  EXPECT_EQ(session.get(stub.url("/known")).body, "route");
  EXPECT_EQ(session.get(stub.url("/pairs/a,b")).body, "fallback GET /pairs/a,b");
}

TEST(HttpStub, RecordsQueryHeadersAndHandlerSeesTheRequest) {
  HttpStub stub;
  stub.on("POST", "/graphql", [](const test::RecordedRequest& request) {
    // Echoes the body and one query parameter, so the checks on the reply prove that the handler
    // itself got the parsed request, not only the record read later.
    return StubReply::json(request.body).with_header("X-Page", request.param("page").value_or(""));
  });
  const auto options = support::http::RequestOptions().with_header("X-Api-Key", "k1");
  const auto reply =
      Session(2s).post_json(stub.url("/graphql?page=3&q=a+b%21"), "{\"query\": \"x\"}", options);
  EXPECT_EQ(reply.body, "{\"query\": \"x\"}");
  EXPECT_EQ(reply.header("X-Page"), "3");
  const auto recorded = stub.requests("POST", "/graphql").at(0);
  EXPECT_EQ(recorded.target, "/graphql?page=3&q=a+b%21");
  // The target stays as it was sent, while the query is decoded: in q=a+b%21 the plus becomes a
  // space and %21 an exclamation mark.
  EXPECT_EQ(recorded.query, (test::Pairs{{"page", "3"}, {"q", "a b!"}}));
  EXPECT_EQ(recorded.header("x-api-key"), "k1");
  EXPECT_TRUE(recorded.form.empty());  // a JSON body is no form
}

TEST(HttpStub, AnswersUncompressedWhateverTheClientAccepts) {
  HttpStub stub;
  // One digit repeated 64 Ki times is valid JSON and shrinks to almost nothing, so it is a body
  // worth compressing.
  const std::string body = "[" + std::string(64 * 1024, '1') + "]";
  stub.on("GET", "/big", StubReply::json(body));
  stub.on("GET", "/page", StubReply::text(body));
  httplib::Client client(stub.url(""));
  for (const char* path : {"/big", "/page"}) {
    const auto reply = client.Get(path, {{"Accept-Encoding", "br, gzip, deflate"}});
    ASSERT_TRUE(reply) << path;
    EXPECT_FALSE(reply->has_header("Content-Encoding")) << path;
    EXPECT_EQ(reply->body, body) << path;
  }
  // Proves that the encodings were really offered, so the plain replies are the stub's doing.
  EXPECT_EQ(stub.requests().back().header("Accept-Encoding"), "br, gzip, deflate");
}

TEST(HttpStub, StopsPromptlyWhileARequestIsStalled) {
  // The optional lets the test destroy the stub at a chosen moment.
  std::optional<HttpStub> stub(std::in_place);
  stub->stall("GET", "/never");
  const auto url = stub->url("/never");
  // The client waits far longer than the stub lives.
  auto pending = std::async(std::launch::async, [url] {
    try {
      return Session(20s).get(url).status;
    } catch (const support::ConnectionError&) {
      return -1;
    }
  });
  ASSERT_TRUE(stub->wait_for_requests(1, 30s));
  const auto start = std::chrono::steady_clock::now();
  stub.reset();
  // Well before the client's 20 s, whatever the load.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  ASSERT_EQ(pending.wait_for(15s), std::future_status::ready);
  const auto status = pending.get();
  // Both endings are accepted: a 503 from the stopping stub, or a broken connection, which the
  // lambda turns into -1.
  EXPECT_TRUE(status == 503 || status == -1) << status;
}

TEST(HttpStub, StopsPromptlyWithAnIdleKeptAliveConnection) {
  Session session(2s);  // outlives the stub, holding its connection open
  // A connection idle far longer than the stub lives, as a provider's.
  std::optional<HttpStub> stub(std::in_place, test::StubConnections::provider_like());
  stub->on("GET", "/", StubReply::text("hi"));
  EXPECT_EQ(session.get(stub->url("/")).body, "hi");
  const auto start = std::chrono::steady_clock::now();
  stub.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s) << "waited out the idle connection";
}

// A stub closes a connection after its count of requests; a provider's count is far above
// what a test sends.
TEST(HttpStub, ServesAsManyRequestsOnAConnectionAsItsConnectionsAllow) {
  const struct {
    test::StubConnections connections;
    std::size_t connections_used;
  } rows[] = {{{}, 3},  // 5 + 5 + 2
              {test::StubConnections::provider_like(), 1}};
  for (const auto& [connections, connections_used] : rows) {
    HttpStub stub(connections);
    stub.on("GET", "/", StubReply::text("hi"));
    // One session sends all twelve requests, so a new connection appears only when the old one was
    // closed.
    Session session(5s);
    for (int request = 0; request < 12; ++request) {
      ASSERT_EQ(session.get(stub.url("/")).body, "hi");
    }
    std::set<int> ports;
    // The client's port stands for the connection, and the set counts each port once.
    for (const auto& request : stub.requests()) ports.insert(request.client_port);
    EXPECT_EQ(ports.size(), connections_used) << connections.requests << " requests a connection";
  }
}

TEST(HttpStub, StopReturnsOnceTheRunningHandlerEndedAndKeepsTheRecord) {
  HttpStub stub;
  std::promise<void> release;
  const auto released = release.get_future().share();
  int handled = 0;  // the handler's write, read below without a lock: stop() orders it
  stub.on("GET", "/slow", [&](const test::RecordedRequest&) {
    released.wait();
    handled = 1;
    return StubReply::text("done");
  });
  auto pending = std::async(std::launch::async, [url = stub.url("/slow")] {
    try {
      return Session(20s).get(url).status;
    } catch (const support::ConnectionError&) {
      return -1;
    }
  });
  ASSERT_TRUE(stub.wait_for_requests(1, 30s));
  // stop() runs on another thread because it waits for the handler, which can't return before the
  // release below.
  auto stopping = std::async(std::launch::async, [&stub] { stub.stop(); });
  release.set_value();
  ASSERT_EQ(stopping.wait_for(30s), std::future_status::ready);
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(stub.requests("GET", "/slow").size(), 1U);
  // After the stop the record can still be read, but a new request finds nobody listening.
  EXPECT_THROW((void)Session(2s).get(stub.url("/slow")), support::ConnectionError);
  ASSERT_EQ(pending.wait_for(15s), std::future_status::ready);
}

}  // namespace
