#pragma once

// One registered upstream target: a Chat Completions supplier that the agent
// reaches through the per-target scope /zazava/{target_id}/v1. The desktop
// program registers targets; the sidecar keeps them in memory only.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zelm::target_route {

enum class TargetCapability { text_only, multimodal };

// Declaration order is the order of a modality set.
enum class InputModality { text, image, audio, video, file };

enum class UnsupportedMultimodalPolicy { fail, strip_with_notice };

using ModalitySet = std::set<InputModality>;

struct ZazavaModelCapability {
  ModalitySet input_modalities;  // empty: not given
  std::optional<std::uint64_t> context_window;
};

struct ZazavaTarget {
  std::string target_id;
  std::string bearer_token;
  std::optional<std::string> supplier_id;
  std::string provider_type;
  std::string base_url;
  std::string wire_api = "chat/completions";
  std::optional<std::string> api_key;
  std::optional<std::string> upstream_bearer_token;
  bool requires_dadeze_auth = true;
  std::optional<std::string> model;
  std::vector<std::string> models;
  TargetCapability capability = TargetCapability::text_only;
  std::optional<ModalitySet> input_modalities;  // present and empty accepts nothing
  std::map<std::string, ZazavaModelCapability> model_capabilities;
  UnsupportedMultimodalPolicy unsupported_multimodal_policy = UnsupportedMultimodalPolicy::fail;
};

}  // namespace zelm::target_route
