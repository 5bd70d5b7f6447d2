#pragma once

// Masks secrets in texts before they are logged, shown or stored.

#include <string>
#include <string_view>

namespace zazava::log {

inline constexpr std::string_view kRedacted = "[redacted]";

// Replaces what follows each of "Bearer ", "bearer ", "Authorization: " and
// "authorization: " (exact case, applied one marker after the other) up to
// the next Unicode white space or the end with "[redacted]"; an empty secret
// still gets "[redacted]". So "Authorization: Bearer abc" becomes
// "Authorization: [redacted] [redacted]".
std::string redact_authorization_text(std::string_view text);

// The form of a URL that may appear in a log line: the query becomes
// "?<redacted-query>", the fragment "#<redacted-fragment>" (everything after
// the first "?" or "#" goes), user information "<credentials>@", and a text
// without "://" is "<invalid-url>".
std::string redact_url_for_log(std::string_view url);

}  // namespace zazava::log
