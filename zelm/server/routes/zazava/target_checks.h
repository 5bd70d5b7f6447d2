#pragma once

// The checks every target passes before it is registered or validated, and
// the answer of a registration.

#include "zelm/config/validation/url_safety.h"
#include "zelm/core/errors/error_response.h"
#include "zelm/server/routes/zazava/target_json.h"

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelm::target_route {

// The credential sent upstream: upstreamBearerToken when the target has one
// (even a blank one), otherwise apiKey, trimmed; none when blank or absent.
std::optional<std::string> upstream_credential(const ZazavaTarget& target);

bool includes_text_modality(const ModalitySet& modalities);
// True when some model names modalities without text.
bool model_capabilities_lack_text(const std::map<std::string, ZazavaModelCapability>& capabilities);

// A DadeZE-style error answer with a null param.
HttpResponse target_validation_error_response(std::string_view message, unsigned status,
                                              std::string_view type, std::string_view code);

// The first failing check as a 400 answer: blank id, token, provider type
// or base URL; another wire API; a missing upstream credential; modalities
// without text, for the target or for one of its models.
std::expected<void, HttpResponse> validate_target(const ZazavaTarget& target);

// The base URL passes the upstream address check of configured providers
// (no loopback, private, link-local or metadata addresses, also behind a
// name), unless its host is one of `private_hosts`. Resolves names: call it
// where blocking is allowed.
std::expected<void, HttpResponse> check_target_base_url(
    const ZazavaTarget& target, const config::HostResolver& resolver,
    const std::vector<std::string>& private_hosts);

// What a registration answers: the target's id and input capabilities and
// its models; never its tokens or keys.
struct TargetRegistrationAnswer {
  std::string target_id;
  TargetCapability capability = TargetCapability::text_only;
  std::optional<ModalitySet> input_modalities;
  std::map<std::string, ZazavaModelCapability> model_capabilities;
  std::vector<std::string> models;
};

TargetRegistrationAnswer registration_answer(const ZazavaTarget& target);

}  // namespace zelm::target_route

template <>
struct zazava::json::RecordTraits<zelm::target_route::TargetRegistrationAnswer> {
  using A = zelm::target_route::TargetRegistrationAnswer;
  static constexpr std::string_view name = "TargetRegistrationAnswer";
  static constexpr auto fields =
      std::tuple{field("targetId", &A::target_id), field("capability", &A::capability),
                 field("inputModalities", &A::input_modalities).skip_if_absent(),
                 field("modelCapabilities", &A::model_capabilities), field("models", &A::models)};
};
