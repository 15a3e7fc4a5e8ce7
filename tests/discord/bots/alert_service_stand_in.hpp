#pragma once
/// The web service as the alert bot's commands meet it: the sign-in form with its CSRF cookie,
/// the sign-in of one service account, sign-out, and `alerts/bot` answering with the action.

#include <string>

#include "rig/http_stub.hpp"

namespace test {

inline void script_alert_service(HttpStub& service, const std::string& user,
                                 const std::string& password) {
  service.on("GET", "/accounts/login/",
             StubReply::html("<form method=post>").with_cookie("csrftoken", "tok123"));
  service.on("POST", "/accounts/login/", [user, password](const RecordedRequest& request) {
    if (request.field("login") != user || request.field("password") != password) {
      return StubReply::html("wrong password", 403);
    }
    return StubReply::redirect("/").with_cookie("sessionid", "s1");
  });
  service.on("GET", "/", StubReply::html("home"));
  service.on("GET", "/accounts/logout/", StubReply::redirect("/"));
  service.on("POST", "/alerts/bot", [](const RecordedRequest& request) {
    return StubReply::text("Alerts " + request.field("action").value_or("?") + "ed for " +
                           request.field("name").value_or("?"));
  });
}

}  // namespace test
