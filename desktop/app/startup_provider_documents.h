#pragma once

// How start-up reads the stored provider and supplier stores: record by
// record, so that one bad record costs that record only. When records are
// left out, the whole stored text is kept beside the document with the
// reasons, as for an unreadable document.

#include "desktop/app/startup_documents.h"
#include "desktop/app_state_db/provider_records.h"

namespace zazava::app {

DocumentReader<app_state::ProviderStore> provider_store_document_reader(
    const app_state::AppStatePool& pool);
DocumentReader<app_state::SupplierStore> supplier_store_document_reader(
    const app_state::AppStatePool& pool);

}  // namespace zazava::app
