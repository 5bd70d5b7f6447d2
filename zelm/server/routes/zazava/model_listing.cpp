#include "zelm/server/routes/zazava/model_listing.h"

#include "zelm/server/routes/zazava/adapter/json_util.h"
#include "zelm/server/routes/zazava/adapter/multimodal_policy.h"
#include "zelm/server/routes/zazava/redaction.h"
#include "zelm/server/routes/zazava/target_checks.h"
#include "zelm/server/routes/zazava/upstream_error.h"

#include <fmt/format.h>
#include <boost/json/parse.hpp>

#include <array>
#include <charconv>
#include <unordered_set>

namespace zelm::target_route {

namespace json = boost::json;
namespace net = ::zazava::net;

namespace {

constexpr std::array<std::string_view, 16> kContextWindowKeys = {
    "context_window",      "contextWindow",     "context_length",   "contextLength",
    "max_context_length",  "maxContextLength",  "max_input_tokens", "maxInputTokens",
    "max_model_len",       "maxModelLen",       "context_size",     "contextSize",
    "max_sequence_length", "maxSequenceLength", "max_total_tokens", "maxTotalTokens"};

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return lower;
}

bool ends_with_ignoring_ascii_case(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         ascii_lower(text.substr(text.size() - suffix.size())) == suffix;
}

// A non-negative integer, or a trimmed string of digits with at most one
// leading "+", that fits 64 bits.
std::optional<std::uint64_t> accepted_window(const json::value& value) {
  if (value.is_uint64()) return value.get_uint64();
  if (value.is_int64()) {
    if (value.get_int64() < 0) return std::nullopt;
    return static_cast<std::uint64_t>(value.get_int64());
  }
  if (!value.is_string()) return std::nullopt;
  std::string_view text = trim(value.get_string());
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

std::string_view id_text(const json::value& value) {
  return value.is_string() ? trim(value.get_string()) : std::string_view();
}

std::vector<std::string> modality_names(const ModalitySet& modalities) {
  std::vector<std::string> names;
  for (const auto modality : modalities)
    names.emplace_back(zazava::json::enum_name(modality));
  return names;
}

GatewayError client_failure(std::string_view message) {
  return GatewayError::HttpClient{{redact_secrets(message)}};
}

}  // namespace

HttpResponse write_model_list_response(HttpResponse response, std::string_view object,
                                       std::vector<ModelEntry> entries) {
  response.body() = zazava::json::to_json(ModelList{std::string(object), std::move(entries)});
  if (response.find(boost::beast::http::field::content_type) == response.end()) {
    response.set(boost::beast::http::field::content_type, "application/json");
  }
  return response;
}

std::vector<std::string> model_list_candidates(std::string_view base_url) {
  std::string_view base = trim(base_url);
  while (base.ends_with('/'))
    base.remove_suffix(1);
  if (base.empty()) return {};
  constexpr std::string_view kChatCompletions = "/chat/completions";
  if (ends_with_ignoring_ascii_case(base, kChatCompletions)) {
    base.remove_suffix(kChatCompletions.size());
  }
  if (ends_with_ignoring_ascii_case(base, "/v1")) return {fmt::format("{}/models", base)};
  return {fmt::format("{}/v1/models", base), fmt::format("{}/models", base)};
}

std::optional<std::uint64_t> model_context_window(const json::object& model) {
  for (const auto key : kContextWindowKeys) {
    const auto* value = model.if_contains(key);
    if (!value) continue;
    if (auto window = accepted_window(*value)) {
      if (*window == 0) return std::nullopt;
      return window;
    }
  }
  return std::nullopt;
}

std::vector<ModelEntry> read_model_ids(const json::value& answer, std::uint64_t created) {
  std::vector<ModelEntry> entries;
  if (!answer.is_object() || answer.get_object().empty()) return entries;
  const auto& object = answer.get_object();
  const json::array* list = array_member(object, "data");
  if (!list) list = array_member(object, "models");
  if (!list) return entries;
  std::unordered_set<std::string> seen;
  for (const auto& element : *list) {
    std::string_view id;
    std::optional<std::uint64_t> window;
    if (element.is_string()) {
      id = trim(element.get_string());
    } else if (element.is_object()) {
      const auto& model = element.get_object();
      if (const auto* value = model.if_contains("id")) {
        id = id_text(*value);
      } else if (const auto* name = model.if_contains("name")) {
        id = id_text(*name);
      }
      window = model_context_window(model);
    } else {
      continue;
    }
    if (id.empty() || !seen.insert(ascii_lower(id)).second) continue;
    ModelEntry entry;
    entry.id = std::string(id);
    entry.created = created;
    entry.context_window = window;
    entries.push_back(std::move(entry));
  }
  return entries;
}

void attach_model_capabilities(const ZazavaTarget& target, std::vector<ModelEntry>& entries) {
  for (auto& entry : entries) {
    const auto* capability = find_target_model_capability(target, entry.id);
    const bool own_modalities = capability && !capability->input_modalities.empty();
    entry.input_modalities = modality_names(own_modalities ? capability->input_modalities
                                                           : target_input_modalities(target));
    if (!entry.context_window && capability) entry.context_window = capability->context_window;
  }
}

std::vector<ModelEntry> registered_model_entries(const ZazavaTarget& target,
                                                 std::uint64_t created) {
  std::vector<ModelEntry> entries;
  for (const auto& model : target.models) {
    ModelEntry entry;
    entry.id = model;
    entry.created = created;
    if (const auto* capability = find_target_model_capability(target, model)) {
      entry.context_window = capability->context_window;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

boost::asio::awaitable<std::expected<std::vector<ModelEntry>, GatewayError>> discover_target_models(
    net::PooledHttpClient& client, const ZazavaTarget& target) {
  const auto credential = upstream_credential(target);
  if (target.requires_dadeze_auth && !credential) {
    co_return std::unexpected(GatewayError::Auth{"Zazava target upstream bearer token is missing"});
  }
  const auto candidates = model_list_candidates(target.base_url);
  if (candidates.empty()) {
    co_return std::unexpected(GatewayError::Network{"unable to request upstream /models"});
  }
  std::optional<GatewayError> last_error;
  for (const auto& url : candidates) {
    net::HttpClientRequest request;
    request.url = url;
    request.headers.emplace_back("Content-Type", "application/json");
    if (credential) request.headers.emplace_back("Authorization", "Bearer " + *credential);
    request.connect_timeout = kModelListConnectTimeout;
    request.total_timeout = kModelListTimeout;
    // A registered base URL passed the upstream address check; a redirect
    // could lead anywhere.
    request.follow_redirects = false;
    auto answer = co_await client.open_stream(std::move(request));
    if (!answer) {
      last_error = client_failure(answer.error().message);
      continue;
    }
    auto body = co_await answer->read_to_end();
    const unsigned status = answer->status();
    if (status < 200 || status > 299) {
      last_error = map_upstream_error(target.provider_type, static_cast<std::uint16_t>(status),
                                      body ? std::string_view(*body) : std::string_view());
      continue;
    }
    if (!body) co_return std::unexpected(client_failure(body.error().message));
    boost::system::error_code ec;
    const auto value = json::parse(*body, ec);
    if (ec) {
      co_return std::unexpected(
          client_failure(fmt::format("error decoding response body: {}", ec.message())));
    }
    auto entries = read_model_ids(value, static_cast<std::uint64_t>(unix_seconds_now()));
    if (!entries.empty()) co_return entries;
    last_error = GatewayError::BadRequest{fmt::format("{} returned no model ids", url)};
  }
  co_return std::unexpected(std::move(*last_error));
}

}  // namespace zelm::target_route
