#include "common/net/path_pattern.h"

#include "common/net/extractors.h"

namespace zazava::net {

PathPattern::PathPattern(std::string_view pattern) : text_(pattern) {
  std::size_t i = 0;
  std::string literal;
  while (i < pattern.size()) {
    if (pattern[i] == '{') {
      const auto close = pattern.find('}', i);
      if (close == std::string_view::npos) {
        literal.append(pattern.substr(i));
        break;
      }
      if (!literal.empty()) pieces_.push_back({false, std::move(literal)});
      literal.clear();
      pieces_.push_back({true, std::string(pattern.substr(i + 1, close - i - 1))});
      i = close + 1;
    } else {
      literal.push_back(pattern[i]);
      ++i;
    }
  }
  if (!literal.empty()) pieces_.push_back({false, std::move(literal)});
}

std::optional<std::size_t> PathPattern::match(std::string_view path, PathParams& params) const {
  std::size_t pos = 0;
  const std::size_t params_before = params.size();
  for (const auto& piece : pieces_) {
    if (!piece.is_param) {
      if (path.substr(pos, piece.text.size()) != piece.text) {
        params.resize(params_before);
        return std::nullopt;
      }
      pos += piece.text.size();
      continue;
    }
    std::size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    if (end == pos) {
      params.resize(params_before);
      return std::nullopt;
    }
    params.emplace_back(piece.text, percent_decode(path.substr(pos, end - pos)));
    pos = end;
  }
  return pos;
}

bool PathPattern::match_exact(std::string_view path, PathParams& params) const {
  const std::size_t params_before = params.size();
  const auto taken = match(path, params);
  if (taken && *taken == path.size()) return true;
  params.resize(params_before);
  return false;
}

std::optional<std::size_t> PathPattern::match_prefix(std::string_view path,
                                                     PathParams& params) const {
  const std::size_t params_before = params.size();
  const auto taken = match(path, params);
  if (taken && (*taken == path.size() || path[*taken] == '/')) return taken;
  params.resize(params_before);
  return std::nullopt;
}

}  // namespace zazava::net
