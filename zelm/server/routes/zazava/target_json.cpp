#include "zelm/server/routes/zazava/target_json.h"

namespace zelm::target_route {

std::expected<ZazavaTarget, std::string> read_target(std::string_view text) {
  return zazava::json::from_json<ZazavaTarget>(text);
}

std::expected<ZazavaTarget, std::string> read_target(const boost::json::value& value) {
  return zazava::json::from_value<ZazavaTarget>(value);
}

}  // namespace zelm::target_route
