#pragma once
// Whether a model offers the "fast" service tier, by the session's model
// catalog file or the program's own list, and small override normalisers.

#include <optional>
#include <string>
#include <string_view>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include "desktop/agent/runtime/session_runtime.h"

namespace zazava::agent {

enum class FastTierSupport { yes, no, unlisted };

// True for a text that, trimmed and lower-cased, is "fast" or "priority".
bool is_fast_tier_name(const boost::json::value& value);
bool model_entry_supports_fast_tier(const boost::json::object& entry);
// The program's own knowledge of a model (the runtime model catalog).
FastTierSupport builtin_fast_tier_support(std::string_view model);
// A blank tier is refused; any tier but "fast" passes; "fast" needs the model.
bool model_catalog_supports_fast_tier(std::string_view service_tier, const SessionRuntime& runtime,
                                      const std::optional<std::string>& model);

std::optional<std::string> resolve_lowercase_override(
    const std::optional<std::string>& explicit_text, const std::optional<std::string>& fallback,
    bool explicit_mark);
std::optional<std::string> lowercase_trimmed(const std::optional<std::string>& text);

}  // namespace zazava::agent
