#include "desktop/app/browser_host_commands.h"

// g++ 12 misreads the frame of coroutine lambdas as a new/delete mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <boost/json/object.hpp>

namespace zazava::app {
namespace {

using bridge::CommandContext;
using bridge::CommandTask;

constexpr std::string_view kLoadStarted = "loadStarted";
constexpr std::string_view kLoadError = "error";

class UnattachedBrowserHost final : public BrowserHostSessions {
 public:
  std::expected<HostWindowSession, std::string> resolve_host_window_session(
      std::string_view) override {
    return std::unexpected(std::string(kBrowserHostNotAttached));
  }
  boost::asio::awaitable<std::optional<std::string>> current_url(
      const HostWindowSession&) override {
    co_return std::nullopt;
  }
  void apply_browser_host_event(std::string_view, const std::optional<std::string>&,
                                std::string_view, const std::optional<std::string>&) override {}
  boost::asio::awaitable<std::expected<void, std::string>> reload(
      const HostWindowSession&) override {
    co_return std::unexpected(std::string(kBrowserHostNotAttached));
  }
  boost::asio::awaitable<std::expected<BrowserHostStatus, std::string>> set_browser_picker(
      std::string_view, bool) override {
    co_return std::unexpected(std::string(kBrowserHostNotAttached));
  }
};

// Reload: the attempt is recorded as a load start before it is made, and a
// refusal as an error event before the command answers with it.
CommandTask<BrowserHostStatus> reload_host_browser(BrowserHostSessions& host,
                                                   std::string window_label) {
  auto session = host.resolve_host_window_session(window_label);
  if (!session) co_return std::unexpected(session.error());
  const std::optional<std::string> url = co_await host.current_url(*session);
  host.apply_browser_host_event(session->webview_label, url, kLoadStarted, std::nullopt);
  if (auto reloaded = co_await host.reload(*session); !reloaded) {
    host.apply_browser_host_event(session->webview_label, url, kLoadError, reloaded.error());
    co_return std::unexpected(reloaded.error());
  }
  co_return BrowserHostStatus{session->host_window_id,
                              session->webview_label,
                              url,
                              true,
                              std::string(kLoadStarted),
                              std::nullopt};
}

}  // namespace

std::shared_ptr<BrowserHostSessions> make_unattached_browser_host() {
  return std::make_shared<UnattachedBrowserHost>();
}

void register_browser_host_commands(bridge::CommandRegistry& registry,
                                    std::shared_ptr<BrowserHostSessions> host) {
  registry.add("browser_host_reload",
               [host](const CommandContext& context) -> CommandTask<BrowserHostStatus> {
                 co_return co_await reload_host_browser(*host, context.caller().window_label);
               });
  registry.add("browser_host_get_devtools_state",
               [host](const CommandContext& context) -> CommandTask<> {
                 auto session = host->resolve_host_window_session(context.caller().window_label);
                 if (!session) co_return std::unexpected(session.error());
                 co_return boost::json::value(boost::json::object{{"open", false}});
               });
  registry.add("browser_use_stop",
               [host](const CommandContext& context) -> CommandTask<BrowserHostStatus> {
                 co_return co_await host->set_browser_picker(context.caller().window_label, false);
               });
}

}  // namespace zazava::app
