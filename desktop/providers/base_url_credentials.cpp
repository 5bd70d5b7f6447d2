#include "desktop/providers/base_url_credentials.h"

#include <fmt/format.h>

#include <array>

#include "common/net/extractors.h"
#include "common/text/unicode_text.h"

namespace zazava::providers {
namespace {

constexpr std::array<std::string_view, 4> kCredentialWords = {"key", "token", "secret", "password"};

bool names_a_credential(std::string_view name) {
  const std::string lower = text::to_ascii_lower(net::percent_decode(name));
  for (auto word : kCredentialWords) {
    if (lower.find(word) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> base_url_credential(std::string_view base_url) {
  std::string_view rest = text::trim_white_space(base_url);
  if (const auto scheme_end = rest.find("://"); scheme_end != std::string_view::npos)
    rest.remove_prefix(scheme_end + 3);
  rest = rest.substr(0, rest.find('#'));
  const auto authority_end = rest.find_first_of("/?");
  if (rest.substr(0, authority_end).find('@') != std::string_view::npos)
    return std::string("用户名或密码");
  const auto query_start = rest.find('?');
  if (query_start == std::string_view::npos) return std::nullopt;
  std::string_view query = rest.substr(query_start + 1);
  while (!query.empty()) {
    const auto pair_end = query.find_first_of("&;");
    std::string_view pair = query.substr(0, pair_end);
    std::string_view name = pair.substr(0, pair.find('='));
    if (names_a_credential(name)) return fmt::format("查询参数 `{}`", net::percent_decode(name));
    if (pair_end == std::string_view::npos) break;
    query.remove_prefix(pair_end + 1);
  }
  return std::nullopt;
}

std::string base_url_credential_error(std::string_view supplier_name, std::string_view credential) {
  return fmt::format(
      "supplier `{}` 的 base_url 不能包含凭据（{}）：base_url 会出现在 codex 的命令行上，"
      "请从 base_url 中去掉它，把 API key 填入 supplier 的 API key 一栏",
      supplier_name, credential);
}

}  // namespace zazava::providers
