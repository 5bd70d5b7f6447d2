#include "desktop/app/shell_plugin_commands.h"

// g++ 12 misreads the frame of coroutine lambdas as a new/delete mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "common/json/record.h"
#include "common/log/log.h"
#include "common/text/unicode_text.h"
#include "desktop/app/blocking_call.h"

namespace zazava::app {
namespace {

struct WindowArgs {
  std::optional<std::string> label;
};
struct LogArgs {
  boost::json::value level;
  std::string message;
};
struct ZoomArgs {
  double value = 0;
};
struct DialogOptions {
  std::optional<std::string> title;
  bool directory = false;
  bool multiple = false;
  std::optional<std::string> default_path;
};
struct DialogArgs {
  DialogOptions options;
};
struct NotificationOptions {
  std::string title;
  std::optional<std::string> body;
};
struct NotifyArgs {
  NotificationOptions options;
};
struct UrlArgs {
  std::string url;
};
struct PathArgs {
  std::string path;
};
struct ExitArgs {
  std::int32_t code = 0;
};

}  // namespace
}  // namespace zazava::app

template <>
struct zazava::json::RecordTraits<zazava::app::WindowArgs> {
  static constexpr std::string_view name = "WindowArgs";
  static constexpr auto fields = std::tuple{field("label", &zazava::app::WindowArgs::label)};
};
template <>
struct zazava::json::RecordTraits<zazava::app::LogArgs> {
  using A = zazava::app::LogArgs;
  static constexpr std::string_view name = "LogArgs";
  static constexpr auto fields =
      std::tuple{field("level", &A::level).required(), field("message", &A::message).required()};
};
template <>
struct zazava::json::RecordTraits<zazava::app::ZoomArgs> {
  static constexpr std::string_view name = "ZoomArgs";
  static constexpr auto fields =
      std::tuple{field("value", &zazava::app::ZoomArgs::value).required()};
};
template <>
struct zazava::json::RecordTraits<zazava::app::DialogOptions> {
  using O = zazava::app::DialogOptions;
  static constexpr std::string_view name = "DialogOptions";
  // Filters are not offered by the dialog programs we drive; they are skipped
  // with the other unknown keys.
  static constexpr auto fields =
      std::tuple{field("title", &O::title), field("directory", &O::directory),
                 field("multiple", &O::multiple), field("defaultPath", &O::default_path)};
};
template <>
struct zazava::json::RecordTraits<zazava::app::DialogArgs> {
  static constexpr std::string_view name = "DialogArgs";
  static constexpr auto fields = std::tuple{field("options", &zazava::app::DialogArgs::options)};
};

template <>
struct zazava::json::RecordTraits<zazava::app::NotificationOptions> {
  using O = zazava::app::NotificationOptions;
  static constexpr std::string_view name = "NotificationOptions";
  // Icons, sounds and the like are the notification service's own choice.
  static constexpr auto fields =
      std::tuple{field("title", &O::title).required(), field("body", &O::body)};
};
template <>
struct zazava::json::RecordTraits<zazava::app::NotifyArgs> {
  static constexpr std::string_view name = "NotifyArgs";
  static constexpr auto fields =
      std::tuple{field("options", &zazava::app::NotifyArgs::options).required()};
};
template <>
struct zazava::json::RecordTraits<zazava::app::UrlArgs> {
  static constexpr std::string_view name = "UrlArgs";
  static constexpr auto fields = std::tuple{field("url", &zazava::app::UrlArgs::url).required()};
};
template <>
struct zazava::json::RecordTraits<zazava::app::PathArgs> {
  static constexpr std::string_view name = "PathArgs";
  static constexpr auto fields = std::tuple{field("path", &zazava::app::PathArgs::path).required()};
};
template <>
struct zazava::json::RecordTraits<zazava::app::ExitArgs> {
  static constexpr std::string_view name = "ExitArgs";
  static constexpr auto fields = std::tuple{field("code", &zazava::app::ExitArgs::code)};
};

namespace zazava::app {
namespace {

namespace asio = boost::asio;
using bridge::CommandContext;
using bridge::CommandTask;

template <class Args>
std::expected<Args, std::string> plugin_args(std::string_view command,
                                             const boost::json::value& value) {
  auto args =
      json::from_value<Args>(value.is_null() ? boost::json::value(boost::json::object()) : value);
  if (!args)
    return std::unexpected(fmt::format("invalid args for command {}: {}", command, args.error()));
  return args;
}

// Numeric levels (1 trace ... 5 error) or their names.
std::optional<spdlog::level::level_enum> log_level(const boost::json::value& level) {
  using spdlog::level::level_enum;
  static constexpr std::pair<std::string_view, level_enum> kNames[] = {{"trace", level_enum::trace},
                                                                       {"debug", level_enum::debug},
                                                                       {"info", level_enum::info},
                                                                       {"warn", level_enum::warn},
                                                                       {"error", level_enum::err}};
  if (level.is_string()) {
    for (const auto& [name, value] : kNames) {
      if (level.get_string() == name) return value;
    }
  } else if (level.is_int64() && level.get_int64() >= 1 && level.get_int64() <= 5) {
    return kNames[level.get_int64() - 1].second;
  }
  return std::nullopt;
}

// Runs `op` on the window labelled `label`, on the web-view host's strand.
template <class R, class Op>
CommandTask<R> on_window(platform::WebViewHost& host, std::string label, Op op) {
  auto run = [&host, label = std::move(label), op = std::move(op)]() -> CommandTask<R> {
    auto window = host.find_window(label);
    if (!window) co_return std::unexpected(std::string("window not found"));
    co_return co_await op(*window);
  };
  co_return co_await asio::co_spawn(host.executor(), std::move(run), asio::use_awaitable);
}

// Decodes {label} (the caller's own window by default), then runs `op` on
// that window.
template <class R, class Op>
CommandTask<R> window_command(platform::WebViewHost& host, std::string_view key,
                              boost::json::value value, const CommandContext& context, Op op) {
  auto args = plugin_args<WindowArgs>(key, value);
  if (!args) co_return std::unexpected(args.error());
  std::string label = args->label.value_or(context.caller().window_label);
  co_return co_await on_window<R>(host, std::move(label), std::move(op));
}

void register_window_commands(bridge::CommandRegistry& registry, platform::WebViewHost& host) {
  using Window = platform::WebViewWindow;
  using Action = CommandTask<void> (Window::*)();
  static constexpr std::pair<std::string_view, Action> kActions[] = {
      {"plugin:window|show", &Window::show},
      {"plugin:window|hide", &Window::hide},
      {"plugin:window|close", &Window::close},
      {"plugin:window|minimize", &Window::minimize},
      {"plugin:window|toggle_maximize", &Window::toggle_maximize},
      {"plugin:window|internal_toggle_maximize", &Window::toggle_maximize}};
  for (const auto& [key, action] : kActions) {
    registry.add_plugin(
        key, [&host, key, action](boost::json::value value, const CommandContext& context) {
          auto op = [action](Window& window) { return (window.*action)(); };
          return window_command<void>(host, key, std::move(value), context, std::move(op));
        });
  }
  registry.add_plugin("plugin:window|is_maximized",
                      [&host](boost::json::value value, const CommandContext& context) {
                        auto op = [](Window& window) { return window.is_maximized(); };
                        return window_command<bool>(host, "plugin:window|is_maximized",
                                                    std::move(value), context, std::move(op));
                      });
  registry.add_plugin(
      "plugin:window|is_visible", [&host](boost::json::value value, const CommandContext& context) {
        auto op = [](Window& window) -> CommandTask<bool> { co_return window.visible(); };
        return window_command<bool>(host, "plugin:window|is_visible", std::move(value), context,
                                    std::move(op));
      });
  registry.add_plugin("plugin:window|start_dragging",
                      [](boost::json::value, const CommandContext&) -> CommandTask<void> {
                        co_return std::expected<void, std::string>{};
                      });
}

bool has_control_characters(std::string_view text) {
  return std::ranges::any_of(text, [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

// Runs `open` with the checked target on the blocking pool.
template <class Args>
void add_opener_command(bridge::CommandRegistry& registry, std::string_view key,
                        platform::Opener* opener, asio::thread_pool& blocking,
                        std::expected<std::string, std::string> (*check)(const Args&)) {
  registry.add_plugin(key,
                      [key, opener, &blocking, check](boost::json::value value,
                                                      const CommandContext&) -> CommandTask<> {
                        auto args = plugin_args<Args>(key, value);
                        if (!args) co_return std::unexpected(args.error());
                        auto target = check(*args);
                        if (!target) co_return std::unexpected(target.error());
                        if (opener == nullptr)
                          co_return std::unexpected(std::string("opener unavailable"));
                        auto opened = co_await run_blocking(
                            blocking, [opener, &target] { return opener->open(*target); });
                        if (!opened) co_return std::unexpected(opened.error());
                        co_return boost::json::value(nullptr);
                      });
}

void register_opener_commands(bridge::CommandRegistry& registry, platform::Opener* opener,
                              asio::thread_pool& blocking) {
  add_opener_command<UrlArgs>(registry, "plugin:opener|open_url", opener, blocking,
                              [](const UrlArgs& args) { return checked_external_url(args.url); });
  add_opener_command<PathArgs>(registry, "plugin:opener|open_path", opener, blocking,
                               [](const PathArgs& args) -> std::expected<std::string, std::string> {
                                 auto path = checked_openable_path(args.path);
                                 if (!path) return std::unexpected(path.error());
                                 return path->string();
                               });
  // The folder that holds the item, opened: file managers differ in how (and
  // whether) they select an item they are asked to show.
  add_opener_command<PathArgs>(registry, "plugin:opener|reveal_item_in_dir", opener, blocking,
                               [](const PathArgs& args) -> std::expected<std::string, std::string> {
                                 auto path = checked_local_path(args.path);
                                 if (!path) return std::unexpected(path.error());
                                 return path->parent_path().string();
                               });
}

void register_notification_commands(bridge::CommandRegistry& registry,
                                    platform::Notifier* notifications,
                                    asio::thread_pool& blocking) {
  // The desktop's notification service asks the user nothing: a notice is
  // always allowed (its own settings may still keep it quiet).
  registry.add_plugin("plugin:notification|is_permission_granted",
                      [](boost::json::value, const CommandContext&) -> CommandTask<> {
                        co_return boost::json::value(true);
                      });
  registry.add_plugin("plugin:notification|request_permission",
                      [](boost::json::value, const CommandContext&) -> CommandTask<> {
                        co_return boost::json::value("granted");
                      });
  registry.add_plugin("plugin:notification|notify",
                      [notifications, &blocking](boost::json::value value,
                                                 const CommandContext&) -> CommandTask<void> {
                        auto args = plugin_args<NotifyArgs>("plugin:notification|notify", value);
                        if (!args) co_return std::unexpected(args.error());
                        if (notifications == nullptr)
                          co_return std::unexpected(std::string("notifications unavailable"));
                        co_return co_await run_blocking(blocking, [notifications, &args] {
                          return notifications->notify(args->options.title,
                                                       args->options.body.value_or(""));
                        });
                      });
}

void register_process_commands(bridge::CommandRegistry& registry,
                               platform::ProcessControl* process_control) {
  registry.add_plugin(
      "plugin:process|exit",
      [process_control](boost::json::value value, const CommandContext&) -> CommandTask<void> {
        auto args = plugin_args<ExitArgs>("plugin:process|exit", value);
        if (!args) co_return std::unexpected(args.error());
        if (process_control == nullptr)
          co_return std::unexpected(std::string("process control unavailable"));
        process_control->exit(args->code);
        co_return std::expected<void, std::string>{};
      });
  registry.add_plugin(
      "plugin:process|restart",
      [process_control](boost::json::value, const CommandContext&) -> CommandTask<void> {
        if (process_control == nullptr)
          co_return std::unexpected(std::string("process control unavailable"));
        process_control->restart();
        co_return std::expected<void, std::string>{};
      });
}

}  // namespace

std::expected<std::string, std::string> checked_external_url(std::string_view url) {
  const auto colon = url.find(':');
  const std::string scheme =
      text::to_ascii_lower(url.substr(0, colon == std::string_view::npos ? 0 : colon));
  const bool known = scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
  if (!known || has_control_characters(url) || url.size() == colon + 1) {
    return std::unexpected(fmt::format(
        "refusing to open {}: only http, https, mailto and tel addresses are opened", url));
  }
  return std::string(url);
}

std::expected<std::filesystem::path, std::string> checked_local_path(std::string_view path) {
  std::filesystem::path local(path);
  if (has_control_characters(path) || !local.is_absolute()) {
    return std::unexpected(fmt::format("refusing to open {}: not an absolute path", path));
  }
  std::error_code error;
  if (!std::filesystem::exists(local, error)) {
    return std::unexpected(fmt::format("cannot open {}: no such file or folder", path));
  }
  return local.lexically_normal();
}

std::expected<std::filesystem::path, std::string> checked_openable_path(std::string_view path) {
  auto local = checked_local_path(path);
  if (!local) return local;
  std::error_code error;
  const auto status = std::filesystem::status(*local, error);
  if (error) return std::unexpected(fmt::format("cannot open {}: {}", path, error.message()));
  if (std::filesystem::is_directory(status)) return local;
  if (!std::filesystem::is_regular_file(status))
    return std::unexpected(fmt::format("refusing to open {}: not a file or folder", path));
  // The system opener may run these instead of showing them.
  using std::filesystem::perms;
  if ((status.permissions() & (perms::owner_exec | perms::group_exec | perms::others_exec)) !=
      perms::none)
    return std::unexpected(fmt::format("refusing to open {}: an executable file", path));
  if (text::to_ascii_lower(local->filename().native()).ends_with(".desktop"))
    return std::unexpected(fmt::format("refusing to open {}: a desktop launcher", path));
  return local;
}

std::optional<std::string> page_zoom_script(double value) {
  if (!std::isfinite(value) || value <= 0) return std::nullopt;
  if (value == 1) return std::string("document.documentElement.style.removeProperty('zoom')");
  return fmt::format("document.documentElement.style.setProperty('zoom', '{}')", value);
}

void register_shell_plugin_commands(bridge::CommandRegistry& registry, ShellPluginTargets targets) {
  registry.add_plugin("plugin:log|log",
                      [](boost::json::value value, const CommandContext&) -> CommandTask<void> {
                        auto args = plugin_args<LogArgs>("plugin:log|log", value);
                        if (!args) co_return std::unexpected(args.error());
                        auto level = log_level(args->level);
                        if (!level) co_return std::unexpected(std::string("invalid log level"));
                        log::logger(kWebViewLogTarget)->log(*level, "{}", args->message);
                        co_return std::expected<void, std::string>{};
                      });

  register_window_commands(registry, targets.web_views);

  registry.add_plugin(
      "plugin:webview|set_webview_zoom",
      [&host = targets.web_views](boost::json::value value,
                                  const CommandContext& context) -> CommandTask<void> {
        auto args = plugin_args<ZoomArgs>("plugin:webview|set_webview_zoom", value);
        if (!args) co_return std::unexpected(args.error());
        auto script = page_zoom_script(args->value);
        if (!script) co_return std::unexpected(std::string("invalid zoom value"));
        // Runs while this call's frame, and with it the script, still exists.
        auto op = [&script = *script](platform::WebViewWindow& window) -> CommandTask<void> {
          auto done = co_await window.evaluate(script);
          if (!done) co_return std::unexpected(done.error());
          co_return std::expected<void, std::string>{};
        };
        std::string label = context.caller().webview_label;
        co_return co_await on_window<void>(host, std::move(label), std::move(op));
      });

  register_opener_commands(registry, targets.opener, targets.blocking);
  register_notification_commands(registry, targets.notifications, targets.blocking);
  register_process_commands(registry, targets.process_control);

  for (const bool save : {false, true}) {
    const std::string_view key = save ? "plugin:dialog|save" : "plugin:dialog|open";
    registry.add_plugin(key,
                        [key, save, dialogs = targets.dialogs, &blocking = targets.blocking,
                         on_chosen = targets.on_chosen](boost::json::value value,
                                                        const CommandContext&) -> CommandTask<> {
                          auto args = plugin_args<DialogArgs>(key, value);
                          if (!args) co_return std::unexpected(args.error());
                          if (dialogs == nullptr)
                            co_return std::unexpected(std::string("dialogs unavailable"));
                          platform::FileDialogOptions options;
                          options.title = args->options.title.value_or("");
                          options.directory = !save && args->options.directory;
                          options.multiple = !save && args->options.multiple;
                          options.save = save;
                          options.default_path = args->options.default_path.value_or("");
                          auto chosen = co_await run_blocking(blocking, [dialogs, &options] {
                            return dialogs->choose_files(options);
                          });
                          if (!chosen) co_return std::unexpected(chosen.error());
                          if (on_chosen && (save || options.directory)) {
                            for (const auto& path : *chosen)
                              on_chosen(path, options.directory);
                          }
                          // Cancelled: null; one file: its path; several allowed: the list.
                          if (chosen->empty()) co_return boost::json::value(nullptr);
                          if (!options.multiple)
                            co_return boost::json::value(chosen->front().string());
                          boost::json::array paths;
                          for (const auto& path : *chosen)
                            paths.emplace_back(path.string());
                          co_return boost::json::value(std::move(paths));
                        });
  }
}

}  // namespace zazava::app
