#pragma once
// Reopening an existing agent thread: the route it runs on (its stored route
// when the request agrees with it), its live session, its access settings
// brought up to date there, its history mode, "thread/resume" and its checks,
// and what the resume decided stored for the thread.

#include <expected>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include "desktop/agent/threads/thread_app_state.h"

namespace zazava::agent {

struct ThreadResumeRequest {
  std::string workspace_id;
  std::string thread_id;
  RouteRequest route;
  std::optional<std::string> access_mode;
  std::optional<std::string> cwd;
};

boost::asio::awaitable<std::expected<boost::json::value, std::string>> resume_thread(
    ThreadAppState& state, ThreadResumeRequest request);

struct ResumeParamsInputs {
  std::string workspace_id;
  std::string thread_id;
  std::optional<std::string> cwd;
  std::string access_mode;
  std::optional<std::string> reasoning_effort;
  std::optional<std::string> service_tier;
  bool paginated = false;
  // The resume carries a route (the runtime's model then applies).
  bool has_route = false;
};
std::expected<boost::json::object, std::string> build_thread_resume_params(
    ThreadAppState& state, const SessionRuntime& runtime, const ResumeParamsInputs& inputs);

// True for "paginated", false for "legacy" (from "thread/read" of the thread).
boost::asio::awaitable<std::expected<bool, std::string>> probe_thread_history_mode(
    SessionPtr session, std::string thread_id);

// The instruction texts of the current settings into `params`.
std::expected<void, std::string> apply_current_instruction_params(boost::json::object& params,
                                                                  ThreadAppState& state);

}  // namespace zazava::agent
