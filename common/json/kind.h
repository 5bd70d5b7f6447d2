#pragma once

namespace zazava::json {

// The kind of the next JSON value a source holds.
enum class Kind { null, boolean, number, string, array, object };

}  // namespace zazava::json
