#pragma once
// The chat-tab agent sessions of the windows' pages: noted from the calls a
// page makes, released when the page is gone (reloaded, crashed, its window
// closed), so that its threads can be opened again by the page that
// follows.

#include <memory>

#include "desktop/app/app_state.h"
#include "desktop/bridge/bridge_server.h"

namespace zazava::app {

bridge::PageObserver page_session_observer(std::weak_ptr<AppState> state);

}  // namespace zazava::app
