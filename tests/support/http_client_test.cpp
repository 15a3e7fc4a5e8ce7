#include "rig/http_stub.hpp"
#include "rig/keep_alive_server.hpp"
#include "support/errors.hpp"
#include "support/http.hpp"
#include "support/http_pool.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using support::http::Body;
using support::http::Pairs;
using support::http::Redirects;
using support::http::RequestOptions;
using support::http::Session;
using test::HttpStub;
using test::StubReply;

// Runs the call, expects the error kind E and returns its text.
template <typename E>
std::string error_text(const std::function<void()>& call) {
  try {
    call();
  } catch (const E& error) {
    return error.what();
  } catch (const std::exception& error) {
    ADD_FAILURE() << "wrong error kind " << support::error_kind(error) << ": " << error.what();
    return {};
  }
  ADD_FAILURE() << "nothing thrown";
  return {};
}

TEST(HttpClient, CookiesFromOneReplyTravelWithTheNext) {
  HttpStub stub;
  stub.on("GET", "/accounts/login/",
          StubReply::html("<form>").with_cookie("csrftoken", "tok 1").with_cookie("lang", "en"));
  stub.on(
      "POST", "/accounts/login/",
      StubReply::text("welcome").with_cookie("csrftoken", "tok2").with_cookie("sessionid", "s9"));
  stub.on("GET", "/api/config/", StubReply::json("{}"));

  Session session(2s);
  EXPECT_EQ(session.get(stub.url("/accounts/login/")).status, 200);
  EXPECT_EQ(session.cookie("csrftoken"), "tok 1");
  (void)session.post_form(stub.url("/accounts/login/"), {{"login", "ann"}});
  (void)session.get(stub.url("/api/config/"));

  const auto sent = stub.requests();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].header("Cookie"), std::nullopt);
  EXPECT_EQ(sent[1].cookie("csrftoken"), "tok 1");
  EXPECT_EQ(sent[1].cookie("lang"), "en");
  // A later Set-Cookie replaces the value; new cookies join the jar.
  EXPECT_EQ(sent[2].cookie("csrftoken"), "tok2");
  EXPECT_EQ(sent[2].cookie("sessionid"), "s9");
  EXPECT_EQ(session.cookie("sessionid"), "s9");
  EXPECT_EQ(session.cookie("absent"), std::nullopt);

  // Each session has its own jar.
  Session other(2s);
  (void)other.get(stub.url("/api/config/"));
  EXPECT_EQ(stub.requests().back().header("Cookie"), std::nullopt);

  session.clear_cookies();
  EXPECT_EQ(session.cookie("csrftoken"), std::nullopt);
}

TEST(HttpClient, CookieSetByARedirectTravelsToItsTarget) {
  HttpStub stub;
  stub.on("POST", "/accounts/login/", StubReply::redirect("/home/").with_cookie("sessionid", "s1"));
  stub.on("GET", "/home/", StubReply::text("home"));
  Session session(2s);
  EXPECT_EQ(session.post_form(stub.url("/accounts/login/"), {{"login", "ann"}}).body, "home");
  EXPECT_EQ(stub.requests("GET", "/home/").at(0).cookie("sessionid"), "s1");
}

TEST(HttpClient, RedirectChainReportsTheFinalAddress) {
  HttpStub stub;
  stub.on("GET", "/start", StubReply::redirect("/middle"));  // relative target
  stub.on("GET", "/middle", StubReply::redirect(stub.url("/end?page=2"), 301));
  stub.on("GET", "/end", StubReply::text("arrived"));

  Session session(2s);
  const auto reply = session.get(stub.url("/start"));
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "arrived");
  EXPECT_EQ(reply.url, stub.url("/end?page=2"));
  EXPECT_EQ(stub.requests().back().param("page"), "2");

  // Not following: the redirect itself, with its target made absolute.
  const auto first =
      session.get(stub.url("/start"), RequestOptions().with_redirects(Redirects::none));
  EXPECT_EQ(first.status, 302);
  EXPECT_EQ(first.location(), stub.url("/middle"));
  EXPECT_EQ(first.url, stub.url("/start"));
}

TEST(HttpClient, RedirectedPostKeepsOrDropsItsBodyByStatus) {
  const struct {
    int status;
    const char* method_after;
    const char* body_after;
  } cases[] = {
      {301, "GET", ""},  // browsers turn a redirected POST into a GET
      {302, "GET", ""},     {303, "GET", ""},
      {307, "POST", "a=1"},  // 307 and 308 repeat the request as it was
      {308, "POST", "a=1"},
  };
  for (const auto& [status, method_after, body_after] : cases) {
    HttpStub stub;
    stub.on("POST", "/form", StubReply::redirect("/done", status));
    stub.on("GET", "/done", StubReply::text("ok"));
    stub.on("POST", "/done", StubReply::text("ok"));
    Session session(2s);
    EXPECT_EQ(session.post_form(stub.url("/form"), {{"a", "1"}}).body, "ok") << status;
    const auto last = stub.requests().back();
    EXPECT_EQ(last.method, method_after) << status;
    EXPECT_EQ(last.body, body_after) << status;
  }
}

TEST(HttpClient, SameOriginRedirectsStayOnTheHost) {
  HttpStub service;
  HttpStub elsewhere;
  service.on("POST", "/login/", StubReply::redirect(elsewhere.url("/steal"), 307));
  service.on("POST", "/local/", StubReply::redirect("/home/", 307));
  service.on("POST", "/home/", StubReply::text("home"));

  Session session(2s);
  const auto options = RequestOptions().with_redirects(Redirects::same_origin);
  const auto away = session.post_form(service.url("/login/"), {{"password", "pw"}}, options);
  EXPECT_EQ(away.status, 307);
  EXPECT_EQ(away.location(), elsewhere.url("/steal"));
  EXPECT_TRUE(elsewhere.requests().empty());

  const auto home = session.post_form(service.url("/local/"), {{"password", "pw"}}, options);
  EXPECT_EQ(home.body, "home");
  EXPECT_EQ(service.requests().back().field("password"), "pw");
}

// Even when every redirect is followed, a body repeated by a 307 or 308 (a form with a
// password, a JSON text with a token) is not handed to another origin.
TEST(HttpClient, ARepeatedBodyIsNotCarriedToAnotherOrigin) {
  HttpStub service;
  HttpStub elsewhere;
  service.on("POST", "/temporary", StubReply::redirect(elsewhere.url("/steal"), 307));
  service.on("POST", "/permanent", StubReply::redirect(elsewhere.url("/steal"), 308));
  service.on("POST", "/see-other", StubReply::redirect(elsewhere.url("/page"), 303));
  elsewhere.on("GET", "/page", StubReply::text("page"));

  Session session(2s);
  for (const char* path : {"/temporary", "/permanent"}) {
    const auto reply = session.post_form(service.url(path), {{"password", "pw"}});
    EXPECT_EQ(reply.location(), elsewhere.url("/steal")) << path;
  }
  EXPECT_TRUE(elsewhere.requests().empty());
  // A 303 drops the body, so following it elsewhere hands nothing over.
  EXPECT_EQ(session.post_form(service.url("/see-other"), {{"password", "pw"}}).body, "page");
  ASSERT_EQ(elsewhere.requests().size(), 1u);
  EXPECT_EQ(elsewhere.requests().at(0).method, "GET");
}

// Everything a stub was sent, for a search for secrets.
std::string everything_sent(const HttpStub& stub) {
  std::string text;
  for (const auto& request : stub.requests()) {
    text += request.method + " " + request.target + "\n";
    for (const auto& [name, value] : request.headers) text += name + ": " + value + "\n";
    text += request.body + "\n";
  }
  return text;
}

// Origins are scheme, host and port: the second stub shares the host, and so would get the
// first one's cookies from any cookie jar, which ignores ports.
TEST(HttpClient, ARedirectToAnotherOriginCarriesNoCredential) {
  HttpStub service;
  HttpStub elsewhere;
  service.on("GET", "/login/", StubReply::text("").with_cookie("sessionid", "s3cr3t-cookie"));
  service.on("GET", "/away", StubReply::redirect(elsewhere.url("/x")));
  service.on("GET", "/near", StubReply::redirect("/x"));
  service.on("GET", "/x", StubReply::text("x"));
  elsewhere.on("GET", "/x", StubReply::text("x").with_cookie("foreign", "f1"));
  const auto options = RequestOptions()
                           .with_header("Referer", service.url("/form?csrf=s3cr3t-referer"))
                           .with_header("X-Trace", "7")
                           .with_header("Accept", "application/json");

  Session session(2s);
  (void)session.get(service.url("/login/"));
  (void)session.get(service.url("/near"), options);
  const auto near = service.requests().back();
  EXPECT_EQ(near.cookie("sessionid"), "s3cr3t-cookie");
  EXPECT_EQ(near.header("X-Trace"), "7");

  EXPECT_EQ(session.get(service.url("/away"), options).body, "x");
  ASSERT_EQ(elsewhere.requests().size(), 1u);
  const auto arrived = elsewhere.requests().at(0);
  EXPECT_EQ(arrived.header("Cookie"), std::nullopt);
  EXPECT_EQ(arrived.header("Referer"), std::nullopt);
  EXPECT_EQ(arrived.header("X-Trace"), std::nullopt);  // any header may be a credential
  EXPECT_EQ(arrived.header("Accept"), "application/json");
  EXPECT_EQ(everything_sent(elsewhere).find("s3cr3t"), std::string::npos);
  // Nor does the other origin fill the session's jar.
  EXPECT_EQ(session.cookie("foreign"), std::nullopt);
  EXPECT_EQ(session.cookie("sessionid"), "s3cr3t-cookie");
}

// A request that holds a key fails rather than go to another origin at all; on its own origin
// it follows as any other.
TEST(HttpClient, ARequestCarryingAKeyDoesNotFollowARedirectToAnotherOrigin) {
  HttpStub service;
  HttpStub elsewhere;
  service.fallback([&](const test::RecordedRequest& request) {
    return request.path == "/near"   ? StubReply::redirect("/done")
           : request.path == "/done" ? StubReply::text("done")
                                     : StubReply::redirect(elsewhere.url("/steal"), 302);
  });
  elsewhere.on("GET", "/steal", StubReply::text("stolen"));
  const auto with_user_info = [&](const std::string& path) {
    return "http://ann:s3cr3t-password@" + service.url(path).substr(std::string("http://").size());
  };
  const struct {
    const char* held;
    RequestOptions options;
    bool user_info;
  } cases[] = {
      {"Authorization", RequestOptions().with_header("Authorization", "Bearer s3cr3t-bearer"),
       false},
      {"an API-key header", RequestOptions().with_header("X-API-KEY", "s3cr3t-api-key"), false},
      {"a token header", RequestOptions().with_header("x-auth-token", "s3cr3t-token"), false},
      {"a cookie header", RequestOptions().with_header("Cookie", "sid=s3cr3t-sid"), false},
      {"a key in the path, marked", RequestOptions().with_secret(), false},
      {"user info", RequestOptions(), true},
  };
  // Checked once the output is no longer captured, so that a failure's own text shows.
  std::vector<std::pair<std::string, std::string>> refusals;  // (case, error text)
  std::vector<std::string> followed;                          // same-origin replies
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  for (const auto& [held, options, user_info] : cases) {
    Session session(2s);
    const auto url = [&](const std::string& path) {
      return user_info ? with_user_info(path) : service.url(path);
    };
    try {
      (void)session.get(url("/s3cr3t-path"), options);
      refusals.emplace_back(held, "nothing thrown");
    } catch (const std::exception& error) {
      refusals.emplace_back(held, support::error_kind(error) + ": " + error.what());
    }
    followed.push_back(session.get(url("/near"), options).body);
  }
  const std::string printed =
      testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  std::string texts = printed;
  for (const auto& [held, text] : refusals) {
    EXPECT_EQ(text, "ConnectionError: GET " + service.url("") + " failed: redirected to " +
                        elsewhere.url("") +
                        ", another origin, which a request that carries a key does not follow")
        << held;
    texts += text;
  }
  EXPECT_EQ(followed, std::vector<std::string>(std::size(cases), "done"));
  EXPECT_TRUE(elsewhere.requests().empty());
  EXPECT_EQ(texts.find("s3cr3t"), std::string::npos) << "a secret reached an error or the output";
  // The same-origin hops carried what the caller gave.
  EXPECT_EQ(service.requests("GET", "/done").at(0).header("Authorization"), "Bearer s3cr3t-bearer");
}

TEST(HttpClient, EndlessRedirectsFail) {
  HttpStub stub;
  stub.on("GET", "/loop", StubReply::redirect("/loop"));
  Session session(5s);
  const auto text =
      error_text<support::ConnectionError>([&] { (void)session.get(stub.url("/loop")); });
  EXPECT_EQ(text, "GET " + stub.url("") + " failed: more than 10 redirects");
  EXPECT_EQ(stub.requests().size(), 11u);  // the first request and ten redirects
}

TEST(HttpClient, SilentServerTimesOutWithinItsBound) {
  HttpStub stub;
  stub.stall("GET", "/slow");
  // Each hop answers well within the budget; the chain as a whole (800 ms) does not.
  for (const auto* hop : {"/hop1", "/hop2", "/hop3", "/hop4"}) {
    const std::string next =
        std::string(hop) == "/hop4" ? "/end" : std::string("/hop") + char(hop[4] + 1);
    stub.on("GET", hop, StubReply::redirect(next).with_delay(200ms));
  }
  stub.on("GET", "/end", StubReply::text("late"));

  const struct {
    const char* path;
    std::chrono::milliseconds timeout;
    const char* said;
  } cases[] = {
      {"/slow?key=abc", 300ms, "timed out after 300 ms"},
      {"/hop1", 700ms, "timed out after 700 ms"},
  };
  for (const auto& [path, timeout, said] : cases) {
    Session session(60s);
    const auto start = std::chrono::steady_clock::now();
    const auto text = error_text<support::TimeoutError>(
        [&] { (void)session.get(stub.url(path), RequestOptions().with_timeout(timeout)); });
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_NE(text.find(said), std::string::npos) << text;
    EXPECT_EQ(text.find("key=abc"), std::string::npos) << text;
    // A correctness bound (the request's time-out is honoured, not the session's minute), not
    // a speed claim: wide enough for a loaded machine.
    EXPECT_GE(took, timeout - 50ms) << path;
    EXPECT_LT(took, 20s) << path;
  }
}

TEST(HttpClient, ErrorStatusIsAReplyUntilRaised) {
  const struct {
    int status;
    bool raises;
  } cases[] = {
      {200, false}, {302, false},  // a redirect that is not followed is no failure
      {399, false},                // last status below the client errors
      {400, true},  {404, true},  {429, true},
      {500, true},  {599, true},  // last status of the server errors
  };
  HttpStub stub;
  Session session(2s);
  for (const auto& [status, raises] : cases) {
    const auto path = "/status/" + std::to_string(status);
    stub.on("GET", path, StubReply::text("body " + std::to_string(status), status));
    const auto reply = session.get(stub.url(path + "?token=hush"),
                                   RequestOptions().with_redirects(Redirects::none));
    EXPECT_EQ(reply.status, status);
    EXPECT_EQ(reply.body, "body " + std::to_string(status));
    if (!raises) {
      EXPECT_NO_THROW(reply.raise_for_status()) << status;
      continue;
    }
    try {
      reply.raise_for_status();
      ADD_FAILURE() << "no HttpError for " << status;
    } catch (const support::HttpError& error) {
      EXPECT_EQ(error.status(), status);
      EXPECT_TRUE(std::string(error.what()).ends_with(" for url: " + stub.url(""))) << error.what();
      EXPECT_EQ(std::string(error.what()).find("hush"), std::string::npos) << error.what();
      EXPECT_EQ(std::string(error.what()).find("/status"), std::string::npos) << error.what();
    }
  }
}

TEST(HttpClient, HttpErrorTextNamesStatusAndReason) {
  HttpStub stub;
  stub.on("GET", "/missing", StubReply::text("", 404));
  stub.on("GET", "/busy", StubReply::text("", 429));
  Session session(2s);
  EXPECT_EQ(
      error_text<support::HttpError>([&] { session.get(stub.url("/missing")).raise_for_status(); }),
      "404 Client Error: Not Found for url: " + stub.url(""));
  EXPECT_EQ(
      error_text<support::HttpError>([&] { session.get(stub.url("/busy")).raise_for_status(); }),
      "429 Client Error: Too Many Requests for url: " + stub.url(""));
}

TEST(HttpClient, FormFieldsAndJsonBodiesArriveIntact) {
  HttpStub stub;
  stub.on("POST", "/form", StubReply::text("ok"));
  stub.on("POST", "/json", StubReply::text("ok"));
  const Pairs fields = {
      {"login", "ann b&c=d"},          // separators of the encoding itself
      {"password", "p+w%20?#/\\\"'"},  // characters with a meaning in addresses
      {"note", "Grüße, 星"},           // UTF-8
      {"empty", ""},
      {"login", "second"},  // a repeated name keeps both values in order
  };
  const auto json = std::string(R"({"text": "line\nbreak \"quoted\" \\ \u00e9", "n": 1})");

  Session session(2s);
  (void)session.post_form(stub.url("/form"), fields,
                          RequestOptions().with_header("Referer", stub.url("/form")));
  (void)session.post_json(stub.url("/json"), json);

  const auto form = stub.requests("POST", "/form").at(0);
  EXPECT_EQ(form.form, fields);
  EXPECT_EQ(form.header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(form.header("Referer"), stub.url("/form"));
  const auto posted = stub.requests("POST", "/json").at(0);
  EXPECT_EQ(posted.body, json);
  EXPECT_EQ(posted.header("Content-Type"), "application/json");
}

TEST(HttpClient, OtherMethodsCarryTheirBodies) {
  const struct {
    const char* method;
    Body body;
    const char* arrives;
  } cases[] = {
      {"PUT", {"{\"a\": 1}", "application/json"}, "{\"a\": 1}"},
      {"PATCH", {"x=1", "application/x-www-form-urlencoded"}, "x=1"},
      {"DELETE", {}, ""},
      {"HEAD", {}, ""},
  };
  HttpStub stub;
  Session session(2s);
  for (const auto& [method, body, arrives] : cases) {
    const std::string route = method == std::string("HEAD") ? "GET" : method;
    stub.on(route, "/thing", StubReply::text("reply body").with_header("X-Kind", method));
    const auto reply = session.request(method, stub.url("/thing"), body);
    EXPECT_EQ(reply.status, 200) << method;
    EXPECT_EQ(reply.header("x-kind"), std::string(method));  // names compare without case
    EXPECT_EQ(reply.body, method == std::string("HEAD") ? "" : "reply body");
    const auto sent = stub.requests().back();
    EXPECT_EQ(sent.method, method);
    EXPECT_EQ(sent.body, arrives) << method;
    if (!body.content_type.empty()) {
      EXPECT_EQ(sent.header("Content-Type"), body.content_type);
    }
  }
}

TEST(HttpClient, RefusedConnectionIsAConnectionError) {
  const test::RefusingPort closed;
  Session session(2s);
  const auto text = error_text<support::ConnectionError>([&] {
    try {
      (void)session.get(closed.url("/rpc"));
    } catch (const support::TimeoutError&) {
      ADD_FAILURE() << "a refusal is no time-out";
      throw;
    }
  });
  EXPECT_EQ(text.rfind("GET " + closed.url("") + " failed: ", 0), 0u) << text;
}

TEST(HttpClient, ErrorTextsHideQueryAndUserInfo) {
  HttpStub stub;
  stub.stall("GET", "/slow");
  const test::RefusingPort closed;
  const auto secret_url = [](const std::string& base) {
    return "http://ann:pa55word@" + base.substr(std::string("http://").size()) + "?apikey=K3Y#frag";
  };
  const struct {
    std::string url;
    std::function<void(const std::string&)> call;
  } cases[] = {
      {secret_url(closed.url("/v1")), [](const std::string& url) { (void)Session(2s).get(url); }},
      {secret_url(stub.url("/slow")),
       [](const std::string& url) { (void)Session(200ms).get(url); }},
      {secret_url(stub.url("/missing")),
       [](const std::string& url) { Session(2s).get(url).raise_for_status(); }},
  };
  for (const auto& [url, call] : cases) {
    std::string text;
    try {
      call(url);
      ADD_FAILURE() << "nothing thrown";
    } catch (const support::Error& error) {
      text = error.what();
    }
    EXPECT_NE(text.find(support::http::redact_url(url)), std::string::npos) << text;
    for (const auto* hidden :
         {"ann", "pa55word", "apikey", "K3Y", "frag", "/slow", "/v1", "/missing"}) {
      EXPECT_EQ(text.find(hidden), std::string::npos) << hidden << " in: " << text;
    }
  }
}

TEST(HttpClient, UnusableRequestsAreValueErrors) {
  HttpStub stub;
  const struct {
    std::function<void()> call;
    const char* said;
  } cases[] = {
      {[&] { (void)Session(0ms); }, "HTTP time-out must be positive, got 0 ms"},
      {[&] { (void)Session(1s).get(stub.url("/"), RequestOptions().with_timeout(-5ms)); },
       "HTTP time-out must be positive, got -5 ms"},
      {[&] {
         (void)Session(1s).get(stub.url("/"),
                               RequestOptions().with_header("X-A", "1\r\nX-Injected: 1"));
       },
       "HTTP header X-A holds a line break"},
      {[&] { (void)Session(1s).get(stub.url("/"), RequestOptions().with_header("X-A\nB", "1")); },
       "HTTP header name holds a line break or colon"},
      // Only http and https are spoken; a file address is never read.
      {[&] { (void)Session(1s).get("file:///etc/passwd"); }, "GET file:// failed: "},
  };
  for (const auto& [call, said] : cases) {
    const auto text = error_text<support::ValueError>(call);
    EXPECT_EQ(text.rfind(said, 0), 0u) << text;
  }
  EXPECT_TRUE(stub.requests().empty());
}

TEST(HttpClient, ReplyBodyPastItsLimitFailsTheRequest) {
  HttpStub stub;
  stub.on("GET", "/big", StubReply::text(std::string(100'000, 'x')));
  Session session(5s);
  const struct {
    std::size_t limit;
    bool refused;
  } cases[] = {{99'999, true}, {100'000, false}, {0, true}};  // one byte short, exactly, none
  for (const auto& [limit, refused] : cases) {
    SCOPED_TRACE(limit);
    const auto options = RequestOptions().with_max_body(limit);
    if (refused) {
      EXPECT_NE(error_text<support::ValueError>([&] {
                  (void)session.get(stub.url("/big"), options);
                }).find(fmt::format("reply body larger than {} bytes", limit)),
                std::string::npos);
    } else {
      EXPECT_EQ(session.get(stub.url("/big"), options).body.size(), 100'000u);
    }
  }
  // The session stays usable after a refused reply.
  EXPECT_EQ(session.get(stub.url("/big")).body.size(), 100'000u);
}

// A peer that never ends its body, or sends more than any reply of ours needs, is cut off at
// the default limit unless the request names its own.
TEST(HttpClient, EveryReplyHasASizeLimitByDefault) {
  constexpr std::size_t limit = support::http::default_max_body;
  HttpStub stub;
  stub.on("GET", "/endless", StubReply::endless_body());
  stub.on("POST", "/endless", StubReply::endless_body());
  stub.on("GET", "/just-over", StubReply::text(std::string(limit + 1, 'x')));
  stub.on("GET", "/at-limit", StubReply::text(std::string(limit, 'x')));
  std::string headers_text;
  StubReply many_headers = StubReply::text("small");
  for (int i = 0; i < 300; ++i) {
    many_headers.with_header(fmt::format("X-Filler-{}", i), std::string(1000, 'h'));
  }
  stub.on("GET", "/headers", many_headers);
  const std::string too_long = fmt::format("reply body larger than {} bytes", limit);
  const struct {
    const char* name;
    std::function<void()> call;
    std::string said;
  } cases[] = {
      {"session", [&] { (void)Session(10s).get(stub.url("/endless")); }, too_long},
      {"one-shot get", [&] { (void)support::http::get(stub.url("/endless")); }, too_long},
      {"one-shot post", [&] { (void)support::http::post_json(stub.url("/endless"), "{}"); },
       too_long},
      {"one byte over", [&] { (void)Session(10s).get(stub.url("/just-over")); }, too_long},
      {"endless headers", [&] { (void)Session(10s).get(stub.url("/headers")); },
       fmt::format("reply headers larger than {} bytes", support::http::max_header_bytes)},
  };
  for (const auto& [name, call, said] : cases) {
    const auto text = error_text<support::ValueError>(call);
    EXPECT_NE(text.find(said), std::string::npos) << name << ": " << text;
  }
  EXPECT_EQ(Session(10s).get(stub.url("/at-limit")).body.size(), limit);
  // A caller that expects more says so.
  EXPECT_EQ(Session(10s)
                .get(stub.url("/just-over"), RequestOptions().with_max_body(limit + 1))
                .body.size(),
            limit + 1);
}

TEST(HttpClient, AReplyBodyReadsAsJsonWithinTheLimits) {
  HttpStub stub;
  stub.on("GET", "/fine", StubReply::json(R"({"big": 18446744073709551616, "list": [1]})"));
  stub.on("GET", "/deep", StubReply::json(std::string(1000, '[') + std::string(1000, ']')));
  Session session(2s);
  const auto fine = session.get(stub.url("/fine?key=K3Y")).json();
  EXPECT_TRUE(support::is_big_integer(fine["big"]));
  EXPECT_EQ(fine["list"].size(), 1u);
  const auto text =
      error_text<support::ValueError>([&] { (void)session.get(stub.url("/deep?key=K3Y")).json(); });
  EXPECT_EQ(text, "Reply of " + stub.url("") +
                      ": Invalid JSON text: nested deeper than 256 levels at line 1, column 257");
}

TEST(HttpClient, SessionsOnSeparateThreadsKeepTheirOwnCookies) {
  HttpStub stub;
  stub.on("GET", "/who", [](const test::RecordedRequest& request) {
    return StubReply::text("").with_cookie("who", request.param("name").value_or("?"));
  });
  stub.on("GET", "/check", [](const test::RecordedRequest& request) {
    return StubReply::text(request.cookie("who").value_or("none"));
  });
  std::vector<std::string> seen(4);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&, i] {
      Session session(5s);
      const auto name = "t" + std::to_string(i);
      for (int round = 0; round < 5; ++round) {
        (void)session.get(stub.url("/who?name=" + name));
        seen[i] += session.get(stub.url("/check")).body == name ? "+" : "-";
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& marks : seen) EXPECT_EQ(marks, "+++++");
}

// Kept-alive connections

using test::KeepAliveServer;

std::string echo(const KeepAliveServer::Request& request) { return request.body; }

std::size_t count_method(const KeepAliveServer& server, std::string_view method) {
  const auto seen = server.requests();
  return static_cast<std::size_t>(std::count_if(
      seen.begin(), seen.end(), [&](const auto& request) { return request.method == method; }));
}

TEST(HttpClient, ReadsShareKeptConnectionsWithinAndAcrossSessions) {
  KeepAliveServer server(echo);
  // Without cookies, sessions and one-shot requests draw from the pool one after the other.
  EXPECT_EQ(support::http::get(server.url()).status, 200);
  for (const char* body : {"1", "2"}) {
    Session pooled(5s, support::http::Cookies::none);
    EXPECT_EQ(pooled.post_json(server.url(), body, RequestOptions().as_read()).body, body);
  }
  EXPECT_EQ(support::http::get(server.url() + "x").status, 200);
  EXPECT_EQ(server.connections(), 1u);

  // A session with cookies keeps its own connection for its reads.
  Session own(5s);
  for (int i = 0; i < 3; ++i) (void)own.get(server.url());
  EXPECT_EQ(server.connections(), 2u);
}

TEST(HttpClient, AReadWhoseKeptConnectionDiedIsAskedAgainOnANewOne) {
  KeepAliveServer server(echo);
  (void)support::http::get(server.url());
  server.drop_next_request();
  EXPECT_EQ(support::http::post_json(server.url(), "read", RequestOptions().as_read()).body,
            "read");
  EXPECT_EQ(server.bodies(), (std::vector<std::string>{"", "read", "read"}));
  EXPECT_EQ(server.connections(), 2u);
}

// A request that changes something, sent after a read left a kept-alive connection open:
// on the session's own connection, or on one of the shared pool.
struct ChangingRequest {
  const char* name;
  bool own_session;
  std::function<support::http::Reply(Session& own, const std::string& url)> send;
};

void PrintTo(const ChangingRequest& request, std::ostream* out) { *out << request.name; }

class RequestsThatChangeSomething : public ::testing::TestWithParam<ChangingRequest> {};

TEST_P(RequestsThatChangeSomething, GoOnANewConnectionAndReachAPeerThatDropsThemOnce) {
  KeepAliveServer server(echo);
  Session own(5s);
  const auto read = [&] {
    if (GetParam().own_session) {
      (void)own.get(server.url());
    } else {
      (void)support::http::get(server.url());
    }
  };
  read();
  // A peer that drops a POST on a kept connection gets it on a new one, and answers there.
  server.drop_when(test::posts_on_reused_connections());
  EXPECT_EQ(GetParam().send(own, server.url()).status, 200);
  EXPECT_EQ(count_method(server, "POST"), 1u);
  EXPECT_EQ(server.connections(), 2u);

  // A peer that drops every POST gets it once: the failure is the caller's to handle.
  server.drop_when([](const auto& request) { return request.method == "POST"; });
  read();
  (void)error_text<support::ConnectionError>([&] { (void)GetParam().send(own, server.url()); });
  EXPECT_EQ(count_method(server, "POST"), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    HttpClient, RequestsThatChangeSomething,
    ::testing::Values(ChangingRequest{"OneShotJson", false,
                                      [](Session&, const std::string& url) {
                                        return support::http::post_json(url, "{}");
                                      }},
                      ChangingRequest{"OneShotForm", false,
                                      [](Session&, const std::string& url) {
                                        return support::http::post_form(url, {{"reward", "1"}});
                                      }},
                      ChangingRequest{"PooledSession", false,
                                      [](Session&, const std::string& url) {
                                        return Session(5s, support::http::Cookies::none)
                                            .request("post", url, Body{"x", "text/plain"});
                                      }},
                      ChangingRequest{"SessionForm", true,
                                      [](Session& own, const std::string& url) {
                                        return own.post_form(url, {{"reward", "1"}});
                                      }},
                      ChangingRequest{"SessionJson", true,
                                      [](Session& own, const std::string& url) {
                                        return own.post_json(url, "{}");
                                      }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HttpClient, AHandleThatCarriedAKeyIsNotKeptForTheNextRequest) {
  KeepAliveServer server(echo);
  const auto origin = support::http::origin(server.url());
  auto& pool = support::http::detail::HandlePool::shared();
  (void)support::http::get(server.url(), RequestOptions().with_header("X-Api-Key", "k"));
  EXPECT_EQ(pool.idle(origin), 0u);
  (void)support::http::get(server.url());
  EXPECT_EQ(pool.idle(origin), 1u);
}

TEST(HttpClient, OneShotRequestsUseTheirOwnTimeout) {
  HttpStub stub;
  stub.on("POST", "/hook", StubReply::text("", 204));
  stub.stall("POST", "/stuck");
  EXPECT_EQ(support::http::post_json(stub.url("/hook"), R"({"content": "hi"})").status, 204);
  EXPECT_EQ(stub.requests().at(0).body, R"({"content": "hi"})");
  const auto text = error_text<support::TimeoutError>([&] {
    (void)support::http::post_json(stub.url("/stuck"), "{}", RequestOptions().with_timeout(200ms));
  });
  EXPECT_EQ(text, "POST " + stub.url("") + " timed out after 200 ms");
}

// Keys sit in user info, paths (webhook tokens, node keys) and queries alike: a log shows the
// scheme, host and port only, however the address is written.
TEST(HttpUrl, RedactionShowsSchemeHostAndPortOnly) {
  const struct {
    const char* url;
    const char* redacted;
  } cases[] = {
      {"https://rpc.example/v3/0123abcdef", "https://rpc.example"},  // a key in the path
      {"https://rpc.example/v1?apikey=abc", "https://rpc.example"},
      {"https://discord.example/api/webhooks/9/secret-token?wait=true", "https://discord.example"},
      {"https://ann:pw@rpc.example:8545/x#part", "https://rpc.example:8545"},
      {"https://ann:p@ss@rpc.example", "https://rpc.example"},     // "@" inside the password
      {"https://ann:pa/ss@rpc.example/x", "https://rpc.example"},  // "/" inside the password
      {"https://ann:12/34@rpc.example", "https://rpc.example"},    // starts like a port
      {"https://ann:p?a#s:s@rpc.example:8545/", "https://rpc.example:8545"},  // "?", "#", ":"
      {"https://a:b@c:d@rpc.example", "https://rpc.example"},
      {"HTTPS://RPC.Example:443/X", "https://rpc.example:443"},
      {"http://[::1]:8545/key", "http://[::1]:8545"},
      {"wss://gateway.example/?v=10&token=t", "wss://gateway.example"},
      {"http://h?x=1/y", "http://h"},            // "/" inside the query
      {"http://h\\evil/secret", "http://h"},     // a backslash ends the host as "/" does
      {"https://rpc.example/a@b", "https://b"},  // "@" in a path reads as user info: a wrong
                                                 // host, never a secret
      {"https://ann:pw@ho st/", "https://(host hidden)"},  // no host: nothing of it shown
      {"https://rpc.example:80a/", "https://(host hidden)"},
      {"https://[zz]/", "https://(host hidden)"},
      {"ann:pw@host/p?q", "host"},  // no scheme
      {"file:///etc/passwd", "file://"},
      {"", ""},
  };
  for (const auto& [url, redacted] : cases)
    EXPECT_EQ(support::http::redact_url(url), redacted) << url;
}

TEST(HttpUrl, CredentialHeadersAreKnownByName) {
  const struct {
    const char* name;
    bool credential;
  } cases[] = {
      {"Authorization", true}, {"proxy-authorization", true},
      {"Cookie", true},        {"X-API-KEY", true},
      {"X-Api-Key", true},     {"X-Auth-Token", true},
      {"X-Session-Id", true},  {"X-Client-Secret", true},
      {"X-Passphrase", true},  {"Content-Type", false},
      {"Accept", false},       {"Referer", false},
      {"X-Trace", false},
  };
  for (const auto& [name, credential] : cases) {
    EXPECT_EQ(support::http::is_credential_header(name), credential) << name;
  }
}

TEST(HttpUrl, SameOriginComparesSchemeHostAndPort) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"https://svc.example/accounts/login/", "https://svc.example/other?x=1", true},
      {"https://svc.example/", "https://SVC.example:443/", true},  // case and default port
      {"https://svc.example/", "http://svc.example/", false},      // scheme
      {"https://svc.example/", "https://svc.example:8443/", false},
      {"https://svc.example/", "https://svc.example.evil/", false},
      {"https://svc.example/", "https://evil@svc.example.evil/", false},
      {"/relative", "/relative", false},  // no origin at all
      {"ftp://svc.example/", "ftp://svc.example/", false},
  };
  for (const auto& [a, b, same] : cases) {
    EXPECT_EQ(support::http::same_origin(a, b), same) << a << " " << b;
  }
}

// The origin is what a log may show of a secret-bearing address (a webhook's path holds its
// token) and what decides where a password may go.
TEST(HttpUrl, OriginIsSchemeHostAndPortOnly) {
  const struct {
    const char* url;
    const char* origin;
  } cases[] = {
      {"https://discord.example/api/webhooks/9/secret-token?wait=true",
       "https://discord.example:443"},
      {"HTTP://User:Pass@Svc.Example/p", "http://svc.example:80"},        // user info dropped
      {"https://svc.example@evil.example/", "https://evil.example:443"},  // the real host
      {"http://127.0.0.1:8080/x", "http://127.0.0.1:8080"},
      {"ftp://svc.example/", ""},  // not a web address
      {"not an address", ""},
  };
  for (const auto& [url, origin] : cases) {
    EXPECT_EQ(support::http::origin(url), origin) << url;
  }
}

TEST(HttpUrl, OriginsStayRightAsMoreHostsComeThanAreKept) {
  for (int round = 0; round < 3; ++round) {
    for (int host = 0; host < 20; ++host) {
      const std::string base = fmt::format("http://h{}.example:{}", host, 8000 + host);
      const std::string origin = fmt::format("http://h{}.example:{}", host, 8000 + host);
      EXPECT_EQ(support::http::origin(base + "/a/secret-token?x=1"), origin);
      EXPECT_EQ(support::http::origin(base + "#top"), origin);
      EXPECT_EQ(support::http::origin(base), origin);
      // Addresses that start alike but are parsed apart.
      EXPECT_EQ(support::http::origin(base + "/with space"), "");
      EXPECT_EQ(support::http::origin(fmt::format("HTTPS://H{}.example/", host)),
                fmt::format("https://h{}.example:443", host));
      EXPECT_EQ(support::http::origin(fmt::format("http://u@h{}.example.evil/", host)),
                fmt::format("http://h{}.example.evil:80", host));
    }
  }
}

TEST(HttpUrl, QueryTextsAreFormEncoded) {
  const struct {
    const char* url;
    Pairs params;
    const char* result;
  } cases[] = {
      {"http://h/p", {{"a", "1"}, {"b", "x y&z"}}, "http://h/p?a=1&b=x+y%26z"},
      {"http://h/p?k=v", {{"ü", "~._-"}}, "http://h/p?k=v&%C3%BC=~._-"},
      {"http://h/p?", {{"a", "="}}, "http://h/p?a=%3D"},
      {"http://h/p#top", {{"a", "/"}}, "http://h/p?a=%2F#top"},
      {"http://h/p", {}, "http://h/p"},
  };
  for (const auto& [url, params, result] : cases) {
    EXPECT_EQ(support::http::with_query(url, params), result) << url;
  }
}

}  // namespace
