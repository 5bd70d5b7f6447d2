#include "desktop/app/shell_plugin_commands.h"

// g++ 12 misreads the frame of coroutine lambdas as a new/delete mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <cmath>

#include <fmt/format.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "common/json/record.h"
#include "common/log/log.h"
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

// Tauri-style numeric levels (1 trace ... 5 error) or their names.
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

}  // namespace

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

  for (const bool save : {false, true}) {
    const std::string_view key = save ? "plugin:dialog|save" : "plugin:dialog|open";
    registry.add_plugin(key,
                        [key, save, dialogs = targets.dialogs, &blocking = targets.blocking,
                         on_chosen = targets.on_chosen](
                            boost::json::value value, const CommandContext&) -> CommandTask<> {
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
