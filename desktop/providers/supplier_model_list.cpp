#include "desktop/providers/supplier_model_list.h"

#include <fmt/format.h>

#include <array>

#include <boost/beast/http/status.hpp>

#include "common/json/record.h"
#include "common/log/redact.h"
#include "common/net/http_client.h"
#include "common/text/unicode_text.h"

namespace zazava::providers {
namespace {

constexpr std::array<std::string_view, 16> kContextWindowKeys = {
    "context_window",      "contextWindow",     "context_length",   "contextLength",
    "max_context_length",  "maxContextLength",  "max_input_tokens", "maxInputTokens",
    "max_model_len",       "maxModelLen",       "context_size",     "contextSize",
    "max_sequence_length", "maxSequenceLength", "max_total_tokens", "maxTotalTokens"};

bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         text::to_ascii_lower(text.substr(text.size() - suffix.size())) == suffix;
}

std::string replace_all(std::string text, std::string_view needle, std::string_view with) {
  if (needle.empty()) return text;
  for (auto pos = text.find(needle); pos != std::string::npos;
       pos = text.find(needle, pos + with.size())) {
    text.replace(pos, needle.size(), with);
  }
  return text;
}

std::optional<std::int64_t> context_window_of(const boost::json::object& model) {
  for (auto key : kContextWindowKeys) {
    const auto* value = model.if_contains(key);
    if (value == nullptr || !value->is_int64()) {
      // A large unsigned number, a float or another kind does not decide.
      continue;
    }
    const std::int64_t window = value->get_int64();
    if (window > 0) return window;
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> modalities_of(const boost::json::object& model) {
  const auto* value = model.if_contains("input_modalities");
  if (value == nullptr) value = model.if_contains("inputModalities");
  if (value == nullptr || !value->is_array()) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& element : value->get_array()) {
    if (element.is_string()) out.emplace_back(element.get_string());
  }
  if (out.empty()) return std::nullopt;
  return out;
}

std::string status_text(unsigned status) {
  auto reason = boost::beast::http::obsolete_reason(boost::beast::http::int_to_status(status));
  if (reason.empty() || reason == "<unknown-status>") return fmt::format("{}", status);
  return fmt::format("{} {}", status, std::string_view(reason.data(), reason.size()));
}

}  // namespace

std::vector<std::string> supplier_model_urls(std::string_view base_url) {
  std::string_view base = text::trim_white_space(base_url);
  while (!base.empty() && base.back() == '/')
    base.remove_suffix(1);
  std::vector<std::string> urls;
  if (base.empty()) return urls;
  auto add = [&](std::string url) {
    if (std::ranges::find(urls, url) == urls.end()) urls.push_back(std::move(url));
  };
  constexpr std::string_view kChat = "/chat/completions";
  if (ends_with_ignoring_case(base, kChat)) {
    std::string_view root = base.substr(0, base.size() - kChat.size());
    if (ends_with_ignoring_case(root, "/v1")) {
      add(fmt::format("{}/models", root));
    } else {
      add(fmt::format("{}/v1/models", root));
      add(fmt::format("{}/models", root));
    }
  } else if (ends_with_ignoring_case(base, "/v1")) {
    add(fmt::format("{}/models", base));
  } else {
    add(fmt::format("{}/v1/models", base));
    add(fmt::format("{}/models", base));
  }
  return urls;
}

std::optional<std::string> supplier_authorization_header(std::string_view token) {
  std::string_view trimmed = text::trim_white_space(token);
  if (trimmed.empty()) return std::nullopt;
  if (text::to_ascii_lower(trimmed.substr(0, 7)) == "bearer ") return std::string(trimmed);
  return fmt::format("Bearer {}", trimmed);
}

std::vector<ProviderCatalogModel> parse_supplier_models(const boost::json::value& answer) {
  std::vector<ProviderCatalogModel> models;
  const auto* object = answer.if_object();
  if (object == nullptr) return models;
  const boost::json::array* list = nullptr;
  if (const auto* data = object->if_contains("data"); data && data->is_array()) {
    list = &data->get_array();
  } else if (const auto* named = object->if_contains("models"); named && named->is_array()) {
    list = &named->get_array();
  }
  if (list == nullptr) return models;
  for (const auto& element : *list) {
    ProviderCatalogModel model;
    if (element.is_string()) {
      model.id = std::string(text::trim_white_space(element.get_string()));
    } else if (const auto* entry = element.if_object()) {
      const auto* id = entry->if_contains("id");
      if (id == nullptr) id = entry->if_contains("name");
      if (id == nullptr || !id->is_string()) continue;
      model.id = std::string(text::trim_white_space(id->get_string()));
      model.context_window = context_window_of(*entry);
      model.input_modalities = modalities_of(*entry);
    } else {
      continue;
    }
    if (model.id.empty()) continue;
    const std::string key = text::to_ascii_lower(model.id);
    if (std::ranges::any_of(
            models, [&](const auto& kept) { return text::to_ascii_lower(kept.id) == key; })) {
      continue;
    }
    models.push_back(std::move(model));
  }
  return models;
}

std::string error_body_excerpt(std::string_view body, std::string_view secret) {
  const bool cut = body.size() > kErrorBodyExcerptBytes;
  std::string excerpt = text::to_valid_utf8(cut ? body.substr(0, kErrorBodyExcerptBytes) : body);
  // A multi-byte character cut in half became U+FFFD; drop it.
  if (cut && excerpt.ends_with("\xEF\xBF\xBD")) excerpt.resize(excerpt.size() - 3);
  std::string_view trimmed_secret = text::trim_white_space(secret);
  excerpt = replace_all(std::move(excerpt), trimmed_secret, log::kRedacted);
  excerpt = log::redact_authorization_text(excerpt);
  if (cut) excerpt += fmt::format("… ({} bytes in all)", body.size());
  return excerpt;
}

boost::asio::awaitable<std::expected<std::vector<ProviderCatalogModel>, std::string>>
fetch_supplier_models(app_state::SupplierDefinition supplier, boost::asio::any_io_executor blocking,
                      std::chrono::milliseconds timeout) {
  const auto urls = supplier_model_urls(supplier.base_url);
  if (urls.empty()) co_return std::unexpected(std::string("supplier base_url 为空"));
  const auto authorization = supplier_authorization_header(supplier.experimental_bearer_token);
  const std::string& secret = supplier.experimental_bearer_token;

  std::optional<std::string> last_error;
  for (const auto& url : urls) {
    const std::string shown_url = log::redact_url_for_log(url);
    net::HttpClientRequest request;
    request.method = "GET";
    request.url = url;
    request.headers.emplace_back("Content-Type", "application/json");
    if (authorization) request.headers.emplace_back("Authorization", *authorization);
    request.total_timeout = timeout;
    request.connect_timeout = timeout;
    auto response = co_await net::async_http_request(std::move(request), blocking);
    if (!response) {
      last_error = fmt::format("{} 请求失败: {}", shown_url,
                               error_body_excerpt(response.error().message, secret));
      continue;
    }
    if (response->status < 200 || response->status > 299) {
      last_error = fmt::format("{} 返回 {}: {}", shown_url, status_text(response->status),
                               error_body_excerpt(response->body, secret));
      continue;
    }
    auto answer = json::parse(response->body);
    if (!answer) {
      co_return std::unexpected(
          fmt::format("解析 /v1/models 响应失败: {}", error_body_excerpt(answer.error(), secret)));
    }
    auto models = parse_supplier_models(*answer);
    if (models.empty()) {
      last_error = fmt::format("{} 未返回可用模型 id", shown_url);
      continue;
    }
    co_return models;
  }
  co_return std::unexpected(last_error.value_or("无法请求 /v1/models"));
}

}  // namespace zazava::providers
