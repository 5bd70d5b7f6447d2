#include "desktop/app/launch_intake.h"

// g++ 12 misreads the frame of coroutine lambdas as a new/delete mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include "desktop/app/app_state.h"

namespace zazava::app {

void queue_workspace_open_paths(AppState& state, std::vector<std::string> paths) {
  if (paths.empty()) return;
  boost::json::array announced;
  {
    auto pending = state.pending_workspace_open_paths.lock();
    for (auto& path : paths) {
      announced.emplace_back(path);
      pending->push_back(std::move(path));
    }
  }
  state.window_events->emit(kWorkspaceOpenRequestedEvent,
                            boost::json::value(boost::json::object{{"paths", announced}}));
}

void register_launch_intake_commands(bridge::CommandRegistry& registry,
                                     std::shared_ptr<AppState> state) {
  registry.add("take_pending_workspace_open_paths",
               [state](const bridge::CommandContext&) -> bridge::CommandTask<> {
                 std::deque<std::string> taken;
                 state->pending_workspace_open_paths.lock()->swap(taken);
                 boost::json::array paths;
                 for (auto& path : taken)
                   paths.emplace_back(std::move(path));
                 co_return boost::json::value(std::move(paths));
               });
}

}  // namespace zazava::app
