// The query post of the game API client: kept-alive connections of the shared pool, no cookie
// carried from one query to the next.

#include "realms/graphql/transport.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <thread>

#include "rig/http_stub.hpp"
#include "rig/keep_alive_server.hpp"

namespace {

using namespace std::chrono_literals;
using nlohmann::ordered_json;
using qel::gql::Endpoint;
using qel::gql::post_query;

// Three queries from this thread and one from another must arrive over a single connection, so the
// pool cannot belong to a thread. The result compared is the content of `data`, without its
// wrapper.
TEST(QueryTransport, QueriesShareOneKeptConnectionAcrossThreadsTakingTurns) {
  test::KeepAliveServer api([](const auto&) { return std::string(R"({"data": {"heroes": []}})"); });
  const Endpoint where{api.url() + "graphql", 2s};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(post_query(where, "{heroes {id}}"), ordered_json::parse(R"({"heroes": []})"));
  }
  // Joined at once, so the connection is idle when the other thread asks for it; queries running
  // side by side would need more than one.
  std::thread([&] { EXPECT_TRUE(post_query(where, "{heroes {id}}").has_value()); }).join();
  EXPECT_EQ(api.connections(), 1u);
  EXPECT_EQ(api.bodies().back(), R"({"query":"{heroes {id}}"})");
}

// The connection is shared between queries but the session is not: a cookie taken from one reply
// must not be sent with the next request.
TEST(QueryTransport, ACookieTheApiSetsIsNotSentWithTheNextQuery) {
  test::HttpStub api;
  api.on("POST", "/graphql",
         test::StubReply::json(R"({"data": {}})").with_cookie("sessionid", "from the api"));
  const Endpoint where{api.url("/graphql"), 2s};
  EXPECT_TRUE(post_query(where, "{a}").has_value());
  EXPECT_TRUE(post_query(where, "{b}").has_value());
  ASSERT_EQ(api.requests().size(), 2u);
  EXPECT_EQ(api.requests()[1].header("Cookie"), std::nullopt);
}

}  // namespace
