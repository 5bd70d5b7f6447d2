#pragma once
// The Vantor block: the user's own standing instructions, carried as one
// tagged block at the end of a turn's developer instructions so that it can
// be found and taken out again.

#include <expected>
#include <string>
#include <string_view>

namespace zazava::agent {

inline constexpr std::string_view kVantorOpenTag = "<zazava_vantor_instructions>";
inline constexpr std::string_view kVantorCloseTag = "</zazava_vantor_instructions>";

// The instructions with every block removed: the pieces around the blocks,
// each trimmed, empty ones dropped, joined by a blank line. A closing tag
// without an opening one is ordinary text; an opening tag without a closing
// one fails ("developer instructions contain an unterminated Zazava Vantor
// block").
std::expected<std::string, std::string> extract_vantor_instructions(std::string_view instructions);

// The instructions without old blocks, then (after a blank line when they are
// not empty) one block of the trimmed Vantor text. Composing twice with the
// same text gives the same result.
std::expected<std::string, std::string> compose_vantor_instructions(std::string_view instructions,
                                                                    std::string_view vantor_text);

}  // namespace zazava::agent
