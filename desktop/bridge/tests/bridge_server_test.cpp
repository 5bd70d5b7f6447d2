#include "desktop/bridge/bridge_server.h"
#include "desktop/bridge/local_file_source.h"

#include "common/net/extractors.h"
#include "common/net/tests/test_client.h"
#include "common/net/tests/websocket_test_client.h"
#include "common/util/atomic_file.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <boost/asio/io_context.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <sys/stat.h>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zazava::bridge {
namespace {

namespace asio = boost::asio;
using net::testing::WebSocketTestClient;

// A build of the front end as small as the server's rules need: the
// application page with one inline script, the island page, a sound, the
// shim and the inventory beside them.
std::filesystem::path write_build(const std::filesystem::path& root) {
  std::filesystem::create_directories(root / "dynamic-island");
  std::filesystem::create_directories(root / "bridge");
  std::filesystem::create_directories(root / "audio");
  auto write = [&](const char* path, std::string_view text) {
    ASSERT_TRUE(write_file_atomically(root / path, text, 0644));
  };
  write("index.html", "<html><head><title>app</title><script>boot()</script></head></html>");
  write("dynamic-island/index.html", "<html><head></head>island</html>");
  write("bridge/shim.js", "/* shim */");
  write("audio/yup-01.aac", std::string("\x00\x01\x02", 3));
  write("zazava-context.json", R"({
    "assets": {
      "/index.html": {"contentType": "text/html; charset=utf-8"},
      "/dynamic-island/index.html": {"contentType": "text/html; charset=utf-8"},
      "/bridge/shim.js": {"contentType": "text/javascript; charset=utf-8"},
      "/audio/yup-01.aac": {"contentType": "audio/aac"}
    },
    "csp": {"directives": {
      "connect-src": ["'self'", "http://127.0.0.1:*"],
      "default-src": ["'self'"],
      "script-src": ["'self'", "'unsafe-inline'"]}},
    "scriptHashes": ["'sha256-global'"],
    "pageScriptHashes": {"/index.html": ["'sha256-inline'"], "/dynamic-island/index.html": []},
    "bridgeShim": "/bridge/shim.js"
  })");
  return root;
}

std::string fragment_value(const std::string& url, const std::string& key) {
  const auto at = url.find(key + "=", url.find('#'));
  if (at == std::string::npos) return {};
  const auto start = at + key.size() + 1;
  return url.substr(start, url.find('&', start) - start);
}

struct ApplySettingsArgs {
  boost::json::value settings;
};

}  // namespace
}  // namespace zazava::bridge

template <>
struct zazava::json::RecordTraits<zazava::bridge::ApplySettingsArgs> {
  static constexpr std::string_view name = "ApplySettingsArgs";
  static constexpr auto fields =
      std::tuple{field("settings", &zazava::bridge::ApplySettingsArgs::settings)};
};

namespace zazava::bridge {
namespace {

class BridgeServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("bridge-server-test-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    write_build(root_);
    // A command body that changes something and tells every window.
    registry_.add<ApplySettingsArgs>(
        "update_app_settings",
        [this](ApplySettingsArgs args, const CommandContext&) -> CommandTask<> {
          server_->emit("zazava://app-settings-updated", args.settings);
          co_return args.settings;
        });
    PageObserver pages;
    pages.on_call = [this](const Invocation& call) {
      note(fmt::format("call {} {} {}", call.caller.webview_label, call.caller.page_id,
                       call.command));
    };
    pages.on_page_ended = [this](std::string_view label, std::string_view page) {
      note(fmt::format("end {} {}", label, page));
    };
    auto started = BridgeServer::start(io_.get_executor(), registry_,
                                       {.assets = folder_asset_source(root_),
                                        .join_queued_messages = true,
                                        .pages = std::move(pages)});
    ASSERT_TRUE(started) << started.error();
    server_ = std::move(*started);
    for (int i = 0; i < 2; ++i)
      threads_.emplace_back([this] { io_.run(); });
  }

  void TearDown() override {
    if (server_) server_->request_stop();
    work_.reset();
    io_.stop();
    for (auto& thread : threads_)
      thread.join();
    server_.reset();
    std::filesystem::remove_all(root_);
  }

  asio::ip::tcp::endpoint endpoint() const {
    return {asio::ip::make_address("127.0.0.1"), server_->port()};
  }

  std::unique_ptr<WebSocketTestClient> connect(const std::string& label, const std::string& token,
                                               const std::string& origin) {
    WebSocketTestClient::Headers headers;
    if (!origin.empty()) headers.emplace_back("Origin", origin);
    return std::make_unique<WebSocketTestClient>(
        endpoint(), "/bridge?label=" + label + "&token=" + token, headers);
  }
  std::unique_ptr<WebSocketTestClient> connect_page(const std::string& url,
                                                    const std::string& page) {
    WebSocketTestClient::Headers headers{{"Origin", server_->origin()}};
    return std::make_unique<WebSocketTestClient>(
        endpoint(),
        fmt::format("/bridge?label={}&token={}&page={}", fragment_value(url, "label"),
                    fragment_value(url, "token"), page),
        headers);
  }
  std::unique_ptr<WebSocketTestClient> connect_window(const std::string& url) {
    return connect(fragment_value(url, "label"), fragment_value(url, "token"), server_->origin());
  }

  // Sends a call and returns its answer; events that arrive meanwhile are
  // kept for next_event().
  boost::json::object call(WebSocketTestClient& client, std::string_view command,
                           std::string_view args = "{}") {
    const int id = next_id_++;
    client.send(fmt::format(R"({{"id":{},"cmd":"{}","args":{}}})", id, command, args));
    while (auto message = client.receive()) {
      std::optional<boost::json::object> answer;
      for (auto& value : messages_of(*message)) {
        if (value.contains("event")) events_[&client].push_back(value);
        if (value.contains("id") && value.at("id") == id) answer = value;
      }
      if (answer) return *answer;
    }
    return {};
  }

  // The messages one WebSocket message carries: itself, or the members of
  // the array the bridge joined them into.
  static std::vector<boost::json::object> messages_of(std::string_view text) {
    auto value = boost::json::parse(text);
    if (!value.is_array()) return {value.as_object()};
    std::vector<boost::json::object> messages;
    for (auto& member : value.as_array())
      messages.push_back(member.as_object());
    return messages;
  }

  // The next event this client has received, or none. A round trip first
  // makes sure everything sent before it has arrived.
  std::optional<boost::json::object> next_event(WebSocketTestClient& client) {
    auto& pending = events_[&client];
    if (pending.empty()) call(client, "plugin:event|listen", R"({"event":"mark"})");
    if (pending.empty()) return std::nullopt;
    auto event = pending.front();
    pending.pop_front();
    return event;
  }

  std::filesystem::path root_;
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> work_ = asio::make_work_guard(io_);
  CommandRegistry registry_;
  std::unique_ptr<BridgeServer> server_;
  std::vector<std::thread> threads_;
  void note(std::string line) {
    std::lock_guard lock(observed_mutex_);
    observed_.push_back(std::move(line));
  }
  std::vector<std::string> observed() {
    std::lock_guard lock(observed_mutex_);
    return observed_;
  }

  int next_id_ = 1;
  std::map<WebSocketTestClient*, std::deque<boost::json::object>> events_;
  std::mutex observed_mutex_;
  std::vector<std::string> observed_;
};

TEST_F(BridgeServerTest, APageEndsWhenAnotherPageOfItsWebViewConnectsOrItsWindowCloses) {
  const auto url = server_->open_window("main");
  auto first = connect_page(url, "p1");
  call(*first, "get_boot_info");
  // The same page reconnecting is no new page.
  first.reset();
  auto again = connect_page(url, "p1");
  call(*again, "get_boot_info");
  // A reload: the old page ends before the new one's first call is read.
  auto reloaded = connect_page(url, "p2");
  call(*reloaded, "get_boot_info");
  // A crash, then the window's close with no page left to end.
  server_->end_page("main");
  auto after_crash = connect_page(url, "p3");
  call(*after_crash, "get_boot_info");
  server_->close_window("main");
  server_->close_window("main");
  EXPECT_EQ(observed(),
            (std::vector<std::string>{"call main p1 get_boot_info", "call main p1 get_boot_info",
                                      "end main p1", "call main p2 get_boot_info", "end main p2",
                                      "call main p3 get_boot_info", "end main p3"}));
}

TEST_F(BridgeServerTest, SocketNeedsTheWindowsOwnTokenAndTheApplicationsOrigin) {
  const auto main_url = server_->open_window("main");
  const auto tab_url = server_->open_window("detached-tab-1");
  const auto main_token = fragment_value(main_url, "token");
  const auto tab_token = fragment_value(tab_url, "token");
  ASSERT_EQ(main_token.size(), 64u);
  EXPECT_NE(main_token, tab_token);
  EXPECT_TRUE(main_url.starts_with(server_->origin() + "/#label=main&token="));

  EXPECT_EQ(connect("main", "", server_->origin())->refused_status(), 403);
  EXPECT_EQ(connect("main", tab_token, server_->origin())->refused_status(), 403);
  EXPECT_EQ(connect("main", main_token.substr(0, 63), server_->origin())->refused_status(), 403);
  EXPECT_EQ(connect("main", main_token, "https://evil.test")->refused_status(), 403);
  EXPECT_EQ(connect("main", main_token, "")->refused_status(), 403);
  EXPECT_EQ(connect("main", main_token, "http://localhost:" + std::to_string(server_->port()))
                ->refused_status(),
            403);

  auto main = connect("main", main_token, server_->origin());
  ASSERT_TRUE(main->is_open());
  EXPECT_EQ(call(*main, "get_boot_info").at("err"),
            "Command get_boot_info is not available yet: Front-end command bridge and events is "
            "not built");

  // A closed window's socket ends and its token is gone; opening it again
  // gives a new token.
  server_->close_window("main");
  EXPECT_EQ(main->receive(), std::nullopt);
  EXPECT_EQ(connect("main", main_token, server_->origin())->refused_status(), 403);
  const auto reopened = server_->open_window("main");
  EXPECT_NE(fragment_value(reopened, "token"), main_token);
  EXPECT_TRUE(connect_window(reopened)->is_open());
}

TEST_F(BridgeServerTest, BrowserPaneMayOnlyReportPageEvents) {
  const auto url = server_->open_webview("main", "browser-host::tab-9");
  EXPECT_EQ(fragment_value(url, "webview"), "browser-host%3A%3Atab-9");
  auto pane = connect("main", fragment_value(url, "token"), "https://example.com:8443");
  ASSERT_TRUE(pane->is_open());
  EXPECT_EQ(call(*pane, "app_quit").at("err"), "Command app_quit not allowed by ACL");
  EXPECT_EQ(call(*pane, "update_app_settings", R"({"settings":{}})").at("err"),
            "Command update_app_settings not allowed by ACL");
  EXPECT_EQ(
      call(*pane, "plugin:event|listen", R"({"event":"zazava://app-settings-updated"})").at("err"),
      "Command plugin:event|listen not allowed by ACL");
  EXPECT_EQ(call(*pane, "browser_host_page_event", R"({"event":{}})").at("err"),
            "Command browser_host_page_event is not available yet: Built-in browser host is not "
            "built");
  // An application window never connects from an outside page.
  const auto main_url = server_->open_window("main");
  EXPECT_EQ(
      connect("main", fragment_value(main_url, "token"), "https://example.com")->refused_status(),
      403);
}

TEST_F(BridgeServerTest, EventsReachTheWindowsThatListen) {
  auto main = connect_window(server_->open_window("main"));
  auto tab = connect_window(server_->open_window("detached-tab-1"));
  auto island = connect_window(server_->open_window("dynamic-island"));
  const std::string settings_event = "zazava://app-settings-updated";
  for (auto* client : {main.get(), tab.get(), island.get()}) {
    ASSERT_TRUE(client->is_open());
    EXPECT_TRUE(
        call(*client, "plugin:event|listen", fmt::format(R"({{"event":"{}"}})", settings_event))
            .at("ok")
            .is_null());
  }
  EXPECT_EQ(call(*main, "plugin:event|listen", R"({"event":"bad name"})").at("err"),
            "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");

  // A command changes something; every listening window hears of it.
  auto answer = call(*main, "update_app_settings", R"({"settings":{"theme":"dark"}})");
  EXPECT_EQ(boost::json::serialize(answer.at("ok")), R"({"theme":"dark"})");
  for (auto* client : {main.get(), tab.get(), island.get()}) {
    auto event = next_event(*client);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->at("event"), boost::json::value(settings_event));
    EXPECT_EQ(boost::json::serialize(event->at("payload")), R"({"theme":"dark"})");
  }

  // Chat events reach the chat windows only.
  const std::string chat_event = "zazava://app-server-event";
  for (auto* client : {main.get(), tab.get(), island.get()}) {
    call(*client, "plugin:event|listen", fmt::format(R"({{"event":"{}"}})", chat_event));
  }
  EXPECT_EQ(server_->emit_to_chat_windows(chat_event, boost::json::value(7)),
            ChatDelivery::delivered);
  EXPECT_EQ(next_event(*main)->at("payload"), 7);
  EXPECT_EQ(next_event(*tab)->at("payload"), 7);
  EXPECT_EQ(next_event(*island), std::nullopt);

  // A page's own emit reaches every window listening to the name; a window
  // that stopped listening hears nothing more.
  call(*tab, "plugin:event|unlisten", fmt::format(R"({{"event":"{}"}})", settings_event));
  EXPECT_TRUE(call(*island, "plugin:event|emit",
                   fmt::format(R"({{"event":"{}","payload":[1]}})", settings_event))
                  .at("ok")
                  .is_null());
  EXPECT_EQ(boost::json::serialize(next_event(*main)->at("payload")), "[1]");
  EXPECT_EQ(next_event(*tab), std::nullopt);
  EXPECT_EQ(next_event(*island)->at("event"), boost::json::value(settings_event));
}

TEST_F(BridgeServerTest, QueuedEventsLeaveJoinedInOrderAndAReconnectStartsOnItsOwnQueue) {
  const std::string url = server_->open_window("main");
  auto page = connect_window(url);
  call(*page, "plugin:event|listen", R"({"event":"zazava://n"})");
  // More than the socket buffers hold, so that events wait for the writer.
  constexpr int kEvents = 5000;
  const std::string filler(1024, 'x');
  auto payload = [&](int i) { return fmt::format(R"({{"i":{},"text":"{}"}})", i, filler); };
  for (int i = 0; i < kEvents; ++i)
    server_->emit_json("zazava://n", payload(i));

  // Read part of the stream, then drop the socket while joined messages
  // are still queued for it.
  int messages = 0;
  int next = 0;
  while (next < kEvents / 2) {
    auto message = page->receive();
    ASSERT_TRUE(message);
    ++messages;
    for (const auto& event : messages_of(*message))
      ASSERT_EQ(event.at("payload").at("i"), next++);
  }
  EXPECT_LT(messages, next) << "events that waited together left one by one";
  page.reset();

  // The page's new socket carries only what is sent after it listens, in
  // order; nothing of the dropped socket's queue.
  auto again = connect_window(url);
  call(*again, "plugin:event|listen", R"({"event":"zazava://n"})");
  for (int i = kEvents; i < kEvents + 3; ++i)
    server_->emit_json("zazava://n", payload(i));
  for (int i = kEvents; i < kEvents + 3; ++i) {
    auto event = next_event(*again);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->at("payload").at("i"), i);
  }
  EXPECT_EQ(next_event(*again), std::nullopt);
}

TEST_F(BridgeServerTest, ChatDeliveryTellsWhetherAnyChatWindowExists) {
  EXPECT_EQ(server_->emit_to_chat_windows("zazava://app-server-event", 1), ChatDelivery::no_window);
  server_->open_window("dynamic-island");
  EXPECT_EQ(server_->emit_to_chat_windows("zazava://app-server-event", 1),
            ChatDelivery::no_chat_window);
  server_->open_window("detached-tab");  // no dash after "tab": no chat window
  EXPECT_EQ(server_->emit_to_chat_windows("zazava://app-server-event", 1),
            ChatDelivery::no_chat_window);
  server_->open_window("detached-tab-x");
  EXPECT_EQ(server_->emit_to_chat_windows("zazava://app-server-event", 1), ChatDelivery::delivered);
}

TEST_F(BridgeServerTest, ServesTheBuildByItsLookupRules) {
  net::testing::TestClient client(endpoint());
  auto page = client.request("GET", "/");
  EXPECT_EQ(page.result(), net::http::status::ok);
  // The shim comes before every script of the page.
  EXPECT_EQ(page.body(),
            "<html><head><script src=\"/bridge/shim.js\"></script><title>app</title>"
            "<script>boot()</script></head></html>");
  EXPECT_EQ(
      std::string(page["Content-Security-Policy"]),
      "connect-src 'self' http://127.0.0.1:* ws://127.0.0.1:" + std::to_string(server_->port()) +
          "; default-src 'self'; script-src 'self' 'unsafe-inline' 'sha256-global' "
          "'sha256-inline'");

  struct Lookup {
    std::string path;
    std::string body_part;
  };
  for (const auto& [path, body_part] :
       std::vector<Lookup>{{"/dynamic-island/", "island"},
                           {"/dynamic-island", "island"},
                           {"/dynamic%2Disland", "island"},
                           {"/settings", "<title>app</title>"},
                           {"/../zazava-context.json", "<title>app</title>"},
                           {"/zazava-context.json", "<title>app</title>"},
                           {"/index", "<title>app</title>"}}) {
    auto answer = client.request("GET", path);
    EXPECT_EQ(answer.result(), net::http::status::ok) << path;
    EXPECT_NE(answer.body().find(body_part), std::string::npos) << path << ": " << answer.body();
  }
  auto sound = client.request("GET", "/audio/yup-01.aac");
  EXPECT_EQ(std::string(sound[net::http::field::content_type]), "audio/aac");
  EXPECT_EQ(sound.body(), std::string("\x00\x01\x02", 3));
  EXPECT_TRUE(std::string(sound["Content-Security-Policy"]).empty());
}

TEST_F(BridgeServerTest, ServesLocalFilesToApplicationWindowsOnly) {
  const auto files = root_ / "elsewhere";
  std::filesystem::create_directories(files / "a folder");
  const std::string picture((files / "sprite sheet 图.PNG").string());
  const std::string image_bytes("\x89PNG\r\n\x1a\n\x00\x01", 10);
  ASSERT_TRUE(write_file_atomically(picture, image_bytes, 0644));
  std::filesystem::create_symlink(picture, files / "link.png");
  ASSERT_EQ(::mkfifo((files / "pipe.png").c_str(), 0600), 0);

  const auto main_url = server_->open_window("main");
  const auto main_token = fragment_value(main_url, "token");
  const auto pane_token =
      fragment_value(server_->open_webview("main", "browser-host::t1"), "token");
  const auto closed_token = fragment_value(server_->open_window("detached-tab-2"), "token");
  server_->close_window("detached-tab-2");
  auto address = [](const std::string& path, std::string_view label, std::string_view token) {
    return fmt::format("/local-file/{}?label={}&token={}", net::percent_encode(path), label, token);
  };

  net::testing::TestClient client(endpoint());
  for (const auto& path : {picture, (files / "link.png").string()}) {
    auto answer = client.request("GET", address(path, "main", main_token));
    ASSERT_EQ(answer.result(), net::http::status::ok) << path;
    EXPECT_EQ(answer.body(), image_bytes);
    EXPECT_EQ(std::string(answer[net::http::field::content_type]), "image/png");
    EXPECT_EQ(std::string(answer["X-Content-Type-Options"]), "nosniff");
    EXPECT_NE(std::string(answer["Content-Security-Policy"]).find("sandbox"), std::string::npos);
  }

  struct Refused {
    std::string what;
    std::string target;
    net::http::status status;
  };
  const std::vector<Refused> refused{
      {"no token", "/local-file/" + net::percent_encode(picture) + "?label=main",
       net::http::status::forbidden},
      {"another window's token", address(picture, "dynamic-island", main_token),
       net::http::status::forbidden},
      {"a cut token", address(picture, "main", main_token.substr(1)), net::http::status::forbidden},
      {"a closed window's token", address(picture, "detached-tab-2", closed_token),
       net::http::status::forbidden},
      {"a browser pane, by its window", address(picture, "main", pane_token),
       net::http::status::forbidden},
      {"a browser pane, by its own label", address(picture, "browser-host::t1", pane_token),
       net::http::status::forbidden},
      {"a missing file", address((files / "gone.png").string(), "main", main_token),
       net::http::status::not_found},
      {"a folder", address((files / "a folder").string(), "main", main_token),
       net::http::status::not_found},
      {"a pipe", address((files / "pipe.png").string(), "main", main_token),
       net::http::status::not_found},
      {"a relative path", address("elsewhere/link.png", "main", main_token),
       net::http::status::bad_request},
      {"a NUL in the path", address(picture + std::string(1, '\0') + ".txt", "main", main_token),
       net::http::status::bad_request},
  };
  for (const auto& [what, target, status] : refused) {
    auto answer = client.request("GET", target);
    EXPECT_EQ(answer.result(), status) << what;
    EXPECT_EQ(answer.body().find("PNG"), std::string::npos) << what;
  }
}

TEST(LocalFileContentType, FollowsTheExtensionInAnyCase) {
  const std::vector<std::pair<std::string_view, std::string_view>> cases{
      {"/skins/cat.SVG", "image/svg+xml"},
      {"/p/a.jpeg", "image/jpeg"},
      {"/p/a.Jpg", "image/jpeg"},
      {"/p/pet.webp", "image/webp"},
      {"/p/sheet.json", "application/json"},
      {"/p.png/readme", "application/octet-stream"},
      {"/p/page.html", "application/octet-stream"},
      {"/p/noext", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases)
    EXPECT_EQ(local_file_content_type(path), type) << path;
}

}  // namespace
}  // namespace zazava::bridge
