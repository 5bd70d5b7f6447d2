#pragma once

// The settings members of the application state: the current record behind
// its lock, the two locks that order changes, and the browser-extensions flag
// that new web views read.

#include <atomic>
#include <mutex>
#include <optional>

#include "desktop/settings/app_settings.h"

namespace zazava::settings {

class SettingsState {
 public:
  explicit SettingsState(AppSettings initial);

  SettingsState(const SettingsState&) = delete;
  SettingsState& operator=(const SettingsState&) = delete;

  // A copy of the current record, taken under the settings lock (held for the
  // copy alone, never across another wait).
  AppSettings current() const;
  // The same without waiting: none when another holder has the lock now.
  std::optional<AppSettings> try_current() const;
  // Makes `settings` current under the settings lock.
  void replace(AppSettings settings);

  // Mirrors browserExtensionsEnabled of the current record; read whenever a
  // web view is created.
  bool browser_extensions_enabled() const { return browser_extensions_enabled_.load(); }
  void set_browser_extensions_enabled(bool enabled) { browser_extensions_enabled_.store(enabled); }

  // Held for the whole read-change-save of every change of the record (the
  // settings commands, provider and supplier updates, imports, ...), so that
  // changes apply one at a time. Lock order: this, then the model
  // instructions lock, then the settings lock.
  std::mutex& write_lock() { return write_lock_; }
  // Guards no data: taken by changes of codexVantorInstructions and by the
  // per-thread enabling of those instructions, so neither sees the other half
  // done.
  std::mutex& model_instructions_lock() { return model_instructions_lock_; }

 private:
  mutable std::mutex settings_lock_;
  AppSettings settings_;
  std::atomic<bool> browser_extensions_enabled_;
  std::mutex write_lock_;
  std::mutex model_instructions_lock_;
};

}  // namespace zazava::settings
