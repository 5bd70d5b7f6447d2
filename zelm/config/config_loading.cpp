#include "zelm/config/config_loading.h"

#include "common/log/log.h"
#include "common/text/unicode_text.h"
#include "common/util/regular_file.h"
#include "zelm/config/env_config.h"
#include "zelm/config/yaml_config_reader.h"

#include <fmt/format.h>

#include <cstring>

namespace zelm::config {

namespace {

// A gateway configuration is a page of YAML; the path is the user's.
constexpr std::uint64_t kConfigFileLimit = 16 * 1024 * 1024;

std::expected<std::string, std::string> read_text_file(const std::string& path) {
  auto read = zazava::read_regular_file(path, kConfigFileLimit);
  if (!read) {
    const zazava::FileReadError& failure = read.error();
    if (failure.system_error == 0) return std::unexpected(failure.text());
    return std::unexpected(
        fmt::format("{} (os error {})", std::strerror(failure.system_error), failure.system_error));
  }
  std::string text = std::move(*read);
  if (zazava::text::to_valid_utf8(text) != text) {
    return std::unexpected(std::string("stream did not contain valid UTF-8"));
  }
  return text;
}

}  // namespace

std::expected<GatewayConfig, GatewayError> load_config_from_file(const std::string& path,
                                                                 const ValidationContext& context) {
  const auto log = zazava::log::logger("varrow::config");
  log->info("Loading configuration from: {}", path);
  auto text = read_text_file(path);
  if (!text) {
    return std::unexpected(
        config_error(fmt::format("Failed to read config file: {}", text.error())));
  }
  auto on_unset = [&log](std::string_view name) {
    log->warn("Config env var '{}' is not set; leaving placeholder as-is", name);
  };
  auto config = read_gateway_config_yaml(*text, &context.env, on_unset);
  if (!config) {
    return std::unexpected(config_error(fmt::format("Failed to parse config: {}", config.error())));
  }
  if (auto valid = validate_gateway_config(*config, context); !valid) {
    return std::unexpected(valid.error());
  }
  log->debug("Configuration loaded successfully");
  return std::move(*config);
}

std::expected<GatewayConfig, GatewayError> load_gateway_config(const ValidationContext& context,
                                                               const std::string& path) {
  const auto log = zazava::log::logger("varrow::server::builder");
  log->info("🚀 Starting Varrow Gateway");
  std::expected<GatewayConfig, GatewayError> config;
  if (is_sidecar_mode(context.env)) {
    log->info("Zazava sidecar mode detected from ZAZAVA_ADMIN_TOKEN");
    config = load_config_from_env(context);
    if (!config) return config;
  } else {
    log->info("📄 Loading configuration file: {}", path);
    config = load_config_from_file(path, context);
    if (config) {
      log->info("✅ Configuration file loaded successfully");
    } else {
      const GatewayError file_error = config.error();
      log->info("⚠️  Failed to load {}: {}. Trying environment variables.", path,
                to_string(file_error));
      config = load_config_from_env(context);
      if (!config) {
        return std::unexpected(config_error(
            fmt::format("Failed to load configuration from file ({}) and environment ({}).",
                        to_string(file_error), to_string(config.error()))));
      }
      log->info("✅ Loaded configuration from environment variables");
    }
  }
  if (auto valid = validate_gateway_config(*config, context); !valid) {
    return std::unexpected(valid.error());
  }
  return config;
}

}  // namespace zelm::config
