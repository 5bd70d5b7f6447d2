#include "desktop/settings/settings_commands.h"

#include <cstdlib>
#include <mutex>
#include <vector>

#include "common/log/log.h"
#include "common/util/clock.h"
#include "desktop/settings/app_settings_json.h"
#include "desktop/settings/settings_document.h"
#include "desktop/settings/settings_normalization.h"

namespace zazava::settings {
namespace {

constexpr std::string_view kLogTarget = "zazava_lib::settings";
constexpr std::string_view kFallbackLocale = "en-US";

std::expected<void, std::string> call(
    const std::function<std::expected<void, std::string>(bool)>& hook, bool value) {
  if (!hook) return {};
  return hook(value);
}

// Checks new Vantor instructions under the model instructions lock, which the
// caller keeps until the new record is current (and, for an update, stored).
// An unchanged text is not checked: threads that rely on it are unaffected.
std::expected<std::unique_lock<std::mutex>, std::string> check_instructions_change(
    const SettingsCommandContext& context, const AppSettings& previous, const AppSettings& next) {
  if (next.codex_vantor_instructions == previous.codex_vantor_instructions) {
    return std::unique_lock<std::mutex>();
  }
  std::unique_lock lock(context.state.model_instructions_lock());
  if (context.hooks.check_model_instructions) {
    if (auto checked = context.hooks.check_model_instructions(next.codex_vantor_instructions);
        !checked) {
      return std::unexpected(std::move(checked.error()));
    }
  }
  return lock;
}

void make_current(SettingsState& state, const AppSettings& settings) {
  state.replace(settings);
  state.set_browser_extensions_enabled(settings.browser_extensions_enabled);
}

// The dynamic-island sync and the event, shared by update and preview.
std::expected<void, std::string> announce(const SettingsCommandContext& context,
                                          const AppSettings& settings) {
  if (auto synced = call(context.hooks.sync_dynamic_island, settings.dynamic_island_enabled);
      !synced) {
    return synced;
  }
  if (context.hooks.emit_to_all_windows) {
    context.hooks.emit_to_all_windows(kAppSettingsUpdatedEvent, app_settings_to_json(settings));
  }
  return {};
}

// "de_DE.UTF-8@euro" -> "de-DE"; "C" and "POSIX" name no language.
std::optional<std::string> language_tag(std::string_view locale) {
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (locale.empty() || locale == "C" || locale == "POSIX") return std::nullopt;
  std::string tag(locale);
  for (auto& c : tag) {
    if (c == '_') c = '-';
  }
  return tag;
}

}  // namespace

AppSettings get_app_settings(const SettingsState& state) {
  return state.current();
}

std::expected<AppSettings, std::string> update_app_settings(const SettingsCommandContext& context,
                                                            AppSettings settings) {
  const AppSettings next = normalize_app_settings(std::move(settings));
  std::lock_guard write_lock(context.state.write_lock());
  const AppSettings previous = context.state.current();

  auto instructions_lock = check_instructions_change(context, previous, next);
  if (!instructions_lock) return std::unexpected(std::move(instructions_lock.error()));

  const bool menu_changed =
      next.windows_explorer_context_menu_enabled != previous.windows_explorer_context_menu_enabled;
  if (menu_changed) {
    if (auto synced = call(context.hooks.sync_explorer_context_menu,
                           next.windows_explorer_context_menu_enabled);
        !synced) {
      return std::unexpected(std::move(synced.error()));
    }
  }

  log::logger(kLogTarget)
      ->info(
          "[zazava settings] update_app_settings start dynamic_island_enabled={} "
          "compact_opacity={} window_opacity={}",
          next.dynamic_island_enabled, next.dynamic_island_compact_opacity,
          next.dynamic_island_window_opacity);

  make_current(context.state, next);
  if (auto saved =
          save_app_settings_document(context.pool, next, static_cast<std::int64_t>(now_ms()));
      !saved) {
    if (menu_changed) {
      // Best effort: the menu follows the record that stays current.
      (void)call(context.hooks.sync_explorer_context_menu,
                 previous.windows_explorer_context_menu_enabled);
    }
    make_current(context.state, previous);
    return std::unexpected(std::move(saved.error()));
  }
  if (instructions_lock->owns_lock()) instructions_lock->unlock();

  if (auto announced = announce(context, next); !announced) {
    return std::unexpected(std::move(announced.error()));
  }
  log::logger(kLogTarget)
      ->info("[zazava settings] update_app_settings done dynamic_island_enabled={}",
             next.dynamic_island_enabled);
  return next;
}

std::expected<AppSettings, std::string> preview_app_settings(const SettingsCommandContext& context,
                                                             AppSettings settings) {
  const AppSettings next = normalize_app_settings(std::move(settings));
  std::lock_guard write_lock(context.state.write_lock());
  const AppSettings previous = context.state.current();

  auto instructions_lock = check_instructions_change(context, previous, next);
  if (!instructions_lock) return std::unexpected(std::move(instructions_lock.error()));
  make_current(context.state, next);
  if (instructions_lock->owns_lock()) instructions_lock->unlock();

  if (auto announced = announce(context, next); !announced) {
    return std::unexpected(std::move(announced.error()));
  }
  return next;
}

std::string get_system_locale(const std::function<const char*(const char*)>& getenv) {
  // LANGUAGE is a priority list ("fr_FR:en"); the others hold one locale.
  if (const char* list = getenv("LANGUAGE"); list != nullptr) {
    std::string_view rest(list);
    while (!rest.empty()) {
      const auto colon = rest.find(':');
      if (auto tag = language_tag(rest.substr(0, colon))) return *tag;
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = getenv(name);
    if (value == nullptr || *value == '\0') continue;
    // The first of these that is set decides, as for the C library.
    if (auto tag = language_tag(value)) return *tag;
    break;
  }
  return std::string(kFallbackLocale);
}

}  // namespace zazava::settings
