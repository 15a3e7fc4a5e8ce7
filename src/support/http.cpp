// The HTTP client on libcurl: an easy handle of its own per session with cookies, handles
// from the shared pool per request without; redirects followed here so that the caller
// decides where a request may go and the time-out covers the whole chain.
#include "support/http.hpp"

#include "support/errors.hpp"
#include "support/http_pool.hpp"
#include "support/recent_values.hpp"
#include "support/secret.hpp"

#include <curl/curl.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <limits>
#include <mutex>

namespace support::http {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* user_agent = "pelk_wendrake/0.1";

void ensure_global_init() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      throw RuntimeError("libcurl could not be initialised");
    }
  });
}

[[nodiscard]] bool iequals(std::string_view a, std::string_view b) noexcept {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

[[nodiscard]] std::string_view trim(std::string_view text) noexcept {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

[[nodiscard]] std::string duration_text(milliseconds timeout) {
  if (timeout.count() % 1000 == 0) return fmt::format("{} s", timeout.count() / 1000);
  return fmt::format("{} ms", timeout.count());
}

void check_timeout(milliseconds timeout) {
  if (timeout.count() <= 0) {
    throw ValueError(fmt::format("HTTP time-out must be positive, got {} ms", timeout.count()));
  }
}

struct UrlDeleter {
  void operator()(CURLU* url) const noexcept { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

struct SlistDeleter {
  void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

void append(Slist& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (grown == nullptr) throw std::bad_alloc();
  (void)list.release();
  list.reset(grown);
}

[[nodiscard]] std::string url_part(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK) return {};
  std::string value(text);
  curl_free(text);
  return value;
}

[[nodiscard]] bool is_web_address(std::string_view url) {
  const auto starts = [url](std::string_view prefix) {
    return url.size() >= prefix.size() && iequals(url.substr(0, prefix.size()), prefix);
  };
  return starts("http://") || starts("https://");
}

// Any "@" is read as the end of user info, as redact_url reads it: the safe reading.
[[nodiscard]] bool has_user_info(std::string_view url) noexcept {
  return url.find('@') != std::string_view::npos;
}

[[nodiscard]] bool is_redirect(int status) noexcept {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Where a reply body goes, up to its limit.
struct BodySink {
  std::string* body;
  std::size_t limit;
  bool too_long = false;
};

size_t collect_body(char* data, size_t size, size_t count, void* user) {
  auto& sink = *static_cast<BodySink*>(user);
  const size_t bytes = size * count;
  if (bytes > sink.limit - sink.body->size()) {
    sink.too_long = true;
    return 0;  // a short count makes curl end the transfer
  }
  sink.body->append(data, bytes);
  return bytes;
}

// Where a reply's headers go, up to max_header_bytes for the whole chain of interim replies.
struct HeaderSink {
  Reply* reply;
  std::size_t bytes = 0;
  bool too_long = false;
};

// Every status line starts a new header block (interim 1xx replies come first).
size_t collect_header(char* data, size_t size, size_t count, void* user) {
  auto& sink = *static_cast<HeaderSink*>(user);
  sink.bytes += size * count;
  if (sink.bytes > max_header_bytes) {
    sink.too_long = true;
    return 0;  // ends the transfer
  }
  auto& reply = *sink.reply;
  const auto line = trim(std::string_view(data, size * count));
  if (line.starts_with("HTTP/")) {
    reply.headers.clear();
    const auto code_start = line.find(' ');
    const auto reason_start =
        code_start == std::string_view::npos ? code_start : line.find(' ', code_start + 1);
    reply.reason =
        reason_start == std::string_view::npos ? "" : std::string(trim(line.substr(reason_start)));
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    reply.headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
  }
  return size * count;
}

[[nodiscard]] bool has_header(const Pairs& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& header) { return iequals(header.first, name); });
}

using detail::EasyHandle;

// A request that changes something must not be sent twice: libcurl sends a request again by
// itself only when it went on a reused connection, so such a request takes a new one.
[[nodiscard]] bool needs_fresh_connection(std::string_view method, const RequestOptions& options) {
  return !(options.read_only || method == "GET" || method == "HEAD");
}

// Headers that may follow a redirect to another origin; every other header of the caller may
// be a credential under a name nobody foresaw.
[[nodiscard]] bool passes_to_other_origin(std::string_view name) {
  return iequals(name, "Content-Type") || iequals(name, "Accept");
}

// The method and body of the next hop, as browsers do it: 303 (and 301/302 after a POST)
// turn into a GET without body; 307 and 308 repeat the request unchanged.
void adapt_for_redirect(int status, std::string& method, const Body*& body) {
  const bool to_get =
      (status == 303 && method != "HEAD") || ((status == 301 || status == 302) && method == "POST");
  if (to_get) {
    method = "GET";
    body = nullptr;
  }
}

}  // namespace

std::optional<std::string> Reply::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (iequals(key, name)) return value;
  }
  return std::nullopt;
}

std::string Reply::location() const {
  const auto target = header("Location");
  if (!target || target->empty()) return {};
  const UrlHandle handle(curl_url());
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
      curl_url_set(handle.get(), CURLUPART_URL, target->c_str(), 0) != CURLUE_OK) {
    return *target;
  }
  return url_part(handle.get(), CURLUPART_URL);
}

void Reply::raise_for_status() const {
  if (status < 400 || status >= 600) return;
  const char* side = status < 500 ? "Client" : "Server";
  throw HttpError(
      status, fmt::format("{} {} Error: {} for url: {}", status, side, reason, redact_url(url)));
}

nlohmann::ordered_json Reply::json(const JsonLimits& limits) const {
  try {
    return parse_json(body, limits);
  } catch (const ValueError& error) {
    throw ValueError(fmt::format("Reply of {}: {}", redact_url(url), error.what()));
  }
}

bool is_credential_header(std::string_view name) {
  if (iequals(name, "Authorization") || iequals(name, "Proxy-Authorization") ||
      iequals(name, "Cookie")) {
    return true;
  }
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const std::string_view part : {"key", "token", "secret", "auth", "pass", "session"}) {
    if (lower.find(part) != std::string::npos) return true;
  }
  return false;
}

namespace {

// The start of a web address up to its path, query or fragment, when it holds only a scheme, a
// host name or IPv4 literal and a port: every reader ends such an authority at the same place,
// so every address that starts with it has the same origin. Empty for any other address, and
// for one with a space or control character anywhere, which libcurl refuses to parse.
[[nodiscard]] std::string_view plain_authority(std::string_view url) noexcept {
  const auto separator = url.find("://");
  if (separator == std::string_view::npos) return {};
  if (std::any_of(url.begin(), url.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= ' ' || byte == 0x7f;
      })) {
    return {};
  }
  std::size_t end = separator + 3;
  for (; end < url.size(); ++end) {
    const char c = url[end];
    if (c == '/' || c == '?' || c == '#') break;
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != ':') return {};
  }
  return url.substr(0, end);
}

std::string parsed_origin(const std::string& url) {
  const UrlHandle handle(curl_url());
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return {};
  std::string text = url_part(handle.get(), CURLUPART_SCHEME) + "://" +
                     url_part(handle.get(), CURLUPART_HOST) + ":" +
                     url_part(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

std::string origin(const std::string& url) {
  if (!is_web_address(url)) return {};
  // Every request asks for its address's origin, and a client's requests go to a few hosts:
  // each thread keeps the origins of the last few plain authorities it parsed (never a path,
  // where a key may sit, nor user info).
  const std::string_view authority = plain_authority(url);
  if (authority.empty()) return parsed_origin(url);
  thread_local RecentValues<std::string, std::string, 8> kept;
  if (const std::string* known = kept.find(authority)) return *known;
  std::string found = parsed_origin(url);
  kept.keep(std::string(authority), found);
  return found;
}

bool same_origin(const std::string& a, const std::string& b) {
  const auto first = origin(a);
  return !first.empty() && first == origin(b);
}

struct Session::Impl {
  EasyHandle own;  // holds the cookie jar; none when the session draws from the pool
  milliseconds timeout;
  char error_text[CURL_ERROR_SIZE] = {};

  Impl(milliseconds session_timeout, Cookies cookies) : timeout(session_timeout) {
    ensure_global_init();
    if (cookies == Cookies::kept) {
      own = detail::new_handle();
      curl_easy_setopt(own.get(), CURLOPT_COOKIEFILE, "");  // cookie engine on, jar in memory
    }
  }

  // One hop on the session's own handle, or on one of the pool's for the hop's origin. The
  // pool's handle is kept only after a transfer that ended well, and never after one that
  // carried a key: the handle holds copies of the address and headers.
  Reply hop(CURL* away, const std::string& method, const std::string& url, const Body* body,
            const Pairs& headers, milliseconds left, milliseconds budget, std::size_t max_body,
            bool fresh, bool keyed) {
    if (own) {
      return transfer(away != nullptr ? away : own.get(), method, url, body, headers, left, budget,
                      max_body, fresh);
    }
    detail::Lease lease(origin(url));
    Reply reply = transfer(lease.get(), method, url, body, headers, left, budget, max_body, fresh);
    if (!keyed) lease.keep();
    return reply;
  }

  Reply perform(std::string method, const std::string& url, const Body* body,
                const RequestOptions& options) {
    const auto budget = options.timeout.value_or(timeout);
    check_timeout(budget);
    const auto deadline = Clock::now() + budget;
    const auto max_body = options.max_body.value_or(default_max_body);
    Pairs headers = options.headers;
    const bool keyed = options.carries_secret || has_user_info(url) ||
                       std::any_of(headers.begin(), headers.end(), [](const auto& header) {
                         return is_credential_header(header.first);
                       });
    // Hops after the chain has left the request's origin run on a handle of their own,
    // without the session's cookie jar.
    EasyHandle away;
    bool left_origin = false;
    std::string address = url;
    for (int hops = 0;; ++hops) {
      const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) throw timed_out(method, address, budget);
      Reply reply = hop(away.get(), method, address, body, headers, left, budget, max_body,
                        needs_fresh_connection(method, options), keyed);
      if (options.redirects == Redirects::none || !is_redirect(reply.status)) return reply;
      const auto target = reply.location();
      if (!is_web_address(target)) return reply;
      const bool same_host = same_origin(address, target);
      if (options.redirects == Redirects::same_origin && !same_host) return reply;
      if (!same_host && keyed) {
        throw ConnectionError(fmt::format(
            "{} {} failed: redirected to {}, another origin, which a request that carries a key does not follow",
            method, redact_url(url), redact_url(target)));
      }
      if (hops == max_redirects) {
        throw ConnectionError(fmt::format("{} {} failed: more than {} redirects", method,
                                          redact_url(url), max_redirects));
      }
      adapt_for_redirect(reply.status, method, body);
      // A body sent on unchanged (307, 308) may hold a password or a token: it goes to no
      // other origin, and the caller gets the redirect itself.
      if (!same_host && body != nullptr) return reply;
      if (!same_host && !left_origin) {
        left_origin = true;
        std::erase_if(headers,
                      [](const auto& header) { return !passes_to_other_origin(header.first); });
        if (own) away = detail::new_handle();
      }
      address = target;
    }
  }

  // One request and its reply, no redirect followed.
  Reply transfer(CURL* handle, const std::string& method, const std::string& url, const Body* body,
                 const Pairs& headers, milliseconds left, milliseconds budget, std::size_t max_body,
                 bool fresh) {
    // No curl_easy_reset between transfers: with the file-less cookie engine it leaks its
    // setting. Every option a transfer varies is set afresh below instead.
    Reply reply;
    BodySink sink{&reply.body, max_body};
    HeaderSink header_sink{&reply};
    error_text[0] = '\0';
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_FRESH_CONNECT, fresh ? 1L : 0L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(left.count()));
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(handle, CURLOPT_USERAGENT, user_agent);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, collect_header);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &header_sink);

    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);  // back to a plain GET with a body read
    curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, nullptr);
    curl_easy_setopt(handle, CURLOPT_NOBODY, 0L);
    if (method == "HEAD") {
      curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    } else if (method == "GET" && body == nullptr) {
      curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    } else if (method != "POST") {
      curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    if (body != nullptr || method == "POST") {
      const std::string_view data = body != nullptr ? std::string_view(body->data) : "";
      curl_easy_setopt(handle, CURLOPT_POSTFIELDS, data.data());
      curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(data.size()));
    }

    Slist header_list;
    append(header_list, "Expect:");  // no 100-continue round trip for larger bodies
    if (body != nullptr && !body->content_type.empty() && !has_header(headers, "Content-Type")) {
      append(header_list, "Content-Type: " + body->content_type);
    }
    for (const auto& [name, value] : headers) {
      // A line break would let the text add headers of its own; values are not shown (they
      // may be credentials).
      if (name.find_first_of("\r\n:") != std::string::npos) {
        throw ValueError("HTTP header name holds a line break or colon");
      }
      if (value.find_first_of("\r\n") != std::string::npos) {
        throw ValueError(fmt::format("HTTP header {} holds a line break", name));
      }
      // curl sends a header with an empty value only in the "Name;" form.
      append(header_list, value.empty() ? name + ";" : name + ": " + value);
    }
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, header_list.get());

    const CURLcode code = curl_easy_perform(handle);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, nullptr);   // the body dies with this call
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);  // a pooled handle outlives it too
    if (sink.too_long) {
      throw ValueError(fmt::format("{} {} failed: reply body larger than {} bytes", method,
                                   redact_url(url), max_body));
    }
    if (header_sink.too_long) {
      throw ValueError(fmt::format("{} {} failed: reply headers larger than {} bytes", method,
                                   redact_url(url), max_header_bytes));
    }
    if (code != CURLE_OK) fail(code, method, url, budget);

    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    reply.status = static_cast<int>(status);
    char* effective = nullptr;
    curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effective);
    reply.url = effective != nullptr ? effective : url;
    return reply;
  }

  [[noreturn]] void fail(CURLcode code, const std::string& method, const std::string& url,
                         milliseconds budget) const {
    if (code == CURLE_OPERATION_TIMEDOUT) throw timed_out(method, url, budget);
    // curl's own text names the host and port it tried. Of an address with user info that
    // may be part of a password holding "/" (curl ends the host there): then only the
    // code's words are shown.
    const std::string detail = error_text[0] != '\0' && !has_user_info(url)
                                   ? std::string(error_text)
                                   : std::string(curl_easy_strerror(code));
    const auto message = fmt::format("{} {} failed: {}", method, redact_url(url), detail);
    if (code == CURLE_URL_MALFORMAT || code == CURLE_UNSUPPORTED_PROTOCOL)
      throw ValueError(message);
    throw ConnectionError(message);
  }

  [[nodiscard]] static TimeoutError timed_out(const std::string& method, const std::string& url,
                                              milliseconds budget) {
    return TimeoutError(
        fmt::format("{} {} timed out after {}", method, redact_url(url), duration_text(budget)));
  }
};

Session::Session(milliseconds timeout, Cookies cookies) {
  check_timeout(timeout);
  impl_ = std::make_unique<Impl>(timeout, cookies);
}

Session::~Session() = default;
Session::Session(Session&&) noexcept = default;
Session& Session::operator=(Session&&) noexcept = default;

Reply Session::get(const std::string& url, const RequestOptions& options) {
  return impl_->perform("GET", url, nullptr, options);
}

Reply Session::post_form(const std::string& url, const Pairs& fields,
                         const RequestOptions& options) {
  Body body{form_encode(fields), "application/x-www-form-urlencoded"};
  // The fields may hold a password: the encoded copy is wiped however the request ends.
  const WipeOnExit wipe(body.data);
  return impl_->perform("POST", url, &body, options);
}

Reply Session::post_json(const std::string& url, std::string json_text,
                         const RequestOptions& options) {
  const Body body{std::move(json_text), "application/json"};
  return impl_->perform("POST", url, &body, options);
}

Reply Session::request(std::string_view method, const std::string& url, const Body& body,
                       const RequestOptions& options) {
  const bool has_body = !body.data.empty() || !body.content_type.empty();
  std::string verb(method);
  std::transform(verb.begin(), verb.end(), verb.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return impl_->perform(std::move(verb), url, has_body ? &body : nullptr, options);
}

std::optional<std::string> Session::cookie(std::string_view name) const {
  if (!impl_->own) return std::nullopt;
  curl_slist* cookies = nullptr;
  if (curl_easy_getinfo(impl_->own.get(), CURLINFO_COOKIELIST, &cookies) != CURLE_OK) return {};
  const Slist owned(cookies);
  // Netscape cookie lines: domain, subdomains, path, secure, expiry, name, value (tabs).
  for (const curl_slist* item = cookies; item != nullptr; item = item->next) {
    std::string_view line(item->data);
    for (int field = 0; field < 5; ++field) {
      const auto tab = line.find('\t');
      if (tab == std::string_view::npos) {
        line = {};
        break;
      }
      line.remove_prefix(tab + 1);
    }
    const auto tab = line.find('\t');
    if (tab != std::string_view::npos && line.substr(0, tab) == name) {
      return std::string(line.substr(tab + 1));
    }
  }
  return std::nullopt;
}

void Session::clear_cookies() {
  if (impl_->own) curl_easy_setopt(impl_->own.get(), CURLOPT_COOKIELIST, "ALL");
}

milliseconds Session::timeout() const noexcept { return impl_->timeout; }

Reply get(const std::string& url, const RequestOptions& options) {
  return Session(options.timeout.value_or(default_timeout), Cookies::none).get(url, options);
}

Reply post_form(const std::string& url, const Pairs& fields, const RequestOptions& options) {
  return Session(options.timeout.value_or(default_timeout), Cookies::none)
      .post_form(url, fields, options);
}

Reply post_json(const std::string& url, std::string json_text, const RequestOptions& options) {
  return Session(options.timeout.value_or(default_timeout), Cookies::none)
      .post_json(url, std::move(json_text), options);
}

}  // namespace support::http
