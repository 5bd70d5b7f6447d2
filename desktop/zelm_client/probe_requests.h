#pragma once

// The three fixed Responses requests of the supplier test (text, tool and
// image probes), the model they name, and the reading of an answer's text
// with the check that a live image answer recognised the probe image.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/value.hpp>

#include "desktop/app_state_db/provider_records.h"
#include "desktop/app_state_db/zelm_store_record.h"

namespace zazava::zelm_client {

inline constexpr std::string_view kSmokeTestModel = "zelm-smoke-test";

// The config's model, else the provider identity's (each trimmed).
std::optional<std::string> zelm_probe_model(const app_state::ProviderDefinition& provider,
                                            const app_state::ZelmSupplierSidecarConfig& config);

boost::json::value build_zelm_text_probe(const std::optional<std::string>& model);
boost::json::value build_zelm_tool_probe(const std::optional<std::string>& model);
boost::json::value build_zelm_image_probe(const std::optional<std::string>& model);

// "data:image/png;base64,..." of the probe image.
std::string zelm_probe_image_data_url();

// Appends the texts found in `value` (document order).
void collect_reply_text(const boost::json::value& value, std::vector<std::string>& out);

// The text of a model answer (Responses or Chat Completions form), pieces
// joined with line breaks; empty when there is none.
std::string extract_response_text(const boost::json::value& answer);

// Every word occurs in the text, ASCII case ignored.
bool reply_contains_all_words(std::string_view reply, const std::vector<std::string_view>& words);

// The words a live answer to the image probe must hold.
const std::vector<std::string_view>& image_probe_reference_words();

}  // namespace zazava::zelm_client
