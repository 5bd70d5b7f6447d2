#include "desktop/zelm_client/supplier_test.h"

// g++ 12 misreads the frame of long coroutines as a new/delete mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <algorithm>

#include <fmt/format.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "common/text/unicode_text.h"
#include "common/util/clock.h"
#include "desktop/zelm_client/probe_requests.h"
#include "desktop/zelm_client/sidecar_commands.h"
#include "desktop/zelm_client/sidecar_start.h"
#include "desktop/zelm_client/store_commands.h"
#include "desktop/zelm_client/supplier_lookups.h"
#include "desktop/zelm_client/target_calls.h"
#include "desktop/zelm_client/target_registration.h"

namespace zazava::zelm_client {
namespace {

namespace asio = boost::asio;
namespace js = boost::json;

// Builds one check; members not named stay null.
struct CheckBuilder {
  ZelmSupplierTestCheck check;
  CheckBuilder(std::string_view name, std::string_view status, std::string message) {
    check.name = name;
    check.status = status;
    check.message = std::move(message);
  }
  CheckBuilder& capability(std::string_view value) {
    check.capability = std::string(value);
    return *this;
  }
  CheckBuilder& code(std::string_view value) {
    check.code = std::string(value);
    return *this;
  }
  CheckBuilder& detail(js::value value) {
    check.detail = std::move(value);
    return *this;
  }
};

std::optional<std::string> trimmed(const std::optional<std::string>& text) {
  return trim_optional_string(text);
}

app_state::ProviderDefinition choose_provider(
    const std::optional<std::string>& requested,
    const std::vector<app_state::ProviderDefinition>& providers,
    const app_state::SupplierDefinition& supplier) {
  if (auto wanted = trimmed(requested)) {
    for (const auto& provider : providers) {
      if (provider.id == *wanted) return provider;
    }
  }
  for (const auto& provider : providers) {
    if (provider.default_supplier_id && *provider.default_supplier_id == supplier.id) {
      return provider;
    }
  }
  app_state::ProviderDefinition made_up;
  made_up.id = "zelm-test-provider-" + supplier.id;
  made_up.name = "Zelm Test (" + supplier.name + ")";
  made_up.default_supplier_id = supplier.id;
  made_up.created_at = now_ms();
  return made_up;
}

std::string capability_message(const ZelmResolvedCapability& capability) {
  return fmt::format("Runtime capability is {} from {} for provider {} / model {}.",
                     capability.capability, capability.source,
                     capability.provider_type.value_or("unconfigured"),
                     capability.model.value_or("default"));
}

js::value capability_detail(const ZelmResolvedCapability& capability) {
  js::array modalities;
  for (const auto& modality : capability.input_modalities)
    modalities.emplace_back(modality);
  auto optional_value = [](const auto& value) {
    return value ? js::value(*value) : js::value(nullptr);
  };
  return js::object{{"declaredCapability", capability.declared_capability},
                    {"runtimeCapability", capability.capability},
                    {"inputModalities", std::move(modalities)},
                    {"toolCalling", capability.tool_calling},
                    {"streaming", capability.streaming},
                    {"reasoning", capability.reasoning},
                    {"structuredOutput", capability.structured_output},
                    {"supportsUrlImages", capability.supports_url_images},
                    {"supportsBase64Images", capability.supports_base64_images},
                    {"contextWindow", optional_value(capability.context_window)},
                    {"unsupportedMultimodalPolicy", capability.unsupported_multimodal_policy},
                    {"source", capability.source},
                    {"verifiedAtMs", optional_value(capability.verified_at_ms)},
                    {"warning", optional_value(capability.warning)}};
}

ZelmSupplierTestCheck image_adapter_check(const std::expected<js::value, std::string>& answer,
                                          bool image_capable, bool policy_fail) {
  if (answer) {
    if (image_capable) {
      return CheckBuilder("multimodal image adapter", "pass",
                          "Image input converts through the Zazava adapter for the resolved "
                          "multimodal capability.")
          .capability("multimodal_image")
          .detail(*answer)
          .check;
    }
    if (!policy_fail) {
      return CheckBuilder("unsupported multimodal policy", "pass",
                          "Image input is stripped only because strip_with_notice is explicitly "
                          "configured.")
          .capability("unsupported_multimodal_policy")
          .detail(*answer)
          .check;
    }
    return CheckBuilder("unsupported multimodal policy", "fail",
                        "Text-only supplier accepted image input even though policy is fail. "
                        "This would silently corrupt user intent.")
        .capability("unsupported_multimodal_policy")
        .code("multimodal_gate_failed")
        .detail(*answer)
        .check;
  }
  if (image_capable || !policy_fail) {
    return CheckBuilder("multimodal image adapter", "fail", answer.error())
        .capability("multimodal_image")
        .code("multimodal_validation_failed")
        .check;
  }
  return CheckBuilder("unsupported multimodal policy", "pass",
                      "Text-only supplier rejects image input as designed: " + answer.error())
      .capability("unsupported_multimodal_policy")
      .check;
}

js::array passed_capabilities(const std::vector<ZelmSupplierTestCheck>& checks) {
  js::array capabilities;
  std::vector<std::string> seen;
  for (const auto& check : checks) {
    if (check.status != "pass" || !check.capability) continue;
    if (std::ranges::find(seen, *check.capability) != seen.end()) continue;
    seen.push_back(*check.capability);
    capabilities.emplace_back(*check.capability);
  }
  return capabilities;
}

struct OutcomeWork {
  const ZelmHost* host;
  std::string supplier_id;
  std::string status;
  js::array capabilities;
  bool live;
  js::value resolved;
};

// Writes lastProbe into the current store's config and saves the store;
// nothing when the config was removed meanwhile. Blocking.
std::expected<void, std::string> record_outcome(OutcomeWork& work) {
  const std::uint64_t now = now_ms();
  auto saved = work.host->store->change_and_save(
      [&](app_state::ZelmStore& store) {
        auto* config = find_supplier_config(store, work.supplier_id);
        if (config == nullptr) return false;
        std::optional<std::uint64_t> verified =
            work.status == "pass" ? std::optional(now) : zelm_supplier_probe_status(*config);
        config->settings["lastProbe"] =
            js::object{{"status", work.status},
                       {"checkedAtMs", now},
                       {"verifiedAtMs", verified ? js::value(*verified) : js::value(nullptr)},
                       {"capabilities", work.capabilities},
                       {"live", work.live},
                       {"resolvedCapability", work.resolved}};
        store.updated_at = now;
        return true;
      },
      [&](const app_state::ZelmStore& changed) {
        return save_zelm_store_document(*work.host, changed, now_ms());
      });
  if (!saved) return std::unexpected(std::move(saved.error()));
  return {};
}

asio::awaitable<std::expected<void, std::string>> record_outcome_on(OutcomeWork work) {
  co_return record_outcome(work);
}

}  // namespace

std::string overall_test_status(const std::vector<ZelmSupplierTestCheck>& checks) {
  const auto any = [&](std::string_view status) {
    return std::ranges::any_of(checks, [&](const auto& check) { return check.status == status; });
  };
  if (any("fail")) return "fail";
  if (any("blocked")) return "blocked";
  return "pass";
}

asio::awaitable<std::expected<ZelmSupplierTestResult, std::string>> test_zelm_supplier(
    const ZelmHost& host, ZelmSupplierTestRequest request) {
  const app_state::ZelmStore store = host.store->copy();
  const auto suppliers = host.suppliers();
  const auto providers = host.providers();

  const auto supplier_it =
      std::ranges::find(suppliers, request.supplier_id, &app_state::SupplierDefinition::id);
  if (supplier_it == suppliers.end()) {
    co_return std::unexpected(fmt::format("supplier `{}` not found", request.supplier_id));
  }
  const app_state::SupplierDefinition& supplier = *supplier_it;
  const auto provider = choose_provider(request.provider_id, providers, supplier);

  ZelmSupplierTestResult result;
  result.supplier_id = supplier.id;
  result.provider_id = provider.id;
  auto& checks = result.checks;
  auto finish = [&]() -> std::expected<ZelmSupplierTestResult, std::string> {
    result.status = overall_test_status(checks);
    result.runtime = read_zelm_runtime_status(host);
    return std::move(result);
  };

  if (!is_chat_completions_supplier(supplier)) {
    checks.push_back(CheckBuilder("Zelm route", "pass",
                                  "Supplier uses Responses directly; Zelm sidecar is not required.")
                         .check);
    co_return finish();
  }
  if (!store.runtime.enabled) {
    checks.push_back(CheckBuilder("runtime", "blocked",
                                  "Zelm runtime is disabled. Enable it before using Chat "
                                  "Completions suppliers with Codex.")
                         .code("runtime_disabled")
                         .check);
    co_return finish();
  }
  auto required = require_zelm_supplier_model(store, supplier);
  if (!required) {
    checks.push_back(CheckBuilder("configuration", "blocked", required.error())
                         .code("configuration_incomplete")
                         .check);
    co_return finish();
  }
  // Enabled runtime and a Chat Completions supplier: a config came back.
  const app_state::ZelmSupplierSidecarConfig supplier_config = std::move(**required);
  const auto* config = &supplier_config;
  auto endpoint = co_await start_zelm_sidecar(host, true);
  if (!endpoint) {
    checks.push_back(
        CheckBuilder("runtime", "fail", endpoint.error()).code("runtime_start_failed").check);
    co_return finish();
  }
  checks.push_back(
      CheckBuilder("runtime", "pass", "Zelm sidecar is running and health check passed.").check);

  auto registration =
      co_await register_zelm_target(host, *endpoint, store.runtime, provider, supplier, *config);
  if (!registration) {
    checks.push_back(CheckBuilder("target registration", "fail", registration.error())
                         .code("target_registration_failed")
                         .check);
    co_return finish();
  }
  checks.push_back(CheckBuilder("target registration", "pass",
                                "Registered target " + registration->target_id +
                                    " without exposing supplier token to Codex.")
                       .check);
  const auto& capability = registration->capability;
  checks.push_back(CheckBuilder("capability resolver", "pass", capability_message(capability))
                       .detail(capability_detail(capability))
                       .check);

  const js::value target(registration->body);
  const auto probe_model = zelm_probe_model(provider, *config);
  const auto text_probe = build_zelm_text_probe(probe_model);
  const auto tool_probe = build_zelm_tool_probe(probe_model);
  const auto image_probe = build_zelm_image_probe(probe_model);
  auto text = co_await validate_zelm_target(host, *endpoint, target, text_probe);
  checks.push_back(text ? CheckBuilder("Responses text adapter", "pass",
                                       "Codex Responses text input converts to upstream Chat "
                                       "Completions shape.")
                              .capability("text")
                              .detail(*text)
                              .check
                        : CheckBuilder("Responses text adapter", "fail", text.error())
                              .capability("text")
                              .code("adapter_text_failed")
                              .check);
  auto tool = co_await validate_zelm_target(host, *endpoint, target, tool_probe);
  checks.push_back(tool ? CheckBuilder("Tool adapter", "pass",
                                       "Function tool schema and tool_choice convert through the "
                                       "Zazava adapter.")
                              .capability("tools")
                              .detail(*tool)
                              .check
                        : CheckBuilder("Tool adapter", "fail", tool.error())
                              .capability("tools")
                              .code("adapter_tool_failed")
                              .check);
  const bool image_capable =
      std::ranges::find(capability.input_modalities, "image") != capability.input_modalities.end();
  const bool policy_fail = capability.unsupported_multimodal_policy == kPolicyFail;
  auto image = co_await validate_zelm_target(host, *endpoint, target, image_probe);
  checks.push_back(image_adapter_check(image, image_capable, policy_fail));

  if (!request.include_live) {
    checks.push_back(CheckBuilder("Live upstream text", "skipped",
                                  "Skipped by request. Enable live test to spend a real supplier "
                                  "call.")
                         .capability("live_text")
                         .code("live_test_skipped")
                         .check);
    checks.push_back(CheckBuilder("Live upstream image", "skipped",
                                  "Skipped by request. Enable live test to verify a real image "
                                  "call for multimodal suppliers.")
                         .capability("multimodal_image")
                         .code("live_image_test_skipped")
                         .check);
  } else {
    auto live = co_await call_zelm_target_responses(host, *registration, text_probe);
    checks.push_back(live ? CheckBuilder("Live upstream text", "pass",
                                         "Supplier accepted a real Zelm Responses request through "
                                         "the same target route Codex will use.")
                                .capability("live_text")
                                .detail(*live)
                                .check
                          : CheckBuilder("Live upstream text", "fail", live.error())
                                .capability("live_text")
                                .code("live_upstream_failed")
                                .check);
    if (!image_capable) {
      checks.push_back(CheckBuilder("Live upstream image", "skipped",
                                    "Skipped because the resolved capability is text-only.")
                           .capability("multimodal_image")
                           .code("live_image_skipped_text_only")
                           .check);
    } else {
      // The probe model is chosen again by the same rule: the same body.
      auto answer = co_await call_zelm_target_responses(host, *registration, image_probe);
      if (!answer) {
        checks.push_back(CheckBuilder("Live upstream image", "fail", answer.error())
                             .capability("multimodal_image")
                             .code("live_upstream_image_failed")
                             .check);
      } else if (reply_contains_all_words(extract_response_text(*answer),
                                          image_probe_reference_words())) {
        checks.push_back(CheckBuilder("Live upstream image", "pass",
                                      "Supplier identified the semantic image probe through the "
                                      "same target route Codex will use.")
                             .capability("multimodal_image")
                             .detail(*answer)
                             .check);
      } else {
        checks.push_back(CheckBuilder("Live upstream image", "fail",
                                      "Supplier returned 200 but did not identify the semantic "
                                      "image probe. This indicates the image payload or selected "
                                      "model is not actually vision-capable.")
                             .capability("multimodal_image")
                             .code("live_upstream_image_semantic_mismatch")
                             .detail(*answer)
                             .check);
      }
    }
  }

  // Built outside the co_await: g++ 12 destroys a temporary passed by value
  // to a coroutine inside a co_await expression twice.
  OutcomeWork outcome{&host,
                      supplier.id,
                      overall_test_status(checks),
                      passed_capabilities(checks),
                      request.include_live,
                      json::to_value(capability)};
  auto recording = record_outcome_on(std::move(outcome));
  auto saved = co_await asio::co_spawn(host.blocking, std::move(recording), asio::use_awaitable);
  if (!saved) co_return std::unexpected(std::move(saved.error()));
  result.target_id = registration->target_id;
  result.resolved_capability = capability;
  co_return finish();
}

}  // namespace zazava::zelm_client
