#pragma once

// GET /zazava/{target_id}/v1/models: the models of a target as its supplier
// lists them, or, when that fails in any way, as the desktop program
// registered them; every entry completed with the input modalities and the
// context window that the target's capability data give.

#include "common/json/record.h"
#include "common/net/pooled_http_client.h"
#include "zelm/core/errors/error_response.h"
#include "zelm/server/routes/zazava/target.h"

#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelm::target_route {

inline constexpr std::chrono::seconds kModelListConnectTimeout{8};
inline constexpr std::chrono::seconds kModelListTimeout{30};

// One model of a DadeZE-style model list. The modalities and the context
// window are written twice, under their snake_case and camelCase names.
struct ModelEntry {
  std::string id;
  std::string object = "model";
  std::uint64_t created = 0;
  std::string owned_by = "zazava";
  std::optional<std::vector<std::string>> input_modalities;
  std::optional<std::uint64_t> context_window;

  bool operator==(const ModelEntry&) const = default;
};

struct ModelList {
  std::string object = "list";
  std::vector<ModelEntry> data;
};

// The answer {"object": ..., "data": [...]}, compact, application/json.
HttpResponse write_model_list_response(HttpResponse response, std::string_view object,
                                       std::vector<ModelEntry> entries);

// Where the supplier's list is asked for, in order: the base URL without a
// trailing "/chat/completions", then "/models" when it ends in "/v1",
// otherwise "/v1/models" and "/models". None for a blank base URL.
std::vector<std::string> model_list_candidates(std::string_view base_url);

// The models of a supplier's answer: `data`, else `models`, of an object;
// strings or objects with `id` (else `name`), trimmed, blank ones skipped,
// repeats (ignoring ASCII case) dropped. Entries carry `created`.
std::vector<ModelEntry> read_model_ids(const boost::json::value& answer, std::uint64_t created);

// The first of the known context-window keys of a model object whose value
// is a non-negative integer or a string of digits; 0 means none.
std::optional<std::uint64_t> model_context_window(const boost::json::object& model);

// Completes each entry: the model's own modalities when its capability entry
// names some, else the target's; the context window from the capability
// entry when the entry has none.
void attach_model_capabilities(const ZazavaTarget& target, std::vector<ModelEntry>& entries);

// The registered models, in order, as they are stored.
std::vector<ModelEntry> registered_model_entries(const ZazavaTarget& target, std::uint64_t created);

// Asks the target's supplier for its models; the discovered list, or the
// last error of the candidates tried.
boost::asio::awaitable<std::expected<std::vector<ModelEntry>, GatewayError>> discover_target_models(
    ::zazava::net::PooledHttpClient& client, const ZazavaTarget& target);

}  // namespace zelm::target_route

template <>
struct zazava::json::RecordTraits<zelm::target_route::ModelEntry> {
  using M = zelm::target_route::ModelEntry;
  static constexpr std::string_view name = "ModelEntry";
  static constexpr auto fields =
      std::tuple{field("id", &M::id),
                 field("object", &M::object),
                 field("created", &M::created),
                 field("owned_by", &M::owned_by),
                 field("input_modalities", &M::input_modalities).skip_if_absent(),
                 field("inputModalities", &M::input_modalities).skip_if_absent(),
                 field("context_window", &M::context_window).skip_if_absent(),
                 field("contextWindow", &M::context_window).skip_if_absent()};
};

template <>
struct zazava::json::RecordTraits<zelm::target_route::ModelList> {
  using L = zelm::target_route::ModelList;
  static constexpr std::string_view name = "ModelList";
  static constexpr auto fields = std::tuple{field("object", &L::object), field("data", &L::data)};
};
