#pragma once

// Which parts of a message's content may go upstream to a target: text and
// images only, the latter when the target accepts images. Other kinds fail
// the request, or become a short text notice under "strip_with_notice".

#include "zelm/server/routes/zazava/adapter/adapter_error.h"
#include "zelm/server/routes/zazava/target.h"

#include <boost/json/value.hpp>

#include <expected>
#include <string>
#include <string_view>

namespace zelm::target_route {

struct MultimodalCounts {
  unsigned image = 0;
  unsigned audio = 0;
  unsigned video = 0;
  unsigned file = 0;
};

const ZazavaModelCapability* find_target_model_capability(const ZazavaTarget& target,
                                                          std::string_view requested_model);
ModalitySet target_input_modalities(const ZazavaTarget& target);
bool target_supports_modality(const ZazavaTarget& target, std::string_view requested_model,
                              InputModality modality);
MultimodalCounts count_multimodal_parts(const boost::json::value& value);
std::string multimodal_omission_notice(const boost::json::value& part, std::string_view kind);

std::expected<boost::json::value, AdapterError> apply_multimodal_policy(
    const boost::json::value& content, const ZazavaTarget& target,
    std::string_view requested_model);

}  // namespace zelm::target_route
