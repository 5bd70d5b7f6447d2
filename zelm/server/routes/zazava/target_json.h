#pragma once

// The JSON form of a target, as the desktop program registers it: camelCase
// keys, the per-model keys also in snake_case, enumerations by name, sets of
// modalities as arrays (repeats collapse), and the positional array form.

#include "common/json/record.h"
#include "zelm/server/routes/zazava/target.h"

#include <boost/json/value.hpp>

#include <expected>
#include <string>
#include <string_view>

namespace zelm::target_route {

std::expected<ZazavaTarget, std::string> read_target(std::string_view text);
std::expected<ZazavaTarget, std::string> read_target(const boost::json::value& value);

}  // namespace zelm::target_route

template <>
struct zazava::json::EnumTraits<zelm::target_route::TargetCapability> {
  using C = zelm::target_route::TargetCapability;
  static constexpr std::array names{std::pair{C::text_only, std::string_view("text_only")},
                                    std::pair{C::multimodal, std::string_view("multimodal")}};
};

template <>
struct zazava::json::EnumTraits<zelm::target_route::InputModality> {
  using M = zelm::target_route::InputModality;
  static constexpr std::array names{
      std::pair{M::text, std::string_view("text")}, std::pair{M::image, std::string_view("image")},
      std::pair{M::audio, std::string_view("audio")},
      std::pair{M::video, std::string_view("video")}, std::pair{M::file, std::string_view("file")}};
};

template <>
struct zazava::json::EnumTraits<zelm::target_route::UnsupportedMultimodalPolicy> {
  using P = zelm::target_route::UnsupportedMultimodalPolicy;
  static constexpr std::array names{
      std::pair{P::fail, std::string_view("fail")},
      std::pair{P::strip_with_notice, std::string_view("strip_with_notice")}};
};

template <>
struct zazava::json::RecordTraits<zelm::target_route::ZazavaModelCapability> {
  using C = zelm::target_route::ZazavaModelCapability;
  static constexpr std::string_view name = "ZazavaModelCapability";
  static constexpr auto fields = std::tuple{
      field("inputModalities", &C::input_modalities).alias("input_modalities"),
      field("contextWindow", &C::context_window).alias("context_window").skip_if_absent()};
};

template <>
struct zazava::json::RecordTraits<zelm::target_route::ZazavaTarget> {
  using T = zelm::target_route::ZazavaTarget;
  static constexpr std::string_view name = "ZazavaTarget";
  static constexpr auto fields =
      std::tuple{field("targetId", &T::target_id).required(),
                 field("bearerToken", &T::bearer_token).required(),
                 field("supplierId", &T::supplier_id),
                 field("providerType", &T::provider_type).required(),
                 field("baseUrl", &T::base_url).required(),
                 field("wireApi", &T::wire_api),
                 field("apiKey", &T::api_key),
                 field("upstreamBearerToken", &T::upstream_bearer_token),
                 field("requiresDadeZeAuth", &T::requires_dadeze_auth),
                 field("model", &T::model),
                 field("models", &T::models),
                 field("capability", &T::capability),
                 field("inputModalities", &T::input_modalities),
                 field("modelCapabilities", &T::model_capabilities),
                 field("unsupportedMultimodalPolicy", &T::unsupported_multimodal_policy)};
};
