#pragma once

// JSON form shared by every record of the chat data model: snake_case member
// names as the DadeZE chat format spells them, unknown members skipped, no
// defaults (an absent optional stays absent), and an array form that must
// hold every member, null standing for an absent optional one.

#include "common/json/record.h"
#include "common/json/union.h"

namespace zelm::chat {

// Base of the RecordTraits of the chat records.
struct WireRecord {
  static constexpr bool all_positions_required = true;
};

}  // namespace zelm::chat
