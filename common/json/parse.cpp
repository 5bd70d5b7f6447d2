#include "common/json/record.h"

namespace zazava::json {

std::expected<boost::json::value, std::string> parse(std::string_view text) {
  TextSource source(text);
  boost::json::value out;
  if (!source.read_any(out) || !source.finish()) return std::unexpected(source.error());
  return out;
}

}  // namespace zazava::json
