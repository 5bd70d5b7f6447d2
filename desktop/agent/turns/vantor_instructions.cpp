#include "desktop/agent/turns/vantor_instructions.h"

#include "common/text/unicode_text.h"

namespace zazava::agent {

std::expected<std::string, std::string> extract_vantor_instructions(std::string_view instructions) {
  std::string joined;
  auto keep = [&](std::string_view piece) {
    const std::string_view trimmed = text::trim_white_space(piece);
    if (trimmed.empty()) return;
    if (!joined.empty()) joined += "\n\n";
    joined += trimmed;
  };
  std::size_t position = 0;
  while (true) {
    const std::size_t open = instructions.find(kVantorOpenTag, position);
    if (open == std::string_view::npos) {
      keep(instructions.substr(position));
      break;
    }
    keep(instructions.substr(position, open - position));
    const std::size_t close = instructions.find(kVantorCloseTag, open + kVantorOpenTag.size());
    if (close == std::string_view::npos) {
      return std::unexpected(
          std::string("developer instructions contain an unterminated Zazava Vantor block"));
    }
    position = close + kVantorCloseTag.size();
  }
  return joined;
}

std::expected<std::string, std::string> compose_vantor_instructions(std::string_view instructions,
                                                                    std::string_view vantor_text) {
  auto stripped = extract_vantor_instructions(instructions);
  if (!stripped) return stripped;
  const std::string_view text = text::trim_white_space(vantor_text);
  if (text.empty()) return std::unexpected(std::string("Vantor instructions are empty"));
  std::string composed = std::move(*stripped);
  if (!composed.empty()) composed += "\n\n";
  composed += kVantorOpenTag;
  composed += '\n';
  composed += text;
  composed += '\n';
  composed += kVantorCloseTag;
  return composed;
}

}  // namespace zazava::agent
