#pragma once

// The application state's one Zelm store, behind its own lock. Holders only
// copy or change it; nothing waits while holding it. Writers that also save
// the store go through change_and_save, so the saved document always ends
// with the same change as memory (two writers never cross between their
// change and their save).

#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "desktop/app_state_db/zelm_store_record.h"

namespace zazava::zelm_client {

class ZelmStoreState {
 public:
  ZelmStoreState() = default;
  explicit ZelmStoreState(app_state::ZelmStore store) : store_(std::move(store)) {}
  ZelmStoreState(const ZelmStoreState&) = delete;
  ZelmStoreState& operator=(const ZelmStoreState&) = delete;

  app_state::ZelmStore copy() const {
    std::lock_guard lock(mutex_);
    return store_;
  }
  void replace(app_state::ZelmStore store) {
    std::lock_guard lock(mutex_);
    store_ = std::move(store);
  }

  // Runs `change(store)` under the lock; when it answers true, saves a copy
  // of the changed store with `save` before any other writer may change
  // it. Blocks (the save is a database write): call on a blocking thread.
  // Answers the saved copy, none when nothing changed, or the save's error
  // (memory keeps the change then).
  std::expected<std::optional<app_state::ZelmStore>, std::string> change_and_save(
      const std::function<bool(app_state::ZelmStore&)>& change,
      const std::function<std::expected<void, std::string>(const app_state::ZelmStore&)>& save) {
    std::lock_guard writer(write_mutex_);
    std::optional<app_state::ZelmStore> changed;
    {
      std::lock_guard lock(mutex_);
      if (change(store_)) changed = store_;
    }
    if (!changed) return std::optional<app_state::ZelmStore>();
    if (auto saved = save(*changed); !saved) return std::unexpected(std::move(saved.error()));
    return changed;
  }

 private:
  std::mutex write_mutex_;  // taken before mutex_, never after
  mutable std::mutex mutex_;
  app_state::ZelmStore store_;
};

}  // namespace zazava::zelm_client
