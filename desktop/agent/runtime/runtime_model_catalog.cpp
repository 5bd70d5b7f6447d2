#include "desktop/agent/runtime/runtime_model_catalog.h"

#include <cstdlib>

#include "common/log/log.h"
#include "common/text/unicode_text.h"

namespace zazava::agent {
namespace {

constexpr std::string_view kCatalogText =
#include "desktop/agent/runtime/runtime_model_catalog_text.inc"
    ;

std::string fold(std::string_view id) {
  return text::to_ascii_lower(text::trim_white_space(id));
}

}  // namespace

std::string_view runtime_model_catalog_text() {
  return kCatalogText;
}

const std::vector<RuntimeModelCatalogEntry>& runtime_model_catalog_entries() {
  static const std::vector<RuntimeModelCatalogEntry> entries = [] {
    auto file = json::from_json<RuntimeModelCatalogFile>(kCatalogText);
    if (!file) {
      // A build with a broken constant is a programming error.
      log::logger("zazava_lib")
          ->critical("bundled runtime-model-catalog.json must be valid: {}", file.error());
      log::flush_logs();
      std::abort();
    }
    return std::move(file->models);
  }();
  return entries;
}

const RuntimeModelCatalogEntry* find_runtime_model_catalog_entry(std::string_view model_id) {
  const std::string wanted = text::to_ascii_lower(model_id);
  for (const auto& entry : runtime_model_catalog_entries()) {
    if (text::to_ascii_lower(entry.id) == wanted) return &entry;
  }
  return nullptr;
}

std::optional<std::int64_t> lookup_model_catalog_models(std::string_view model_id) {
  const std::string wanted = fold(model_id);
  for (const auto& entry : runtime_model_catalog_entries()) {
    if (fold(entry.id) != wanted) continue;
    if (entry.context_window) return entry.context_window;
    break;
  }
  if (wanted == "codex-auto-review") return 1'000'000;
  if (wanted == "dadeze.gpt-5.6-sol" || wanted == "dadeze.gpt-5.6-luna" ||
      wanted == "dadeze.gpt-5.6-terra") {
    return 272'000;
  }
  return std::nullopt;
}

}  // namespace zazava::agent
