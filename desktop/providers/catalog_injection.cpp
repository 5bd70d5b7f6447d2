#include "desktop/providers/catalog_injection.h"

#include <fmt/format.h>

#include <limits>

#include "common/log/log.h"
#include "common/log/redact.h"
#include "common/text/unicode_text.h"
#include "desktop/agent/runtime/provider_config_overrides.h"
#include "desktop/providers/deepseek_catalog.h"
#include "desktop/providers/provider_model_catalog.h"
#include "desktop/providers/supplier_model_list.h"

namespace zazava::providers {
namespace {

constexpr std::string_view kCatalogKey = "model_catalog_json";
constexpr std::string_view kChatWireApi = "chat/completions";

auto catalog_log() {
  return log::logger("zazava_lib::provider_model_catalog");
}

bool same_id(std::string_view a, std::string_view b) {
  return a.size() == b.size() && text::to_ascii_lower(a) == text::to_ascii_lower(b);
}

bool has_chat_wire_api_argument(const agent::ConfigArgs& args) {
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] != "-c") continue;
    std::string_view item = args[i + 1];
    const auto eq = item.find('=');
    if (eq == std::string_view::npos || !item.substr(0, eq).ends_with(".wire_api")) continue;
    const std::string value = agent::decode_toml_value_text(item.substr(eq + 1));
    if (text::trim_white_space(value) == kChatWireApi) return true;
  }
  return false;
}

}  // namespace

bool should_inject_model_catalog(const agent::ConfigArgs& args,
                                 const std::optional<std::string>& requested_model,
                                 const std::optional<std::uint64_t>& configured_window,
                                 bool chat_supplier) {
  if (chat_supplier) return true;
  return configured_window && *configured_window > 0 && requested_model &&
         has_chat_wire_api_argument(args);
}

void apply_catalog_context_window(agent::SessionRuntime& runtime,
                                  const std::optional<std::string>& requested_model,
                                  const std::string& model_id,
                                  const std::vector<ProviderCatalogModel>& models) {
  std::optional<std::int64_t> own;
  for (const auto& model : models) {
    if (!same_id(model.id, model_id)) continue;
    if (model.context_window && *model.context_window > 0) own = model.context_window;
    break;
  }
  std::optional<std::int64_t> configured;
  if (runtime.model_context_window && *runtime.model_context_window > 0 && requested_model &&
      same_id(*requested_model, model_id)) {
    configured = static_cast<std::int64_t>(std::min<std::uint64_t>(
        *runtime.model_context_window, std::numeric_limits<std::int64_t>::max()));
  }
  const auto known = lookup_model_catalog_models(model_id);
  if (!own && !configured && !known) return;
  std::int64_t window = own ? *own : configured ? *configured : *known;
  if (known && *known < window) window = *known;
  runtime.model_context_window = static_cast<std::uint64_t>(std::max<std::int64_t>(window, 0));
  agent::set_config_arg(runtime.profile.config_args, "model_context_window",
                        fmt::format("{}", window));
  std::optional<std::int64_t> base;
  if (window > 0) {
    base = window;
  } else {
    base = known;
  }
  if (!base) return;
  agent::set_config_arg(runtime.profile.config_args, "model_auto_compact_token_limit",
                        fmt::format("{}", agent::auto_compact_token_limit(*base)));
}

boost::asio::awaitable<std::expected<void, std::string>> inject_provider_model_catalog(
    std::filesystem::path catalog_dir, std::optional<app_state::SupplierDefinition> supplier,
    std::optional<ManagedCatalogContext> context, agent::SessionRuntime& runtime,
    boost::asio::any_io_executor blocking) {
  auto& args = runtime.profile.config_args;
  if (!context && agent::config_arg_raw_value(args, kCatalogKey))
    co_return std::expected<void, std::string>{};

  std::optional<std::string> requested;
  if (runtime.model) requested = text::trim_to_optional(std::string_view(*runtime.model));

  const std::optional<app_state::SupplierDefinition>& examined =
      context && context->supplier ? context->supplier : supplier;
  if (examined && is_deepseek_responses_supplier(*examined)) {
    co_return apply_bundled_deepseek_catalog(catalog_dir, runtime, requested);
  }
  const bool chat_supplier = examined && text::trim_white_space(examined->wire_api) == kChatWireApi;
  if (!should_inject_model_catalog(args, requested, runtime.model_context_window, chat_supplier)) {
    co_return std::expected<void, std::string>{};
  }

  std::vector<ProviderCatalogModel> models;
  if (chat_supplier && !text::trim_white_space(examined->base_url).empty()) {
    auto fetched = co_await fetch_supplier_models(*examined, blocking);
    if (fetched) {
      models = std::move(*fetched);
    } else {
      catalog_log()->warn(
          "[zazava provider-model-catalog] failed to fetch supplier models supplier={} "
          "base_url={} error={}",
          examined->name, log::redact_url_for_log(examined->base_url), fetched.error());
    }
  }
  if (context) {
    if (!models.empty() && !context->model_capabilities.empty()) {
      models = apply_catalog_model_overrides(std::move(models), context->model_capabilities);
    } else if (models.empty()) {
      models = catalog_models_from_ids(context->model_ids, context->model_capabilities);
    }
  }

  auto model_id = resolve_catalog_model_id(requested, models);
  if (!model_id) {
    if (chat_supplier) {
      co_return std::unexpected(
          std::string("chat/completions supplier 未配置 model，且无法从 /v1/models 获取模型列表"));
    }
    co_return std::expected<void, std::string>{};
  }
  auto ordered = order_catalog_models(*model_id, models);
  const CatalogModelCapabilities defaults =
      context ? context->defaults : CatalogModelCapabilities{};
  auto path = write_provider_model_catalog(catalog_dir, runtime, requested, ordered, defaults);
  if (!path) co_return std::unexpected(path.error());
  const std::string path_text = text::to_valid_utf8(path->native());

  set_runtime_model(runtime, *model_id);
  apply_catalog_context_window(runtime, requested, *model_id, ordered);
  catalog_log()->info(
      "[zazava provider-model-catalog] injected model_catalog_json model={} models={} path={}",
      *model_id, ordered.size(), path_text);
  agent::replace_config_arg(args, kCatalogKey, agent::toml_string(path_text));
  drop_catalog_config_override(runtime);
  runtime.config_overrides.emplace_back(std::string(kCatalogKey), path_text);
  co_return std::expected<void, std::string>{};
}

}  // namespace zazava::providers
