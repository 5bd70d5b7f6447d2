// g++ 12 misreads the frame of long coroutines as a new/delete mismatch (here
// inside the registry's templates, so before any include).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include "desktop/zelm_client/zelm_commands.h"

#include "desktop/zelm_client/diagnostics.h"
#include "desktop/zelm_client/request_logs.h"
#include "desktop/zelm_client/sidecar_commands.h"
#include "desktop/zelm_client/store_commands.h"
#include "desktop/zelm_client/supplier_test.h"

namespace zazava::zelm_client {
namespace {

struct ListRequestLogsArgs {
  std::optional<std::uint64_t> limit;
};
struct TestSupplierArgs {
  ZelmSupplierTestRequest request;
};
struct UpdateStoreArgs {
  app_state::ZelmStore store;
};

}  // namespace
}  // namespace zazava::zelm_client

template <>
struct zazava::json::RecordTraits<zazava::zelm_client::ListRequestLogsArgs> {
  static constexpr std::string_view name = "ListRequestLogsArgs";
  static constexpr auto fields =
      std::tuple{field("limit", &zazava::zelm_client::ListRequestLogsArgs::limit)};
};
template <>
struct zazava::json::RecordTraits<zazava::zelm_client::TestSupplierArgs> {
  static constexpr std::string_view name = "TestSupplierArgs";
  static constexpr auto fields =
      std::tuple{field("request", &zazava::zelm_client::TestSupplierArgs::request)};
};
template <>
struct zazava::json::RecordTraits<zazava::zelm_client::UpdateStoreArgs> {
  static constexpr std::string_view name = "UpdateStoreArgs";
  static constexpr auto fields =
      std::tuple{field("store", &zazava::zelm_client::UpdateStoreArgs::store)};
};

namespace zazava::zelm_client {

using bridge::CommandContext;
using bridge::CommandTask;

void register_zelm_commands(bridge::CommandRegistry& registry,
                            std::shared_ptr<const ZelmHost> host) {
  registry.add("get_zelm_runtime_status",
               [host](const CommandContext&) -> CommandTask<ZelmRuntimeStatus> {
                 co_return read_zelm_runtime_status(*host);
               });
  registry.add("ensure_zelm_sidecar",
               [host](const CommandContext&) -> CommandTask<ZelmRuntimeStatus> {
                 co_return co_await ensure_zelm_sidecar(*host);
               });
  registry.add("stop_zelm_sidecar",
               [host](const CommandContext&) -> CommandTask<ZelmRuntimeStatus> {
                 co_return co_await stop_zelm_sidecar(*host);
               });
  registry.add("restart_zelm_sidecar",
               [host](const CommandContext&) -> CommandTask<ZelmRuntimeStatus> {
                 co_return co_await restart_zelm_sidecar(*host);
               });
  registry.add("get_zelm_diagnostics",
               [host](const CommandContext&) -> CommandTask<ZelmDiagnostics> {
                 co_return co_await get_zelm_diagnostics(*host);
               });
  registry.add<ListRequestLogsArgs>(
      "list_zelm_request_logs",
      [host](ListRequestLogsArgs args, const CommandContext&) -> CommandTask<ZelmRequestLogList> {
        co_return co_await list_zelm_request_logs(*host, args.limit);
      });
  registry.add<TestSupplierArgs>(
      "test_zelm_supplier",
      [host](TestSupplierArgs args, const CommandContext&) -> CommandTask<ZelmSupplierTestResult> {
        co_return co_await test_zelm_supplier(*host, std::move(args.request));
      });
  registry.add("get_zelm_store",
               [host](const CommandContext&) -> CommandTask<app_state::ZelmStore> {
                 co_return get_zelm_store(*host);
               });
  registry.add<UpdateStoreArgs>(
      "update_zelm_store",
      [host](UpdateStoreArgs args, const CommandContext&) -> CommandTask<app_state::ZelmStore> {
        co_return co_await update_zelm_store(*host, std::move(args.store));
      });
}

}  // namespace zazava::zelm_client
