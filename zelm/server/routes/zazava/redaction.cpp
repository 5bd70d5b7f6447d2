#include "zelm/server/routes/zazava/redaction.h"

#include "common/log/secret_redaction.h"

namespace zelm::target_route {

void redact_json_value(boost::json::value& value) {
  ::zazava::log::redact_json_secrets(value);
}

std::string redact_secrets(std::string_view text) {
  return ::zazava::log::redact_log_text(text);
}

}  // namespace zelm::target_route
