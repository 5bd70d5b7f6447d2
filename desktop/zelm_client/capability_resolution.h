#pragma once

// What one supplier model can do (input modalities, image forms, tools,
// streaming, structured output, reasoning, context window) as resolved from
// the supplier's Zelm settings and the built-in provider preset, with
// override rules and a text-only answer when nothing declares anything.
// Pure: no I/O, no locks, no errors.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <boost/json/value.hpp>

#include "common/json/record.h"
#include "desktop/app_state_db/zelm_store_record.h"

namespace zazava::zelm_client {

inline constexpr std::string_view kUnknownCapabilityWarning =
    "Unknown provider/model capabilities are treated as text-only until JSON settings, a "
    "provider preset, manual override, or probe proves otherwise.";

// What one capability object declares; absent = not declared.
struct ZelmCapabilityDeclaration {
  std::optional<std::vector<std::string>> input_modalities;
  std::optional<bool> tool_calling;
  std::optional<bool> streaming;
  std::optional<std::string> reasoning;
  std::optional<bool> structured_output;
  std::optional<bool> supports_url_images;
  std::optional<bool> supports_base64_images;
  std::optional<std::int64_t> context_window;

  bool declares_anything() const;
  bool operator==(const ZelmCapabilityDeclaration&) const = default;
};

struct ZelmResolvedCapability {
  std::optional<std::string> provider_type;
  std::optional<std::string> model;
  std::string declared_capability = "text_only";
  std::string capability = "text_only";
  std::vector<std::string> input_modalities{"text"};
  bool tool_calling = false;
  bool streaming = true;
  std::string reasoning = "none";
  bool structured_output = false;
  bool supports_url_images = false;
  bool supports_base64_images = false;
  std::optional<std::int64_t> context_window;
  std::string unsupported_multimodal_policy = "fail";
  std::string source = "unknown_fail_closed";
  std::optional<std::uint64_t> verified_at_ms;
  std::optional<std::string> warning;

  bool operator==(const ZelmResolvedCapability&) const = default;
};

// true/false, or a string "true"/"yes"/"1"/"false"/"no"/"0" (trimmed, any
// ASCII case); anything else gives none.
std::optional<bool> parse_flexible_bool(const boost::json::value& value);

// The declaration of one capability object; none when it is not an object
// or declares nothing usable.
std::optional<ZelmCapabilityDeclaration> parse_zelm_capability_declaration(
    const boost::json::value& value);

// The settings' modelCapabilities entry for `model` (trimmed, ASCII case
// ignored; keys examined in ascending byte order), or null.
const boost::json::value* find_model_capability_entry(const boost::json::value& settings,
                                                      const std::optional<std::string>& model);

// Every field the overlay declares replaces the base's.
ZelmCapabilityDeclaration merge_capability_declaration(ZelmCapabilityDeclaration base,
                                                       const ZelmCapabilityDeclaration& overlay);

// Always a complete record; `provider_type` and `model` are copied in as
// given and normalised only for the look-ups.
ZelmResolvedCapability resolve_zelm_model_capability(
    const app_state::ZelmRuntimeConfig& runtime, const app_state::ZelmSupplierSidecarConfig& config,
    const std::optional<std::string>& provider_type, const std::optional<std::string>& model);

}  // namespace zazava::zelm_client

template <>
struct zazava::json::RecordTraits<zazava::zelm_client::ZelmResolvedCapability> {
  using R = zazava::zelm_client::ZelmResolvedCapability;
  static constexpr std::string_view name = "ZelmResolvedCapability";
  static constexpr auto fields = std::tuple{
      field("providerType", &R::provider_type),
      field("model", &R::model),
      field("declaredCapability", &R::declared_capability),
      field("capability", &R::capability),
      field("inputModalities", &R::input_modalities),
      field("toolCalling", &R::tool_calling),
      field("streaming", &R::streaming),
      field("reasoning", &R::reasoning),
      field("structuredOutput", &R::structured_output),
      field("supportsUrlImages", &R::supports_url_images),
      field("supportsBase64Images", &R::supports_base64_images),
      field("contextWindow", &R::context_window),
      field("unsupportedMultimodalPolicy", &R::unsupported_multimodal_policy),
      field("source", &R::source),
      field("verifiedAtMs", &R::verified_at_ms),
      field("warning", &R::warning),
  };
};
