#pragma once

// The schema of symphony.sqlite: one released migration, "init". Its text is
// checksummed in every file it created, so it never changes; a schema change
// is a new migration.

#include <span>

#include "desktop/sqlite/migrations.h"

namespace zazava::symphony {

std::span<const sqlite::Migration> symphony_migrations();

}  // namespace zazava::symphony
