#pragma once

// The one reader of bearer tokens in the Zazava scopes, and the comparison
// of a caller's token with the one expected.

#include <optional>
#include <string>
#include <string_view>

namespace zelm::target_route {

// The token of an Authorization value "Bearer <token>" (this capitalisation,
// one blank), trimmed; none when the value holds anything but visible ASCII
// and tabs, has another scheme, or no token.
std::optional<std::string> extract_bearer_token(std::optional<std::string_view> header);

// Equal bytes, in a time that does not depend on where the texts differ. An
// empty expected token matches nothing.
bool tokens_equal(std::string_view given, std::string_view expected) noexcept;

}  // namespace zelm::target_route
