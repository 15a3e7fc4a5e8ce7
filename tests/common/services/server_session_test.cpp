/*
 * Runs the session client against a local stub web service and checks both what the client returns
 * and which requests the stub recorded. The main fixture scripts a sign-in in which a cookie from
 * the form page has to come back with the form post, and the session cookie set in return opens
 * the config page. Tests add or queue replies for single routes first, then let the client run and
 * compare the record. A second fixture has a server on kept-alive connections that drops some of
 * them, to count how often a post arrives when its connection dies.
 */
#include "common/services/server_session.hpp"

#include <gtest/gtest.h>

#include "rig/http_stub.hpp"
#include "rig/keep_alive_server.hpp"
#include "support/http.hpp"
#include "support/log.hpp"

namespace {

using namespace std::chrono_literals;
using qel::ServerSession;
using test::HttpStub;
using test::RecordedRequest;
using test::StubReply;

// A time-out a loaded machine's stub meets; the late answers below never come.
constexpr auto kTimeout = 3s;

// A web service with a real sign-in form: the form page sets the CSRF cookie, a post with the
// right fields sets the session cookie and redirects home, pages need the session cookie.
class ServerSessionTest : public ::testing::Test {
 protected:
  // Replies passed as values are fixed, while the two lambdas look at the request. A missing token
  // or cookie therefore shows up in a test as a 403 or 401 instead of going unnoticed.
  void SetUp() override {
    service_.on("GET", "/accounts/login/",
                StubReply::html("<form method=post>").with_cookie("csrftoken", "tok123"));
    service_.on("POST", "/accounts/login/", [](const RecordedRequest& request) {
      // The token is checked twice, as a form field and as a cookie, so a client that sends just
      // one of the two is refused.
      const bool accepted = request.field("login") == "alice" &&
                            request.field("password") == "pw" &&
                            request.field("csrfmiddlewaretoken") == "tok123" &&
                            request.cookie("csrftoken") == "tok123";
      if (!accepted) return StubReply::html("wrong password", 403);
      return StubReply::redirect("/").with_cookie("sessionid", "s1");
    });
    service_.on("GET", "/", StubReply::html("home"));
    service_.on("GET", "/accounts/logout/", StubReply::redirect("/"));
    service_.on("GET", "/api/config/", [](const RecordedRequest& request) {
      // A 200 from this page proves that the client kept the session cookie from the sign-in and
      // sent it along.
      if (request.cookie("sessionid") != "s1") return StubReply::text("not signed in", 401);
      return StubReply::json(R"({"ok": true})");
    });
  }

  // The defaults are the one account the form post accepts; pass another password to get a refused
  // sign-in. The base address ends in a slash, so tests give their paths without a leading one.
  [[nodiscard]] ServerSession session(std::string user = "alice", std::string pwd = "pw") const {
    return ServerSession(service_.url("/"), std::move(user), support::Secret(std::move(pwd)),
                         kTimeout);
  }

  // Comparing this list checks the number and the order of requests in one step. Headers, cookies
  // and form fields are not part of it and need their own checks.
  [[nodiscard]] std::vector<std::string> routes() const {
    std::vector<std::string> seen;
    for (const auto& request : service_.requests())
      seen.push_back(request.method + " " + request.path);
    return seen;
  }

  HttpStub service_;
  support::CapturedOutput output_;
};

TEST_F(ServerSessionTest, SignInPostsTheFormFieldsWithTheCsrfTokenAndReferer) {
  // There is no create() call here: the get signs in by itself when the session is not open yet.
  auto client = session();
  const auto reply = client.get("api/config/");
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->body, R"({"ok": true})");

  const auto posts = service_.requests("POST", "/accounts/login/");
  ASSERT_EQ(posts.size(), 1U);
  // The stub accepts a post on the other three fields alone, so "remember" is pinned only by this
  // comparison.
  EXPECT_EQ(posts[0].form, (test::Pairs{{"login", "alice"},
                                        {"password", "pw"},
                                        {"remember", "True"},
                                        {"csrfmiddlewaretoken", "tok123"}}));
  EXPECT_EQ(posts[0].header("Referer"), service_.url("/accounts/login/"));
  // The "GET /" in the middle is the redirect of the accepted sign-in being followed, before the
  // page that was asked for.
  EXPECT_EQ(routes(), (std::vector<std::string>{"GET /accounts/login/", "POST /accounts/login/",
                                                "GET /", "GET /api/config/"}));
}

TEST_F(ServerSessionTest, CreateOnAnOpenSessionSendsNothing) {
  auto client = session();
  EXPECT_TRUE(client.create());
  // Emptying the record after the first sign-in leaves only what the second create() sends.
  service_.clear_requests();
  EXPECT_TRUE(client.create());
  EXPECT_TRUE(service_.requests().empty());
}

TEST_F(ServerSessionTest, PostCarriesTheCurrentCsrfTokenAndItsOwnAddressAsReferer) {
  service_.on("POST", "/api/errors/", StubReply::text("stored"));
  auto client = session();
  const auto reply =
      client.post("api/errors/", {{"type", "ValueError"}, {"csrfmiddlewaretoken", "stale"}});
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->body, "stored");
  const auto posts = service_.requests("POST", "/api/errors/");
  ASSERT_EQ(posts.size(), 1U);
  // The caller's "stale" token is replaced by the one from the cookie, not sent next to it: the
  // form holds a single token entry.
  EXPECT_EQ(posts[0].form,
            (test::Pairs{{"type", "ValueError"}, {"csrfmiddlewaretoken", "tok123"}}));
  EXPECT_EQ(posts[0].header("Referer"), service_.url("/api/errors/"));
  EXPECT_EQ(posts[0].cookie("sessionid"), "s1");
}

TEST_F(ServerSessionTest, ARefusedSignInGivesFalseAndRequestsGiveNone) {
  auto client = session("alice", "wrong");
  EXPECT_FALSE(client.create());
  EXPECT_FALSE(client.is_open());
  // create() has already sent one form request and one post; without this the list below would
  // hold six entries instead of four.
  service_.clear_requests();
  EXPECT_FALSE(client.get("api/config/").has_value());
  // Each of the two tries signs in anew; the page itself is never asked for.
  EXPECT_EQ(routes(), (std::vector<std::string>{"GET /accounts/login/", "POST /accounts/login/",
                                                "GET /accounts/login/", "POST /accounts/login/"}));
  EXPECT_NE(output_.err().find("not signed in to " + service_.url("")), std::string::npos);
}

TEST_F(ServerSessionTest, AFailedFirstTrySignsInAgainAndTheSecondSucceeds) {
  // The first answer comes too late: the try fails on its time-out.
  service_.enqueue("GET", "/api/config/", StubReply::stalled());
  // The queued reply serves one request only. The retry gets the fixture's normal answer for the
  // same route, which is why the second try can succeed.
  auto client = session();
  const auto reply = client.get("api/config/");
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->body, R"({"ok": true})");
  EXPECT_EQ(routes(),
            (std::vector<std::string>{
                "GET /accounts/login/", "POST /accounts/login/", "GET /", "GET /api/config/",
                "GET /accounts/logout/", "GET /",  // the failed try signs out
                "GET /accounts/login/", "POST /accounts/login/", "GET /", "GET /api/config/"}));
  // The failed try leaves its trace in the error output even though the call as a whole succeeds.
  EXPECT_NE(output_.err().find("TimeoutError"), std::string::npos) << output_.err();
}

TEST_F(ServerSessionTest, TwoFailedTriesGiveNone) {
  // Unlike a queued reply, this holds for each request to the route, so both tries run into the
  // time-out and the test takes about twice kTimeout, 6 s.
  service_.stall("GET", "/api/slow/");
  auto client = session();
  EXPECT_FALSE(client.get("api/slow/").has_value());
  EXPECT_EQ(service_.requests("GET", "/api/slow/").size(), 2U);
  // Two sign-in posts show that the second try starts from a new session instead of reusing the
  // first.
  EXPECT_EQ(service_.requests("POST", "/accounts/login/").size(), 2U);
}

TEST_F(ServerSessionTest, AnErrorStatusIsAReplyAfterOneRequest) {
  auto client = session();
  // No handler is registered for this path, and the stub answers 404. An answer did arrive, so the
  // client hands it over and does not try again.
  const auto reply = client.get("api/missing/");
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->status, 404);
  EXPECT_EQ(service_.requests("GET", "/api/missing/").size(), 1U);
}

TEST_F(ServerSessionTest, WithoutAPasswordNothingSignsInAndNoTokenIsAdded) {
  service_.on("POST", "/api/open/", StubReply::text("ok"));
  for (const std::optional<support::Secret>& pwd :
       {std::optional<support::Secret>(), std::optional(support::Secret(std::string()))}) {
    service_.clear_requests();
    ServerSession client(service_.url("/"), "alice", pwd, kTimeout);
    // create() reports success although there is nothing to sign in with; the single entry in the
    // list of routes below shows that it sent nothing.
    EXPECT_TRUE(client.create());
    const auto reply = client.post("api/open/", {{"a", "1"}});
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(routes(), std::vector<std::string>{"POST /api/open/"});
    EXPECT_EQ(service_.requests()[0].form, (test::Pairs{{"a", "1"}}));
  }
}

TEST_F(ServerSessionTest, TheHostIsGluedToThePathAsItIs) {
  service_.on("GET", "/apiconfig/", StubReply::text("glued"));
  // "/api" and "config/" join to "/apiconfig/": no slash is put between them, so a base address
  // has to bring its own.
  ServerSession client(service_.url("/api"), std::nullopt, std::nullopt, kTimeout);
  const auto reply = client.get("config/");
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->body, "glued");
}

TEST_F(ServerSessionTest, TheScopeSignsInAndOutHoweverItEnds) {
  auto client = session();
  try {
    // The throw leaves this block while the scope is alive. Its destructor runs during unwinding,
    // before the handler is entered, so the checks after the catch already see the session closed.
    const qel::ServerSessionScope scope(client);
    EXPECT_TRUE(scope.signed_in());
    throw std::runtime_error("leaving early");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(client.is_open());
  EXPECT_EQ(service_.requests("GET", "/accounts/logout/").size(), 1U);
}

// The password goes only to the service's own scheme, host and port.
TEST_F(ServerSessionTest, ThePasswordNeverLeavesTheServicesOwnSite) {
  HttpStub elsewhere;
  // The other site offers a form page with the same token, so a client that followed the redirect
  // would have all it needs to post the password there.
  elsewhere.on("GET", "/accounts/login/",
               StubReply::html("<form>").with_cookie("csrftoken", "tok123"));
  elsewhere.on("POST", "/accounts/login/", StubReply::html("thanks"));
  const std::string other_host = "http://localhost:" + std::to_string(elsewhere.port());
  const struct {
    const char* moved;
    std::string method;
    StubReply reply;
  } cases[] = {
      {"form page redirected", "GET", StubReply::redirect(other_host + "/accounts/login/")},
      {"form post redirected keeping its body", "POST",
       StubReply::redirect(other_host + "/accounts/login/", 307)},
  };
  for (const auto& [moved, method, reply] : cases) {
    SCOPED_TRACE(moved);
    // This replaces just the next answer for the given method. In the 307 case the form page still
    // comes from the service and only the post is redirected; a 307 keeps method and body, so
    // following it would send the password on.
    service_.enqueue(method, "/accounts/login/", reply);
    elsewhere.clear_requests();
    auto client = session();
    EXPECT_FALSE(client.create());
    // The loop also passes when nothing reached the other site. A request without the password is
    // allowed; create() has to fail either way.
    for (const auto& request : elsewhere.requests()) {
      EXPECT_FALSE(request.field("password").has_value()) << request.method << " " << request.path;
      // Searching the raw body also finds a password sent under another field name.
      EXPECT_EQ(request.body.find("pw"), std::string::npos);
    }
  }
}

// The service's replies are read up to the default limit: a page past it fails the try, as a
// broken connection would.
TEST_F(ServerSessionTest, AReplyPastTheSizeLimitFailsBothTries) {
  service_.on("GET", "/api/huge/",
              StubReply::text(std::string(support::http::default_max_body + 1, 'x')));
  // Time enough for the whole body on a busy machine: the limit must be what ends the try.
  ServerSession client(service_.url("/"), "alice", support::Secret(std::string("pw")), 20s);
  EXPECT_FALSE(client.get("api/huge/").has_value());
  // The number is the default limit, 8 * 1024 * 1024, and the body is one byte longer. A changed
  // default makes this check fail.
  EXPECT_NE(output_.err().find("reply body larger than 8388608 bytes"), std::string::npos);
  EXPECT_EQ(service_.requests("GET", "/api/huge/").size(), 2U);
}

// The session cookie and the form's token stay with the service when a page redirects to
// another origin (here the same host on another port, which a cookie jar would not tell apart).
TEST_F(ServerSessionTest, ARedirectToAnotherOriginCarriesNoSessionCookie) {
  HttpStub elsewhere;
  elsewhere.on("GET", "/moved/", StubReply::text("moved"));
  elsewhere.on("POST", "/moved/", StubReply::text("moved"));
  service_.on("GET", "/api/moved/", StubReply::redirect(elsewhere.url("/moved/")));
  // A 303 makes the client fetch the target with GET, so the post's fields have no body to travel
  // in.
  service_.on("POST", "/api/moved/", StubReply::redirect(elsewhere.url("/moved/"), 303));
  auto client = session();
  ASSERT_TRUE(client.get("api/moved/").has_value());
  ASSERT_TRUE(client.post("api/moved/", {{"a", "1"}}).has_value());
  // One request per call has to arrive, otherwise the loop below would pass without checking
  // anything.
  ASSERT_EQ(elsewhere.requests().size(), 2U);
  for (const auto& request : elsewhere.requests()) {
    EXPECT_EQ(request.header("Cookie"), std::nullopt) << request.method;
    EXPECT_EQ(request.header("Referer"), std::nullopt) << request.method;
    EXPECT_TRUE(request.body.empty()) << request.method;
  }
}

// A service on kept-alive connections that reads a post and drops its connection without an
// answer: the reward post reaches it once per try, however libcurl handles a dead connection.
class DroppingService : public ::testing::Test {
 protected:
  // Counts arrivals, not answers: a post whose connection was dropped after reading is included.
  [[nodiscard]] std::size_t reward_posts() const {
    std::size_t count = 0;
    for (const auto& request : service_.requests()) {
      count += request.method == "POST" && request.target == "/api/reward/" ? 1 : 0;
    }
    return count;
  }

  // The one handler answers every request that is not dropped, sign-in pages included, with this
  // JSON, and the client takes that as a successful sign-in.
  test::KeepAliveServer service_{[](const auto&) { return std::string(R"({"ok": true})"); }};
  // Has to come after service_: it needs the server's address, and members are destroyed in
  // reverse order, so the client goes while the server still exists.
  ServerSession client_{service_.url(), "alice", support::Secret(std::string("pw")), 2s};
  support::CapturedOutput output_;
};

TEST_F(DroppingService, APostDroppedEveryTimeReachesTheServiceOncePerTry) {
  service_.drop_when([](const auto& request) { return request.target == "/api/reward/"; });
  ASSERT_TRUE(client_.get("api/config/").has_value());  // a kept connection to come back to
  EXPECT_FALSE(client_.post("api/reward/", {{"gold", "1"}}).has_value());
  // Two tries give two posts. A higher count would mean that a post was sent again within a single
  // try.
  EXPECT_EQ(reward_posts(), 2U);
}

TEST_F(DroppingService, APostGoesOnANewConnectionThatTheServiceAnswers) {
  // With this rule in force, one arrival, a 200 and an empty error output together show that the
  // post did not go out on the connection kept from the get.
  service_.drop_when(test::posts_on_reused_connections());
  ASSERT_TRUE(client_.get("api/config/").has_value());
  const auto reply = client_.post("api/reward/", {{"gold", "1"}});
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reward_posts(), 1U);
  EXPECT_EQ(output_.err(), "");  // not one failed try
}

}  // namespace
