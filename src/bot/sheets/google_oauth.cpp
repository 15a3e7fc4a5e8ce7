/*
 * Signs a user in to Google through the browser and later renews the access token. The first
 * sign-in sends out a random state and a PKCE challenge, waits on a loopback address for the
 * answer and trades the code it brings for tokens; a refresh trades the saved refresh token
 * instead. Both go through exchange, which posts the form, checks the reply and wipes the form
 * fields and reply body on its way out. Neither writes a file: the caller holds the resulting
 * credentials in memory and has to save them.
 */
#include "bot/sheets/google_oauth.hpp"

#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "bot/sheets/loopback_redirect.hpp"
#include "support/base64.hpp"
#include "support/errors.hpp"
#include "support/http.hpp"
#include "support/log.hpp"

namespace qel::google {
namespace {

using Json = nlohmann::ordered_json;
namespace http = support::http;

// Random bytes as unpadded URL-safe Base64 (the form PKCE and the state take).
std::string random_text(std::size_t bytes) {
  // 24 bytes give 32 characters with no padding; 64 bytes give 88, of which two are "=" and are
  // removed, leaving 86. That lies within the 43 to 128 characters PKCE allows for a verifier.
  std::string raw(bytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1) {
    throw support::RuntimeError("the secure random source failed");
  }
  std::string text = support::base64url::encode(raw);
  support::secure_wipe(raw.data(), raw.size());
  text.erase(std::remove(text.begin(), text.end(), '='), text.end());
  return text;
}

// The PKCE challenge of a verifier: unpadded URL-safe Base64 of its SHA-256 (method S256).
std::string code_challenge(const support::Secret& verifier) {
  // The buffer fits the largest digest OpenSSL has; size says how much was filled. For SHA-256
  // that is 32 bytes, which encode to 44 characters, or 43 without the "=".
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(verifier.reveal().data(), verifier.size(), digest, &size, EVP_sha256(), nullptr) !=
      1) {
    throw support::RuntimeError("SHA-256 failed");
  }
  std::string text =
      support::base64url::encode(std::string_view(reinterpret_cast<const char*>(digest), size));
  text.erase(std::remove(text.begin(), text.end(), '='), text.end());
  return text;
}

// An OAuth error code ("invalid_grant") is safe to show; anything else from outside is not.
std::string shown_code(const Json& value) {
  // Anything but a short text of letters, digits, "_", "-" and "." gives an empty string, which
  // callers take as having no code to show. This keeps line breaks and long texts out of the
  // messages.
  if (!value.is_string()) return {};
  const auto& text = value.get_ref<const std::string&>();
  const bool plain =
      !text.empty() && text.size() <= 64 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-' || c == '.';
      });
  return plain ? text : std::string();
}

void wipe_fields(http::Pairs& fields) noexcept {
  for (auto& [name, value] : fields) support::secure_wipe(value.data(), value.size());
}

// Holds a reply that has passed the checks in exchange, so access_token is not empty here. An
// empty scopes list means that the endpoint named none.
struct TokenReply {
  support::Secret access_token;
  support::Secret refresh_token;  // empty when the endpoint sent none
  std::optional<double> expires_in;
  std::vector<std::string> scopes;
};

// One exchange with the token endpoint; the fields are wiped whatever happens.
TokenReply exchange(const std::string& token_uri, http::Pairs fields,
                    std::chrono::milliseconds timeout) {
  // Declared outside the try so that it outlives it. The fields are a copy of their own, so wiping
  // them leaves the caller's credentials intact.
  http::Reply reply;
  try {
    reply = http::post_form(token_uri, fields,
                            http::RequestOptions()
                                .with_timeout(timeout)
                                .with_header("Accept", "application/json")
                                .with_secret());
  } catch (...) {
    wipe_fields(fields);
    throw;
  }
  wipe_fields(fields);
  // Covers only the raw body. The parsed tree holds its own copies of the texts, which is why
  // wipe_texts is called on it separately.
  const support::WipeOnExit wipe_body(reply.body);
  if (!reply.ok()) {
    std::string code;
    try {
      Json body = reply.json();
      // contains comes first because operator[] on a tree that is not const would add the missing
      // key.
      if (body.is_object() && body.contains("error")) code = shown_code(body["error"]);
      wipe_texts(body);
    } catch (const support::ValueError&) {
      // Not JSON: the status says enough.
    }
    throw support::HttpError(reply.status,
                             fmt::format("The token endpoint {} refused the request: {} {}{}",
                                         http::redact_url(token_uri), reply.status, reply.reason,
                                         code.empty() ? "" : ": " + code));
  }
  Json body = reply.json();
  // Does not return. The code after each call relies on that, for instance when it reads a member
  // as a text right after refusing other types.
  const auto refuse = [&](std::string_view what) {
    wipe_texts(body);
    throw support::ValueError(fmt::format("Reply of {}: {}", http::redact_url(token_uri), what));
  };
  if (!body.is_object()) refuse("not a JSON object");
  TokenReply result;
  const auto text_of = [&](const char* key) -> support::Secret {
    const auto found = body.find(key);
    if (found == body.end() || found->is_null()) return {};
    if (!found->is_string()) refuse(fmt::format("\"{}\" is not a text", key));
    return support::Secret(found->get_ref<const std::string&>());
  };
  result.access_token = text_of("access_token");
  if (result.access_token.empty()) refuse("no access token");
  result.refresh_token = text_of("refresh_token");
  if (const auto found = body.find("expires_in"); found != body.end() && !found->is_null()) {
    // A value that is not a number becomes -1 and so meets the same refusal as a negative one.
    // Zero is accepted and gives a token that has already ended; a missing entry leaves the
    // lifetime unknown.
    const double seconds = found->is_number() ? found->get<double>() : -1.0;
    if (!std::isfinite(seconds) || seconds < 0) refuse("\"expires_in\" is not a number of seconds");
    result.expires_in = seconds;
  }
  if (const auto found = body.find("scope"); found != body.end() && found->is_string()) {
    const std::string_view scope = found->get_ref<const std::string&>();
    for (std::size_t start = 0; start < scope.size();) {
      // Without another space, find returns npos and min turns it into the end of the text. For "a
      // b" the second round finds end equal to start and adds nothing, so double spaces leave no
      // empty scope.
      const auto end = std::min(scope.find(' ', start), scope.size());
      if (end > start) result.scopes.emplace_back(scope.substr(start, end - start));
      start = end + 1;
    }
  }
  wipe_texts(body);
  return result;
}

// An unknown lifetime stays unknown: the credentials then have no expiry and never count as
// expired.
std::optional<WallTime> expiry_after(const std::optional<double>& seconds) {
  if (!seconds) return std::nullopt;
  return support::current_clock().now() +
         std::chrono::duration_cast<WallTime::duration>(std::chrono::duration<double>(*seconds));
}

// The first match wins. An absent field and an empty one look the same, so the caller treats both
// as missing.
std::string field(const http::Pairs& fields, std::string_view name) {
  for (const auto& [key, value] : fields) {
    if (key == name) return value;
  }
  return {};
}

}  // namespace

UserCredentials run_installed_app_flow(const ClientSecrets& client,
                                       const std::vector<std::string>& scopes,
                                       const SignInTimeouts& timeouts) {
  // Opened before anything else because its address is part of the authorization request. The
  // token request must repeat the same address, or the endpoint refuses the code.
  LoopbackRedirect redirect;
  const std::string redirect_uri = redirect.url();
  const std::string state = random_text(24);
  // Only the hash of the verifier goes through the browser. The verifier itself is sent with the
  // code, so a code picked up on the way is of no use without it.
  const support::Secret verifier(random_text(64));
  std::string scope;
  for (const auto& entry : scopes) scope += (scope.empty() ? "" : " ") + entry;
  // Offline access asks Google for a refresh token. The consent prompt is forced because a user
  // who has agreed before may otherwise get an access token alone.
  const std::string authorization_url =
      http::with_query(client.auth_uri, {{"response_type", "code"},
                                         {"client_id", client.client_id},
                                         {"redirect_uri", redirect_uri},
                                         {"scope", scope},
                                         {"state", state},
                                         {"access_type", "offline"},
                                         {"prompt", "consent"},
                                         {"code_challenge", code_challenge(verifier)},
                                         {"code_challenge_method", "S256"}});
  support::out_line("Please visit this URL to authorize this application: " + redirect_uri);

  auto answer = redirect.wait_for_answer(authorization_url, timeouts.browser);
  std::string code = field(answer, "code");
  const support::WipeOnExit wipe_code(code);
  const std::string error = field(answer, "error");
  // Compared before the answer is wiped. A missing state reads as empty and cannot equal the 32
  // characters sent.
  const bool ours = field(answer, "state") == state;
  wipe_fields(answer);
  // Tested before the code and the error, so that an answer from elsewhere is not reported as the
  // user's refusal.
  if (!ours) {
    throw support::ValueError(
        "The sign-in answer does not belong to this sign-in (its state differs)");
  }
  if (code.empty()) {
    const std::string shown = shown_code(Json(error));
    throw support::ValueError(
        fmt::format("The sign-in was refused{}", shown.empty() ? "" : ": " + shown));
  }
  TokenReply tokens = exchange(client.token_uri,
                               {{"grant_type", "authorization_code"},
                                {"code", code},
                                {"redirect_uri", redirect_uri},
                                {"client_id", client.client_id},
                                {"client_secret", std::string(client.client_secret.reveal())},
                                {"code_verifier", std::string(verifier.reveal())}},
                               timeouts.request);
  UserCredentials credentials;
  credentials.token = std::move(tokens.access_token);
  credentials.refresh_token = std::move(tokens.refresh_token);
  credentials.token_uri = client.token_uri;
  credentials.client_id = client.client_id;
  credentials.client_secret = client.client_secret;
  // The user may grant less than was asked, so the scopes in the reply take precedence. A reply
  // without them is taken to mean the requested ones.
  credentials.scopes = tokens.scopes.empty() ? scopes : tokens.scopes;
  credentials.expiry = expiry_after(tokens.expires_in);
  return credentials;
}

// exchange throws before the first assignment, so a failed refresh leaves the credentials as they
// were.
void refresh(UserCredentials& credentials, std::chrono::milliseconds timeout) {
  if (credentials.refresh_token.empty()) {
    throw support::ValueError("The saved sign-in has no refresh token");
  }
  TokenReply tokens = exchange(credentials.token_uri,
                               {{"grant_type", "refresh_token"},
                                {"refresh_token", std::string(credentials.refresh_token.reveal())},
                                {"client_id", credentials.client_id},
                                {"client_secret", std::string(credentials.client_secret.reveal())}},
                               timeout);
  credentials.token = std::move(tokens.access_token);
  // The endpoint often sends no new refresh token. Overwriting the old one with an empty text
  // would force a new sign-in once this access token ends.
  if (!tokens.refresh_token.empty()) credentials.refresh_token = std::move(tokens.refresh_token);
  if (!tokens.scopes.empty()) credentials.scopes = tokens.scopes;
  // Replaced even when the reply gives no lifetime, since the old expiry belongs to the old token.
  credentials.expiry = expiry_after(tokens.expires_in);
}

}  // namespace qel::google
