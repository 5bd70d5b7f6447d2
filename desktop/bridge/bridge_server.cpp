#include "desktop/bridge/bridge_server.h"

#include "common/json/record.h"
#include "common/net/extractors.h"
#include "common/net/http_server.h"
#include "common/net/request_context.h"
#include "desktop/bridge/asset_store.h"
#include "desktop/bridge/command_dispatcher.h"
#include "desktop/bridge/local_file_source.h"
#include "desktop/bridge/page_tracker.h"
#include "desktop/bridge/permission_check.h"
#include "desktop/bridge/window_registry.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <mutex>
#include <set>
#include <span>
#include <vector>

namespace zazava::bridge {

namespace asio = boost::asio;
namespace http = net::http;

namespace {

constexpr std::string_view kListenCommand = "plugin:event|listen";
constexpr std::string_view kUnlistenCommand = "plugin:event|unlisten";
constexpr std::string_view kEmitCommand = "plugin:event|emit";
constexpr std::string_view kEmitToCommand = "plugin:event|emit_to";

std::string json_string(std::string_view text) {
  json::TextWriter writer;
  writer.string(text);
  return writer.take();
}

std::string event_message(std::string_view event, std::string_view payload_json) {
  return fmt::format("{{\"event\":{},\"payload\":{}}}", json_string(event), payload_json);
}

std::string reply_message(const boost::json::value& id, const CommandResult& result) {
  if (result) {
    return fmt::format("{{\"id\":{},\"ok\":{}}}", boost::json::serialize(id),
                       boost::json::serialize(*result));
  }
  return fmt::format("{{\"id\":{},\"err\":{}}}", boost::json::serialize(id),
                     json_string(result.error()));
}

// Messages that are each one JSON value, as one JSON array of them; the
// texts are copied, not parsed again.
std::string json_array_of(std::span<std::string> messages) {
  std::size_t size = messages.size() + 1;
  for (const auto& message : messages)
    size += message.size();
  std::string joined;
  joined.reserve(size);
  joined += '[';
  for (const auto& message : messages) {
    if (joined.size() > 1) joined += ',';
    joined += message;
  }
  joined += ']';
  return joined;
}

// One page's socket.
struct BridgeSocket {
  CallerWindow caller;
  std::shared_ptr<net::WebSocketConnection> connection;
  mutable std::mutex mutex;
  std::set<std::string, std::less<>> listening;

  bool listens(std::string_view event) const {
    std::lock_guard lock(mutex);
    return listening.contains(event);
  }
};

using CallSlots = asio::experimental::concurrent_channel<void(boost::system::error_code)>;

}  // namespace

bool is_valid_event_name(std::string_view name) noexcept {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) != 0 || c == '-' || c == '/' || c == ':' || c == '_';
  });
}

class BridgeServer::State : public std::enable_shared_from_this<State> {
 public:
  State(asio::any_io_executor executor, const CommandRegistry& registry,
        BridgeServerOptions options, AssetStore assets)
      : executor_(executor),
        options_(std::move(options)),
        dispatcher_(registry, executor),
        assets_(std::move(assets)) {}

  std::expected<void, std::string> listen() {
    auto app = std::make_shared<net::Application>();
    std::weak_ptr<State> weak = weak_from_this();
    app->wrap_inner(
        "assets",
        [weak](net::RequestContext& ctx, const net::Next& next) -> asio::awaitable<net::Outcome> {
          auto self = weak.lock();
          if (!self || ctx.method() != http::verb::get || ctx.path() == kBridgeSocketPath) {
            co_return co_await next(ctx);
          }
          if (ctx.path().starts_with(kLocalFilePathPrefix)) co_return self->serve_local_file(ctx);
          co_return self->assets_.serve(ctx.path(), {self->socket_origin_});
        });
    app->router().route(http::verb::get, kBridgeSocketPath,
                        [weak](net::RequestContext& ctx) -> asio::awaitable<net::Outcome> {
                          auto self = weak.lock();
                          if (!self)
                            co_return net::make_response(http::status::service_unavailable);
                          co_return self->accept_socket(ctx);
                        });
    server_ = std::make_unique<net::HttpServer>(executor_, std::move(app));
    if (auto listened = server_->listen({asio::ip::make_address("127.0.0.1"), 0}); !listened) {
      return std::unexpected(
          fmt::format("failed to listen on 127.0.0.1: {}", listened.error().message()));
    }
    port_ = server_->local_endpoints().at(0).port();
    origin_ = fmt::format("http://127.0.0.1:{}", port_);
    socket_origin_ = fmt::format("ws://127.0.0.1:{}", port_);
    server_->start();
    return {};
  }

  // A local file for an application window's page, which names itself by
  // the label and token of its address. The built-in browser's web views
  // hold a token too, but their pages are the web's: they get no files.
  net::Response serve_local_file(net::RequestContext& ctx) {
    const auto label = net::query_param(ctx, "label");
    const auto token = net::query_param(ctx, "token");
    const auto registration =
        label && token ? windows_.admit(*label, *token) : std::optional<WindowRegistration>{};
    if (!registration || !is_app_window_label(registration->window_label) ||
        is_browser_host_label(registration->webview_label)) {
      spdlog::warn("[zazava bridge] local file refused: unknown label or wrong token label={}",
                   label.value_or(""));
      return net::make_text_response(http::status::forbidden, "Forbidden");
    }
    return bridge::serve_local_file(ctx.path().substr(kLocalFilePathPrefix.size()));
  }

  net::Response accept_socket(net::RequestContext& ctx) {
    if (!net::is_websocket_upgrade(ctx)) {
      return net::make_text_response(http::status::upgrade_required, "Upgrade Required");
    }
    const auto label = net::query_param(ctx, "label");
    const auto token = net::query_param(ctx, "token");
    const auto registration =
        label && token ? windows_.admit(*label, *token) : std::optional<WindowRegistration>{};
    if (!registration) {
      spdlog::warn("[zazava bridge] socket refused: unknown label or wrong token label={}",
                   label.value_or(""));
      return net::make_text_response(http::status::forbidden, "Forbidden");
    }
    CallerWindow caller;
    caller.window_label = registration->window_label;
    caller.webview_label = registration->webview_label;
    caller.origin = std::string(ctx.header(http::field::origin).value_or(""));
    caller.is_app_origin = caller.origin == origin_;
    caller.page_id = net::query_param(ctx, "page").value_or("");
    const bool origin_allowed =
        caller.is_app_origin ||
        (is_browser_host_label(caller.webview_label) && is_web_origin(caller.origin));
    if (!origin_allowed) {
      spdlog::warn("[zazava bridge] socket refused: foreign origin label={} origin={}",
                   caller.webview_label, caller.origin);
      return net::make_text_response(http::status::forbidden, "Forbidden");
    }
    auto self = shared_from_this();
    return net::accept_websocket(
        [self, caller](net::WebSocket& ws) { return self->run_socket(ws, caller); },
        net::WebSocketOptions{.max_message_bytes = options_.max_message_bytes});
  }

  asio::awaitable<void> run_socket(net::WebSocket& ws, CallerWindow caller) {
    auto socket = std::make_shared<BridgeSocket>();
    socket->caller = std::move(caller);
    net::WebSocketConnection::Joining joining;
    if (options_.join_queued_messages) joining.join = json_array_of;
    socket->connection =
        net::WebSocketConnection::create(ws, options_.send_limits, std::move(joining));
    {
      std::lock_guard lock(sockets_mutex_);
      sockets_.push_back(socket);
    }
    // A closed window may have lost its token while its socket was opening.
    if (!windows_.contains(socket->caller.webview_label)) socket->connection->close();
    // The page this one replaced ends before any call of this one is read.
    if (auto replaced = pages_.connected(socket->caller.webview_label, socket->caller.page_id)) {
      page_ended(socket->caller.webview_label, *replaced);
    }
    auto slots = std::make_shared<CallSlots>(ws.get_executor(), options_.max_calls_in_flight);
    co_await socket->connection->run([&](std::string message) -> asio::awaitable<void> {
      co_await on_message(socket, slots, std::move(message));
    });
    std::lock_guard lock(sockets_mutex_);
    std::erase(sockets_, socket);
  }

  asio::awaitable<void> on_message(const std::shared_ptr<BridgeSocket>& socket,
                                   const std::shared_ptr<CallSlots>& slots, std::string text) {
    auto parsed = json::parse(text);
    boost::json::value id;
    const boost::json::object* message = parsed ? parsed->if_object() : nullptr;
    if (message != nullptr) {
      if (const auto* found = message->if_contains("id")) id = *found;
    }
    const boost::json::value* command = message ? message->if_contains("cmd") : nullptr;
    if (command == nullptr || !command->is_string() || id.is_null()) {
      spdlog::warn("[zazava bridge] malformed message from label={}", socket->caller.webview_label);
      if (!id.is_null()) {
        socket->connection->send(reply_message(id, std::unexpected("invalid bridge message")));
      }
      co_return;
    }
    Invocation invocation;
    invocation.caller = socket->caller;
    invocation.command = std::string(command->get_string());
    if (const auto* args = message->if_contains("args"); args != nullptr && !args->is_null()) {
      invocation.payload = *args;
    } else {
      invocation.payload = boost::json::object();
    }

    if (options_.pages.on_call) options_.pages.on_call(invocation);
    if (invocation.command.starts_with("plugin:event|")) {
      socket->connection->send(reply_message(id, event_command(*socket, invocation)));
      co_return;
    }

    // Waits while the socket has as many calls running as it may.
    co_await slots->async_send(boost::system::error_code{}, asio::use_awaitable);
    std::weak_ptr<net::WebSocketConnection> connection = socket->connection;
    Reply reply([connection, slots, id](CommandResult result) {
      slots->try_receive([](boost::system::error_code) {});
      if (auto open = connection.lock()) open->send(reply_message(id, result));
    });
    co_await dispatcher_.handle(std::move(invocation), std::move(reply));
  }

  // The event plug-in's commands, which act on the calling socket itself.
  CommandResult event_command(BridgeSocket& socket, const Invocation& invocation) {
    if (!is_call_allowed(invocation.command, socket.caller)) {
      return std::unexpected(not_allowed_text(invocation.command));
    }
    const auto& args = std::get<boost::json::value>(invocation.payload);
    const auto* object = args.if_object();
    const auto* event = object ? object->if_contains("event") : nullptr;
    if (event == nullptr || !event->is_string() || !is_valid_event_name(event->get_string())) {
      return std::unexpected(
          "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
    }
    const std::string_view name = event->get_string();
    const std::string_view command = invocation.command;
    if (command == kListenCommand) {
      std::lock_guard lock(socket.mutex);
      socket.listening.emplace(name);
      return boost::json::value(nullptr);
    }
    if (command == kUnlistenCommand) {
      std::lock_guard lock(socket.mutex);
      if (auto found = socket.listening.find(name); found != socket.listening.end()) {
        socket.listening.erase(found);
      }
      return boost::json::value(nullptr);
    }
    const auto* payload = object->if_contains("payload");
    const std::string payload_json =
        payload ? boost::json::serialize(*payload) : std::string("null");
    if (command == kEmitCommand) {
      emit(name, payload_json, [](const BridgeSocket&) { return true; });
      return boost::json::value(nullptr);
    }
    if (command == kEmitToCommand) {
      const auto* target = object->if_contains("target");
      if (target && target->is_object()) target = target->get_object().if_contains("label");
      if (target == nullptr || !target->is_string()) {
        return std::unexpected("invalid args `target` for command `emit_to`");
      }
      const std::string_view label = target->get_string();
      emit(name, payload_json, [label](const BridgeSocket& s) {
        return s.caller.webview_label == label || s.caller.window_label == label;
      });
      return boost::json::value(nullptr);
    }
    return std::unexpected(fmt::format("Command {} not found", command));
  }

  // Sends an event to every socket that `wanted` picks and that listens.
  template <class Predicate>
  void emit(std::string_view event, std::string_view payload_json, Predicate wanted) {
    std::vector<std::shared_ptr<BridgeSocket>> targets;
    {
      std::lock_guard lock(sockets_mutex_);
      for (const auto& socket : sockets_) {
        if (wanted(*socket) && socket->listens(event)) targets.push_back(socket);
      }
    }
    if (targets.empty()) return;
    const std::string message = event_message(event, payload_json);
    for (const auto& socket : targets)
      socket->connection->send(message);
  }

  std::string open(std::string_view window_label, std::string_view webview_label,
                   std::string_view page) {
    const std::string token = windows_.add(window_label, webview_label);
    std::string url = origin_;
    if (!page.starts_with('/')) url += '/';
    url += page;
    url += "#label=" + net::percent_encode(window_label);
    if (webview_label != window_label) url += "&webview=" + net::percent_encode(webview_label);
    url += "&token=" + token;
    return url;
  }

  void page_ended(std::string_view webview_label, std::string_view page_id) {
    if (options_.pages.on_page_ended) options_.pages.on_page_ended(webview_label, page_id);
  }

  void end_page(std::string_view webview_label) {
    if (auto page_id = pages_.ended(webview_label)) page_ended(webview_label, *page_id);
  }

  void close(std::string_view webview_label) {
    end_page(webview_label);
    windows_.remove(webview_label);
    std::lock_guard lock(sockets_mutex_);
    for (const auto& socket : sockets_) {
      if (socket->caller.webview_label == webview_label) socket->connection->close();
    }
  }

  void close_all_sockets() {
    std::lock_guard lock(sockets_mutex_);
    for (const auto& socket : sockets_)
      socket->connection->close();
  }

  asio::any_io_executor executor_;
  BridgeServerOptions options_;
  CommandDispatcher dispatcher_;
  AssetStore assets_;
  WindowRegistry windows_;
  PageTracker pages_;
  std::unique_ptr<net::HttpServer> server_;
  std::uint16_t port_ = 0;
  std::string origin_;
  std::string socket_origin_;
  std::mutex sockets_mutex_;
  std::vector<std::shared_ptr<BridgeSocket>> sockets_;
};

std::expected<std::unique_ptr<BridgeServer>, std::string> BridgeServer::start(
    asio::any_io_executor executor, const CommandRegistry& registry, BridgeServerOptions options) {
  if (!options.assets) return std::unexpected(std::string("no front end to serve"));
  auto assets = AssetStore::open(options.assets);
  if (!assets) return std::unexpected(std::move(assets.error()));
  auto state = std::make_shared<State>(executor, registry, std::move(options), std::move(*assets));
  if (auto listened = state->listen(); !listened) return std::unexpected(listened.error());
  spdlog::info("[zazava bridge] serving origin={}", state->origin_);
  return std::unique_ptr<BridgeServer>(new BridgeServer(std::move(state)));
}

BridgeServer::BridgeServer(std::shared_ptr<State> state) : state_(std::move(state)) {}

BridgeServer::~BridgeServer() {
  request_stop();
}

const std::string& BridgeServer::origin() const noexcept {
  return state_->origin_;
}

std::uint16_t BridgeServer::port() const noexcept {
  return state_->port_;
}

std::string BridgeServer::open_window(std::string_view label, std::string_view page) {
  return state_->open(label, label, page);
}

std::string BridgeServer::open_webview(std::string_view window_label,
                                       std::string_view webview_label, std::string_view page) {
  return state_->open(window_label, webview_label, page);
}

void BridgeServer::close_window(std::string_view webview_label) {
  state_->close(webview_label);
}

void BridgeServer::end_page(std::string_view webview_label) {
  state_->end_page(webview_label);
}

asio::awaitable<void> BridgeServer::stop() {
  state_->close_all_sockets();
  co_await state_->server_->stop_handle().stop(false);
}

void BridgeServer::request_stop() {
  state_->close_all_sockets();
  state_->server_->stop_handle().request_stop(false);
}

void BridgeServer::emit_json(std::string_view event, std::string_view payload_json) {
  state_->emit(event, payload_json, [](const BridgeSocket&) { return true; });
}

ChatDelivery BridgeServer::emit_json_to_chat_windows(std::string_view event,
                                                     std::string_view payload_json) {
  const auto labels = state_->windows_.webview_labels();
  if (labels.empty()) {
    emit_json(event, payload_json);
    return ChatDelivery::no_window;
  }
  state_->emit(event, payload_json, [](const BridgeSocket& socket) {
    return is_chat_window_label(socket.caller.webview_label);
  });
  const bool any_chat_window = std::any_of(
      labels.begin(), labels.end(), [](const auto& label) { return is_chat_window_label(label); });
  return any_chat_window ? ChatDelivery::delivered : ChatDelivery::no_chat_window;
}

bool BridgeServer::emit_json_to(std::string_view label, std::string_view event,
                                std::string_view payload_json) {
  state_->emit(event, payload_json, [label](const BridgeSocket& socket) {
    return socket.caller.webview_label == label || socket.caller.window_label == label;
  });
  return state_->windows_.contains(label);
}

}  // namespace zazava::bridge
