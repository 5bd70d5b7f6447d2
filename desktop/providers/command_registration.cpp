#include "desktop/providers/command_registration.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "desktop/providers/provider_commands.h"

namespace zazava::providers {
namespace {

struct StoreArgs {
  app_state::ProviderStore store;
};
struct SupplierStoreArgs {
  app_state::SupplierStore store;
};
struct RoutingStoreArgs {
  app_state::ThreadRoutingStore store;
};
struct ServiceTierArgs {
  std::string workspace_id;
  std::string thread_id;
  std::optional<std::string> service_tier;
};
struct ThreadProfileArgs {
  std::string workspace_id;
  std::string thread_id;
  std::optional<std::string> profile_id;
};
struct WorkspaceProfileArgs {
  std::string workspace_id;
  std::optional<std::string> profile_id;
};
struct ThreadPinnedArgs {
  std::string workspace_id;
  std::string thread_id;
  bool pinned = false;
};
struct ImportedThreadArgs {
  std::string workspace_id;
  app_state::ImportedThreadEntry thread;
  std::optional<std::string> profile_id;
};
struct ScriptPathArgs {
  std::string script_path;
};
struct BundleArgs {
  ProviderSupplierImportInput input;
};

// A coroutine function, not a capturing coroutine lambda: g++ 12 destroys
// the captures of such lambdas twice.
template <class F>
boost::asio::awaitable<std::invoke_result_t<F&>> call_here(F work) {
  co_return work();
}

template <class F>
boost::asio::awaitable<std::invoke_result_t<F&>> run_blocking(boost::asio::any_io_executor blocking,
                                                              F work) {
  co_return co_await boost::asio::co_spawn(blocking, call_here(std::move(work)),
                                           boost::asio::use_awaitable);
}

}  // namespace
}  // namespace zazava::providers

namespace zp = zazava::providers;

template <>
struct zazava::json::RecordTraits<zp::StoreArgs> {
  static constexpr std::string_view name = "UpdateProviderStoreArgs";
  static constexpr auto fields = std::tuple{field("store", &zp::StoreArgs::store)};
};
template <>
struct zazava::json::RecordTraits<zp::SupplierStoreArgs> {
  static constexpr std::string_view name = "UpdateSupplierStoreArgs";
  static constexpr auto fields = std::tuple{field("store", &zp::SupplierStoreArgs::store)};
};
template <>
struct zazava::json::RecordTraits<zp::RoutingStoreArgs> {
  static constexpr std::string_view name = "UpdateThreadRoutingStoreArgs";
  static constexpr auto fields = std::tuple{field("store", &zp::RoutingStoreArgs::store)};
};
template <>
struct zazava::json::RecordTraits<zp::ServiceTierArgs> {
  using A = zp::ServiceTierArgs;
  static constexpr std::string_view name = "SetThreadServiceTierPreferenceArgs";
  static constexpr auto fields =
      std::tuple{field("workspaceId", &A::workspace_id), field("threadId", &A::thread_id),
                 field("serviceTier", &A::service_tier)};
};
template <>
struct zazava::json::RecordTraits<zp::ThreadProfileArgs> {
  using A = zp::ThreadProfileArgs;
  static constexpr std::string_view name = "SetThreadDefaultProfileArgs";
  static constexpr auto fields =
      std::tuple{field("workspaceId", &A::workspace_id), field("threadId", &A::thread_id),
                 field("profileId", &A::profile_id)};
};
template <>
struct zazava::json::RecordTraits<zp::WorkspaceProfileArgs> {
  using A = zp::WorkspaceProfileArgs;
  static constexpr std::string_view name = "SetWorkspaceDefaultProfileArgs";
  static constexpr auto fields =
      std::tuple{field("workspaceId", &A::workspace_id), field("profileId", &A::profile_id)};
};
template <>
struct zazava::json::RecordTraits<zp::ThreadPinnedArgs> {
  using A = zp::ThreadPinnedArgs;
  static constexpr std::string_view name = "SetWorkspaceThreadPinnedArgs";
  static constexpr auto fields =
      std::tuple{field("workspaceId", &A::workspace_id), field("threadId", &A::thread_id),
                 field("pinned", &A::pinned)};
};
template <>
struct zazava::json::RecordTraits<zp::ImportedThreadArgs> {
  using A = zp::ImportedThreadArgs;
  static constexpr std::string_view name = "RegisterImportedThreadArgs";
  static constexpr auto fields =
      std::tuple{field("workspaceId", &A::workspace_id), field("thread", &A::thread),
                 field("profileId", &A::profile_id)};
};
template <>
struct zazava::json::RecordTraits<zp::ScriptPathArgs> {
  static constexpr std::string_view name = "ImportProviderProfileArgs";
  static constexpr auto fields = std::tuple{field("scriptPath", &zp::ScriptPathArgs::script_path)};
};
template <>
struct zazava::json::RecordTraits<zp::BundleArgs> {
  static constexpr std::string_view name = "ImportProviderSupplierBundleArgs";
  static constexpr auto fields = std::tuple{field("input", &zp::BundleArgs::input)};
};

namespace zazava::providers {

using bridge::CommandContext;
using bridge::CommandTask;

void register_provider_commands(bridge::CommandRegistry& registry,
                                std::shared_ptr<ProviderCommandServices> services,
                                boost::asio::any_io_executor blocking) {
  auto run = [services, blocking](auto work) {
    return run_blocking(blocking,
                        [services, work = std::move(work)]() mutable { return work(*services); });
  };

  registry.add(
      "get_provider_store", [run](const CommandContext&) -> CommandTask<app_state::ProviderStore> {
        // A named local: g++ 12 destroys a closure made inside a co_await
        // expression twice.
        auto work = [](ProviderCommandServices& s) {
          return std::expected<app_state::ProviderStore, std::string>(get_provider_store(s));
        };
        co_return co_await run(std::move(work));
      });
  registry.add<StoreArgs>(
      "update_provider_store",
      [run](StoreArgs args, const CommandContext&) -> CommandTask<app_state::ProviderStore> {
        // A named local: g++ 12 destroys a closure made inside a co_await
        // expression twice.
        auto work = [store = std::move(args.store)](ProviderCommandServices& s) mutable {
          return update_provider_store(s, std::move(store));
        };
        co_return co_await run(std::move(work));
      });
  registry.add(
      "get_supplier_store", [run](const CommandContext&) -> CommandTask<app_state::SupplierStore> {
        // A named local: g++ 12 destroys a closure made inside a co_await
        // expression twice.
        auto work = [](ProviderCommandServices& s) {
          return std::expected<app_state::SupplierStore, std::string>(get_supplier_store(s));
        };
        co_return co_await run(std::move(work));
      });
  registry.add<SupplierStoreArgs>(
      "update_supplier_store",
      [run](SupplierStoreArgs args,
            const CommandContext&) -> CommandTask<app_state::SupplierStore> {
        // A named local: g++ 12 destroys a closure made inside a co_await
        // expression twice.
        auto work = [store = std::move(args.store)](ProviderCommandServices& s) mutable {
          return update_supplier_store(s, std::move(store));
        };
        co_return co_await run(std::move(work));
      });
  registry.add("get_thread_routing_store",
               [run](const CommandContext&) -> CommandTask<app_state::ThreadRoutingStore> {
                 // A named local: g++ 12 destroys a closure made inside a co_await
                 // expression twice.
                 auto work = [](ProviderCommandServices& s) {
                   return std::expected<app_state::ThreadRoutingStore, std::string>(
                       get_thread_routing_store(s));
                 };
                 co_return co_await run(std::move(work));
               });
  registry.add<RoutingStoreArgs>(
      "update_thread_routing_store",
      [run](RoutingStoreArgs args,
            const CommandContext&) -> CommandTask<app_state::ThreadRoutingStore> {
        // A named local: g++ 12 destroys a closure made inside a co_await
        // expression twice.
        auto work = [store = std::move(args.store)](ProviderCommandServices& s) mutable {
          return update_thread_routing_store(s, std::move(store));
        };
        co_return co_await run(std::move(work));
      });
  registry.add<ServiceTierArgs>(
      "set_thread_service_tier_preference",
      [run](ServiceTierArgs args, const CommandContext&) -> CommandTask<void> {
        // A named local: g++ 12 destroys a closure made inside a co_await
        // expression twice.
        auto work = [args = std::move(args)](ProviderCommandServices& s) {
          return set_thread_service_tier_preference(s, args.workspace_id, args.thread_id,
                                                    args.service_tier);
        };
        co_return co_await run(std::move(work));
      });
  registry.add<ThreadProfileArgs>(
      "set_thread_default_profile",
      [run](ThreadProfileArgs args, const CommandContext&) -> CommandTask<void> {
        // A named local: g++ 12 destroys a closure made inside a co_await
        // expression twice.
        auto work = [args = std::move(args)](ProviderCommandServices& s) {
          return set_thread_default_profile(s, args.workspace_id, args.thread_id, args.profile_id);
        };
        co_return co_await run(std::move(work));
      });
  registry.add<WorkspaceProfileArgs>(
      "set_workspace_default_profile",
      [run](WorkspaceProfileArgs args,
            const CommandContext&) -> CommandTask<workspaces::WorkspaceInfo> {
        // A named local: g++ 12 destroys a closure made inside a co_await
        // expression twice.
        auto work = [args = std::move(args)](ProviderCommandServices& s) {
          return set_workspace_default_profile(s, args.workspace_id, args.profile_id);
        };
        co_return co_await run(std::move(work));
      });
  registry.add<ThreadPinnedArgs>(
      "set_workspace_thread_pinned",
      [run](ThreadPinnedArgs args,
            const CommandContext&) -> CommandTask<workspaces::WorkspaceInfo> {
        // A named local: g++ 12 destroys a closure made inside a co_await
        // expression twice.
        auto work = [args = std::move(args)](ProviderCommandServices& s) {
          return set_workspace_thread_pinned(s, args.workspace_id, args.thread_id, args.pinned);
        };
        co_return co_await run(std::move(work));
      });
  registry.add<ImportedThreadArgs>(
      "register_imported_thread",
      [run](ImportedThreadArgs args, const CommandContext&) -> CommandTask<void> {
        // A named local: g++ 12 destroys a closure made inside a co_await
        // expression twice.
        auto work = [args = std::move(args)](ProviderCommandServices& s) mutable {
          return register_imported_thread(s, args.workspace_id, std::move(args.thread),
                                          args.profile_id);
        };
        co_return co_await run(std::move(work));
      });
  registry.add<ScriptPathArgs>(
      "import_provider_profile",
      [run](ScriptPathArgs args, const CommandContext&) -> CommandTask<boost::json::value> {
        // A named local: g++ 12 destroys a closure made inside a co_await
        // expression twice.
        auto work = [path = std::move(args.script_path)](ProviderCommandServices& s) {
          return import_provider_profile(s, path);
        };
        auto settings = co_await run(std::move(work));
        if (!settings) co_return std::unexpected(settings.error());
        co_return settings::app_settings_to_value(*settings);
      });
  registry.add<BundleArgs>(
      "import_provider_supplier_bundle",
      [run](BundleArgs args, const CommandContext&) -> CommandTask<ProviderSupplierImportResult> {
        // A named local: g++ 12 destroys a closure made inside a co_await
        // expression twice.
        auto work = [input = std::move(args.input)](ProviderCommandServices& s) mutable {
          return import_provider_supplier_bundle(s, std::move(input));
        };
        co_return co_await run(std::move(work));
      });
}

}  // namespace zazava::providers
