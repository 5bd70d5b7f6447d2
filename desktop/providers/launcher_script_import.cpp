#include "desktop/providers/launcher_script_import.h"

#include <fmt/format.h>
#include <sodium.h>

#include <algorithm>

#include "common/text/unicode_text.h"
#include "desktop/providers/provider_ids.h"
#include "desktop/providers/provider_profiles.h"

namespace zazava::providers {
namespace {

constexpr std::string_view kMetaMarker = "rem cpm_meta_b64:";  // compared lower-cased
constexpr std::string_view kArgsVariable = "set config_args";  // compared lower-cased
constexpr std::string_view kFallbackName = "profile";

std::vector<std::string_view> script_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    std::string_view line =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(text::trim_white_space(line));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

std::optional<std::string_view> metadata_payload(std::string_view line) {
  if (line.size() < kMetaMarker.size()) return std::nullopt;
  if (text::to_ascii_lower(line.substr(0, kMetaMarker.size())) != kMetaMarker) return std::nullopt;
  return text::trim_white_space(line.substr(kMetaMarker.size()));
}

std::optional<std::string_view> arguments_value(std::string_view line) {
  const auto eq = line.find('=');
  if (eq != kArgsVariable.size()) return std::nullopt;
  if (text::to_ascii_lower(line.substr(0, eq)) != kArgsVariable) return std::nullopt;
  return text::trim_white_space(line.substr(eq + 1));
}

// Standard Base64 with canonical padding and no white space inside.
std::expected<std::string, std::string> decode_standard_base64(std::string_view encoded) {
  if (sodium_init() < 0) return std::unexpected(std::string("the Base64 decoder is unavailable"));
  std::string out(encoded.size() / 4 * 3 + 3, '\0');
  std::size_t written = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), encoded.data(),
                        encoded.size(), nullptr, &written, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != encoded.data() + encoded.size() || encoded.size() % 4 != 0) {
    const auto offset = end ? static_cast<std::size_t>(end - encoded.data()) : 0;
    return std::unexpected(fmt::format("invalid standard Base64 at byte {}", offset));
  }
  out.resize(written);
  return out;
}

std::string unicode_path_text(const std::filesystem::path& path) {
  return text::to_valid_utf8(path.native());
}

bool blank(const std::optional<std::string>& text) {
  return !text || text::trim_white_space(*text).empty();
}

}  // namespace

std::vector<std::string> split_launcher_args(std::string_view text) {
  std::vector<std::string> args;
  std::string current;
  bool in_quotes = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      in_quotes = !in_quotes;
    } else if (c == '^') {
      if (i + 1 < text.size()) current.push_back(text[++i]);
    } else if ((c == ' ' || c == '\t') && !in_quotes) {
      if (!current.empty()) args.push_back(std::exchange(current, {}));
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) args.push_back(std::move(current));
  return args;
}

std::string launcher_profile_slug(std::string_view label) {
  return ascii_slug(label, kFallbackName);
}

std::expected<settings::ProviderProfile, std::string> profile_from_launcher_script(
    const std::filesystem::path& script_path, std::string_view script_text,
    const settings::AppSettings& settings) {
  const auto lines = script_lines(script_text);

  std::optional<ImportedCmdProfileMeta> meta;
  for (std::string_view line : lines) {
    auto payload = metadata_payload(line);
    if (!payload) continue;
    auto decoded = decode_standard_base64(*payload);
    if (!decoded) return std::unexpected("invalid CPM_META_B64 payload: " + decoded.error());
    auto read = json::from_json<ImportedCmdProfileMeta>(*decoded);
    if (!read) return std::unexpected("invalid CPM_META_B64 json: " + read.error());
    meta = std::move(*read);
    break;
  }

  std::optional<std::vector<std::string>> config_args;
  for (std::string_view line : lines) {
    if (auto value = arguments_value(line)) {
      config_args = split_launcher_args(*value);
      break;
    }
  }
  if (!config_args) {
    return std::unexpected(std::string("missing `set CONFIG_ARGS=` in launcher script"));
  }

  std::error_code error;
  std::filesystem::path resolved = std::filesystem::canonical(script_path, error);
  if (error) resolved = script_path;
  const std::string source_path = unicode_path_text(resolved);

  std::string file_name(kFallbackName);
  if (auto stem = resolved.stem(); !stem.empty() && text::is_valid_utf8(stem.native())) {
    file_name = stem.native();
  }
  std::optional<std::string> launcher_name;
  if (meta && !blank(meta->launcher_name)) launcher_name = meta->launcher_name;

  const auto& profiles = settings.provider_profiles;
  auto existing = std::ranges::find_if(profiles, [&](const settings::ProviderProfile& p) {
    return p.source_path && *p.source_path == source_path;
  });
  std::string id;
  if (existing != profiles.end()) {
    id = existing->id;
  } else {
    const std::string base = launcher_profile_slug(launcher_name ? *launcher_name : file_name);
    auto taken = [&](const std::string& candidate) {
      return std::ranges::any_of(profiles, [&](const auto& p) { return p.id == candidate; });
    };
    id = base;
    for (std::uint64_t counter = 2; taken(id); ++counter)
      id = fmt::format("{}-{}", base, counter);
  }

  const ImportedCmdProfileMetaParams* params = meta && meta->params ? &*meta->params : nullptr;
  settings::ProviderProfile profile;
  profile.id = std::move(id);
  profile.label = launcher_name ? *launcher_name : file_name;
  if (meta) profile.description = meta->description;
  profile.launcher_name = launcher_name;
  profile.source_path = source_path;
  profile.runtime_model_provider = find_provider_profile_option(*config_args, "model_provider");
  if (!profile.runtime_model_provider && meta) {
    profile.runtime_model_provider = meta->placeholder_provider_name;
  }
  if (params) profile.linked_model_provider = params->model_provider;
  profile.model = find_provider_profile_option(*config_args, "model");
  if (!profile.model && params) profile.model = params->model;
  profile.reasoning_effort = find_provider_profile_option(*config_args, "model_reasoning_effort");
  if (!profile.reasoning_effort && params) {
    profile.reasoning_effort = params->model_reasoning_effort;
  }
  profile.config_args = std::move(*config_args);
  return profile;
}

}  // namespace zazava::providers
