#pragma once
// Asking a Chat Completions supplier which models it offers: GET on the
// "/v1/models" (or "/models") URL under its base URL, with its token as a
// bearer authorization, read into catalog models.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/value.hpp>

#include "desktop/app_state_db/provider_records.h"
#include "desktop/providers/catalog_models.h"

namespace zazava::providers {

inline constexpr std::chrono::seconds kSupplierModelsTimeout{30};
// The most of an answer's body an error text carries.
inline constexpr std::size_t kErrorBodyExcerptBytes = 512;

// The URLs to try, in order (no repeats); empty for a blank base URL.
std::vector<std::string> supplier_model_urls(std::string_view base_url);

// "Bearer <token>" (a token already beginning "bearer " is kept); none for
// a blank token.
std::optional<std::string> supplier_authorization_header(std::string_view token);

// The models of a decoded answer ("data" or "models"), ids trimmed, the
// first of ids equal without ASCII case kept.
std::vector<ProviderCatalogModel> parse_supplier_models(const boost::json::value& answer);

// A non-empty model list or an error text. Error texts show the URL in its
// log form (no credentials, no query), at most kErrorBodyExcerptBytes of an
// answer's body, and never the token. Requests run on `blocking`.
boost::asio::awaitable<std::expected<std::vector<ProviderCatalogModel>, std::string>>
fetch_supplier_models(app_state::SupplierDefinition supplier, boost::asio::any_io_executor blocking,
                      std::chrono::milliseconds timeout = kSupplierModelsTimeout);

// The excerpt of an answer's body an error text may carry: bounded, valid
// UTF-8, with `secret` (when not empty) and authorization values masked.
std::string error_body_excerpt(std::string_view body, std::string_view secret);

}  // namespace zazava::providers
