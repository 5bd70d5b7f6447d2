#pragma once

// The bridge between the windows' pages and the native side, on 127.0.0.1
// and a fresh port: it serves the front end's build and one WebSocket path.
// A page opens at
//   http://127.0.0.1:PORT/<page>#label=<window label>&token=<token>
// and its shim connects to ws://127.0.0.1:PORT/bridge?label=...&token=...
// The socket is refused unless the token is the one registered for that
// label (compared in constant time) and the Origin is the application's own
// (or, for the built-in browser's web views, an HTTP(S) page).
//
// Messages are JSON text. From a page: a call {id, cmd, args}. To a page: the
// answer {id, ok} or {id, err}, and events {event, payload}. A page listens to
// an event with the call "plugin:event|listen" {event}, stops with
// "plugin:event|unlisten" {event}, and sends one to every listening window
// with "plugin:event|emit" {event, payload} (or to one window with
// "plugin:event|emit_to" {target, event, payload}).
//
// With `join_queued_messages`, the messages that wait together for a socket
// leave as one JSON array of them, in order: a page that falls behind a burst
// of events catches up with one message instead of thousands.

#include "common/net/websocket_connection.h"
#include "desktop/bridge/asset_source.h"
#include "desktop/bridge/command_registry.h"
#include "desktop/bridge/event_emitter.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zazava::bridge {

inline constexpr std::string_view kBridgeSocketPath = "/bridge";

// What the program learns of the pages beyond their calls' bodies: every
// call a page makes (before it runs), and the end of a page that named
// itself: another page of its web view connected (a reload or a
// navigation), its window closed, or end_page() was called (its renderer
// crashed). Called on the server's threads; a page ends before the calls of
// the page that replaced it are read.
struct PageObserver {
  std::function<void(const Invocation& call)> on_call;
  std::function<void(std::string_view webview_label, std::string_view page_id)> on_page_ended;
};

struct BridgeServerOptions {
  // The front end's build: the table built into the program, or web/dist.
  std::shared_ptr<const AssetSource> assets;
  // Largest message a page may send (calls carry images as base64).
  std::size_t max_message_bytes = 32 * 1024 * 1024;
  // Calls of one socket that may run at once; the socket is not read further
  // until one of them has answered.
  std::size_t max_calls_in_flight = 256;
  // What may wait to be sent to one socket before it counts as stuck and is
  // closed (its page then reconnects and reads what it missed).
  net::WebSocketConnection::Limits send_limits{.max_queued_messages = 16 * 1024,
                                               .max_queued_bytes = 128 * 1024 * 1024};
  // Whether messages queued together leave as one array (see above). The
  // application's pages understand arrays; a bare client may not.
  bool join_queued_messages = false;
  PageObserver pages{};
};

class BridgeServer final : public EventEmitter {
 public:
  // Listens on 127.0.0.1 (port 0) and serves until stopped. `registry` must
  // outlive the server; tasks run on `executor`.
  static std::expected<std::unique_ptr<BridgeServer>, std::string> start(
      boost::asio::any_io_executor executor, const CommandRegistry& registry,
      BridgeServerOptions options);
  ~BridgeServer() override;

  // "http://127.0.0.1:PORT"
  const std::string& origin() const noexcept;
  std::uint16_t port() const noexcept;

  // Registers an application window (its web view has the same label) and
  // returns the address its page opens at. Opening a label again replaces
  // its token; the old one no longer connects.
  std::string open_window(std::string_view label, std::string_view page = "/");
  // The same for a web view inside window `window_label`.
  std::string open_webview(std::string_view window_label, std::string_view webview_label,
                           std::string_view page = "/");
  // Forgets a web view's token and closes its sockets; its page ends.
  void close_window(std::string_view webview_label);
  // The web view's page is gone while its window stays (its renderer
  // crashed): it ends now rather than when a new page connects.
  void end_page(std::string_view webview_label);

  // Stops serving and closes every socket.
  boost::asio::awaitable<void> stop();
  void request_stop();

  void emit_json(std::string_view event, std::string_view payload_json) override;
  ChatDelivery emit_json_to_chat_windows(std::string_view event,
                                         std::string_view payload_json) override;
  bool emit_json_to(std::string_view label, std::string_view event,
                    std::string_view payload_json) override;

  class State;

 private:
  explicit BridgeServer(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

// Whether an event name may be listened to or sent: letters, digits, "-",
// "/", ":" and "_".
bool is_valid_event_name(std::string_view name) noexcept;

}  // namespace zazava::bridge
