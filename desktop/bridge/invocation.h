#pragma once

// One front-end call on its way from a window's socket to a command body, and
// the one answer it gets back.

#include <boost/json/value.hpp>

#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <variant>

namespace zazava::bridge {

// The window and web view a call came from. For the application's own
// windows the two labels are the same.
struct CallerWindow {
  std::string window_label;
  std::string webview_label;
  // The origin of the calling page ("http://127.0.0.1:PORT" for the
  // application's own pages).
  std::string origin;
  // True when `origin` is the application's own origin.
  bool is_app_origin = false;
  // The document that called: each load of a page names itself with a new
  // random id (empty for a client that names none), so a reload is told
  // from a reconnect of the same page.
  std::string page_id{};
};

// A call's payload as raw bytes rather than a JSON value.
struct BytesPayload {
  std::string bytes;
};

using Payload = std::variant<boost::json::value, BytesPayload>;

struct Invocation {
  CallerWindow caller;
  std::string command;
  Payload payload;
};

// Success is the command's JSON value (null for a command without one);
// failure is the error text the page receives.
using CommandResult = std::expected<boost::json::value, std::string>;

// The way back to the calling page. Copies share the one pending call: the
// first send() answers it, later ones do nothing. A call whose every copy is
// dropped without an answer is never answered.
class Reply {
 public:
  using Sink = std::function<void(CommandResult)>;

  Reply() = default;
  explicit Reply(Sink sink) : state_(std::make_shared<State>(std::move(sink))) {}

  void send(CommandResult result) const {
    if (!state_) return;
    Sink sink;
    {
      std::lock_guard lock(state_->mutex);
      sink = std::move(state_->sink);
      state_->sink = nullptr;
    }
    if (sink) sink(std::move(result));
  }

 private:
  struct State {
    explicit State(Sink s) : sink(std::move(s)) {}
    std::mutex mutex;
    Sink sink;
  };
  std::shared_ptr<State> state_;
};

// What a command body receives besides its decoded arguments.
class CommandContext {
 public:
  explicit CommandContext(CallerWindow caller) : caller_(std::move(caller)) {}
  // The calling window and web view.
  const CallerWindow& caller() const noexcept { return caller_; }

 private:
  CallerWindow caller_;
};

}  // namespace zazava::bridge
