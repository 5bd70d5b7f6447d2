#include "desktop/providers/deepseek_catalog.h"

#include <fmt/format.h>

#include <array>

#include <boost/url/parse.hpp>

#include "common/log/log.h"
#include "common/text/unicode_text.h"
#include "desktop/agent/runtime/config_args.h"
#include "desktop/providers/catalog_models.h"
#include "desktop/providers/provider_model_catalog.h"

namespace zazava::providers {
namespace {

constexpr std::string_view kCatalogText =
#include "desktop/providers/deepseek_catalog_text.inc"
    ;
constexpr std::string_view kInstructions =
#include "desktop/providers/deepseek_instructions_text.inc"
    ;

constexpr std::array<std::string_view, 17> kManagedKeys = {"profile",
                                                           "model",
                                                           "model_reasoning_effort",
                                                           "model_context_window",
                                                           "model_auto_compact_token_limit",
                                                           "model_auto_compact_token_limit_scope",
                                                           "base_instructions",
                                                           "model_instructions_file",
                                                           "compact_prompt",
                                                           "experimental_compact_prompt_file",
                                                           "service_tier",
                                                           "model_verbosity",
                                                           "model_reasoning_summary",
                                                           "plan_mode_reasoning_effort",
                                                           "experimental_use_unified_exec_tool",
                                                           "preferred_auth_method",
                                                           "forced_login_method"};

bool same_id(std::string_view a, std::string_view b) {
  return a.size() == b.size() && text::to_ascii_lower(a) == text::to_ascii_lower(b);
}

auto catalog_log() {
  return log::logger("zazava_lib::provider_model_catalog");
}

}  // namespace

std::string_view deepseek_catalog_text() {
  return kCatalogText;
}

std::expected<DeepSeekResponsesModelCatalog, std::string> read_deepseek_catalog(
    std::string_view text) {
  return json::from_json<DeepSeekResponsesModelCatalog>(text);
}

bool is_deepseek_responses_supplier(const app_state::SupplierDefinition& supplier) {
  if (!same_id(text::trim_white_space(supplier.wire_api), "responses")) return false;
  auto url = boost::urls::parse_absolute_uri(text::trim_white_space(supplier.base_url));
  if (!url || !url->has_authority()) return false;
  const auto host = url->encoded_host();
  if (host.empty()) return false;
  return same_id(std::string_view(host.data(), host.size()), kDeepSeekApiHost);
}

void drop_deepseek_managed_config_overrides(
    std::vector<std::pair<std::string, std::string>>& overrides) {
  std::erase_if(overrides, [](const auto& pair) {
    return std::ranges::find(kManagedKeys, text::trim_white_space(pair.first)) !=
           kManagedKeys.end();
  });
}

boost::json::object build_deepseek_catalog_entry(const DeepSeekResponsesModel& model) {
  boost::json::array levels;
  for (const auto& effort : model.supported_reasoning_efforts) {
    levels.push_back(
        boost::json::object{{"description", effort.description}, {"effort", effort.id}});
  }
  boost::json::object entry;
  entry["additional_speed_tiers"] = boost::json::array();
  entry["apply_patch_tool_type"] = "freeform";
  entry["auto_compact_token_limit"] = nullptr;
  entry["auto_review_model_override"] = nullptr;
  entry["availability_nux"] = nullptr;
  entry["base_instructions"] = kInstructions;
  entry["comp_hash"] = "3000";
  entry["context_window"] = model.context_window;
  entry["default_reasoning_level"] = model.default_reasoning_effort;
  entry["default_reasoning_summary"] = "none";
  entry["default_service_tier"] = nullptr;
  entry["default_verbosity"] = "low";
  entry["description"] = model.description;
  entry["display_name"] = model.label;
  entry["effective_context_window_percent"] = 95;
  entry["experimental_supported_tools"] = boost::json::array();
  entry["include_skills_usage_instructions"] = false;
  entry["input_modalities"] = boost::json::array{"text"};
  entry["max_context_window"] = model.max_context_window;
  entry["minimal_client_version"] = model.minimal_client_version;
  entry["model_messages"] = boost::json::object{
      {"approvals", nullptr},
      {"instructions_template", kInstructions},
      {"instructions_variables", boost::json::object{{"personality_default", ""},
                                                     {"personality_friendly", ""},
                                                     {"personality_pragmatic", ""}}}};
  entry["multi_agent_version"] = "v2";
  entry["prefer_websockets"] = false;
  entry["priority"] = model.priority;
  entry["reasoning_summary_format"] = "experimental";
  entry["shell_type"] = "shell_command";
  entry["slug"] = model.id;
  entry["support_verbosity"] = true;
  entry["supported_in_api"] = true;
  entry["supported_reasoning_levels"] = std::move(levels);
  entry["supports_base64_images"] = false;
  entry["supports_image_detail_original"] = false;
  entry["supports_parallel_tool_calls"] = true;
  entry["supports_reasoning_summaries"] = true;
  entry["supports_search_tool"] = true;
  entry["supports_url_images"] = false;
  entry["tool_mode"] = nullptr;
  entry["truncation_policy"] = boost::json::object{{"limit", 10000}, {"mode", "tokens"}};
  entry["upgrade"] = nullptr;
  entry["use_responses_lite"] = false;
  entry["visibility"] = "list";
  entry["web_search_tool_type"] = "text";
  return entry;
}

std::expected<void, std::string> apply_bundled_deepseek_catalog(
    const std::filesystem::path& catalog_dir, agent::SessionRuntime& runtime,
    const std::optional<std::string>& requested_model) {
  auto catalog = read_deepseek_catalog(kCatalogText);
  if (!catalog) {
    return std::unexpected("bundled DeepSeek Responses model catalog is invalid: " +
                           catalog.error());
  }
  std::vector<ProviderCatalogModel> candidates;
  for (const auto& model : catalog->models) {
    candidates.push_back(
        {model.id, model.context_window, std::vector<std::string>{"text"}, true, true});
  }
  auto model_id = resolve_catalog_model_id(requested_model, candidates);
  if (!model_id)
    return std::unexpected(std::string("bundled DeepSeek Responses model catalog is empty"));
  const DeepSeekResponsesModel* model = nullptr;
  for (const auto& candidate : catalog->models) {
    if (same_id(candidate.id, *model_id)) {
      model = &candidate;
      break;
    }
  }
  if (model == nullptr) {
    return std::unexpected(fmt::format("DeepSeek model metadata is missing for `{}`", *model_id));
  }

  auto& args = runtime.profile.config_args;
  for (auto key : kManagedKeys)
    agent::remove_config_args(args, key);
  drop_deepseek_managed_config_overrides(runtime.config_overrides);
  runtime.model_context_window.reset();
  runtime.service_tier.reset();

  const std::optional<std::string>& candidate = runtime.model_reasoning_effort
                                                    ? runtime.model_reasoning_effort
                                                    : runtime.profile.reasoning_effort;
  std::string effort = model->default_reasoning_effort;
  if (candidate) {
    std::string_view trimmed = text::trim_white_space(*candidate);
    if (!trimmed.empty() &&
        std::ranges::any_of(model->supported_reasoning_efforts,
                            [&](const auto& e) { return same_id(e.id, trimmed); })) {
      effort = std::string(trimmed);
    }
  }
  effort = text::to_ascii_lower(effort);
  runtime.model_reasoning_effort = effort;
  runtime.profile.reasoning_effort = effort;
  agent::replace_config_arg(args, "model_reasoning_effort", agent::toml_string(effort));
  runtime.preferred_auth_method = "apikey";
  agent::replace_config_arg(args, "preferred_auth_method", agent::toml_string("apikey"));
  agent::replace_config_arg(args, "forced_login_method", agent::toml_string("api"));
  set_runtime_model(runtime, *model_id);

  boost::json::array entries;
  for (const auto& entry : catalog->models)
    entries.push_back(build_deepseek_catalog_entry(entry));
  const boost::json::value document = boost::json::object{{"models", std::move(entries)}};
  if (auto check = check_catalog_schema(document); !check) return std::unexpected(check.error());
  auto path = store_catalog_text(provider_model_catalog_path(catalog_dir, runtime.route_key),
                                 catalog_json_text(document));
  if (!path) return std::unexpected(path.error());
  const std::string path_text = text::to_valid_utf8(path->native());
  agent::replace_config_arg(args, "model_catalog_json", agent::toml_string(path_text));
  drop_catalog_config_override(runtime);
  runtime.config_overrides.emplace_back("model_catalog_json", path_text);
  catalog_log()->info(
      "[zazava provider-model-catalog] injected DeepSeek Responses catalog model={} models={} "
      "path={}",
      *model_id, catalog->models.size(), path_text);
  return {};
}

}  // namespace zazava::providers
