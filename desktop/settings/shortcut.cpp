#include "desktop/settings/shortcut.h"

#include <array>

#include "common/text/unicode_text.h"

namespace zazava::settings {
namespace {

// In canonical order.
constexpr std::array<std::string_view, 4> kModifiers{"ctrl", "alt", "shift", "meta"};

std::string_view modifier_of(std::string_view token) {
  if (token == "control") return "ctrl";
  for (const auto modifier : kModifiers) {
    if (token == modifier) return modifier;
  }
  return {};
}

std::string_view key_of(std::string_view token) {
  if (token == "escape") return "esc";
  if (token == "return") return "enter";
  if (token == "arrowup") return "up";
  if (token == "arrowdown") return "down";
  if (token == "arrowleft") return "left";
  if (token == "arrowright") return "right";
  return token;
}

}  // namespace

std::string normalize_shortcut(const std::optional<std::string>& shortcut,
                               std::string_view fallback) {
  const auto trimmed = text::trim_to_optional(shortcut);
  const std::string input = trimmed ? *trimmed : std::string(fallback);
  const std::string compact = text::to_ascii_lower(text::remove_white_space(input));

  std::array<bool, kModifiers.size()> present{};
  std::string key;
  std::size_t start = 0;
  while (start <= compact.size()) {
    auto end = compact.find('+', start);
    if (end == std::string::npos) end = compact.size();
    const std::string_view token = std::string_view(compact).substr(start, end - start);
    start = end + 1;
    if (token.empty()) continue;
    if (const auto modifier = modifier_of(token); !modifier.empty()) {
      for (std::size_t i = 0; i < kModifiers.size(); ++i)
        present[i] = present[i] || kModifiers[i] == modifier;
    } else {
      key = key_of(token);
    }
  }
  if (key.empty()) return std::string(fallback);

  std::string out;
  for (std::size_t i = 0; i < kModifiers.size(); ++i) {
    if (!present[i]) continue;
    out += kModifiers[i];
    out += '+';
  }
  return out + key;
}

}  // namespace zazava::settings
