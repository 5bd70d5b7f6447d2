#include "common/log/redact.h"

#include <array>

#include "common/text/unicode_text.h"

namespace zazava::log {

std::string redact_authorization_text(std::string_view text) {
  static constexpr std::array<std::string_view, 4> kMarkers = {
      "Bearer ", "bearer ", "Authorization: ", "authorization: "};
  std::string out(text);
  for (const std::string_view marker : kMarkers) {
    std::size_t search_from = 0;
    while (true) {
      const std::size_t found = out.find(marker, search_from);
      if (found == std::string::npos) break;
      const std::size_t secret_begin = found + marker.size();
      const std::size_t secret_end = text::find_white_space(out, secret_begin);
      out.replace(secret_begin, secret_end - secret_begin, kRedacted);
      search_from = secret_begin + kRedacted.size();
    }
  }
  return out;
}

std::string redact_url_for_log(std::string_view url) {
  constexpr std::string_view kSeparator = "://";
  const std::size_t separator = url.find(kSeparator);
  if (separator == std::string_view::npos) return "<invalid-url>";
  const std::string_view scheme = url.substr(0, separator);
  std::string_view rest = url.substr(separator + kSeparator.size());

  std::string_view suffix;
  const std::size_t cut = rest.find_first_of("?#");
  if (cut != std::string_view::npos) {
    suffix = rest[cut] == '?' ? "?<redacted-query>" : "#<redacted-fragment>";
    rest = rest.substr(0, cut);
  }
  const std::size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  const std::string_view path = slash == std::string_view::npos ? "" : rest.substr(slash);

  std::string out(scheme);
  out += kSeparator;
  const std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    out += "<credentials>@";
    authority = authority.substr(at + 1);
  }
  out += authority;
  out += path;
  out += suffix;
  return out;
}

}  // namespace zazava::log
