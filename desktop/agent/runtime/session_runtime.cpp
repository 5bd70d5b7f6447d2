#include "desktop/agent/runtime/session_runtime.h"

#include <fmt/format.h>

#include <bit>
#include <cerrno>

#include "common/log/log.h"
#include "common/process/environment.h"
#include "common/text/unicode_text.h"
#include "common/util/regular_file.h"
#include "desktop/agent/runtime/config_args.h"
#include "desktop/agent/runtime/runtime_model_catalog.h"

namespace zazava::agent {
namespace {

constexpr std::string_view kCatalogKey = "model_catalog_json";
// The agent's config.toml is a few lines; the file is the user's own.
constexpr std::uint64_t kCodexConfigFileLimit = 16 * 1024 * 1024;

// Builds the byte sequence that the fingerprint hashes.
class FingerprintBytes {
 public:
  void text(std::string_view value) {
    bytes_.append(value);
    bytes_.push_back(static_cast<char>(0xFF));
  }
  void number(std::uint64_t value) {
    for (int i = 0; i < 8; ++i)
      bytes_.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
  void flag(bool value) { bytes_.push_back(value ? 1 : 0); }
  void optional_text(const std::optional<std::string>& value) {
    number(value ? 1 : 0);
    if (value) text(*value);
  }
  void optional_number(const std::optional<std::uint64_t>& value) {
    number(value ? 1 : 0);
    if (value) number(*value);
  }
  void raw(std::string_view value) { bytes_.append(value); }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

std::uint64_t rotl(std::uint64_t x, int b) {
  return std::rotl(x, b);
}

void sip_round(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
  v0 += v1;
  v1 = rotl(v1, 13);
  v1 ^= v0;
  v0 = rotl(v0, 32);
  v2 += v3;
  v3 = rotl(v3, 16);
  v3 ^= v2;
  v0 += v3;
  v3 = rotl(v3, 21);
  v3 ^= v0;
  v2 += v1;
  v1 = rotl(v1, 17);
  v1 ^= v2;
  v2 = rotl(v2, 32);
}

std::optional<std::string> trimmed_non_blank(std::string_view text) {
  auto trimmed = text::trim_white_space(text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace

std::uint64_t siphash13(std::string_view bytes) {
  std::uint64_t v0 = 0x736f6d6570736575ULL, v1 = 0x646f72616e646f6dULL;
  std::uint64_t v2 = 0x6c7967656e657261ULL, v3 = 0x7465646279746573ULL;
  const std::size_t full = bytes.size() / 8 * 8;
  for (std::size_t i = 0; i < full; i += 8) {
    std::uint64_t m = 0;
    for (int j = 0; j < 8; ++j)
      m |= std::uint64_t(static_cast<unsigned char>(bytes[i + j])) << (8 * j);
    v3 ^= m;
    sip_round(v0, v1, v2, v3);
    v0 ^= m;
  }
  std::uint64_t last = std::uint64_t(bytes.size() & 0xFF) << 56;
  for (std::size_t j = 0; j < bytes.size() - full; ++j) {
    last |= std::uint64_t(static_cast<unsigned char>(bytes[full + j])) << (8 * j);
  }
  v3 ^= last;
  sip_round(v0, v1, v2, v3);
  v0 ^= last;
  v2 ^= 0xFF;
  for (int i = 0; i < 3; ++i)
    sip_round(v0, v1, v2, v3);
  return v0 ^ v1 ^ v2 ^ v3;
}

settings::ProviderProfile default_codex_profile() {
  settings::ProviderProfile profile;
  profile.id = "__default__";
  profile.label = "Default Codex";
  profile.description = "Use the plain codex runtime without imported launcher overrides.";
  return profile;
}

std::optional<std::filesystem::path> resolve_codex_home() {
  if (auto home = process::get_env("CODEX_HOME"); home && !home->empty()) return *home;
  if (auto home = process::get_env("HOME"); home && !home->empty()) {
    return std::filesystem::path(*home) / ".codex";
  }
  return std::nullopt;
}

std::optional<std::string> read_config_toml_value(std::string_view text, std::string_view key) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    std::string_view line =
        text.substr(start, end == std::string_view::npos ? text.npos : end - start);
    start = end == std::string_view::npos ? text.size() + 1 : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Cut a comment that is not inside a string.
    std::size_t cut = line.size();
    char quote = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
      char c = line[i];
      if (quote == '"') {
        if (c == '\\')
          ++i;
        else if (c == '"')
          quote = 0;
      } else if (quote == '\'') {
        if (c == '\'') quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '#') {
        cut = i;
        break;
      }
    }
    std::string_view content = text::trim_white_space(line.substr(0, cut));
    if (content.empty()) continue;
    if (content.front() == '[') return std::nullopt;
    const auto eq = content.find('=');
    if (eq == std::string_view::npos) continue;
    if (text::trim_white_space(content.substr(0, eq)) != key) continue;
    std::string_view value = text::trim_white_space(content.substr(eq + 1));
    if (value.empty()) return std::nullopt;
    std::string result;
    if (value.front() == '\'') {
      auto close = value.find('\'', 1);
      if (close == std::string_view::npos) return std::nullopt;
      result = std::string(value.substr(1, close - 1));
    } else if (value.front() == '"') {
      bool closed = false;
      for (std::size_t i = 1; i < value.size(); ++i) {
        char c = value[i];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\' && i + 1 < value.size()) {
          char next = value[++i];
          switch (next) {
            case 'n':
              result.push_back('\n');
              break;
            case 'r':
              result.push_back('\r');
              break;
            case 't':
              result.push_back('\t');
              break;
            default:
              result.push_back(next);
          }
          continue;
        }
        result.push_back(c);
      }
      if (!closed) return std::nullopt;
    } else {
      auto ws = text::find_white_space(value);
      result = std::string(value.substr(0, ws));
    }
    return trimmed_non_blank(result);
  }
  return std::nullopt;
}

CodexConfigDefaults read_codex_config_defaults(
    const std::optional<std::filesystem::path>& codex_home) {
  CodexConfigDefaults defaults;
  if (!codex_home) return defaults;
  const auto path = *codex_home / "config.toml";
  auto read = read_regular_file(path, kCodexConfigFileLimit);
  if (!read) {
    const FileReadError& failure = read.error();
    if (failure.kind != FileReadError::Kind::open_failed || failure.system_error != ENOENT) {
      log::logger("zazava_lib::codex")
          ->warn("[zazava model-routing] failed to read Codex default config `{}`: {}",
                 path.string(), failure.text());
    }
    return defaults;
  }
  const std::string text = std::move(*read);
  if (auto v = read_config_toml_value(text, "model_provider")) defaults.model_provider = *v;
  defaults.model = read_config_toml_value(text, "model");
  defaults.model_reasoning_effort = read_config_toml_value(text, "model_reasoning_effort");
  return defaults;
}

void apply_codex_config_defaults(SessionRuntime& runtime, const CodexConfigDefaults& defaults) {
  if (runtime.profile.id != "__default__" || runtime.provider_id || runtime.supplier_id) return;
  runtime.profile.runtime_model_provider = defaults.model_provider;
  runtime.profile.linked_model_provider = defaults.model_provider;
  if (defaults.model) {
    runtime.model = defaults.model;
    runtime.profile.model = defaults.model;
  }
  if (defaults.model_reasoning_effort) {
    runtime.model_reasoning_effort = defaults.model_reasoning_effort;
    runtime.profile.reasoning_effort = defaults.model_reasoning_effort;
  }
}

void codex_feature_flags(SessionRuntime& runtime) {
  set_config_arg(runtime.profile.config_args, "features.goals", "true");
}

void apply_session_model_override(SessionRuntime& runtime, std::string_view model) {
  auto trimmed = trimmed_non_blank(model);
  if (!trimmed) return;
  runtime.model = *trimmed;
  runtime.profile.model = *trimmed;
  set_config_arg(runtime.profile.config_args, "model", toml_string(*trimmed));
}

std::string compute_runtime_fingerprint(const SessionRuntime& runtime,
                                        std::string_view leading_key) {
  FingerprintBytes out;
  const auto& profile = runtime.profile;
  out.text(leading_key);
  out.text(profile.id);
  out.optional_text(profile.runtime_model_provider);
  out.optional_text(profile.linked_model_provider);
  out.optional_text(profile.model);
  out.optional_text(profile.reasoning_effort);
  out.number(profile.config_args.size());
  for (const auto& item : profile.config_args)
    out.text(item);
  out.optional_text(runtime.provider_id);
  out.optional_text(runtime.supplier_id);
  out.optional_text(runtime.real_provider_override);
  out.flag(runtime.zelm_routed);
  out.optional_text(runtime.model);
  out.optional_text(runtime.service_tier);
  out.optional_text(runtime.model_reasoning_effort);
  out.optional_number(runtime.model_context_window);
  out.optional_text(runtime.preferred_auth_method);
  out.flag(runtime.disable_response_storage);
  for (const auto& arg : runtime.extra_args) {
    out.text(arg.key);
    out.text(arg.value);
  }
  const auto& args = profile.config_args;
  for (std::size_t i = 0; i < args.size();) {
    if (args[i] == "-c" && i + 1 < args.size()) {
      std::string_view item = args[i + 1];
      const auto eq = item.find('=');
      if (eq != std::string_view::npos && item.substr(0, eq) == kCatalogKey) {
        const std::string path = decode_toml_value_text(item.substr(eq + 1));
        out.text(path);
        auto catalog = read_regular_file(path, kModelCatalogFileLimit);
        if (catalog) {
          out.number(catalog->size());
          out.raw(*catalog);
        } else {
          out.text(catalog.error().text());
        }
        break;
      }
      i += 2;
    } else {
      ++i;
    }
  }
  // The agent's environment carries the supplier's token: a new token must
  // start a new agent. Hashed only when there is one, so a runtime without
  // variables keeps the fingerprint of the stream above.
  if (!runtime.launch_env.empty()) out.number(runtime.launch_env.size());
  for (const auto& [name, value] : runtime.launch_env) {
    out.text(name);
    out.text(value);
  }
  return fmt::format("{:016x}", siphash13(out.bytes()));
}

}  // namespace zazava::agent
