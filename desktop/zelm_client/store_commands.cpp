#include "desktop/zelm_client/store_commands.h"

// g++ 12 misreads the frame of long coroutines as a new/delete mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "common/text/unicode_text.h"
#include "common/util/clock.h"
#include "desktop/app_state_db/document_store.h"
#include "desktop/zelm_client/supplier_lookups.h"

namespace zazava::zelm_client {
namespace {

namespace asio = boost::asio;

constexpr std::string_view kLastProbe = "lastProbe";

std::optional<std::string> comparison_form(const std::optional<std::string>& text) {
  return normalize_optional_lowercase(text);
}

std::vector<std::string> normalize_zelm_model_list(const std::vector<std::string>& models) {
  std::vector<std::string> list;
  for (const auto& model : models) {
    auto trimmed = text::trim_white_space(model);
    if (!trimmed.empty()) list.emplace_back(trimmed);
  }
  return list;
}

boost::json::object zelm_settings_without_probe(const boost::json::object& settings) {
  boost::json::object rest = settings;
  rest.erase(kLastProbe);
  return rest;
}

bool tested_configuration_changed(const app_state::ZelmSupplierSidecarConfig& incoming,
                                  const app_state::ZelmSupplierSidecarConfig& previous) {
  return comparison_form(incoming.provider_type) != comparison_form(previous.provider_type) ||
         comparison_form(incoming.model) != comparison_form(previous.model) ||
         normalize_multimodal_capability(incoming.capability) !=
             normalize_multimodal_capability(previous.capability) ||
         text::trim_white_space(incoming.unsupported_multimodal_policy) !=
             text::trim_white_space(previous.unsupported_multimodal_policy) ||
         normalize_zelm_model_list(incoming.models) != normalize_zelm_model_list(previous.models) ||
         zelm_settings_without_probe(incoming.settings) !=
             zelm_settings_without_probe(previous.settings);
}

struct UpdateWork {
  const ZelmHost* host;
  app_state::ZelmStore incoming;
};

std::expected<app_state::ZelmStore, std::string> apply_update(UpdateWork& work) {
  work.incoming.updated_at = now_ms();
  auto saved = work.host->store->change_and_save(
      [&](app_state::ZelmStore& current) {
        normalize_zelm_store_for_save(work.incoming, current);
        current = work.incoming;
        return true;
      },
      [&](const app_state::ZelmStore& changed) {
        return save_zelm_store_document(*work.host, changed, now_ms());
      });
  if (!saved) return std::unexpected(std::move(saved.error()));
  return std::move(work.incoming);
}

asio::awaitable<std::expected<app_state::ZelmStore, std::string>> apply_update_on(UpdateWork work) {
  co_return apply_update(work);
}

}  // namespace

void normalize_zelm_store_for_save(app_state::ZelmStore& incoming,
                                   const app_state::ZelmStore& previous) {
  for (auto& supplier : incoming.suppliers) {
    if (!supplier.settings.contains(kLastProbe)) continue;
    const auto* earlier = find_supplier_config(previous, supplier.supplier_id);
    if (earlier == nullptr) continue;
    if (tested_configuration_changed(supplier, *earlier)) supplier.settings.erase(kLastProbe);
  }
}

app_state::ZelmStore get_zelm_store(const ZelmHost& host) {
  return host.store->copy();
}

std::expected<void, std::string> save_zelm_store_document(const ZelmHost& host,
                                                          const app_state::ZelmStore& store,
                                                          std::uint64_t updated_at_ms) {
  if (!host.app_state_db) return {};
  return app_state::save_app_state_document(*host.app_state_db, kZelmStoreDocumentKey, store,
                                            static_cast<std::int64_t>(updated_at_ms));
}

asio::awaitable<std::expected<app_state::ZelmStore, std::string>> update_zelm_store(
    const ZelmHost& host, app_state::ZelmStore store) {
  // Built outside the co_await: g++ 12 destroys a temporary passed by value
  // to a coroutine inside a co_await expression twice.
  UpdateWork work{&host, std::move(store)};
  auto update = apply_update_on(std::move(work));
  co_return co_await asio::co_spawn(host.blocking, std::move(update), asio::use_awaitable);
}

}  // namespace zazava::zelm_client
