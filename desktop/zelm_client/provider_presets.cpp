#include "desktop/zelm_client/provider_presets.h"

#include <string_view>

#include <boost/json/parse.hpp>

namespace zazava::zelm_client {
namespace {

constexpr std::string_view kPresetText = R"json({
  "version": 1,
  "providers": [
    {
      "value": "deepseek",
      "label": "DeepSeek",
      "capability": "text_only",
      "model": "deepseek-v4-pro",
      "models": ["deepseek-v4-pro", "deepseek-v4-flash"],
      "subagentPreferredModel": "deepseek-v4-flash",
      "settings": {
        "defaultModelCapability": {
          "inputModalities": ["text"],
          "toolCalling": true,
          "streaming": true,
          "reasoning": "provider_specific",
          "structuredOutput": false,
          "supportsUrlImages": false,
          "supportsBase64Images": false,
          "contextWindow": 1000000
        }
      }
    },
    {
      "value": "xiaomi_mimo",
      "label": "Xiaomi MiMo",
      "capability": "multimodal",
      "model": "mimo-v2.5",
      "models": ["mimo-v2.5", "mimo-v2.5-pro", "mimo-v2-omni"],
      "subagentPreferredModel": "mimo-v2.5",
      "settings": {
        "defaultModelCapability": {
          "inputModalities": ["text"],
          "toolCalling": true,
          "streaming": true,
          "reasoning": "provider_specific",
          "structuredOutput": false,
          "supportsUrlImages": false,
          "supportsBase64Images": false
        },
        "modelCapabilities": {
          "mimo-v2-omni": {
            "inputModalities": ["text", "image"],
            "supportsUrlImages": true,
            "supportsBase64Images": true,
            "contextWindow": 256000
          },
          "mimo-v2.5": {
            "inputModalities": ["text", "image"],
            "supportsUrlImages": true,
            "supportsBase64Images": true,
            "contextWindow": 1000000
          },
          "mimo-v2.5-pro": {
            "inputModalities": ["text"],
            "contextWindow": 1000000
          }
        }
      }
    },
    {
      "value": "dadeze_compatible",
      "label": "DadeZE compatible",
      "capability": "text_only",
      "settings": {
        "defaultModelCapability": {
          "inputModalities": ["text"],
          "toolCalling": true,
          "streaming": true,
          "reasoning": "none",
          "structuredOutput": false,
          "supportsUrlImages": false,
          "supportsBase64Images": false
        }
      }
    },
    {
      "value": "custom",
      "label": "Custom",
      "capability": "text_only",
      "settings": {
        "defaultModelCapability": {
          "inputModalities": ["text"],
          "toolCalling": true,
          "streaming": true,
          "reasoning": "none",
          "structuredOutput": false,
          "supportsUrlImages": false,
          "supportsBase64Images": false
        }
      }
    }
  ]
})json";

boost::json::value parse_presets() {
  boost::system::error_code ec;
  auto value = boost::json::parse(kPresetText, ec);
  if (ec || !value.is_object()) return boost::json::object{{"providers", boost::json::array{}}};
  return value;
}

}  // namespace

const boost::json::value& zelm_provider_presets() {
  static const boost::json::value presets = parse_presets();
  return presets;
}

}  // namespace zazava::zelm_client
