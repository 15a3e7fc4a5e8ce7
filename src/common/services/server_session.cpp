/*
 * Keeps one cookie session with a web service and sends requests through it, signing in first when
 * a user name and a password are set. get() and post() hand their request to with_retries(), which
 * opens the session through create(), sends, and after an exception tears the session down so that
 * the second try starts afresh. session_ is the state they share: null means closed, and requests
 * are sent only once create() has set it. No lock guards it, so callers on several threads must
 * take turns.
 */
#include "common/services/server_session.hpp"

#include <fmt/core.h>

#include "support/errors.hpp"
#include "support/log.hpp"
#include "support/settings.hpp"

namespace qel {
namespace {

using support::http::Pairs;
using support::http::Redirects;
using support::http::Reply;
using support::http::RequestOptions;

constexpr std::string_view kCsrfCookie = "csrftoken";
constexpr std::string_view kCsrfField = "csrfmiddlewaretoken";

// Overwrites the copies of the password that a request's form needed.
struct WipeFieldsOnExit {
  Pairs& fields;
  ~WipeFieldsOnExit() {
    for (auto& [name, value] : fields) {
      if (name == "password") support::secure_wipe(value.data(), value.size());
    }
  }
};

}  // namespace

ServerSession::ServerSession(std::string host, std::optional<std::string> user,
                             std::optional<support::Secret> pwd)
    : ServerSession(std::move(host), std::move(user), std::move(pwd),
                    support::settings().timeout(support::Service::web_service)) {}

// login_required_ is worked out from the members, because the parameters have been moved from by
// then. This relies on user_ and pwd_ being declared before it in the class.
ServerSession::ServerSession(std::string host, std::optional<std::string> user,
                             std::optional<support::Secret> pwd, std::chrono::milliseconds timeout)
    : host_(std::move(host)),
      user_(std::move(user)),
      pwd_(std::move(pwd)),
      login_required_(user_ && !user_->empty() && pwd_ && !pwd_->empty()),
      timeout_(timeout) {}

ServerSession::~ServerSession() = default;

bool ServerSession::create() {
  if (session_) return true;
  session_ = std::make_unique<support::http::Session>(timeout_);
  if (!login_required_) return true;
  bool signed_in = false;
  try {
    signed_in = sign_in();
  } catch (...) {
    session_.reset();  // a half-made sign-in must not pass for an open session
    throw;
  }
  if (!signed_in) session_.reset();
  return signed_in;
}

bool ServerSession::sign_in() {
  const Reply form_page = session_->get(host_ + "accounts/login/");
  const std::string& form_url = form_page.url;
  // The reply's own address is compared, not the one asked for, so a redirect to another origin is
  // noticed before the form with the password is built.
  if (!support::http::same_origin(form_url, host_)) {
    support::err_line(
        fmt::format("The sign-in form of {} answered from {}; the password was not sent",
                    support::http::redact_url(host_), support::http::redact_url(form_url)));
    return false;
  }
  Pairs fields{{"login", *user_}, {"password", std::string(pwd_->reveal())}, {"remember", "True"}};
  // Declared after fields, so it is destroyed first and still finds them alive, also when the post
  // throws.
  const WipeFieldsOnExit wipe{fields};
  if (const auto token = session_->cookie(kCsrfCookie)) fields.emplace_back(kCsrfField, *token);
  // A redirect to another site after the post is not followed: it would carry the form along.
  const Reply reply = session_->post_form(
      form_url, fields,
      RequestOptions().with_header("Referer", form_url).with_redirects(Redirects::same_origin));
  return reply.status == 200;
}

void ServerSession::destroy() {
  if (!session_) return;
  // Emptying session_ before the request leaves the object closed even if the sign-out throws.
  const auto closing = std::move(session_);
  (void)closing->get(host_ + "accounts/logout/");
}

template <class Send>
std::optional<Reply> ServerSession::with_retries(std::string_view path, Send&& send) {
  const std::string url = host_ + std::string(path);
  for (int attempt = 0; attempt < 2; ++attempt) {
    (void)create();
    try {
      // A refused sign-in leaves session_ null without an exception; throwing here sends it down
      // the same path as a failed request.
      if (!session_) {
        throw support::ConnectionError(
            fmt::format("not signed in to {}", support::http::redact_url(host_)));
      }
      return send(url);
    } catch (const std::exception& error) {
      support::err_trace(error);
      destroy();
    }
  }
  return std::nullopt;
}

std::optional<Reply> ServerSession::get(std::string_view path) {
  return with_retries(path, [this](const std::string& url) { return session_->get(url); });
}

std::optional<Reply> ServerSession::post(std::string_view path, Pairs fields) {
  return with_retries(path, [this, &fields](const std::string& url) {
    // Each try fills in its own copy, since a new session brings a new token. A token supplied by
    // the caller is dropped first, so the form never holds two.
    Pairs form = fields;
    if (login_required_) {
      std::erase_if(form, [](const auto& field) { return field.first == kCsrfField; });
      if (const auto token = session_->cookie(kCsrfCookie)) form.emplace_back(kCsrfField, *token);
    }
    return session_->post_form(url, form, RequestOptions().with_header("Referer", url));
  });
}

ServerSessionScope::~ServerSessionScope() {
  try {
    session_.destroy();
  } catch (const std::exception& error) {
    support::err_trace(error);  // a destructor cannot pass it on
  }
}

}  // namespace qel
