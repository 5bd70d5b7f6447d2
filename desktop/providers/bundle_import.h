#pragma once
// A provider and the supplier it runs on, imported together: the command
// argument's records (read strictly: unknown keys are refused at every
// level) and the answer.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/json/record.h"
#include "desktop/app_state_db/provider_records.h"
#include "desktop/settings/app_settings.h"
#include "desktop/settings/app_settings_json.h"

namespace zazava::providers {

struct ProviderSupplierImportProvider {
  std::string name;
  std::optional<std::string> description;
  std::optional<std::string> launcher_name;
  std::optional<std::string> model;
  std::optional<std::int64_t> model_context_window;
  std::optional<std::string> model_reasoning_effort;
  std::optional<std::string> preferred_auth_method;
  std::optional<std::string> service_tier;
  bool disable_response_storage = false;
  std::vector<app_state::ProviderExtraArg> extra_args;
};

struct ProviderSupplierImportSupplier {
  std::string name;
  std::string base_url;
  std::string wire_api;
  bool requires_dadeze_auth = false;
};

struct ProviderSupplierImportInput {
  ProviderSupplierImportProvider provider;
  ProviderSupplierImportSupplier supplier;
  std::optional<std::string> api_key;  // a secret: becomes the supplier's token
  bool activate = false;
};

struct ProviderSupplierImportResult {
  app_state::ProviderStore provider_store;
  app_state::SupplierStore supplier_store;
  settings::AppSettings app_settings;
};

// The settings record in its written form inside the answer.
struct AppSettingsField {
  template <class Source>
  static bool read(Source&, settings::AppSettings&) {
    return false;  // the answer is only written
  }
  template <class Writer>
  static void write(Writer& writer, const settings::AppSettings& value) {
    writer.any(settings::app_settings_to_value(value));
  }
};

}  // namespace zazava::providers

template <>
struct zazava::json::RecordTraits<zazava::providers::ProviderSupplierImportProvider> {
  using R = zazava::providers::ProviderSupplierImportProvider;
  static constexpr std::string_view name = "ProviderSupplierImportProvider";
  static constexpr auto fields =
      std::tuple{field("name", &R::name).required(),
                 field("description", &R::description),
                 field("launcherName", &R::launcher_name),
                 field("model", &R::model),
                 field("modelContextWindow", &R::model_context_window),
                 field("modelReasoningEffort", &R::model_reasoning_effort),
                 field("preferredAuthMethod", &R::preferred_auth_method),
                 field("serviceTier", &R::service_tier),
                 field("disableResponseStorage", &R::disable_response_storage),
                 field("extraArgs", &R::extra_args)};
  static constexpr bool deny_unknown_fields = true;
};

template <>
struct zazava::json::RecordTraits<zazava::providers::ProviderSupplierImportSupplier> {
  using R = zazava::providers::ProviderSupplierImportSupplier;
  static constexpr std::string_view name = "ProviderSupplierImportSupplier";
  static constexpr auto fields =
      std::tuple{field("name", &R::name).required(), field("baseUrl", &R::base_url).required(),
                 field("wireApi", &R::wire_api).required(),
                 field("requiresDadezeAuth", &R::requires_dadeze_auth).required()};
  static constexpr bool deny_unknown_fields = true;
};

template <>
struct zazava::json::RecordTraits<zazava::providers::ProviderSupplierImportInput> {
  using R = zazava::providers::ProviderSupplierImportInput;
  static constexpr std::string_view name = "ProviderSupplierImportInput";
  static constexpr auto fields = std::tuple{
      field("provider", &R::provider).required(), field("supplier", &R::supplier).required(),
      field("apiKey", &R::api_key), field("activate", &R::activate)};
  static constexpr bool deny_unknown_fields = true;
};

template <>
struct zazava::json::RecordTraits<zazava::providers::ProviderSupplierImportResult> {
  using R = zazava::providers::ProviderSupplierImportResult;
  static constexpr std::string_view name = "ProviderSupplierImportResult";
  static constexpr auto fields = std::tuple{
      field("providerStore", &R::provider_store), field("supplierStore", &R::supplier_store),
      field<zazava::providers::AppSettingsField>("appSettings", &R::app_settings).never_read()};
};
