#include "zelm/core/errors/debug_text.h"

#include <cmath>

#include <fmt/format.h>

namespace zelm {

void append_debug(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(static_cast<unsigned char>(c)));
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void append_debug(std::string& out, std::uint64_t number) {
  out += fmt::format("{}", number);
}

void append_debug(std::string& out, double number) {
  std::string text = fmt::format("{}", number);
  // Whole numbers keep a fraction so that they read as floating point: 2.0.
  if (std::isfinite(number) && text.find_first_of(".e") == std::string::npos) text += ".0";
  out += text;
}

void append_debug(std::string& out, bool value) {
  out += value ? "true" : "false";
}

void append_debug(std::string& out, const std::vector<std::string>& texts) {
  out += '[';
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += ", ";
    append_debug(out, texts[i]);
  }
  out += ']';
}

}  // namespace zelm
