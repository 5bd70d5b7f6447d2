#include "desktop/app/page_sessions.h"

#include <string>
#include <variant>

#include "desktop/agent/session/agent_sessions.h"
#include "desktop/agent/session/tab_session_owners.h"

namespace zazava::app {
namespace {

// The key every session-bound command names its tab's session with.
constexpr std::string_view kSessionProfileIdArgument = "sessionProfileId";

std::string page_name(std::string_view webview_label, std::string_view page_id) {
  std::string name(webview_label);
  name += '#';
  name += page_id;
  return name;
}

}  // namespace

bridge::PageObserver page_session_observer(std::weak_ptr<AppState> state) {
  auto owners = std::make_shared<agent::TabSessionOwners>();
  bridge::PageObserver observer;
  observer.on_call = [owners](const bridge::Invocation& call) {
    if (call.caller.page_id.empty()) return;
    const auto* args = std::get_if<boost::json::value>(&call.payload);
    const auto* object = args ? args->if_object() : nullptr;
    const auto* key = object ? object->if_contains(kSessionProfileIdArgument) : nullptr;
    if (key == nullptr || !key->is_string()) return;
    owners->note_use(page_name(call.caller.webview_label, call.caller.page_id), key->get_string());
  };
  observer.on_page_ended = [owners, state](std::string_view webview_label,
                                           std::string_view page_id) {
    const auto released = owners->end_page(page_name(webview_label, page_id));
    auto app = state.lock();
    if (app && app->workspace_sessions)
      app->workspace_sessions->release_attached_sessions(released);
  };
  return observer;
}

}  // namespace zazava::app
