#pragma once

// The front end's Zelm settings read and replace the whole Zelm store. A
// replacement is stamped with the time, loses the supplier-test results
// ("lastProbe") of suppliers whose tested configuration changed, becomes the
// application state's store and is saved as the document zelm_store.

#include <expected>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "desktop/app_state_db/zelm_store_record.h"
#include "desktop/zelm_client/zelm_host.h"

namespace zazava::zelm_client {

inline constexpr std::string_view kZelmStoreDocumentKey = "zelm_store";

// For each incoming supplier with a lastProbe: compared with the first
// previous supplier of the same id on provider type, model, capability,
// policy, model list and the other settings; the first difference drops
// its lastProbe.
void normalize_zelm_store_for_save(app_state::ZelmStore& incoming,
                                   const app_state::ZelmStore& previous);

app_state::ZelmStore get_zelm_store(const ZelmHost& host);

boost::asio::awaitable<std::expected<app_state::ZelmStore, std::string>> update_zelm_store(
    const ZelmHost& host, app_state::ZelmStore store);

// Saves `store` as the document zelm_store (blocking).
std::expected<void, std::string> save_zelm_store_document(const ZelmHost& host,
                                                          const app_state::ZelmStore& store,
                                                          std::uint64_t updated_at_ms);

}  // namespace zazava::zelm_client
