#pragma once

#include "common/net/request_context.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zazava::net {

// A path such as "/v1/keys/{id}/rotate": literal text and `{name}` segments.
// A `{name}` segment matches exactly one non-empty path segment (no "/") and
// hands its percent-decoded text to the handler under that name.
class PathPattern {
 public:
  explicit PathPattern(std::string_view pattern);

  const std::string& text() const noexcept { return text_; }

  // Matches the whole of `path`; appends the parameters on success.
  bool match_exact(std::string_view path, PathParams& params) const;

  // Matches a leading part of `path` that ends at a segment boundary (the end
  // of the path or a "/"); returns how many characters it took. "/v1" takes
  // "/v1" and "/v1/models" but not "/v10".
  std::optional<std::size_t> match_prefix(std::string_view path, PathParams& params) const;

 private:
  struct Piece {
    bool is_param = false;
    std::string text;  // literal text, or the parameter name
  };

  std::optional<std::size_t> match(std::string_view path, PathParams& params) const;

  std::string text_;
  std::vector<Piece> pieces_;
};

}  // namespace zazava::net
