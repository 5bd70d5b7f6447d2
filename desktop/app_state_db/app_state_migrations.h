#pragma once

#include <span>

#include "desktop/sqlite/migrations.h"

namespace zazava::app_state {

// The seven migrations of app-state.sqlite, in version order. Their SQL text
// is hashed into the file's migration record: never edit a shipped one, add
// a new version instead.
std::span<const sqlite::Migration> app_state_migrations();

}  // namespace zazava::app_state
