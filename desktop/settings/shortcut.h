#pragma once

// Keyboard shortcuts held as text in the settings record.

#include <optional>
#include <string>
#include <string_view>

namespace zazava::settings {

// The canonical form of a shortcut: lower case, no white space, at most one
// each of the modifiers in the order ctrl, alt, shift, meta, then exactly one
// key, joined by "+" ("ctrl+shift+k", "alt+up", "f2"). "control" reads as
// ctrl; escape, return and the arrow names as esc, enter, up, down, left and
// right; any other token is a key, and the last key given wins. A shortcut
// that is absent, blank or names no key gives `fallback` as it stands.
std::string normalize_shortcut(const std::optional<std::string>& shortcut,
                               std::string_view fallback);

}  // namespace zazava::settings
