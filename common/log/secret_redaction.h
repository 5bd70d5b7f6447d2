#pragma once

// Cleans texts that come from a peer (an error answer, a client's failure
// text) of credentials before they are logged, stored or shown. A text that
// is one JSON value is cleaned by key name and written back compact with the
// members of every object sorted by name; any other text loses the tokens
// that follow a bearer prefix. Pure and infallible: callable from any thread.

#include <string>
#include <string_view>

#include <boost/json/value.hpp>

namespace zazava::log {

inline constexpr std::string_view kSecretMask = "[redacted]";

// For "Bearer ", then "bearer ", then "BEARER " (exact case, each pass over
// the result of the one before) keeps the prefix and puts "[redacted]" in
// place of the run after it, which ends before Unicode white space, a quote,
// an apostrophe, a comma, a semicolon, "<" or ">" (or at the end). An empty
// run still gets "[redacted]".
std::string redact_bearer_tokens(std::string_view text);

// A key is secret when its ASCII letters and digits, lower-cased, contain
// one of: authorization, bearer, apikey, token, secret, password, credential.
bool is_secret_key(std::string_view key);

// In place: every member under a secret key becomes "[redacted]" whatever it
// held; every other string loses its bearer tokens.
void redact_json_secrets(boost::json::value& value);

// A blank text comes back as it is; one JSON value (JSON white space around
// it allowed) is cleaned structurally and written compact, keys sorted; any
// other text goes through redact_bearer_tokens.
std::string redact_log_text(std::string_view text);

}  // namespace zazava::log
